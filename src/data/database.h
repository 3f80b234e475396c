#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QVariantList>

#include <functional>

// The SQLite file: its schema, the check that a file really is a database, and the one
// identifier rule every insert goes through.
namespace KestrovaDb {

// Tables whose rows get their id from the "highest id plus one" rule. An enum rather than a
// table name, so no caller can put text of its own into the statement.
enum class IdTable { Category, Magazin, Shoplist, Purchase };

// The seven statements that make the schema, in the order they run. Their texts are kept
// exactly as the existing files were made with (missing blanks, purref's odd column).
const QStringList &schemaStatements();

// Runs every schema statement; one for a table that exists already fails without notice.
void createTables(const QSqlDatabase &db);

// Indexes on the columns that join the tables. Additive: the tables stay as they are, and a
// reader that does not know them simply ignores them.
void createIndexes(const QSqlDatabase &db);

enum class HeaderVerdict { Broken, Unknown, Sound };

// Reads only the file's 100-byte header: Broken when it is no SQLite database or is shorter
// than the pages its header counts, Sound when the header vouches for the whole length (or the
// file is empty), Unknown when the header carries no trustworthy page count.
HeaderVerdict checkHeader(const QString &path);

// QSQLITE's open() accepts any file; only reading it reveals garbage or a truncated image.
// Checks the header against the file's length and reads the schema, without writing anything
// and at a cost that does not grow with the data; only a file whose header cannot vouch for
// its length gets the full page walk.
bool isReadableDatabase(const QSqlDatabase &db);

// One more than the highest id in the table, at least 1. Several inserts in a row each ask
// again and so get consecutive ids.
int nextId(IdTable table, const QSqlDatabase &db = QSqlDatabase::database());

// The same rule for many inserts in a row: the query is prepared once and asked again before
// every insert.
class IdAllocator
{
public:
    explicit IdAllocator(IdTable table, const QSqlDatabase &db = QSqlDatabase::database());
    int next();

private:
    QSqlQuery query;
};

// Runs one fixed statement text on the default connection; values typed by the user go in as
// bound parameters, in order. Returns whether the statement succeeded.
bool exec(const QString &statement, const QVariantList &values = {});

// Runs work as one change: everything it writes lands, or, when work reports a failure or the
// database refuses to begin or commit, nothing does.
bool inTransaction(const std::function<bool()> &work);

} // namespace KestrovaDb

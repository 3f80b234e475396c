#include "database.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QVariant>

namespace KestrovaDb {

const QStringList &schemaStatements()
{
    static const QStringList statements = {
        QStringLiteral("create table category (id int primary key, name varchar(20))"),
        QStringLiteral(
            "create table magazin (id int primary key, name varchar(50), categoryid int, "
            "gpsid int)"),
        QStringLiteral("create table shoplist (id int primary key, name varchar(20),magazinid int, "
                       "state int)"),
        QStringLiteral("create table purchase (id int primary key, name varchar(20),shoplistid "
                       "int, amount int, checkstate int)"),
        QStringLiteral("create table purref (id int primary key, name varchar(20),int categoryid)"),
        QStringLiteral("create table gpscoord (id int primary key, latitude float,longitude "
                       "float, altitude float)"),
        QStringLiteral("create table reminders (id int primary key, name varchar(20), alarm "
                       "datetime)"),
    };
    return statements;
}

void createTables(const QSqlDatabase &db)
{
    for (const QString &statement : schemaStatements()) {
        QSqlQuery query(db);
        query.exec(statement);
    }
}

void createIndexes(const QSqlDatabase &db)
{
    // Each one is looked up on every page that lists a list's items, a store's lists or a
    // category's stores; without them every such lookup scans the whole table.
    static const QStringList statements = {
        QStringLiteral("create index if not exists purchase_shoplistid on purchase(shoplistid)"),
        QStringLiteral("create index if not exists shoplist_magazinid on shoplist(magazinid)"),
        QStringLiteral("create index if not exists magazin_categoryid on magazin(categoryid)"),
    };
    for (const QString &statement : statements) {
        QSqlQuery query(db);
        query.exec(statement);
    }
}

namespace {

quint32 bigEndian32(const uchar *bytes)
{
    return (quint32(bytes[0]) << 24) | (quint32(bytes[1]) << 16) | (quint32(bytes[2]) << 8)
        | quint32(bytes[3]);
}

} // namespace

HeaderVerdict checkHeader(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return HeaderVerdict::Broken;
    const qint64 size = file.size();
    // SQLite takes an empty file for an empty database.
    if (size == 0)
        return HeaderVerdict::Sound;
    constexpr int headerSize = 100;
    const QByteArray header = file.read(headerSize);
    if (header.size() < headerSize || !header.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return HeaderVerdict::Broken;
    const auto *bytes = reinterpret_cast<const uchar *>(header.constData());
    quint32 pageSize = (quint32(bytes[16]) << 8) | quint32(bytes[17]);
    if (pageSize == 1)
        pageSize = 65536;
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0)
        return HeaderVerdict::Broken;
    const quint32 pageCount = bigEndian32(bytes + 28);
    // The page count is only kept up to date by writers that also copy the change counter
    // into the version-valid-for field; files from very old writers need the full walk.
    if (pageCount == 0 || bigEndian32(bytes + 24) != bigEndian32(bytes + 92))
        return HeaderVerdict::Unknown;
    // A file cut short lacks pages the header still counts.
    if (size < qint64(pageCount) * qint64(pageSize))
        return HeaderVerdict::Broken;
    return HeaderVerdict::Sound;
}

bool isReadableDatabase(const QSqlDatabase &db)
{
    if (!db.isOpen())
        return false;
    const QString path = db.databaseName();
    const bool onDisk = !path.isEmpty() && path != QLatin1String(":memory:");
    HeaderVerdict verdict = HeaderVerdict::Unknown;
    // A journal left by an interrupted write is played back by SQLite on the first read, and
    // may well mend a header that counts pages the file does not have yet; what the file holds
    // then is only known by walking it.
    const bool journal = QFileInfo::exists(path + QLatin1String("-journal"))
        || QFileInfo::exists(path + QLatin1String("-wal"));
    if (onDisk && !journal) {
        verdict = checkHeader(path);
        if (verdict == HeaderVerdict::Broken)
            return false;
    }
    // Reading the schema parses every table's definition and its first page.
    QSqlQuery schema(db);
    if (!schema.exec(QStringLiteral("select count(*) from sqlite_master")) || !schema.next())
        return false;
    schema.finish();
    if (verdict == HeaderVerdict::Sound)
        return true;
    // quick_check walks every page: its cost grows with the file, so it runs only where the
    // header could not vouch for the file's length.
    QSqlQuery check(db);
    if (!check.exec(QStringLiteral("pragma quick_check")) || !check.next())
        return false;
    return check.value(0).toString() == QLatin1String("ok");
}

namespace {

// Only integer ids count: a file another program wrote may hold a text or real id, which
// sorts above every number and would give an id that is already taken.
QString maxIdStatement(IdTable table)
{
    switch (table) {
    case IdTable::Category:
        return QStringLiteral("select max(id)+1 as ad from category where typeof(id) = 'integer'");
    case IdTable::Magazin:
        return QStringLiteral("select max(id)+1 as ad from magazin where typeof(id) = 'integer'");
    case IdTable::Shoplist:
        return QStringLiteral("select max(id)+1 as ad from shoplist where typeof(id) = 'integer'");
    case IdTable::Purchase:
        break;
    }
    return QStringLiteral("select max(id)+1 as ad from purchase where typeof(id) = 'integer'");
}

int idFrom(QSqlQuery &query)
{
    if (!query.exec() || !query.next())
        return 1;
    // max(id) of an empty table is NULL, which reads as 0.
    const int id = qMax(1, query.value(0).toInt());
    query.finish();
    return id;
}

} // namespace

int nextId(IdTable table, const QSqlDatabase &db)
{
    return IdAllocator(table, db).next();
}

IdAllocator::IdAllocator(IdTable table, const QSqlDatabase &db)
    : query(db)
{
    query.prepare(maxIdStatement(table));
}

int IdAllocator::next()
{
    return idFrom(query);
}

bool exec(const QString &statement, const QVariantList &values)
{
    QSqlQuery query;
    if (!query.prepare(statement))
        return false;
    for (const QVariant &value : values)
        query.addBindValue(value);
    return query.exec();
}

bool inTransaction(const std::function<bool()> &work)
{
    QSqlDatabase db = QSqlDatabase::database();
    if (!db.transaction())
        return false;
    if (work() && db.commit())
        return true;
    db.rollback();
    return false;
}

} // namespace KestrovaDb

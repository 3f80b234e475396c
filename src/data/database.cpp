#include "database.h"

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

bool isReadableDatabase(const QSqlDatabase &db)
{
    if (!db.isOpen())
        return false;
    QSqlQuery schema(db);
    if (!schema.exec(QStringLiteral("select count(*) from sqlite_master")) || !schema.next())
        return false;
    // quick_check walks every page, so a file cut short is caught here rather than by the
    // first list that happens to live on a missing page.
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

/*
 * Makes test data, a filled SQLite database and repeatable noise, and moves whole files to and
 * from disk.
 */
#include "fixtures.h"

#include "database.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace Fixtures {

QByteArray databaseBytes(const QString &scratchPath, int rows)
{
    // A leftover file would already hold rows with these numbers.
    QFile::remove(scratchPath);
    const QString connection = QStringLiteral("fixture");
    {
        // The block ends db and query before removeDatabase(), which needs the connection to be
        // out of use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(scratchPath);
        if (!db.open())
            return QByteArray();
        KestrovaDb::createTables(db);
        QSqlQuery query(db);
        // One transaction spares a disk sync per insert, which counts with many rows.
        query.exec(QStringLiteral("begin"));
        for (int i = 1; i <= rows; ++i) {
            query.exec(QStringLiteral("insert into magazin values (%1, 'Store number %1', 0, "
                                      "NULL)")
                           .arg(i));
            query.exec(QStringLiteral("insert into shoplist values (%1, 'List number %1', %1, "
                                      "1)")
                           .arg(i));
        }
        query.exec(QStringLiteral("commit"));
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    QByteArray bytes = readFile(scratchPath);
    QFile::remove(scratchPath);
    return bytes;
}

QByteArray randomBytes(int size)
{
    QByteArray bytes;
    bytes.reserve(size);
    // A fixed start gives the same bytes on each run, the first being 0x63. It must not be 0,
    // which these shifts would never leave.
    quint32 x = 2463534242u;
    for (int i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes.append(char(x & 0xff));
    }
    return bytes;
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A short write counts as failure.
    return file.write(content) == content.size();
}

// A file that cannot be opened and an empty one both give an empty array.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

} // namespace Fixtures

#include "backup.h"

#include "database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QStringList>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace KestrovaBackup {

namespace {

// How often a step may find a database locked before the copy gives up, and how long it waits
// each time: a writer in another process holds its lock for milliseconds.
constexpr int busyRetries = 250;
constexpr int busyWaitMs = 20;
// Writes from another connection start the copy again; after that many the rest is copied in
// one step, which holds the source's read lock until it is done, so it cannot be starved.
constexpr int restartsBeforeOneStep = 3;

void tell(const QString &step)
{
    if (stepObserver())
        stepObserver()(step);
}

void say(QString *why, const QString &text)
{
    if (why)
        *why = text;
}

sqlite3 *handleOf(const QSqlDatabase &db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

// A connection of our own on a file, closed when it goes.
class File
{
public:
    File(const QString &path, int flags)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &handle, flags, nullptr)
            != SQLITE_OK) {
            error = QString::fromUtf8(sqlite3_errmsg(handle));
            sqlite3_close(handle);
            handle = nullptr;
        }
    }
    ~File() { sqlite3_close(handle); }
    File(const File &) = delete;
    File &operator=(const File &) = delete;
    sqlite3 *handle = nullptr;
    QString error;
};

// Copies every page of source into dest, pagesPerStep() at a time. dest's write is one
// transaction: it lands whole at the last step, or (on failure or a kill) not at all.
bool copyPages(sqlite3 *dest, sqlite3 *source, const QString &step, QString *why)
{
    sqlite3_backup *backup = sqlite3_backup_init(dest, "main", source, "main");
    if (!backup) {
        say(why, QString::fromUtf8(sqlite3_errmsg(dest)));
        return false;
    }
    int pages = qMax(1, pagesPerStep());
    int busy = 0;
    int restarts = 0;
    int remaining = -1;
    int rc = SQLITE_OK;
    for (;;) {
        rc = sqlite3_backup_step(backup, pages);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            if (++busy > busyRetries)
                break;
            sqlite3_sleep(busyWaitMs);
            continue;
        }
        if (rc != SQLITE_OK)
            break;
        const int left = sqlite3_backup_remaining(backup);
        if (remaining >= 0 && left > remaining && ++restarts >= restartsBeforeOneStep)
            pages = -1;
        remaining = left;
        tell(step);
    }
    const int finished = sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE || finished != SQLITE_OK) {
        say(why, QString::fromUtf8(sqlite3_errstr(rc != SQLITE_DONE ? rc : finished)));
        return false;
    }
    return true;
}

// A file of SQLite's own beside a database: a journal or the write-ahead log.
void removeWithCompanions(const QString &path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
}

// A rename is only lasting once the folder that holds the names is on disk.
void syncFolder(const QString &path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// Replaces to by from in one step: a reader sees the old file or the new one, never neither.
bool replaceFile(const QString &from, const QString &to, QString *why)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        say(why, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    syncFolder(to);
    return true;
}

bool hasProgramTables(const QSqlDatabase &db)
{
    static const QStringList names = {
        QStringLiteral("category"),  QStringLiteral("magazin"), QStringLiteral("shoplist"),
        QStringLiteral("purchase"),  QStringLiteral("purref"),  QStringLiteral("gpscoord"),
        QStringLiteral("reminders"),
    };
    const QStringList tables = db.tables(QSql::Tables);
    for (const QString &name : names) {
        if (!tables.contains(name, Qt::CaseInsensitive))
            return false;
    }
    return true;
}

bool samePath(const QString &a, const QString &b)
{
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    return !canonicalA.isEmpty() && canonicalA == QFileInfo(b).canonicalFilePath();
}

} // namespace

int &pagesPerStep()
{
    static int pages = 256;
    return pages;
}

StepObserver &stepObserver()
{
    static StepObserver observer;
    return observer;
}

QString beforeRestorePath(const QString &databasePath)
{
    return databasePath + QStringLiteral(".before-restore");
}

Verdict checkCandidate(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return Verdict::Unreadable;
    const QString connection = QStringLiteral("kestrova-restore-check");
    Verdict verdict = Verdict::Unreadable;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        // Looking must not change the file, not even by playing back a journal beside it.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open() && KestrovaDb::isReadableDatabase(db))
            verdict = hasProgramTables(db) ? Verdict::Kestrova : Verdict::NotKestrova;
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return verdict;
}

bool backUp(const QSqlDatabase &db, const QString &target, QString *why)
{
    sqlite3 *source = handleOf(db);
    if (!source) {
        say(why, QStringLiteral("the database is not open"));
        return false;
    }
    if (samePath(target, db.databaseName())) {
        say(why, QStringLiteral("the backup would replace the database itself"));
        return false;
    }
    const QString part = target + QStringLiteral(".part");
    // Left by a backup that was killed: never a copy worth keeping.
    removeWithCompanions(part);
    tell(QStringLiteral("backup-begin"));
    bool copied = false;
    {
        File dest(part, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        if (!dest.handle) {
            say(why, dest.error);
            return false;
        }
        copied = copyPages(dest.handle, source, QStringLiteral("backup-copy"), why);
    }
    // The copy must open as the program's database would, or it is no backup.
    if (copied && checkCandidate(part) != Verdict::Kestrova) {
        say(why, QStringLiteral("the copy does not read back"));
        copied = false;
    }
    if (!copied) {
        removeWithCompanions(part);
        return false;
    }
    tell(QStringLiteral("backup-copied"));
    if (!replaceFile(part, target, why)) {
        removeWithCompanions(part);
        return false;
    }
    tell(QStringLiteral("backup-done"));
    return true;
}

RestoreResult restore(const QSqlDatabase &db, const QString &source, QString *why)
{
    sqlite3 *live = handleOf(db);
    if (!live) {
        say(why, QStringLiteral("the database is not open"));
        return RestoreResult::Failed;
    }
    const QString databasePath = db.databaseName();
    const QString kept = beforeRestorePath(databasePath);
    if (samePath(source, databasePath) || samePath(source, kept)) {
        say(why, QStringLiteral("that file is the database itself"));
        return RestoreResult::Failed;
    }
    switch (checkCandidate(source)) {
    case Verdict::Unreadable:
        return RestoreResult::Unreadable;
    case Verdict::NotKestrova:
        return RestoreResult::NotKestrova;
    case Verdict::Kestrova:
        break;
    }
    tell(QStringLiteral("restore-checked"));

    // The database as it is now, kept under its own name only once it is whole.
    const QString keptPart = kept + QStringLiteral(".part");
    removeWithCompanions(keptPart);
    {
        File copy(keptPart, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        if (!copy.handle || !copyPages(copy.handle, live, QStringLiteral("restore-keep"), why)) {
            if (!copy.handle)
                say(why, copy.error);
            removeWithCompanions(keptPart);
            return RestoreResult::Failed;
        }
    }
    if (!replaceFile(keptPart, kept, why)) {
        removeWithCompanions(keptPart);
        return RestoreResult::Failed;
    }
    tell(QStringLiteral("restore-kept"));

    bool copied = false;
    {
        File from(source, SQLITE_OPEN_READONLY);
        if (!from.handle)
            say(why, from.error);
        else
            copied = copyPages(live, from.handle, QStringLiteral("restore-copy"), why);
    }
    tell(QStringLiteral("restore-copied"));
    // The same check as at start-up, now on the database the program goes on with.
    if (copied && !(KestrovaDb::isReadableDatabase(db) && hasProgramTables(db))) {
        say(why, QStringLiteral("the restored database does not open"));
        // Back to the kept one; should that fail too, the next start puts it back.
        File back(kept, SQLITE_OPEN_READONLY);
        if (!back.handle || !copyPages(live, back.handle, QStringLiteral("restore-undo"), nullptr))
            return RestoreResult::Failed;
        copied = false;
    }
    QFile::remove(kept);
    syncFolder(kept);
    tell(QStringLiteral("restore-done"));
    return copied ? RestoreResult::Restored : RestoreResult::Failed;
}

bool recoverInterruptedRestore(const QString &databasePath)
{
    const QString kept = beforeRestorePath(databasePath);
    removeWithCompanions(kept + QStringLiteral(".part"));
    if (!QFileInfo::exists(kept))
        return false;
    // The journal belongs to the copy that was cut short, not to the kept file: nothing of it
    // may be played back onto another file than the one it was written for.
    QFile::remove(databasePath + QStringLiteral("-journal"));
    return replaceFile(kept, databasePath, nullptr);
}

} // namespace KestrovaBackup

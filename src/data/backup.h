#pragma once

#include <QSqlDatabase>
#include <QString>

#include <functional>

// Copies of the database file: a backup written while the program keeps using its connection,
// and a restore that replaces what the connection holds. Both go through SQLite's online
// backup, so a copy is always one consistent state of its source, and a kill at any moment
// leaves the program's database as it was.
namespace KestrovaBackup {

// What a file offered for restoring is.
enum class Verdict {
    Kestrova, // passes the start-up check and holds the program's tables
    Unreadable, // missing, not a database, or damaged
    NotKestrova, // a sound database, but of some other program
};

// The start-up open check on the file, on a read-only connection of its own, and then the
// program's tables by name. Nothing is written to the file.
Verdict checkCandidate(const QString &path);

// The safety copy a restore keeps beside the database until the restored one has opened.
QString beforeRestorePath(const QString &databasePath);

// Writes the database of db to target: first to target + ".part", which is checked and then
// renamed over target, so target is never a half-written file. Writes on the same connection
// between the copy's steps land in the copy too; writes from another connection start the
// copy again. On failure, why (in English, for the log) says what went wrong.
bool backUp(const QSqlDatabase &db, const QString &target, QString *why = nullptr);

enum class RestoreResult {
    Restored,
    Unreadable,
    NotKestrova,
    // The copy did not complete or the result failed the check; db holds what it held.
    Failed,
};

// Replaces what db holds by the content of source. The database as it was is first kept
// beside it (beforeRestorePath); the copy into db is one transaction; only after db passes
// the start-up check again is the kept copy removed. A kill before that leaves the kept copy,
// which recoverInterruptedRestore puts back.
RestoreResult restore(const QSqlDatabase &db, const QString &source, QString *why = nullptr);

// Run before the database is opened at start-up: a restore that did not finish is undone, and
// leftovers of an interrupted copy are removed. True when the kept database was put back.
bool recoverInterruptedRestore(const QString &databasePath);

// Pages copied per step of the online backup; tests make it small to have many steps.
int &pagesPerStep();

// Called at every step of a backup or restore with its name ("backup-copy", "restore-kept",
// …); empty in the program. Tests stop a child process there to kill it at that moment.
using StepObserver = std::function<void(const QString &step)>;
StepObserver &stepObserver();

} // namespace KestrovaBackup

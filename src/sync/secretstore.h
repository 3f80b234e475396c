#pragma once

#include <QObject>
#include <QString>

#include <functional>

// The sync password lives in the desktop's secret store, never in the settings file or the
// database. Without a secret store the caller keeps it for the session only.
namespace SecretStore {

enum class ReadResult { Found, NotFound, NoStore };
using ReadDone = std::function<void(const QString &password, ReadResult result)>;
using WriteDone = std::function<void(bool stored)>;

// account names the entry ("user@server"); done runs from the event loop, once.
void read(const QString &account, QObject *context, ReadDone done);
void write(const QString &account, const QString &password, QObject *context, WriteDone done);
// Forgets the entry; done (which may be empty) says whether the store answered.
void remove(const QString &account, QObject *context, WriteDone done);

// The store behind read and write: the desktop's (QtKeychain) unless a test stands in for it,
// as a test machine has no secret service of its own.
struct Backend
{
    std::function<void(const QString &account, QObject *context, ReadDone done)> read;
    std::function<void(const QString &account, const QString &password, QObject *context,
                       WriteDone done)>
        write;
    std::function<void(const QString &account, QObject *context, WriteDone done)> remove;
};
Backend &backend();
Backend desktopBackend();

} // namespace SecretStore

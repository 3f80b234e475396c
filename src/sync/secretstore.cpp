/*
 * Passes password reads, writes and removals to one backend chosen on first use: the keychain
 * functions of the sharing stack, or substitutes that report no store when that stack does not
 * load.
 */
#include "secretstore.h"

#include "stacklibrary.h"

#include <QDebug>
#include <QTimer>

namespace SecretStore {

Backend desktopBackend()
{
    // The keychain lives in the sharing stack, loaded here the first time a password is
    // needed.
    QString why;
    const auto fill = reinterpret_cast<void (*)(Backend *)>(
        StackLibrary::resolve("sharing", "kestrova_sharing_secrets", &why));
    if (fill) {
        Backend found;
        fill(&found);
        return found;
    }
    qWarning().noquote() << "Kestrova: no secret store, the sharing stack did not load:" << why;
    // As a desktop without a secret service: the password lasts the session.
    return {
        [](const QString &, QObject *context, ReadDone done) {
            // The zero timer keeps the promise that done runs from the event loop, not inside the
            // call, and drops the answer if context is destroyed first.
            QTimer::singleShot(0, context, [done] { done(QString(), ReadResult::NoStore); });
        },
        [](const QString &, const QString &, QObject *context, WriteDone done) {
            QTimer::singleShot(0, context, [done] { done(false); });
        },
        [](const QString &, QObject *context, WriteDone done) {
            QTimer::singleShot(0, context, [done] {
                if (done)
                    done(false);
            });
        },
    };
}

Backend &backend()
{
    // Made on the first call and kept for the rest of the run, so a failed load is not tried
    // again. The reference lets a test replace it.
    static Backend b = desktopBackend();
    return b;
}

void read(const QString &account, QObject *context, ReadDone done)
{
    backend().read(account, context, std::move(done));
}

void write(const QString &account, const QString &password, QObject *context, WriteDone done)
{
    backend().write(account, password, context, std::move(done));
}

void remove(const QString &account, QObject *context, WriteDone done)
{
    backend().remove(account, context, std::move(done));
}

} // namespace SecretStore

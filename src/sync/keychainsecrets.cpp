#include "secretstore.h"

#include <qt6keychain/keychain.h>

// The desktop's secret store through QtKeychain; part of the sharing stack, so the keychain is
// never loaded by a program that does not share.
namespace SecretStore {

namespace {

const QString service = QStringLiteral("Kestrova sync");

void keychainRead(const QString &account, QObject *context, ReadDone done)
{
    auto *job = new QKeychain::ReadPasswordJob(service, context);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(account);
    QObject::connect(job, &QKeychain::Job::finished, context, [done](QKeychain::Job *j) {
        auto *r = static_cast<QKeychain::ReadPasswordJob *>(j);
        if (r->error() == QKeychain::NoError)
            done(r->textData(), ReadResult::Found);
        else if (r->error() == QKeychain::EntryNotFound)
            done(QString(), ReadResult::NotFound);
        else
            done(QString(), ReadResult::NoStore);
    });
    job->start();
}

void keychainWrite(const QString &account, const QString &password, QObject *context,
                   WriteDone done)
{
    auto *job = new QKeychain::WritePasswordJob(service, context);
    job->setAutoDelete(true);
    // Never the plain settings file: without a secret store the password lasts the session.
    job->setInsecureFallback(false);
    job->setKey(account);
    job->setTextData(password);
    QObject::connect(job, &QKeychain::Job::finished, context,
                     [done](QKeychain::Job *j) { done(j->error() == QKeychain::NoError); });
    job->start();
}

void keychainRemove(const QString &account, QObject *context, WriteDone done)
{
    auto *job = new QKeychain::DeletePasswordJob(service, context);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(account);
    QObject::connect(job, &QKeychain::Job::finished, context, [done](QKeychain::Job *j) {
        // Nothing to forget is as good as forgotten.
        const bool gone
            = j->error() == QKeychain::NoError || j->error() == QKeychain::EntryNotFound;
        if (done)
            done(gone);
    });
    job->start();
}

} // namespace

} // namespace SecretStore

extern "C" Q_DECL_EXPORT void kestrova_sharing_secrets(SecretStore::Backend *backend)
{
    *backend
        = { SecretStore::keychainRead, SecretStore::keychainWrite, SecretStore::keychainRemove };
}

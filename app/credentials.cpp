/*
 * Reads, stores and removes the keyring entry of a settings file through QtKeychain. Each
 * operation creates a job, keys it with credentialKey() and passes it to run(), which starts it,
 * waits in a local event loop and maps the job's error to a KeyringStatus.
 */
#include "app/credentials.h"

#include <QEventLoop>
#include <QFileInfo>
#include <qt6keychain/keychain.h>

namespace kesti {

namespace {

const QString kService = QStringLiteral("КЕСТИ");

// Runs one keychain job to its end. The job deletes itself afterwards.
KeyringResult run(QKeychain::Job *job, QString *text = nullptr)
{
    job->setAutoDelete(true);
    // Never fall back to a plain-text store: a password without a keyring
    // is simply not remembered.
    job->setInsecureFallback(false);
    KeyringResult r;
    bool done = false;
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job *j) {
        switch (j->error()) {
        case QKeychain::NoError:
            r.status = KeyringStatus::Ok;
            // The cast holds because only readPassword() passes a text pointer, and its job is a
            // ReadPasswordJob.
            if (text)
                *text = static_cast<QKeychain::ReadPasswordJob *>(j)->textData();
            break;
        case QKeychain::EntryNotFound:
            r.status = KeyringStatus::NotFound;
            break;
        default:
            r.status = KeyringStatus::Unavailable;
            r.error = j->errorString();
            break;
        }
        done = true;
        loop.quit();
    });
    job->start();
    // A quit() before exec() has no effect, so entering the loop after an early finish would wait
    // forever. User input is held back during the wait.
    if (!done)   // the job may finish inside start()
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return r;
}

} // namespace

QString credentialKey(const QString &settingsFile)
{
    // A relative name is resolved against the working folder of the moment, so it gives another
    // key once that folder changes.
    return QFileInfo(settingsFile).absoluteFilePath();
}

KeyringResult readPassword(const QString &settingsFile)
{
    auto *job = new QKeychain::ReadPasswordJob(kService);
    job->setKey(credentialKey(settingsFile));
    QString password;
    KeyringResult r = run(job, &password);
    r.password = password;
    return r;
}

KeyringResult storePassword(const QString &settingsFile, const QString &password)
{
    if (password.isEmpty()) {
        KeyringResult r = removePassword(settingsFile);
        // With no entry to remove, the wanted state is already reached.
        if (r.status == KeyringStatus::NotFound)
            r.status = KeyringStatus::Ok;
        return r;
    }
    auto *job = new QKeychain::WritePasswordJob(kService);
    job->setKey(credentialKey(settingsFile));
    job->setTextData(password);
    return run(job);
}

KeyringResult removePassword(const QString &settingsFile)
{
    auto *job = new QKeychain::DeletePasswordJob(kService);
    job->setKey(credentialKey(settingsFile));
    return run(job);
}

} // namespace kesti

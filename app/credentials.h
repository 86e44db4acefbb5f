#pragma once
// The database password of a settings file, kept in the desktop keyring
// (Secret Service through QtKeychain), one entry per settings file, keyed by
// the file's absolute path. Calls block until the keyring answers.
#include <QString>

namespace kesti {

enum class KeyringStatus {
    Ok,             // stored, read or removed
    NotFound,       // no entry for this settings file
    Unavailable,    // no keyring answered or it refused; nothing was stored
};

struct KeyringResult {
    KeyringStatus status = KeyringStatus::Unavailable;
    QString password;   // read only
    QString error;      // the keyring's own message when Unavailable
};

// The entry's key: the absolute path of the settings file.
QString credentialKey(const QString &settingsFile);

KeyringResult readPassword(const QString &settingsFile);
// An empty password removes the entry.
KeyringResult storePassword(const QString &settingsFile, const QString &password);
KeyringResult removePassword(const QString &settingsFile);

} // namespace kesti

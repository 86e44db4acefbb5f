#pragma once
// The connection settings file "kesti.dat": one 411-byte record of five
// length-prefixed windows-1251 strings (server, mode, path, user, password),
// and the installation defaults for the database user and password.
#include <QByteArray>
#include <QString>
#include <optional>

namespace kesti {

struct ConnectionSettings {
    QString server;     // host of the database server; remote mode only
    QString mode;       // "L" local, "S" remote; anything else connects as remote
    QString path;       // database file (on the server in remote mode)
    QString user;
    QString password;   // only files of older versions carry one
};

struct SettingsField {
    int offset;
    int capacity;       // characters after the length byte
};

constexpr int kSettingsRecordSize = 411;
constexpr SettingsField kServerField{0, 50};
constexpr SettingsField kModeField{51, 1};
constexpr SettingsField kPathField{53, 255};
constexpr SettingsField kUserField{309, 50};
constexpr SettingsField kPasswordField{360, 50};

// Reads the first record of `bytes`. Bytes past the record are ignored; a
// short or empty record gives empty fields where bytes are missing; a length
// byte above the field's capacity takes at most the capacity.
ConnectionSettings parseSettings(const QByteArray &bytes);
// One record: each field cut to its capacity, unused bytes zero.
QByteArray serializeSettings(const ConnectionSettings &settings);

// std::nullopt when the file cannot be opened for reading or is not a
// regular file (a FIFO, a device, a folder).
std::optional<ConnectionSettings> readSettingsFile(const QString &path);
// Replaces the file by one with one record, readable by its owner only:
// written beside it, on the disk, then renamed over it. On failure throws
// Error with the system's reason, and the old file stays as it was.
void writeSettingsFile(const QString &path, const ConnectionSettings &settings);
// Why settings cannot be written as typed: a field with a character that
// windows-1251 cannot hold, or longer than its place in the file. Empty
// when they can. The password is not checked: it never goes to the file.
QString settingsRefusal(const ConnectionSettings &settings);

// The name given to the connection: the path alone in mode "L", else
// server + ":" + path.
QString connectionDatabaseName(const ConnectionSettings &settings);

// Default user and password of an installation. The first readable file
// of these gives them: the one named by $KESTI_CONF, /etc/kesti/kesti.conf
// (the machine's own setting), kesti.conf beside the program; keys "user", "password", "site" and "support". A
// missing user reads as "SYSDBA", anything else missing as empty.
struct InstallDefaults {
    QString user;
    QString password;
    QString site;       // web site of the about box
    QString support;    // support e-mail address of the about box
    QString source;     // the file the values came from, empty when none
};
InstallDefaults installDefaults();
// The same, read from one file only (an unreadable file gives the fallbacks).
InstallDefaults installDefaultsFrom(const QString &file);

} // namespace kesti

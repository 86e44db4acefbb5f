#pragma once
// Backup and restore of a database through the engine's own backup service
// (the services API): the embedded engine's service manager for a local
// file, the server's ("host:service_mgr") for a database on a server. The
// program's windows and kesti-cli share it; it shows nothing itself.
#include "data/connection.h"
#include "data/error.h"

#include <QDate>
#include <QString>
#include <functional>

namespace kesti {

// What a running backup or restore tells its caller, on the caller's own
// thread. `line`: the stage the service has reached, in Russian ("записывается
// таблица BALANS"; empty for a line of the service that says nothing to the
// user), and the part of the work done (0 to 1, by the tables copied); the
// service is asked for its lines only when `line` is set. `answered` hears
// every answer of the service, lines or none, at least once a second while
// it works. `cancelled` is asked after every answer, so at least once a
// second; true stops the work.
struct ServiceProgress {
    std::function<void(const QString &line, double done)> line;
    std::function<void()> answered;
    std::function<bool()> cancelled;
};

// Thrown when `cancelled` stopped the work; nothing is left of it.
class Cancelled : public Error {
public:
    Cancelled() : Error("Операция отменена") {}
};

// Whether an existing file at the backup's path may be replaced.
enum class ExistingFile { Refuse, Replace };

// Throws Error when `file` is the database itself: its file, a hard or
// symbolic link to it, or on a server the database's own path.
void checkBackupTarget(const ConnectParams &database, const QString &file);

// Writes a backup of `database` to `file`. For a local database `file` is
// a path on this machine, written under a temporary name and renamed at
// the end, so an existing file is replaced only by a complete backup, and
// only when `existing` allows it. For a database on a server the server
// writes `file`, a path on the server. Never over the database itself
// (checkBackupTarget). Leftover temporary files of killed backups and
// restores in the folder are removed first. The backup holds what is
// committed at its start. Throws Error with the service's own text (naming
// `file`, never the temporary name), or Cancelled; a cancelled or failed
// backup leaves no file.
void backupDatabase(const ConnectParams &database, const QString &file, const ServiceProgress &progress = {},
                    ExistingFile existing = ExistingFile::Refuse);

// Restores the backup `file` into the new database `database`, which must
// not exist (an existing one is never replaced, nor one that appears while
// the restore runs). For a local database the file appears complete or not
// at all; a backup cut short is refused as incomplete. Throws Error or
// Cancelled.
void restoreDatabase(const QString &file, const ConnectParams &database, const ServiceProgress &progress = {});

// The name proposed for a backup taken on `day`: "kesti-ГГГГ-ММ-ДД.fbk".
QString backupFileName(const QDate &day);

} // namespace kesti

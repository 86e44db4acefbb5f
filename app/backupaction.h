#pragma once
// Backup and restore of the database from the main window: the DBBackup
// and DBRestore actions, their file choice and the progress window that
// runs the engine's backup service off the window's thread.
#include "data/backup.h"

#include <QDialog>
#include <QString>

#include <atomic>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace kesti::app {

class TMAIN;
struct Program;

// A file to choose: an existing backup to read, or a new file to write.
// `onServer`: the path is one on the database server, typed, not browsed.
struct FileRequest {
    QString title;
    QString proposed;   // full path proposed
    QString filter;
    bool save = true;
    bool onServer = false;
};
// Chooses the file; empty when the user cancelled. Tests install their
// own; an empty chooser restores the real dialogs. Returns the previous one.
using FileChooser = std::function<QString(QWidget *parent, const FileRequest &request)>;
FileChooser setFileChooser(FileChooser chooser);

// The progress window of one backup or restore: what runs, a note, the
// progress bar, the service's last line and "Отмена".
class TBackupDialog : public QDialog {
    Q_OBJECT
public:
    explicit TBackupDialog(const QString &caption, QWidget *parent = nullptr);
    ~TBackupDialog() override;

    // Runs `job` on a thread of its own while the window shows its
    // progress; returns when the job has ended. A failure or a cancel
    // leaves as the job threw it.
    void run(const QString &what, const QString &note, const std::function<void(const ServiceProgress &)> &job);

    QLabel *Label;
    QLabel *Note;
    QProgressBar *ProgressBar;
    QLabel *LineLabel;
    QPushButton *CancelButton;

public slots:
    void reject() override;   // Esc and the title bar's close ask for the cancel

private:
    std::atomic<bool> cancel_{false};
    bool finished_ = false;
};

// Gives DBBackup and DBRestore their work; DBBackup is enabled while a
// database is connected.
void installBackupActions(Program &program);

void DBBackupExecute(TMAIN &main);
void DBRestoreExecute(TMAIN &main);

} // namespace kesti::app

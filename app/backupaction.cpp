/*
 * Lets the user back up the connected database and restore a backup into a new database file. Each
 * action works out where the files live, asks for paths through a replaceable chooser, checks them
 * and hands a job to the progress dialog. The dialog runs the job on a second thread: progress and
 * the end come back as queued calls to the window's thread, and the cancel goes the other way
 * through an atomic flag. What the job throws is rethrown to the action, which turns it into a
 * message. A restore can go on to disconnect, rewrite the settings file and connect to the new
 * database.
 */
#include "app/backupaction.h"

#include "app/mainwindow.h"
#include "app/messages.h"
#include "app/program.h"
#include "app/windowparts.h"
#include "data/error.h"
#include "data/fb.h"
#include "data/settings.h"
#include "data/tdb.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>
#include <thread>

namespace kesti::app {

namespace {

const QString kBackupCaption = QStringLiteral("Резервная копия базы данных КЕСТИ");
const QString kRestoreCaption = QStringLiteral("Восстановление базы данных КЕСТИ из копии");
const QString kBackupFilter = QStringLiteral("Резервная копия базы данных (*.fbk);;Все файлы (*)");
const QString kDatabaseFilter = QStringLiteral("База данных КЕСТИ (*.fdb);;Все файлы (*)");
const QString kUncommitted =
    QStringLiteral("В программе есть изменения, которые еще не сохранены в базе данных (их сохраняет "
                   "«Обновить» или отключение). В копию входит только сохраненное.");

// Asks with real dialogs: a line of text for a path on the server, a file dialog for a local one.
// An empty result means there is nothing to do, and both actions then return without a message.
QString realChooser(QWidget *parent, const FileRequest &r)
{
    if (r.onServer) {
        bool ok = false;
        const QString path = QInputDialog::getText(parent, r.title, QStringLiteral("Путь к файлу на сервере:"),
                                                   QLineEdit::Normal, r.proposed, &ok);
        // A path of blanks trims to empty, so it counts as a cancel too.
        return ok ? path.trimmed() : QString();
    }
    QFileDialog d(parent, r.title, QFileInfo(r.proposed).absolutePath(), r.filter);
    d.setObjectName(QStringLiteral("BackupFileDialog"));
    d.setOption(QFileDialog::DontUseNativeDialog);
    d.setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // AnyFile lets the user name a file that does not exist yet; ExistingFile accepts only one
    // that is there to be read.
    d.setFileMode(r.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The actions check the chosen file themselves: a backup asks before
    // it replaces one, a restore never replaces one.
    d.setOption(QFileDialog::DontConfirmOverwrite, true);
    d.selectFile(QFileInfo(r.proposed).fileName());
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
        return {};
    return d.selectedFiles().first();
}

// Holds the chooser in use. It is returned by reference so that setFileChooser can replace it in
// place, and it starts as the real dialogs at the first call.
FileChooser &chooser()
{
    static FileChooser c = realChooser;
    return c;
}

QString choose(QWidget *parent, const FileRequest &r) { return chooser()(parent, r); }

// The connection's database as a server or the embedded engine sees it.
struct Place {
    bool remote = false;
    QString host;     // "host" of "host:path"
    QString path;     // the file
    QString folder;   // where new files are proposed
};

// Splits the connection's database text. "srv:/db/kesti.fdb" gives host "srv", path
// "/db/kesti.fdb" and folder "/db"; a local name becomes an absolute path with an empty host.
Place placeOf(const QString &database)
{
    Place p;
    p.remote = fb::isRemote(database);
    if (p.remote) {
        // The first colon ends the host, so a drive letter stays in the path:
        // "srv:C:\db\kesti.fdb" gives "C:\db\kesti.fdb".
        const qsizetype colon = database.indexOf(QLatin1Char(':'));
        p.host = database.left(colon);
        p.path = database.mid(colon + 1);
        // The server may run on another system than this program, so both kinds of slash count and
        // the later one ends the folder. A path without a slash, such as an alias, leaves the
        // folder empty.
        const qsizetype slash = std::max(p.path.lastIndexOf(QLatin1Char('/')), p.path.lastIndexOf(QLatin1Char('\\')));
        p.folder = slash >= 0 ? p.path.left(slash) : QString();
    } else {
        p.path = QFileInfo(database).absoluteFilePath();
        p.folder = QFileInfo(p.path).absolutePath();
    }
    return p;
}

// Without a folder the bare name is proposed; a leading slash would turn it into a path at the
// root.
QString joined(const QString &folder, const QString &name)
{
    return folder.isEmpty() ? name : folder + QLatin1Char('/') + name;
}

QString failureText(const QString &first, const std::exception &e)
{
    return first + QLatin1Char('\n') + QString::fromStdString(describeFailure(e));
}

} // namespace

// The previous chooser is copied out before the new one takes its place, so the caller can put it
// back later.
FileChooser setFileChooser(FileChooser c)
{
    FileChooser previous = chooser();
    chooser() = c ? std::move(c) : FileChooser(realChooser);
    return previous;
}

// ---- the progress window ------------------------------------------------------

TBackupDialog::TBackupDialog(const QString &caption, QWidget *parent) : QDialog(parent)
{
    // Builds the window only; nothing runs until run() is called. The widgets are children of the
    // dialog and go with it.
    setObjectName(QStringLiteral("TBackupDialog"));
    setWindowTitle(caption);
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    Label = named(new QLabel(this), QStringLiteral("Label"));
    Label->setWordWrap(true);
    Note = named(new QLabel(this), QStringLiteral("Note"));
    Note->setWordWrap(true);
    Note->hide();
    ProgressBar = named(new QProgressBar(this), QStringLiteral("ProgressBar"));
    // The range matches run(), which turns the job's fraction into a percentage.
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    LineLabel = named(new QLabel(this), QStringLiteral("LineLabel"));
    // The service's lines are shortened to this label's width, so the minimum leaves them room to
    // stay readable.
    LineLabel->setMinimumWidth(420);
    CancelButton = named(new QPushButton(QStringLiteral("Отмена"), this), QStringLiteral("CancelButton"));
    connect(CancelButton, &QPushButton::clicked, this, &TBackupDialog::reject);
    layout->addWidget(Label);
    layout->addWidget(Note);
    layout->addWidget(ProgressBar);
    layout->addWidget(LineLabel);
    layout->addWidget(CancelButton, 0, Qt::AlignRight);
}

TBackupDialog::~TBackupDialog() = default;

// Closes the window only when the job has ended. Before that it just raises the flag the job polls
// and leaves the window open, because run() still has to wait for the thread; the queued end call
// closes it.
void TBackupDialog::reject()
{
    if (finished_) {
        QDialog::reject();
        return;
    }
    // The service stops at its next line, within a second.
    cancel_ = true;
    CancelButton->setEnabled(false);
    LineLabel->setText(QStringLiteral("Отмена..."));
}

// The result is decided by the job alone: if it completes although a cancel was asked for, run()
// returns normally and the caller reports success. finished_ is a plain bool because only the
// window's thread touches it, while cancel_ is atomic because the job's thread reads it.
void TBackupDialog::run(const QString &what, const QString &note,
                        const std::function<void(const ServiceProgress &)> &job)
{
    Label->setText(what);
    Note->setText(note);
    Note->setVisible(!note.isEmpty());
    cancel_ = false;
    finished_ = false;
    CancelButton->setEnabled(true);
    std::exception_ptr failure;
    QPointer<TBackupDialog> self(this);
    // The thread uses job and failure by reference. They outlive it because run() joins the thread
    // before it returns.
    std::thread worker([&, self] {
        ServiceProgress p;
        // Called on the job's thread, where widgets must not be touched, so the text and the
        // fraction are copied into a call queued for the window's thread.
        p.line = [self](const QString &line, double done) {
            QMetaObject::invokeMethod(
                self.data(),
                [self, line, done] {
                    if (!self)
                        return;
                    // A fraction of 0.425 shows as 42; the rest is cut off, not rounded.
                    self->ProgressBar->setValue(int(done * 100));
                    // An empty line moves the bar only and leaves the last text in place.
                    if (!line.isEmpty())
                        self->LineLabel->setText(self->LineLabel->fontMetrics().elidedText(
                            line, Qt::ElideMiddle, self->LineLabel->width()));
                },
                Qt::QueuedConnection);
        };
        p.cancelled = [this] { return cancel_.load(); };
        // An exception that left the thread's function would end the whole program, so it is
        // stored here and thrown again after the join.
        try {
            job(p);
        } catch (...) {
            failure = std::current_exception();
        }
        // Queued after the progress calls, so the last line is shown before the window closes. If
        // the job ends before exec() starts, this call waits in the queue and exec()'s loop runs
        // it.
        QMetaObject::invokeMethod(
            self.data(),
            [self] {
                if (!self)
                    return;
                self->finished_ = true;
                self->accept();
            },
            Qt::QueuedConnection);
    });
    // The window's events keep running while the service works.
    if (!finished_)
        exec();
    // Left before the end (the program is quitting): the work stops too.
    if (!finished_)
        cancel_ = true;
    // The join comes before failure is read, so the worker's write to it is complete and needs no
    // lock. After an early exit this blocks until the job notices the cancel.
    worker.join();
    finished_ = true;
    if (failure)
        std::rethrow_exception(failure);
}

// ---- the actions ----------------------------------------------------------------

void DBBackupExecute(TMAIN &main)
{
    // Order matters here: the target is checked before the user is asked about replacing a file,
    // and the progress window opens only when both have passed.
    TDB *db = main.database();
    if (!db || !db->connected()) {
        showMessage(&main, MessageKind::Warning, QStringLiteral("Нет соединения с базой данных."));
        return;
    }
    // A copy, because the job reads it on another thread while the window stays alive.
    const ConnectParams params = db->connectParams();
    const Place place = placeOf(params.database);
    const QString name = backupFileName(QDate::currentDate());
    FileRequest r;
    r.title = kBackupCaption;
    r.filter = kBackupFilter;
    r.onServer = place.remote;
    // A local backup is proposed in the current directory, a server's one beside its database.
    r.proposed = place.remote ? joined(place.folder, name) : QDir::current().absoluteFilePath(name);
    const QString file = choose(&main, r);
    if (file.isEmpty())
        return;
    try {
        checkBackupTarget(params, file);
    } catch (const std::exception &e) {
        showMessage(&main, MessageKind::Warning, failureText(QStringLiteral("Резервная копия не записана."), e));
        return;
    }
    // A server's files are not seen from here; its engine writes the file.
    ExistingFile existing = ExistingFile::Refuse;
    // For a server Refuse stays in force, since this program cannot tell whether the file is there
    // and so never asked to replace it.
    if (!place.remote && QFileInfo(file).exists()) {
        if (showMessage(&main, MessageKind::Question,
                        QStringLiteral("Файл «%1» уже существует.\nЗаменить его резервной копией?").arg(file),
                        QMessageBox::Yes | QMessageBox::No)
            != QMessageBox::Yes)
            return;
        existing = ExistingFile::Replace;
    }
    // Taken before the backup starts and used twice, in the progress window and in the final
    // message, so both tell the same story.
    const QString note = db->hasUncommittedChanges() ? kUncommitted : QString();
    TBackupDialog dialog(kBackupCaption, &main);
    const QString where = place.remote ? QStringLiteral("%1 на сервере %2").arg(file, place.host) : file;
    try {
        dialog.run(QStringLiteral("Резервная копия базы данных «%1» записывается в файл «%2».")
                       .arg(params.database, where),
                   note, [&](const ServiceProgress &p) { backupDatabase(params, file, p, existing); });
    } catch (const Cancelled &) {
        // Cancelled is caught ahead of std::exception so that the user's own choice is reported as
        // information and not as an error.
        showMessage(&main, MessageKind::Information, QStringLiteral("Резервное копирование отменено; копия не записана."));
        return;
    } catch (const std::exception &e) {
        showMessage(&main, MessageKind::Error, failureText(QStringLiteral("Не удалось сделать резервную копию."), e));
        return;
    }
    QString done = QStringLiteral("Резервная копия записана в файл «%1».").arg(where);
    if (!note.isEmpty())
        done += QLatin1Char('\n') + note;
    showMessage(&main, MessageKind::Information, done);
}

// Works with or without a connection. The database's place comes from the open connection, else
// from the settings file, else from kesti.fdb in the current directory, and it decides whether
// both files are local or on the server.
void DBRestoreExecute(TMAIN &main)
{
    TDB *db = main.database();
    // Without a connection the settings file says where databases are.
    QString current = db && db->connected() ? db->connectParams().database : QString();
    ConnectionSettings settings;
    const auto read = readSettingsFile(main.settingsFile());
    if (read)
        settings = *read;
    if (current.isEmpty() && read)
        current = connectionDatabaseName(settings);
    const Place place = placeOf(current.isEmpty() ? QDir::current().absoluteFilePath(QStringLiteral("kesti.fdb")) : current);
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));

    FileRequest from;
    from.title = QStringLiteral("Восстановить из копии");
    from.filter = kBackupFilter;
    from.save = false;
    from.onServer = place.remote;
    from.proposed = place.remote ? joined(place.folder, backupFileName(QDate::currentDate()))
                                 : QDir::current().absoluteFilePath(backupFileName(QDate::currentDate()));
    const QString source = choose(&main, from);
    if (source.isEmpty())
        return;
    FileRequest to;
    to.title = QStringLiteral("Новый файл базы данных");
    to.filter = kDatabaseFilter;
    to.onServer = place.remote;
    to.proposed = joined(place.folder, QStringLiteral("kesti-%1.fdb").arg(day));
    QString target = choose(&main, to);
    if (target.isEmpty())
        return;
    // placeOf() made the local path absolute, so the target must be absolute too or the comparison
    // below would miss the open database.
    if (!place.remote)
        target = QFileInfo(target).absoluteFilePath();
    const bool inUse = place.remote ? target == place.path : target == place.path;
    // A local target is refused if it exists at all. On a server only the path of the database
    // found above can be recognised from here.
    if (inUse || (!place.remote && QFileInfo::exists(target))) {
        showMessage(&main, MessageKind::Warning,
                    QStringLiteral("Файл «%1» уже существует%2. Восстановление делается только в новый файл.")
                        .arg(target, inUse ? QStringLiteral(" и открыт программой") : QString()));
        return;
    }
    ConnectParams params;
    // The host goes back in front for a server: "srv" and "/db/new.fdb" give "srv:/db/new.fdb".
    params.database = place.remote ? place.host + QLatin1Char(':') + target : target;
    if (db && db->connected()) {
        params.user = db->connectParams().user;
        params.password = db->connectParams().password;
    } else {
        // No password is known without a connection, so the field keeps its default.
        params.user = settings.user;
    }
    TBackupDialog dialog(kRestoreCaption, &main);
    try {
        dialog.run(QStringLiteral("База данных восстанавливается из копии «%1» в новый файл «%2».").arg(source, params.database),
                   QString(), [&](const ServiceProgress &p) { restoreDatabase(source, params, p); });
    } catch (const Cancelled &) {
        showMessage(&main, MessageKind::Information, QStringLiteral("Восстановление отменено; база данных не создана."));
        return;
    } catch (const std::exception &e) {
        showMessage(&main, MessageKind::Error, failureText(QStringLiteral("Не удалось восстановить базу данных из копии."), e));
        return;
    }
    // Answering no leaves the restored file in place, with the connection and the settings
    // untouched.
    if (showMessage(&main, MessageKind::Question,
                    QStringLiteral("База данных восстановлена в файл «%1».\nПодключиться к ней?").arg(params.database),
                    QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    // The settings file names the restored database from now on.
    if (db && db->connected())
        main.DBDisconnectExecute();
    if (db && db->connected())
        return;   // the disconnect failed and said so
    // Without a readable settings file the user, mode and server have to be filled in here;
    // otherwise the values read earlier are written back with a new path.
    if (!read) {
        settings.user = params.user.isEmpty() ? installDefaults().user : params.user;
        settings.mode = place.remote ? QStringLiteral("S") : QStringLiteral("L");
        settings.server = place.host;
    }
    settings.path = target;
    settings.password.clear();   // kept where the program keeps it, never in the file
    try {
        writeSettingsFile(main.settingsFile(), settings);
    } catch (const std::exception &e) {
        // The program stays disconnected here, and the restored database remains on disk.
        showMessage(&main, MessageKind::Error, QString::fromStdString(describeFailure(e)));
        return;
    }
    main.DBConnectExecute();
}

// Must run when the main window and the database object exist, since their plain pointers are kept
// in the handlers.
void installBackupActions(Program &program)
{
    TMAIN *main = program.MAIN.get();
    main->setHandler(QStringLiteral("DBBackup"), [main] { DBBackupExecute(*main); });
    main->setHandler(QStringLiteral("DBRestore"), [main] { DBRestoreExecute(*main); });
    QAction *backup = main->action(QStringLiteral("DBBackup"));
    TDB *db = program.DB.get();
    // Only the backup follows the connection; a restore is possible without one.
    const auto follow = [backup, db] { backup->setEnabled(db->connected()); };
    // The action is the context object, so these connections end when it is destroyed.
    QObject::connect(db, &TDB::afterConnect, backup, follow);
    QObject::connect(db, &TDB::disconnected, backup, follow);
    // The signals report changes only, so the state at the start is set by hand.
    follow();
}

} // namespace kesti::app

// The main window's side of the connection: its four database actions, the
// setup dialog's round, the keyring, and what the window shows of the
// connection's state. The life cycle itself is the ConnectionController's.
#include "app/basismodel.h"
#include "app/credentials.h"
#include "app/mainwindow.h"
#include "app/messages.h"
#include "app/setupdialog.h"
#include "app/windowparts.h"
#include "data/connectioncontroller.h"
#include "data/error.h"
#include "data/settings.h"
#include "data/tdb.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>

#include <cstdio>
#include <memory>

namespace kesti::app {

namespace {

const QString kSettingsName = QStringLiteral("kesti.dat");
const QString kNoSettings = QStringLiteral("Файл с настройками не найден. Будет создан новый файл.");
const QString kSlowAttach = QStringLiteral("База данных не отвечает уже 10 секунд.\n"
                                           "Завершить работу программы?");

} // namespace

QString TMAIN::settingsFile() const { return workingSettingsFile(); }

QString TMAIN::workingSettingsFile() { return QDir::current().absoluteFilePath(kSettingsName); }

void TMAIN::setAttachAhead(std::shared_ptr<AttachAhead> ahead)
{
    ahead_ = std::move(ahead);
    if (conn_)
        conn_->takeAttachAhead(std::move(ahead_));
}

void TMAIN::abandonConnecting()
{
    abandon_ = true;
    if (conn_)
        conn_->stopWaiting();
}

void TMAIN::setUpConnection()
{
    delete conn_;
    conn_ = new ConnectionController(*db_, this);
    if (ahead_)
        conn_->takeAttachAhead(std::move(ahead_));
    conn_->setPasswordSource([this](const QString &file, const ConnectionSettings &s, bool remote) {
        return passwordFor(file, s.password, remote);
    });
    conn_->setPasswordKeeper([this](const QString &file, const QString &password, bool remote) {
        return keepPassword(file, password, remote);
    });
    // The question closes by itself when the attach answers meanwhile.
    auto question = std::make_shared<Question>();
    conn_->setSlowAttach(
        std::chrono::milliseconds(slowAttachMs_),
        [this, question] {
            return question->ask(this, MessageKind::Question, kSlowAttach, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No)
                   == QMessageBox::Yes;
        },
        [question] { question->withdraw(); });
    connect(conn_, &ConnectionController::connectedChanged, this, &TMAIN::showConnectionState);
}

void TMAIN::setSlowAttachTime(int ms)
{
    slowAttachMs_ = ms;
    if (conn_)
        setUpConnection();
}

QString TMAIN::reportFailure(const std::exception &e)
{
    const QString text = conn_ ? conn_->noteFailure(e) : QString::fromStdString(describeFailure(e));
    showMessage(this, MessageKind::Error, text);
    return text;
}

void TMAIN::keyringTrouble(const QString &error)
{
    if (keyringWarned_)
        return;
    keyringWarned_ = true;
    QString text = QStringLiteral("Хранилище паролей недоступно: пароль не будет сохранен.");
    if (!error.isEmpty())
        text += QStringLiteral("\n") + error;
    showMessage(this, MessageKind::Warning, text);
}

QString TMAIN::passwordFor(const QString &file, const QString &fromFile, bool remote)
{
    // A file of an older version carries the password itself.
    if (!fromFile.isEmpty())
        return fromFile;
    // The embedded engine opens a local file without one: the keyring is
    // not asked (a locked keyring would prompt for nothing).
    if (!remote)
        return {};
    const KeyringResult r = readPassword(file);
    if (r.status == KeyringStatus::Ok)
        return r.password;
    // Without a keyring only what was typed in this run is known.
    if (r.status == KeyringStatus::Unavailable) {
        const auto it = sessionPasswords_.find(credentialKey(file));
        if (it != sessionPasswords_.end())
            return it->second;
    }
    return installDefaults().password;
}

bool TMAIN::keepPassword(const QString &file, const QString &password, bool remote)
{
    sessionPasswords_.erase(credentialKey(file));
    // Kept only where it is needed and is not what the installation gives.
    if (!remote || password.isEmpty() || password == installDefaults().password) {
        if (remote)
            removePassword(file);
        return true;
    }
    const KeyringResult r = storePassword(file, password);
    if (r.status == KeyringStatus::Ok)
        return true;
    keyringTrouble(r.error);
    // Kept for this run only, so the next connect can use it.
    sessionPasswords_[credentialKey(file)] = password;
    return false;
}

void TMAIN::showConnectionState(bool connected)
{
    action(QStringLiteral("DBConnect"))->setEnabled(!connected);
    action(QStringLiteral("DBIndex"))->setEnabled(connected);
    action(QStringLiteral("DBDisconnect"))->setEnabled(connected);
    showConnectedParts(connected);
    if (connected)
        emit connectedToDatabase();
    model_->reload();
    loadFields();
    basisScrolled();
    NewMode();   // whatever was being edited is gone with the tables
}

void TMAIN::DBConnectExecute()
{
    if (!db_ || abandon_)
        return;
    ConnectionOutcome o;
    {
        WaitCursor wait;
        o = conn_->connect(settingsFile());
    }
    // The file names a database that does not open: the setup dialog,
    // until a choice connects or the user cancels (and works on without a
    // database).
    if (!connectSettled(o) && !abandon_)
        chooseDatabase();
    showConnectionState(db_->connected());
}

bool TMAIN::reconnect()
{
    if (!db_ || !conn_ || abandon_)
        return false;
    ConnectionOutcome o;
    {
        WaitCursor wait;
        o = conn_->connect(settingsFile());
    }
    connectSettled(o);
    showConnectionState(db_->connected());
    return db_->connected();
}

bool TMAIN::connectSettled(const ConnectionOutcome &o)
{
    if (o.ok) {
        if (!o.warning.isEmpty())
            showMessage(this, MessageKind::Warning, o.warning);
        return true;
    }
    if (o.abandoned) {
        // The user chose to quit, or the program is ending.
        abandon_ = true;
        QCoreApplication::exit(0);
        return true;
    }
    const QString text = ConnectionController::connectFailureText(o);
    showMessage(this, MessageKind::Error, text);
    // What is wrong stays in sight while the program works without a database.
    // The reason's first line, the Russian one; the database's own text is
    // in the message.
    const QString reason = o.message.section(QLatin1Char('\n'), 0, 0);
    status_->setText(QStringLiteral("НЕТ СОЕДИНЕНИЯ С БАЗОЙ ДАННЫХ КЕСТИ: ") +
                     (reason.isEmpty() ? text.section(QLatin1Char('\n'), 0, 0) : reason));
    return false;
}

void TMAIN::DBDisconnectExecute()
{
    if (!db_ || !settleUnsaved())
        return;
    const ConnectionOutcome o = conn_->disconnect();
    if (!o.ok)
        showMessage(this, MessageKind::Error, o.message);
    // A failed close keeps the connection and its edits.
    showConnectionState(db_->connected());
}

void TMAIN::DBIndexExecute()
{
    if (!db_ || !settleUnsaved())
        return;
    ConnectionOutcome o;
    {
        WaitCursor wait;
        o = conn_->refresh();
    }
    if (!o.ok)
        showMessage(this, MessageKind::Error, o.message);
    model_->reload();
    loadFields();
    basisScrolled();
    if (!db_->BASIS().isEditing())
        NewMode();
}

bool TMAIN::fillSetupDialog()
{
    const QString file = settingsFile();
    const std::optional<ConnectionSettings> s = readSettingsFile(file);
    if (!s) {
        showMessage(this, MessageKind::Information, kNoSettings);
        const InstallDefaults d = installDefaults();
        setup_->Edit2->setText(d.user);
        setup_->Edit3->setText(d.password);
        return false;
    }
    setup_->Edit1->setText(s->path);
    setup_->Edit2->setText(s->user);
    const bool remote = s->mode != QLatin1String("L");
    const QString password = passwordFor(file, s->password, remote);
    setup_->Edit3->setText(password.isEmpty() && !remote ? installDefaults().password : password);
    setup_->Edit4->setText(s->server);
    if (s->mode == QLatin1String("S")) {
        setup_->DRemote->trigger();
    } else {
        setup_->Edit4->clear();
        setup_->DLocalExecute();
    }
    return true;
}

bool TMAIN::chooseDatabase()
{
    if (!setup_)
        return false;
    fillSetupDialog();
    const QString folder = QDir::currentPath();
    bool connected = false;
    for (;;) {
        setup_->SetupResult = QStringLiteral("0");
        if (!abandon_)
            setup_->exec();
        // The file picker may have moved the working folder; reports and
        // the settings file are relative to it.
        QDir::setCurrent(folder);
        if (setup_->SetupResult != QLatin1String("1") || abandon_)
            break;
        const QString file = QDir(folder).absoluteFilePath(kSettingsName);
        ConnectionSettings s;
        s.mode = setup_->RadioRemote->isChecked() ? QStringLiteral("S") : QStringLiteral("L");
        s.server = setup_->RadioRemote->isChecked() ? setup_->Edit4->text() : QString();
        s.path = setup_->Edit1->text();
        s.user = setup_->Edit2->text();
        // A text the file cannot hold is refused, never changed on its way.
        const QString refusal = settingsRefusal(s);
        if (!refusal.isEmpty()) {
            showMessage(this, MessageKind::Error, refusal);
            continue;
        }
        const QString password = setup_->Edit3->text().left(kPasswordField.capacity);
        const bool remote = s.mode != QLatin1String("L");
        if (db_) {
            // The choice is tried before it is written: a path that does
            // not open never replaces one that did. A failure brings the
            // dialog back with what was typed.
            ConnectionOutcome o;
            {
                WaitCursor wait;
                o = conn_->open({connectionDatabaseName(s), s.user, password});
            }
            if (!connectSettled(o))
                continue;
            if (!o.ok)
                break;   // given up while it waited
            connected = true;
        }
        try {
            writeSettingsFile(file, s);   // the password never goes into the file
        } catch (const std::exception &e) {
            const QString why = QString::fromUtf8(e.what());
            showMessage(this, MessageKind::Error,
                        connected ? QStringLiteral("База данных подключена, но настройки соединения не сохранены: "
                                                   "при следующем запуске будут прочитаны прежние.\n") + why
                                  : why);
            break;
        }
        keepPassword(file, password, remote);
        break;
    }
    return connected;
}

void TMAIN::DBChangeExecute()
{
    if (!settleUnsaved())
        return;
    const bool wasConnected = db_ && db_->connected();
    if (wasConnected) {
        DBDisconnectExecute();
        if (db_->connected())
            return;   // closing failed: said so, and nothing changes
    }
    if (!chooseDatabase() && db_ && wasConnected && !abandon_) {
        // Cancelled: back to the database of before, from the unchanged file.
        ConnectionOutcome o;
        {
            WaitCursor wait;
            o = conn_->connect(settingsFile());
        }
        connectSettled(o);
    }
    if (db_)
        showConnectionState(db_->connected());
}

void TMAIN::commitAtEnd(bool quiet)
{
    if (!db_ || !db_->connected())
        return;
    try {
        db_->close();   // commits what was posted
    } catch (const std::exception &e) {
        // Ending on a signal nobody is there to close a message box.
        const std::string text = describeFailure(e);
        if (quiet)
            std::fprintf(stderr, "kesti: %s\n", text.c_str());
        else
            showMessage(this, MessageKind::Error, QString::fromStdString(text));
    }
}

void TMAIN::commitForSession()
{
    if (!db_ || !db_->connected())
        return;
    try {
        db_->commit();
    } catch (const std::exception &e) {
        reportFailure(e);
    }
}

} // namespace kesti::app

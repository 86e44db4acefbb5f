// Backup and restore from the main window: the proposed file names, the
// progress window with its cancel, the note on uncommitted figures, and
// the restored database connected on request.
#include "support.h"

#include "app/backupaction.h"
#include "data/backup.h"
#include "../data/dbtest.h"
#include "../data/server.h"

#include <QAction>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

using namespace kesti;
using namespace kesti::app;
using kesti::test::answerModal;
using kesti::test::Messages;

namespace {

// Fixture on a connected program whose file chooser is replaced by a queue. Each request is
// recorded in requests_ and answered with the next entry of answers_, so a test queues its paths
// before it triggers an action. messages_ is a member, so it already catches messages while SetUp
// starts the program, and it is destroyed only after TearDown has released the program.
class BackupDialog : public kesti::test::ProgramTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ProgramTest::SetUp());
        previous_ = setFileChooser([this](QWidget *, const FileRequest &r) {
            requests_.push_back(r);
            // An empty path stands for a chooser the user cancelled, so a test gets that case by
            // queueing nothing.
            if (answers_.isEmpty())
                return QString();
            return answers_.takeFirst();
        });
    }
    void TearDown() override
    {
        // The installed chooser captures this fixture, so it has to be taken out before the
        // fixture is destroyed.
        setFileChooser(previous_);
        ProgramTest::TearDown();
    }
    FileChooser previous_;
    std::vector<FileRequest> requests_;
    QStringList answers_;
    Messages messages_;
};

// The progress window stays up while the service works: it is looked at
// on every round of the event loop.
constexpr int kWhileShown = 100000;

const QString today = QDate::currentDate().toString("yyyy-MM-dd");

TEST_F(BackupDialog, BackupSaysThatUncommittedFiguresAreNotInIt)
{
    test::addPeriod(*p_->DB, "Сохраненная");
    // This commits the first period. The count of 1 in the restored copy depends on it, and on the
    // second period staying uncommitted.
    main_->action("DBIndex")->trigger();
    test::addPeriod(*p_->DB, "Несохраненная");   // posted, not committed
    answers_ << path("copy.fbk");
    QString note;
    bool noteShown = false;
    // Must be set up before the trigger, which returns only when the backup is over. The function
    // runs again on every timer tick while the window is visible, so the variables hold the last
    // reading.
    answerModal<TBackupDialog>([&](TBackupDialog *d) {
        note = d->Note->text();
        // Asks whether the note itself is hidden within the dialog, whatever the state of the
        // dialog's own window.
        noteShown = d->Note->isVisibleTo(d);
    }, kWhileShown);
    QAction *backup = main_->action("DBBackup");
    ASSERT_TRUE(backup->isEnabled());
    backup->trigger();

    ASSERT_EQ(requests_.size(), 1u);
    EXPECT_EQ(requests_[0].proposed, QDir::current().absoluteFilePath("kesti-" + today + ".fbk"));
    EXPECT_TRUE(requests_[0].save);
    EXPECT_TRUE(noteShown);
    EXPECT_TRUE(note.contains("В копию входит только сохраненное")) << note.toStdString();
    ASSERT_FALSE(messages_.texts.isEmpty());
    EXPECT_TRUE(messages_.texts.last().startsWith("Резервная копия записана в файл «" + path("copy.fbk") + "»."))
        << messages_.texts.last().toStdString();
    EXPECT_TRUE(messages_.texts.last().contains(note));

    // The copy is checked by restoring it to a separate file and reading that directly, so the
    // result does not rest on what the program reports.
    restoreDatabase(path("copy.fbk"), {path("copy.fdb"), {}, {}});
    test::Raw raw({path("copy.fdb"), {}, {}});
    EXPECT_EQ(raw.count("BASIS"), 1);
    // The column holds one byte per letter. In a UTF-8 locale the 11 Cyrillic letters take 22
    // bytes, and half of that is the expected 11.
    EXPECT_EQ(raw.bytes("select FIRM_NAME from BASIS").size(), QString("Сохраненная").toLocal8Bit().size() / 2);
    // Still working on its own database, the unsaved period kept.
    EXPECT_TRUE(p_->DB->hasUncommittedChanges());
    main_->action("DBDisconnect")->trigger();
    EXPECT_FALSE(backup->isEnabled());
}

TEST_F(BackupDialog, CancelLeavesNoFileAndTheWindowAnswersMeanwhile)
{
    TDB &db = *p_->DB;
    // The click comes from a 5 ms timer, so the backup has to last until a tick finds its window;
    // 300 periods give it more to write.
    for (int i = 0; i < 300; ++i)
        test::addPeriod(db, QString("Фирма %1").arg(i));
    main_->action("DBIndex")->trigger();
    answers_ << path("cancelled.fbk");
    bool clicked = false;
    answerModal<TBackupDialog>([&](TBackupDialog *d) {
        EXPECT_EQ(d->CancelButton->text(), "Отмена");
        // May be clicked again on later ticks until the window closes, so repeated cancelling has
        // to be harmless.
        d->CancelButton->click();
        clicked = true;
    }, kWhileShown);
    main_->action("DBBackup")->trigger();
    EXPECT_TRUE(clicked);
    ASSERT_FALSE(messages_.texts.isEmpty());
    EXPECT_EQ(messages_.texts.last(), "Резервное копирование отменено; копия не записана.");
    // The pattern and the Hidden flag also catch a partial or hidden file whose name begins with
    // the target's.
    EXPECT_EQ(QDir(dir_.path()).entryList({"cancelled*"}, QDir::Files | QDir::Hidden), QStringList());
    // The chooser cancelled: nothing happens.
    messages_.texts.clear();
    // The first run took the only queued answer, so this time the chooser returns an empty path.
    main_->action("DBBackup")->trigger();
    EXPECT_TRUE(messages_.texts.isEmpty());
}

TEST_F(BackupDialog, RestoreGoesToANewFileAndConnectsToItOnRequest)
{
    test::addPeriod(*p_->DB, "Из копии");
    main_->action("DBIndex")->trigger();
    // Made through the data layer rather than the menu action, so requests_ holds only what the
    // restore asks for.
    backupDatabase(p_->DB->connectParams(), path("b.fbk"));

    // Never over the database in use, never over another file.
    for (const QString &target : {db_.database, path("test.conf")}) {
        // A restore asks twice: first for the copy to read, then for the new database file. Both
        // targets here already exist, test.conf having been written by WorkFolder.
        answers_ = QStringList{path("b.fbk"), target};
        main_->action("DBRestore")->trigger();
        ASSERT_FALSE(messages_.texts.isEmpty());
        EXPECT_TRUE(messages_.texts.last().contains("Восстановление делается только в новый файл"))
            << messages_.texts.last().toStdString();
    }
    ASSERT_GE(requests_.size(), 2u);
    EXPECT_FALSE(requests_[0].save);
    EXPECT_EQ(requests_[1].proposed, QFileInfo(db_.database).absolutePath() + "/kesti-" + today + ".fdb");

    int shown = 0;
    answerModal<TBackupDialog>([&](TBackupDialog *d) {
        // Set rather than incremented, because the function runs on every tick the window is up.
        shown = 1;
        EXPECT_EQ(d->windowTitle(), "Восстановление базы данных КЕСТИ из копии");
    }, kWhileShown);
    answers_ = QStringList{path("b.fbk"), path("restored.fdb")};
    // Yes also answers the closing question whether to connect, which leads to the checks on the
    // connection and on kesti.dat below.
    messages_.answer = QMessageBox::Yes;
    main_->action("DBRestore")->trigger();
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(messages_.texts.contains("База данных восстановлена в файл «" + path("restored.fdb") + "».\nПодключиться к ней?"))
        << messages_.texts.join('|').toStdString();
    EXPECT_TRUE(p_->DB->connected());
    EXPECT_EQ(p_->DB->databaseName(), path("restored.fdb"));
    EXPECT_EQ(readSettingsFile(path("kesti.dat"))->path, path("restored.fdb"));
    EXPECT_EQ(p_->DB->BASIS().asText("FIRM_NAME"), "Из копии");
}

// Never over the database in use, under any name; over another file only
// when the user says so.
TEST_F(BackupDialog, BackupAsksBeforeReplacingAndNeverTakesTheDatabase)
{
    test::addPeriod(*p_->DB, "В базе");
    main_->action("DBIndex")->trigger();
    const QByteArray before = [&] {
        QFile f(db_.database);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // The link has another path but leads to the same file, so comparing path text alone would not
    // recognise the database.
    ASSERT_TRUE(QFile::link(db_.database, path("link.fdb")));
    for (const QString &target : {db_.database, path("link.fdb")}) {
        answers_ = QStringList{target};
        messages_.texts.clear();
        main_->action("DBBackup")->trigger();
        ASSERT_EQ(messages_.texts.size(), 1);
        EXPECT_TRUE(messages_.texts.last().contains("самой базы данных")) << messages_.texts.last().toStdString();
    }
    QFile db(db_.database);
    ASSERT_TRUE(db.open(QIODevice::ReadOnly));
    // Byte equality shows that neither refused backup touched the database file.
    EXPECT_EQ(db.readAll(), before);

    QFile other(path("other.fbk"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("older");
    other.close();
    messages_.texts.clear();
    messages_.answer = QMessageBox::No;
    answers_ = QStringList{path("other.fbk")};
    main_->action("DBBackup")->trigger();
    ASSERT_EQ(messages_.texts.size(), 1);
    EXPECT_TRUE(messages_.texts[0].contains("уже существует")) << messages_.texts[0].toStdString();
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), "older");
    other.close();

    // Agreed: replaced, and the window's progress is Russian.
    QStringList shown;
    answerModal<TBackupDialog>([&](TBackupDialog *d) { shown << d->LineLabel->text(); }, kWhileShown);
    messages_.answer = QMessageBox::Yes;
    answers_ = QStringList{path("other.fbk")};
    main_->action("DBBackup")->trigger();
    EXPECT_TRUE(messages_.texts.last().startsWith("Резервная копия записана")) << messages_.texts.last().toStdString();
    // A successful restore proves that the old content "older" was replaced by a usable copy,
    // beyond what the message says.
    restoreDatabase(path("other.fbk"), {path("other.fdb"), {}, {}});
    EXPECT_EQ(test::Raw({path("other.fdb"), {}, {}}).count("BASIS"), 1);
    // These words would come from the English progress lines of Firebird's gbak.
    for (const QString &line : shown)
        EXPECT_FALSE(line.contains("gbak") || line.contains("writing")) << line.toStdString();
}

// Built on WorkFolder rather than ProgramTest, because the program must start from server settings
// that the test writes first.
class ServerBackupDialog : public kesti::test::WorkFolder {
protected:
    void TearDown() override
    {
        // The test's chooser refers to its local variables, so it must not stay installed after
        // the test body, even when an assertion ends it early.
        setFileChooser({});
        WorkFolder::TearDown();
    }
};

TEST_F(ServerBackupDialog, TheServerWritesAndRestoresWithTheConnectionsLogin)
{
    const test::TestServer fb = test::testServer();
    if (!fb.present())
        GTEST_SKIP() << "no Firebird server in this environment";
    const QString file = fb.newFile("gui");
    const ConnectParams server = fb.params(file);
    createDatabase(server);
    // The password reaches the program as an older settings file gave it.
    writeSettingsFile(path("kesti.dat"), {fb.host, "S", file, "SYSDBA", fb.password});
    // Declared before the program so that a failed connection leaves its text here, and so that
    // the handler outlives the program.
    Messages m;
    auto p = createProgram();
    ASSERT_TRUE(p->DB->connected()) << m.texts.join("\n").toStdString();
    test::addPeriod(*p->DB, "На сервере");
    p->MAIN->action("DBIndex")->trigger();

    const QString fbk = QString(file).replace(".fdb", ".fbk");
    const QString restored = fb.newFile("gui-restored");
    std::vector<FileRequest> requests;
    // One answer for the backup, then two for the restore: the copy and the new database.
    QStringList answers{fbk, fbk, restored};
    setFileChooser([&](QWidget *, const FileRequest &r) {
        requests.push_back(r);
        return answers.isEmpty() ? QString() : answers.takeFirst();
    });
    p->MAIN->action("DBBackup")->trigger();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].onServer);
    EXPECT_EQ(requests[0].proposed, QFileInfo(file).absolutePath() + "/kesti-" + today + ".fbk");
    // With no messages the index is -1 and value() gives an empty string, so the check fails
    // cleanly where last() would be invalid.
    EXPECT_EQ(m.texts.value(m.texts.size() - 1), "Резервная копия записана в файл «" + fbk + " на сервере " + fb.host + "».");
    EXPECT_TRUE(QFileInfo::exists(fbk));   // the server's folder is this machine's

    m.answer = QMessageBox::Yes;
    p->MAIN->action("DBRestore")->trigger();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_TRUE(requests[2].onServer);
    ASSERT_TRUE(p->DB->connected()) << m.texts.join("\n").toStdString();
    // The connection's name carries the host before the path, while the settings file keeps the
    // path alone.
    EXPECT_EQ(p->DB->databaseName(), fb.host + ":" + restored);
    EXPECT_EQ(p->DB->BASIS().asText("FIRM_NAME"), "На сервере");
    const auto settings = readSettingsFile(path("kesti.dat"));
    EXPECT_EQ(settings->mode, "S");
    EXPECT_EQ(settings->path, restored);
    // Firebird does not drop a database that others are still attached to, so the program has to
    // let go first.
    p.reset();
    // Before :: only namespaces and types are looked up, so the local variable fb does not hide
    // the namespace.
    fb::Attachment::attach(server).drop();
    fb::Attachment::attach(fb.params(restored)).drop();
    QFile::remove(fbk);
}

} // namespace

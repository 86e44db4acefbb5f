// Start-up, the settings file, the setup dialog and the connection actions,
// against real database files through the embedded engine (and the local
// Firebird server where the test environment names one).
#include "support.h"
#include "entry/calculated_lines.h"
#include "../data/server.h"
#include "../data/fulldisk.h"

#include <cstring>
#include <string_view>
#include <sys/stat.h>

#include "app/mainwindow.h"
#include "app/program.h"
#include "app/setupdialog.h"
#include "app/credentials.h"
#include "data/fb.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QTableView>
#include <QTest>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>

using namespace kesti;
using namespace kesti::app;
using kesti::test::answerModal;
using kesti::test::Messages;

namespace {

// Heads the message about a database that did not open. The tests match it with startsWith, since
// the reason, or the file's name, follows on the next line.
const QString kBad = QStringLiteral("Файл базы данных поврежден или отсутствует!");
const QString kNoFile = QStringLiteral("Файл с настройками не найден. Будет создан новый файл.");

// Clicks the real button by its object name, so the dialog's own checks run as they do for a user.
void apply(TFSetup *d) { d->findChild<QPushButton *>("ButtonSave")->click(); }
void cancel(TFSetup *d) { d->findChild<QPushButton *>("ButtonExit")->click(); }

QString statusText(TMAIN *m) { return m->findChild<QLabel *>("StatusText")->text(); }

// Asks the menu's action, because a QMenu widget itself is visible only while it is popped up.
bool menuShown(TMAIN *m, const char *name) { return m->findChild<QMenu *>(name)->menuAction()->isVisible(); }

// The enabling and showing of the connection state table.
void expectConnected(TMAIN *m, bool connected)
{
    // Connecting and disconnecting exclude each other: exactly one of the two actions is enabled,
    // while DBChange stays enabled in both states.
    EXPECT_EQ(m->action("DBConnect")->isEnabled(), !connected);
    EXPECT_EQ(m->action("DBDisconnect")->isEnabled(), connected);
    EXPECT_EQ(m->action("DBIndex")->isEnabled(), connected);
    EXPECT_TRUE(m->action("DBChange")->isEnabled());
    for (const char *menu : {"MenuEdit", "MenuInput", "MenuAnalysis"})
        EXPECT_EQ(menuShown(m, menu), connected) << menu;
    // isVisibleTo(m) tells whether the button would show if the window did. Most tests never show
    // the main window, so isVisible() would be false in either state.
    for (const char *b : {"ButtonAdd", "ButtonDelete", "ButtonSave", "ButtonClear", "ButtonCancel"})
        EXPECT_EQ(m->findChild<QPushButton *>(b)->isVisibleTo(m), connected) << b;
    // The further analyses have their work like the first eleven.
    EXPECT_EQ(m->action("T2_06")->isEnabled(), m->action("T2_02")->isEnabled());
    // Like the line before, this only compares with T2_02 and does not say whether the analyses
    // are enabled.
    EXPECT_EQ(m->action("T6_13")->isEnabled(), m->action("T2_02")->isEnabled());
    EXPECT_TRUE(menuShown(m, "MenuFile"));
    EXPECT_TRUE(menuShown(m, "MenuHelp"));
}

class Connection : public kesti::test::WorkFolder {
protected:
    void TearDown() override
    {
        // Keyring entries are kept per settings file path and outlive the temporary folder, so the
        // entry for this test's file is removed here.
        removePassword(path("kesti.dat"));
        WorkFolder::TearDown();
    }
};

} // namespace

TEST_F(Connection, StartWithoutSettingsFileAsksThenWritesFileAndKeepsNoPasswordForALocalFile)
{
    Messages m;
    QStringList before;
    QString user, password;
    // The answer has to be registered before createProgram(), which does not return until the
    // modal dialog is closed. The lambda therefore fills before, user and password by the time the
    // checks read them.
    answerModal<TFSetup>([&](TFSetup *d) {
        // A copy taken while the dialog is open holds just the messages that came ahead of it,
        // which proves the order of messages and dialog.
        before = m.texts;
        user = d->Edit2->text();
        password = d->Edit3->text();
        EXPECT_EQ(d->Edit3->echoMode(), QLineEdit::Password);
        EXPECT_FALSE(d->Edit3->toolTip().contains(password));
        d->Edit1->setText(db_.database);
        apply(d);
    });
    auto p = createProgram();
    // An assertion that ends the test, because the next lines index the list.
    ASSERT_EQ(before.size(), 2);
    EXPECT_TRUE(before[0].startsWith(kBad + "\n")) << before[0].toStdString();
    EXPECT_TRUE(before[0].contains("kesti.dat")) << before[0].toStdString();
    EXPECT_EQ(before[1], kNoFile);
    EXPECT_EQ(user, "SYSDBA");
    EXPECT_EQ(password, "conf-secret");
    ASSERT_TRUE(p->DB->connected());
    EXPECT_EQ(statusText(p->MAIN.get()), QStringLiteral("АКТИВНАЯ БАЗА ДАННЫХ КЕСТИ: \"%1\"").arg(db_.database));
    expectConnected(p->MAIN.get(), true);

    // The file names the database; its password field is empty.
    const QByteArray file = settingsBytes();
    // The settings file is one record of fixed size, 411 bytes whatever the fields hold.
    ASSERT_EQ(file.size(), 411);
    EXPECT_EQ(parseSettings(file).path, db_.database);
    EXPECT_EQ(parseSettings(file).mode, "L");
    // The password field begins at offset 360 with its length, so a zero here means an empty
    // password. The next check searches the whole file, in case the text was left behind
    // elsewhere.
    EXPECT_EQ(file[360], '\0');
    EXPECT_FALSE(file.contains("conf-secret"));
    // The embedded engine needs no password: none goes to the keyring.
    EXPECT_NE(readPassword(path("kesti.dat")).status, KeyringStatus::Ok);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path("kesti.dat")).constData(), &st), 0);
    // The mask drops the file type bits. What remains must be read and write for the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(Connection, BadSettingsFilesGiveTheMessageAndTheDialogNeverACrash)
{
    // A well-formed record whose only fault is a path that does not exist. Its first 40 bytes
    // serve as the truncated file.
    QByteArray valid = serializeSettings({"", "L", "/no/such/dir/x.fdb", "SYSDBA", ""});
    QByteArray garbage(411, '\0');
    // The bytes look random but are the same in every run: 7, 138, 13 for i = 0, 1, 2. As 131 is
    // odd, the sequence takes each of the 256 values before it repeats.
    for (int i = 0; i < garbage.size(); ++i)
        garbage[i] = char((i * 131 + 7) % 256);
    // The mode field is a length at offset 51 and its letter at 52. Setting both makes the record
    // read as local, whatever the pattern put there.
    garbage[51] = 1;
    garbage[52] = 'L';   // a local garbage path: no name lookups
    const std::pair<const char *, QByteArray> files[] = {
        {"truncated", valid.left(40)},
        {"garbage", garbage},
        {"huge length bytes", QByteArray(411, '\xFF')},
        {"empty", QByteArray()},
        {"missing database", valid},
    };
    for (const auto &[what, bytes] : files) {
        SCOPED_TRACE(what);
        QFile f(path("kesti.dat"));
        // Truncate matters because the round before ended with a successful apply, which left a
        // good file here.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        Messages m;
        int dialogs = 0;
        answerModal<TFSetup>([&](TFSetup *d) {
            ++dialogs;
            // The damaged record may have filled the dialog with anything, so the mode and each
            // field are set anew.
            d->RadioLocal->click();
            d->Edit1->setText(db_.database);
            d->Edit2->setText("SYSDBA");
            d->Edit3->clear();   // a damaged file's password is damaged too
            apply(d);
        });
        auto p = createProgram();
        // value(0) gives an empty string when no message came, so the check fails instead of
        // reading past the end of the list.
        EXPECT_TRUE(m.texts.value(0).startsWith(kBad + "\n")) << m.texts.value(0).toStdString();
        // The string_view compares the characters; == on two const char pointers would compare
        // addresses.
        if (std::string_view(what) == "missing database") {
            EXPECT_TRUE(m.texts.value(0).contains("Файл базы данных не найден")) << m.texts.value(0).toStdString();
        }
        EXPECT_EQ(dialogs, 1);
        EXPECT_TRUE(p->DB->connected());
        // An answer that was never used still refers to this round's locals, so it must not
        // survive into the next round.
        test::clearModalAnswers();
    }
}

TEST_F(Connection, DialogRefusesWhatTheFileCannotHoldAndRetriesUntilAConnectionSucceeds)
{
    // The test starts from a working connection and, as checked below, without messages, so the
    // later count covers the dialog alone.
    writeLocalSettings(db_.database);
    Messages m;
    auto p = createProgram();
    ASSERT_TRUE(p->DB->connected());
    ASSERT_TRUE(m.texts.isEmpty());

    // 5 characters and 295 more make 300, over the 255 that the path field can hold.
    const QString longPath = QStringLiteral("/нет/") + QString(295, 'p');
    // The Cyrillic letters fit the file's encoding and the ü does not, so the message has to name
    // that one character.
    const QString foreignPath = QStringLiteral("/home/Jürgen/Отчёты/kesti.fdb");
    QByteArray afterFirst;
    int round = 0;
    // One handler answers four times, and round tells it which attempt it is in: too long, not
    // encodable, missing database, and at last the good one.
    answerModal<TFSetup>(
        [&](TFSetup *d) {
            if (++round == 1) {
                // Filled from the file: local mode, the path, the user.
                EXPECT_TRUE(d->RadioLocal->isChecked());
                EXPECT_EQ(d->Edit1->text(), db_.database);
                EXPECT_FALSE(d->Edit4->isVisibleTo(d));
                EXPECT_TRUE(d->Button1->isVisibleTo(d));
                d->Edit1->setText(longPath);
            } else if (round == 2) {
                d->Edit1->setText(foreignPath);
            } else if (round == 3) {
                // Read before the third path is applied, so it shows what the two refusals left in
                // the file.
                afterFirst = settingsBytes();
                // This path fits the record and passes the checks on the fields. It fails only
                // when the database is opened.
                d->Edit1->setText(path("nowhere.fdb"));
            } else {
                d->Edit1->setText(db_.database);
            }
            apply(d);
        },
        4);
    p->MAIN->action("DBChange")->trigger();
    EXPECT_EQ(round, 4);
    // Refused as typed, never cut or changed; the file keeps what it held.
    ASSERT_EQ(m.texts.size(), 3) << m.texts.join("\n").toStdString();
    EXPECT_TRUE(m.texts[0].contains("Файл БД") && m.texts[0].contains("255")) << m.texts[0].toStdString();
    EXPECT_TRUE(m.texts[1].contains("«ü»")) << m.texts[1].toStdString();
    EXPECT_TRUE(m.texts[2].startsWith(kBad + "\nФайл базы данных не найден")) << m.texts[2].toStdString();
    EXPECT_EQ(parseSettings(afterFirst).path, db_.database);
    EXPECT_TRUE(p->DB->connected());
    expectConnected(p->MAIN.get(), true);
}

TEST_F(Connection, CancelKeepsTheFileAndTheWorkingFolderIsRestored)
{
    writeLocalSettings(db_.database);
    Messages m;
    auto p = createProgram();
    ASSERT_TRUE(p->DB->connected());
    const QByteArray before = settingsBytes();

    // The path is changed before cancelling, so an unchanged file proves that the edit was
    // dropped.
    answerModal<TFSetup>([&](TFSetup *d) {
        d->Edit1->setText("/somewhere/else.fdb");
        cancel(d);
    });
    p->MAIN->action("DBChange")->trigger();
    EXPECT_EQ(settingsBytes(), before);
    EXPECT_TRUE(p->DB->connected());
    EXPECT_TRUE(m.texts.isEmpty());

    // The dialog moves the working folder (as a file picker may); the file
    // is written where the program worked before, and it works there again.
    QTemporaryDir other;
    answerModal<TFSetup>([&](TFSetup *d) {
        QDir::setCurrent(other.path());
        // Only the case differs from the user in the file. The connection still works, and the
        // changed record shows that this apply did write the file.
        d->Edit2->setText("sysdba");   // a user with rights on the tables
        apply(d);
    });
    p->MAIN->action("DBChange")->trigger();
    EXPECT_EQ(QDir::currentPath(), dir_.path());
    // Checks the other side too: nothing was written into the folder the dialog had moved to.
    EXPECT_FALSE(QFile::exists(other.filePath("kesti.dat")));
    EXPECT_EQ(parseSettings(settingsBytes()).user, "sysdba");
    EXPECT_TRUE(p->DB->connected());
}

// A choice that does not open is never written: the dialog comes back with
// what was typed, and cancelling it returns to the database of before, or
// to a window without one when there was none.
TEST_F(Connection, AFailedChoiceWritesNothingAndCancelReturnsToTheDatabaseOfBefore)
{
    writeLocalSettings(db_.database);
    Messages m;
    auto p = createProgram();
    ASSERT_TRUE(p->DB->connected());
    const QByteArray before = settingsBytes();
    const QString bad = path("nowhere.fdb");
    // The connected round comes first, because the second one makes its starting state by
    // disconnecting. Neither round may change the file, so both compare with the same bytes.
    for (const bool connectedBefore : {true, false}) {
        SCOPED_TRACE(connectedBefore ? "connected before" : "disconnected before");
        if (!connectedBefore)
            p->MAIN->action("DBDisconnect")->trigger();
        m.texts.clear();
        QString shownAgain;
        QByteArray whileAsked;
        int round = 0;
        answerModal<TFSetup>(
            [&](TFSetup *d) {
                if (++round == 1) {
                    d->Edit1->setText(bad);
                    apply(d);
                    return;
                }
                shownAgain = d->Edit1->text();
                // Read while the dialog is open again, after the failed attempt and before the
                // cancel, so a write that was later undone would be noticed.
                whileAsked = settingsBytes();
                cancel(d);
            },
            2);
        p->MAIN->action("DBChange")->trigger();
        EXPECT_EQ(round, 2);
        EXPECT_EQ(shownAgain, bad);
        EXPECT_EQ(whileAsked, before);
        EXPECT_EQ(settingsBytes(), before);
        ASSERT_EQ(m.texts.size(), 1) << m.texts.join("\n").toStdString();
        EXPECT_TRUE(m.texts[0].startsWith(kBad + "\nФайл базы данных не найден")) << m.texts[0].toStdString();
        EXPECT_EQ(p->DB->connected(), connectedBefore);
        expectConnected(p->MAIN.get(), connectedBefore);
        if (connectedBefore)
            EXPECT_EQ(p->DB->databaseName(), db_.database);
        test::clearModalAnswers();
    }
    // The failed attempts must not have created a database at the mistyped path either.
    EXPECT_FALSE(QFile::exists(bad));
}

// Started on a database that does not open, "Отменить" leaves the program
// running without one: the main window with "Подключить", the reason in the
// status bar, and "Выход" ends it.
TEST_F(Connection, CancelAtStartWorksOnDisconnectedAndExitEnds)
{
    const QString bad = path("missing.fdb");
    writeLocalSettings(bad);
    Messages m;
    int dialogs = 0;
    answerModal<TFSetup>([&](TFSetup *d) {
        ++dialogs;
        cancel(d);
    });
    auto p = createProgram();
    EXPECT_EQ(dialogs, 1);
    ASSERT_EQ(m.texts.size(), 1) << m.texts.join("\n").toStdString();
    EXPECT_TRUE(m.texts[0].startsWith(kBad)) << m.texts[0].toStdString();
    EXPECT_FALSE(p->DB->connected());
    expectConnected(p->MAIN.get(), false);
    EXPECT_EQ(statusText(p->MAIN.get()), "НЕТ СОЕДИНЕНИЯ С БАЗОЙ ДАННЫХ КЕСТИ: Файл базы данных не найден.");
    // Cancelling leaves the file naming the missing database, which is why DBConnect below fails
    // on the same path again.
    EXPECT_EQ(parseSettings(settingsBytes()).path, bad);

    // "Подключить" tries the file again, with the dialog once more.
    answerModal<TFSetup>([&](TFSetup *d) {
        ++dialogs;
        cancel(d);
    });
    p->MAIN->action("DBConnect")->trigger();
    EXPECT_EQ(dialogs, 2);
    // One message from the start and one from this attempt.
    EXPECT_EQ(m.texts.size(), 2);
    expectConnected(p->MAIN.get(), false);

    // The window has to be really on screen first. Otherwise isVisible() would be false from the
    // beginning and the wait for Exit would succeed without proving anything.
    p->MAIN->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(p->MAIN.get()));
    p->MAIN->action("Exit")->trigger();
    EXPECT_TRUE(test::waitFor([&] { return !p->MAIN->isVisible(); }));
}

// "Выбрать › Применить" with the working folder on a full disk: the new
// database is connected, the settings file keeps its old record whole, and
// the message says that the settings were not saved, and why.
TEST_F(Connection, ApplyingOnAFullDiskKeepsTheOldFileAndSaysWhy)
{
    QTemporaryDir work;
    const QString file = work.filePath("kesti.dat");
    // The callback writes the old record, naming db_.database. The checks at the end expect to
    // find exactly that record.
    test::FullDisk disk(work.path(), [&] { writeSettingsFile(file, {"", "L", db_.database, "SYSDBA", ""}); });
    if (!disk.mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here (the database needs its own writes)";
    ConnectParams second;
    // The second database lies in the fixture's folder and not under work, so the full disk
    // hinders only the settings file.
    second.database = path("second.fdb");
    createDatabase(second);
    ASSERT_TRUE(QDir::setCurrent(work.path()));
    // Restores the working folder on each way out, a failed ASSERT included. Being declared after
    // work and disk, it is destroyed before them, so the process has left the folder by the time
    // they go.
    struct Back {
        QString folder;
        ~Back() { QDir::setCurrent(folder); }
    } back{dir_.path()};
    Messages m;
    auto p = createProgram();
    ASSERT_TRUE(p->DB->connected()) << m.texts.join("\n").toStdString();
    answerModal<TFSetup>([&](TFSetup *d) {
        d->Edit1->setText(second.database);
        apply(d);
    });
    p->MAIN->action("DBChange")->trigger();
    // The connection itself succeeded, so the one message is about the settings only.
    ASSERT_EQ(m.texts.size(), 1) << m.texts.join("\n").toStdString();
    EXPECT_TRUE(m.texts[0].contains("настройки соединения не сохранены")) << m.texts[0].toStdString();
    EXPECT_TRUE(m.texts[0].contains("на диске не осталось места")) << m.texts[0].toStdString();
    EXPECT_TRUE(p->DB->connected());
    EXPECT_EQ(p->DB->databaseName(), second.database);
    const std::optional<ConnectionSettings> kept = readSettingsFile(file);
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->path, db_.database);
    // A write cut short by the full disk would leave fewer than 411 bytes.
    EXPECT_EQ(QFileInfo(file).size(), 411);
}

TEST_F(Connection, RemoteModeShowsServerHidesBrowseAndIsWrittenAsS)
{
    ConnectionSettings s{"srv", "S", "/data/x.fdb", "SYSDBA", ""};
    writeSettingsFile(path("kesti.dat"), s);
    // The window and dialog are built by hand instead of by createProgram(), so no connection is
    // attempted and the server names may be invented.
    TFSetup setup;
    TMAIN main;
    main.setSetupDialog(&setup);
    Messages m;
    // No database module: the dialog alone, filled from the file and applied.
    answerModal<TFSetup>([&](TFSetup *d) {
        EXPECT_TRUE(d->RadioRemote->isChecked());
        EXPECT_EQ(d->Edit4->text(), "srv");
        EXPECT_TRUE(d->Edit4->isVisibleTo(d));
        EXPECT_TRUE(d->Label4->isVisibleTo(d));
        EXPECT_FALSE(d->Button1->isVisibleTo(d));
        d->Edit4->setText("host2");
        apply(d);
    });
    main.action("DBChange")->trigger();
    const ConnectionSettings back = parseSettings(settingsBytes());
    EXPECT_EQ(back.mode, "S");
    EXPECT_EQ(back.server, "host2");
    // A remote name is the server, a colon and the path; the edited server must appear in it.
    EXPECT_EQ(connectionDatabaseName(back), "host2:/data/x.fdb");

    // Local mode empties the server and the dialog shows it as local.
    answerModal<TFSetup>([&](TFSetup *d) {
        d->RadioLocal->click();
        EXPECT_FALSE(d->Edit4->isVisibleTo(d));
        EXPECT_TRUE(d->Button1->isVisibleTo(d));
        cancel(d);
    });
    main.action("DBChange")->trigger();
}

TEST_F(Connection, FilePickerFillsThePathAndCancellingLeavesIt)
{
    TFSetup d;
    d.Edit1->setText("/before.fdb");
    EXPECT_TRUE(d.OpenDB->nameFilters().join(";").contains("*.gdb"));
    EXPECT_TRUE(d.OpenDB->nameFilters().join(";").contains("*.fdb"));
    // Registered before the click, because the click opens the modal picker and returns only after
    // it is closed.
    answerModal<QFileDialog>([](QFileDialog *f) { f->reject(); });
    d.Button1->click();
    EXPECT_EQ(d.Edit1->text(), "/before.fdb");
    answerModal<QFileDialog>([&](QFileDialog *f) {
        // Typed into the picker's name field, as a user may.
        auto *name = f->findChild<QLineEdit *>("fileNameEdit");
        // Inside a lambda this assertion leaves only the lambda, not the test.
        ASSERT_NE(name, nullptr);
        name->setText(db_.database);
        QTest::keyClick(name, Qt::Key_Return);
    });
    d.Button1->click();
    EXPECT_EQ(d.Edit1->text(), db_.database);
}

TEST_F(Connection, DisconnectAndConnectFollowTheStateTableAndReopenOnTheFirstPeriod)
{
    writeLocalSettings(db_.database);
    Messages m;
    auto p = createProgram();
    TMAIN *main = p->MAIN.get();
    ASSERT_TRUE(p->DB->connected());
    for (const char *firm : {"Первая", "Вторая"}) {
        p->DB->BASIS().append();
        p->DB->BASIS().setValue("FIRM_NAME", QString::fromUtf8(firm));
        p->DB->BASIS().post();
    }
    // Moves to the second of the two periods, as records count from 0. Only then does recNo() == 0
    // after the reconnect show that the tables reopen on the first one.
    p->DB->BASIS().moveTo(1);
    const QString status = statusText(main);

    main->action("DBDisconnect")->trigger();
    EXPECT_FALSE(p->DB->connected());
    expectConnected(main, false);
    EXPECT_EQ(statusText(main), status);   // left as it was
    // The grid must be emptied along with the connection and not go on showing rows of a closed
    // table.
    EXPECT_EQ(main->DBGrid1->model()->rowCount(), 0);

    main->action("DBConnect")->trigger();
    ASSERT_TRUE(p->DB->connected());
    expectConnected(main, true);
    EXPECT_EQ(p->DB->BASIS().recordCount(), 2);   // the disconnect committed them
    EXPECT_EQ(p->DB->BASIS().recNo(), 0);
    for (TTable *t : p->DB->statementTables())
        EXPECT_TRUE(t->isOpen());
    EXPECT_TRUE(m.texts.isEmpty());
}

TEST_F(Connection, OldFileWithPlainPasswordConnectsToTheServerAndIsRewrittenWithout)
{
    const test::TestServer fb = test::testServer();
    if (!fb.present())
        GTEST_SKIP() << "no Firebird server in this environment";
    const QString host = fb.host, password = fb.password;
    const QString file = fb.newFile("app");
    ConnectParams server = fb.params(file);
    createDatabase(server);
    // Written as an older version did: the password in the file.
    writeSettingsFile(path("kesti.dat"), {host, "S", file, "SYSDBA", password});
    Messages m;
    auto p = createProgram();
    ASSERT_TRUE(p->DB->connected()) << m.texts.join("\n").toStdString();
    EXPECT_TRUE(m.texts.isEmpty());
    EXPECT_EQ(statusText(p->MAIN.get()), QStringLiteral("АКТИВНАЯ БАЗА ДАННЫХ КЕСТИ: \"%1\"").arg(server.database));

    // Applying the dialog again moves the password to the keyring.
    answerModal<TFSetup>([&](TFSetup *d) {
        // The password came from the file here, and the dialog is applied unchanged, so the
        // rewritten file differs by the apply alone.
        EXPECT_EQ(d->Edit3->text(), password);
        apply(d);
    });
    p->MAIN->action("DBChange")->trigger();
    const QByteArray rewritten = settingsBytes();
    EXPECT_EQ(rewritten[360], '\0');
    EXPECT_FALSE(rewritten.contains(password.toLatin1()));
    EXPECT_TRUE(p->DB->connected()) << m.texts.join("\n").toStdString();
    // Ends the first program and its connection before the settings file is replaced for the
    // second start.
    p.reset();

    // A wrong password is refused by the server: message and dialog.
    writeSettingsFile(path("kesti.dat"), {host, "S", file, "SYSDBA", "wrong-password"});
    // A fresh recorder, so that its first message belongs to the second start.
    Messages m2;
    answerModal<TFSetup>([&](TFSetup *d) {
        d->Edit3->setText(password);
        apply(d);
    });
    auto p2 = createProgram();
    EXPECT_TRUE(m2.texts.value(0).startsWith(kBad + "\nНеверное имя пользователя или пароль"))
        << m2.texts.value(0).toStdString();
    EXPECT_TRUE(p2->DB->connected());
    p2.reset();
    // Firebird drops a database only when nobody else is attached, hence the reset of p2 just
    // before.
    fb::Attachment::attach(server).drop();
}

namespace {
// Needs no keyring clean-up like that of Connection, since it uses only a local database, for
// which no password is stored.
class ProgramLines : public kesti::test::WorkFolder {};
} // namespace

// The program's data module computes the totals of what it reads; a row
// whose totals cannot be computed is told about but does not stop the start.
TEST_F(ProgramLines, TotalsFollowTheStoredLinesAndAnOverflowIsTold)
{
    {
        // This block and the two after it each end their connection before the next begins,
        // because a local file in use by one program is refused to another.
        TDB db;
        db.open(db_);
        TTable &b = db.BASIS();
        b.append();
        b.setValue("FIRM_NAME", QStringLiteral("ООО Итог"));
        b.post();
        TTable &bal = db.table("BALANS");
        // The row is edited and not appended: posting the period must already have given BALANS
        // its row.
        bal.edit();
        bal.setValue("A111", 1.5);
        bal.setValue("A261", 2.25);
        bal.post();
        db.close();
    }
    writeLocalSettings(db_.database);
    Messages messages;
    {
        auto p = createProgram();
        ASSERT_TRUE(p->DB->connected());
        // 1.5 + 2.25 = 3.75, and these values are exact in binary, so comparing doubles with
        // EXPECT_EQ is sound.
        EXPECT_EQ(lineAmount(*p->DB, "BALANS", "A300").toDouble(), 3.75);
        EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join("; ").toStdString();
    }
    {
        fb::Attachment att = fb::Attachment::attach(db_);
        // Written past the program, straight into the table. Each figure can be stored, but their
        // sum of 1.86e15 is too large for the total computed on reading.
        att.executeScript({"update BALANS set A262 = 9.3e14, A263 = 9.3e14"});
        att.detach();
    }
    auto p = createProgram();
    ASSERT_TRUE(p->DB->connected());
    // The recorder was still empty after the first start, so the front message comes from this
    // one.
    ASSERT_FALSE(messages.texts.isEmpty());
    EXPECT_TRUE(messages.texts.front().contains("BALANS")) << messages.texts.front().toStdString();
    // The stored figures stay readable although the total over them failed.
    EXPECT_EQ(p->DB->table("BALANS").asDouble("A261"), 2.25);
}

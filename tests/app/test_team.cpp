// The main window of a team's server database: a reader sees it read only
// (the writing actions off with the reason, the register's fields and the
// entry windows read only), the status bar names the user and the role,
// the register's tooltip says who made the period, and the owner gives
// parts in "Пользователи…".
#include "support.h"
#include "../data/server.h"

#include "app/accessaction.h"
#include "app/credentials.h"
#include "app/mainwindow.h"
#include "app/program.h"
#include "app/setupdialog.h"
#include "data/access.h"
#include "data/fb.h"
#include "data/periodfile.h"
#include "entry/ui/entrywindow.h"

#include <QAction>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QUuid>

using namespace kesti;
using namespace kesti::app;
using kesti::test::Messages;

namespace {

// Each test gets its own server database with one stored period and a fresh login that holds no
// part yet. owner_ stays attached beside the running program, so a test can change the login's
// rights from outside, and TearDown can remove both.
class Team : public kesti::test::WorkFolder {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(WorkFolder::SetUp());
        server_ = test::testServer();
        if (!server_.present())
            GTEST_SKIP() << "no Firebird server in this environment";
        file_ = server_.newFile(QStringLiteral("team"));
        createDatabase(server_.params(file_));
        // Firebird logins belong to the server, not to one database, so a random tail of ten hex
        // digits keeps parallel runs apart. Id128 has no braces or dashes, and capitals match how
        // Firebird stores an unquoted name, which the later text comparisons rely on.
        reader_ = "KT_R_" + QUuid::createUuid().toString(QUuid::Id128).left(10).toUpper();
        owner_ = fb::Attachment::attach(server_.params(file_));
        owner_.executeScript({"CREATE USER " + reader_.toStdString() + " PASSWORD 'pwr'"});
        // Set only once the database, the attachment and the login exist: TearDown also runs after
        // a skipped or failed SetUp and must not use owner_ then.
        made_ = true;
        QFile demo(QStringLiteral(KESTI_DEMO_DIR "/period.json"));
        ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
        insertPeriod(owner_, parsePeriodFile(demo.readAll()));
    }
    void TearDown() override
    {
        removePassword(path("kesti.dat"));
        if (made_) {
            // The login goes first, because its statement needs the attachment that drop() ends.
            // An Error here is swallowed so that cleaning up does not decide the test's result.
            try {
                owner_.executeScript({"DROP USER " + reader_.toStdString()});
                owner_.drop();
            } catch (const Error &) {
            }
        }
        WorkFolder::TearDown();
    }
    // A second call overwrites the settings of the first, so one test can start the program as
    // several users in turn on the same database.
    std::unique_ptr<Program> startAs(const QString &user, const QString &password)
    {
        writeSettingsFile(path("kesti.dat"), {server_.host, "S", file_, user, password});
        return createProgram();
    }

    test::TestServer server_;
    QString file_, reader_;
    fb::Attachment owner_;
    bool made_ = false;
};

} // namespace

// Three starts on one database, each building on the one before: the owner grants the part, the
// reader works with it, and after the revoke the same login is refused. The order cannot be
// changed.
TEST_F(Team, AReaderSeesTheProgramReadOnlyAndTheOwnerGivesParts)
{
    {
        // The owner: every right, the users' dialog, who made the period.
        Messages m;
        // Declared after m, so the program is destroyed first and its last messages are still
        // collected. The block ends it before the reader's start rewrites the settings.
        auto p = startAs("SYSDBA", server_.password);
        ASSERT_TRUE(p->DB->connected()) << m.texts.join("\n").toStdString();
        TMAIN *main = p->MAIN.get();
        EXPECT_EQ(main->findChild<QLabel *>("StatusUser")->text(), QStringLiteral("Пользователь: SYSDBA (владелец)"));
        ASSERT_TRUE(main->action("DBUsers")->isEnabled());
        EXPECT_TRUE(main->action("Add")->isEnabled());
        const QAbstractItemModel *grid = main->findChild<QTableView *>("DBGrid1")->model();
        // The one row is the period that SetUp inserted through owner_, so the author in its
        // tooltip comes from the database and not from this window.
        ASSERT_EQ(grid->rowCount(), 1);
        EXPECT_TRUE(grid->data(grid->index(0, 2), Qt::ToolTipRole).toString().startsWith("Создан: SYSDBA, "))
            << grid->data(grid->index(0, 2), Qt::ToolTipRole).toString().toStdString();

        TUsersDialog dialog(*p->DB, main);
        EXPECT_EQ(dialog.list()->rowCount(), 0);
        // Typed in small letters on purpose: the list must show the login in capitals, as the
        // server knows it.
        dialog.userEdit()->setText(reader_.toLower());
        ASSERT_TRUE(dialog.grantTyped(access::Part::Reader)) << m.texts.join("\n").toStdString();
        ASSERT_EQ(dialog.list()->rowCount(), 1);
        EXPECT_EQ(dialog.list()->item(0, 0)->text(), reader_);
        EXPECT_EQ(dialog.list()->item(0, 1)->text(), QStringLiteral("читатель"));
        // The login is not cut.
        EXPECT_GE(dialog.list()->columnWidth(0), dialog.list()->fontMetrics().horizontalAdvance(reader_));
    }

    // The reader.
    {
    Messages m;
    auto p = startAs(reader_, "pwr");
    ASSERT_TRUE(p->DB->connected()) << m.texts.join("\n").toStdString();
    TMAIN *main = p->MAIN.get();
    EXPECT_EQ(main->findChild<QLabel *>("StatusUser")->text(),
              QStringLiteral("Пользователь: %1, роль KESTI_READER (читатель)").arg(reader_));
    // Each writing action must be off and also say why, naming the login in its tooltip.
    for (const QString &name : writingActions()) {
        QAction *a = main->action(name);
        EXPECT_FALSE(a->isEnabled()) << name.toStdString();
        EXPECT_TRUE(a->toolTip().contains("только на чтение") && a->toolTip().contains(reader_)) << name.toStdString();
    }
    // What enables an action by itself leaves it off.
    main->action("Add")->setEnabled(true);
    EXPECT_FALSE(main->action("Add")->isEnabled());
    EXPECT_FALSE(main->action("DBUsers")->isEnabled());
    EXPECT_TRUE(main->findChild<QLineEdit *>("DBEdit_FIRM_NAME")->isReadOnly());
    EXPECT_TRUE(main->findChild<QLineEdit *>("FirmEdit_INN")->isReadOnly());
    EXPECT_TRUE(main->findChild<QDateEdit *>("DateTimePicker1")->isReadOnly());

    // The entry window shows the stored figures and takes no typing.
    QAction *show = main->action("Balans_Show");
    // Opening an entry window is not among the writing actions, so it stays enabled and the reader
    // can look at the figures.
    ASSERT_TRUE(show->isEnabled());
    show->trigger();
    auto *w = main->findChild<ui::TEntryWindow *>("BAL_FORM");
    ASSERT_TRUE(w && w->isVisible());
    EXPECT_TRUE(w->windowTitle().endsWith("только чтение")) << w->windowTitle().toStdString();
    EXPECT_FALSE(w->Save->isEnabled());
    ui::EntryCellEdit *cell = w->cellFor("BALANS", "A112");
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->isReadOnly());
    // Text in the cell shows that the period's figures were loaded; the next check shows that
    // loading them did not put the table into editing.
    EXPECT_FALSE(cell->text().isEmpty());
    EXPECT_FALSE(p->DB->table("BALANS").isEditing());
    w->ExitExecute();
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(m.texts.isEmpty()) << m.texts.join("\n").toStdString();
    }

    // Without a part the reader is refused at the connection, by name.
    access::revoke(owner_, access::sessionOf(owner_), reader_);
    Messages m;
    // Armed before the start, because the refused connection brings up the setup dialog inside
    // startAs, which would wait there for an answer.
    test::answerModal<TFSetup>([](TFSetup *d) { d->findChild<QPushButton *>("ButtonExit")->click(); });
    // Even a refused start returns a program with its DB object, only not connected.
    auto refused = startAs(reader_, "pwr");
    EXPECT_FALSE(refused->DB->connected());
    ASSERT_FALSE(m.texts.isEmpty());
    EXPECT_TRUE(m.texts[0].startsWith(QStringLiteral("Недостаточно прав на базу данных.\nПользователю «%1» не "
                                                     "предоставлены права на базу данных")
                                          .arg(reader_)))
        << m.texts[0].toStdString();
    EXPECT_TRUE(m.texts[0].contains(file_));
}

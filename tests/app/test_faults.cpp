// Faults met in the windows, with the real parts: another user's change of
// the row being saved, a connection cut by the server under an entry
// window, and the changes not saved when the user leaves (exit, refresh,
// disconnect, another database) or the session ends.
#include "support.h"
#include "../data/dbtest.h"
#include "../data/server.h"

#include "app/mainwindow.h"
#include "app/program.h"
#include "app/setupdialog.h"
#include "entry/ui/entrywindow.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace kesti;
using namespace kesti::app;
using kesti::test::Messages;
using kesti::ui::EntryCellEdit;
using kesti::ui::TEntryWindow;

namespace {

const QString kConflict = QStringLiteral("Эти данные изменены другим пользователем");
const QString kLost = QStringLiteral("Соединение с базой данных потеряно");
const QString kAsk = QStringLiteral("Сохранить изменения?");

// Types into a cell as the user does: its page on top, focus, key events.
void type(EntryCellEdit *e, const QString &text)
{
    if (auto *w = qobject_cast<TEntryWindow *>(e->window()))
        if (QTabWidget *tabs = w->tabs())
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->widget(i)->isAncestorOf(e))
                    tabs->setCurrentIndex(i);
    e->setFocus(Qt::MouseFocusReason);
    e->selectAll();
    QTest::keyClicks(e, text);
}

TEntryWindow *openBalance(TMAIN *main)
{
    auto *w = main->findChild<TEntryWindow *>("BAL_FORM");
    if (!w)
        return nullptr;
    main->action("Balans_Show")->trigger();
    return w->isVisible() ? w : nullptr;
}

class Faults : public test::ProgramTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ProgramTest::SetUp());
        masId_ = test::appendPeriod(*p_->DB, {{"FIRM_NAME", QStringLiteral("Сохранена")}});
        ASSERT_TRUE(test::refreshOnPeriod(*p_->DB, masId_));
    }
    std::optional<double> stored(const char *table, const char *field)
    {
        return test::Raw(db_).number(std::string("select ") + field + " from " + table +
                                     " where MAS_ID = " + std::to_string(masId_));
    }
    std::string storedFirm()
    {
        return test::Raw(db_).bytes("select FIRM_NAME from BASIS where MAS_ID = " + std::to_string(masId_));
    }
    QLineEdit *firm() { return main_->findChild<QLineEdit *>("DBEdit_FIRM_NAME"); }
    void editFirm(const QString &text)
    {
        firm()->setText(text);
        emit firm()->textEdited(text);
    }
    int masId_ = 0;
};

} // namespace

// Another connection holds the row, then commits its own figure: every
// save says it is a conflict, with the way out; a refresh shows the other
// figure, and what is typed after it is saved.
TEST_F(Faults, AConflictIsToldAndARefreshLetsTheSaveThrough)
{
    test::enter(*p_->DB, "BALANS", {{"A111", 1}});
    p_->DB->commit();
    Messages m;
    m.saveUnbalanced();
    TEntryWindow *w = openBalance(main_);
    ASSERT_TRUE(w);
    EntryCellEdit *a111 = w->cellFor("BALANS", "A111");
    type(a111, "2");

    fb::Attachment other = fb::Attachment::attach(db_);
    fb::Transaction holds;
    holds.start(other, fb::TransactionKind::Snapshot);
    {
        fb::Statement st;
        st.prepare(other, holds, "update BALANS set A111 = 5 where MAS_ID = " + std::to_string(masId_));
        st.execute(holds);
    }
    m.answer = QMessageBox::No;
    for (const bool otherCommitted : {false, true}) {
        SCOPED_TRACE(otherCommitted ? "the other change committed" : "the row held");
        if (otherCommitted)
            holds.commit();
        m.texts.clear();
        w->Save->trigger();
        ASSERT_EQ(m.texts.size(), 1) << m.texts.join("\n").toStdString();
        EXPECT_TRUE(m.texts[0].startsWith(kConflict)) << m.texts[0].toStdString();
        EXPECT_FALSE(m.texts[0].contains("deadlock")) << m.texts[0].toStdString();
        EXPECT_TRUE(p_->DB->table("BALANS").isModified());   // still pending, still shown
        EXPECT_EQ(p_->DB->table("BALANS").asDouble("A111"), 2);
    }
    m.answer = QMessageBox::Yes;   // refresh
    w->Save->trigger();
    EXPECT_EQ(p_->DB->table("BALANS").asDouble("A111"), 5);
    EXPECT_TRUE(p_->DB->table("BALANS").isEditing());
    m.texts.clear();
    type(a111, "3");
    w->Save->trigger();
    EXPECT_TRUE(m.texts.isEmpty()) << m.texts.join("\n").toStdString();
    EXPECT_EQ(stored("BALANS", "A111"), 3);
    other.detach();
}

// The server cuts the connection under an open entry window: "Сохранить"
// says the connection is lost and what is not stored, a second one says
// it again (never a silent save), and a reconnect brings the typed figure
// back, to be saved.
TEST_F(Faults, ALostConnectionKeepsTheTypedFiguresForAReconnect)
{
    const test::TestServer fb = test::testServer();
    if (!fb.present())
        GTEST_SKIP() << "no Firebird server in this environment";
    p_.reset();
    const QString file = fb.newFile("faults");
    const ConnectParams server = fb.params(file);
    createDatabase(server);
    struct Drop {
        ConnectParams params;
        ~Drop() { fb::Attachment::attach(params).drop(); }
    } drop{server};
    test::Raw(server).exec("insert into BASIS (FIRM_NAME) values ('Firm')");
    // An older file's form, so that no keyring is needed here.
    writeSettingsFile(path("kesti.dat"), {fb.host, "S", file, "SYSDBA", fb.password});
    Messages m;
    m.saveUnbalanced();
    {
        auto p = createProgram();
        ASSERT_TRUE(p->DB->connected()) << m.texts.join("\n").toStdString();
        TEntryWindow *w = openBalance(p->MAIN.get());
        ASSERT_TRUE(w);
        type(w->cellFor("BALANS", "A111"), "77");

        test::Raw(server).exec(
            "delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID <> CURRENT_CONNECTION and MON$SYSTEM_FLAG = 0");
        m.answer = QMessageBox::No;
        m.texts.clear();
        w->Save->trigger();
        if (p->DB->connected())   // the first request after the cut may fail otherwise
            w->Save->trigger();
        ASSERT_FALSE(m.texts.isEmpty());
        EXPECT_TRUE(m.texts.last().startsWith(kLost)) << m.texts.last().toStdString();
        EXPECT_TRUE(m.texts.last().contains("не сохранены")) << m.texts.last().toStdString();
        EXPECT_TRUE(m.texts.last().contains("Подключиться")) << m.texts.last().toStdString();
        EXPECT_FALSE(p->DB->connected());
        EXPECT_TRUE(w->isVisible());

        m.texts.clear();
        w->Save->trigger();   // again: said again, nothing taken for saved
        ASSERT_EQ(m.texts.size(), 1);
        EXPECT_TRUE(m.texts[0].contains("не сохранены")) << m.texts[0].toStdString();

        m.answer = QMessageBox::Yes;
        w->Save->trigger();   // reconnects
        ASSERT_TRUE(p->DB->connected()) << m.texts.join("\n").toStdString();
        EXPECT_TRUE(p->DB->table("BALANS").isModified());
        EXPECT_EQ(p->DB->table("BALANS").asDouble("A111"), 77);
        m.texts.clear();
        w->Save->trigger();
        EXPECT_TRUE(m.texts.isEmpty()) << m.texts.join("\n").toStdString();
        EXPECT_EQ(test::Raw(server).number("select A111 from BALANS"), 77);
    }
}

// A change not saved in the register, and every way of leaving it: "Да"
// stores it and goes on, "Нет" drops it and goes on, "Отмена" stays.
TEST_F(Faults, LeavingWithAChangeNotSavedAsksFirst)
{
    Messages m;
    m.saveUnbalanced();
    const struct {
        const char *action;
        QMessageBox::StandardButton answer;
    } cases[] = {
        {"DBIndex", QMessageBox::Cancel},     {"DBIndex", QMessageBox::No},      {"DBIndex", QMessageBox::Yes},
        {"DBDisconnect", QMessageBox::Cancel}, {"DBDisconnect", QMessageBox::Yes},
        {"DBChange", QMessageBox::Cancel},
        {"Exit", QMessageBox::Cancel},         {"Exit", QMessageBox::No},         {"Exit", QMessageBox::Yes},
    };
    showActive();
    int n = 0;
    for (const auto &c : cases) {
        const QString name = QStringLiteral("Фирма %1").arg(++n);
        SCOPED_TRACE(std::string(c.action) + " " + std::to_string(int(c.answer)));
        if (!p_->DB->connected())
            main_->action("DBConnect")->trigger();
        if (!main_->isVisible())
            showActive();
        ASSERT_TRUE(p_->DB->connected());
        const std::string before = storedFirm();
        editFirm(name);
        ASSERT_TRUE(main_->action("Save")->isEnabled());
        m.texts.clear();
        m.answer = c.answer;
        main_->action(c.action)->trigger();
        ASSERT_EQ(m.texts.value(0), kAsk);
        if (c.answer == QMessageBox::Cancel) {
            EXPECT_TRUE(main_->isVisible());
            EXPECT_TRUE(p_->DB->connected());
            EXPECT_TRUE(main_->action("Save")->isEnabled());
            EXPECT_EQ(firm()->text(), name);
            EXPECT_EQ(storedFirm(), before);
            main_->action("Cancel")->trigger();
            continue;
        }
        if (std::string_view(c.action) == "Exit") {
            EXPECT_FALSE(main_->isVisible());
            // The end of the program commits what was posted.
            p_->MAIN->commitAtEnd();
        } else {
            EXPECT_FALSE(main_->action("Save")->isEnabled());
        }
        if (std::string_view(c.action) == "DBDisconnect")
            EXPECT_FALSE(p_->DB->connected());
        EXPECT_EQ(storedFirm() == before, c.answer == QMessageBox::No) << "«Да» stores, «Нет» drops";
    }
}

// The session manager asks the program to save while figures are typed in
// an entry window: they are neither committed nor dropped.
TEST_F(Faults, TheSessionsCommitKeepsTypedFiguresPending)
{
    Messages m;
    m.saveUnbalanced();
    TEntryWindow *w = openBalance(main_);
    ASSERT_TRUE(w);
    type(w->cellFor("BALANS", "A111"), "42");
    main_->commitForSession();
    EXPECT_TRUE(m.texts.isEmpty()) << m.texts.join("\n").toStdString();
    EXPECT_TRUE(p_->DB->table("BALANS").isModified());
    EXPECT_EQ(p_->DB->table("BALANS").asDouble("A111"), 42);
    EXPECT_EQ(w->cellFor("BALANS", "A111")->text(), "42");
    EXPECT_EQ(stored("BALANS", "A111"), std::nullopt);
    w->Save->trigger();
    EXPECT_EQ(stored("BALANS", "A111"), 42);
}

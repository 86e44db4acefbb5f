#pragma once
// What the widget tests share: a working folder with a real database file,
// the messages the program showed, and answers to its modal dialogs.
#include "app/mainwindow.h"
#include "app/messages.h"
#include "app/program.h"
#include "data/settings.h"
#include "data/tdb.h"
#include "tests/data/periods.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace kesti::test {

// Records every message and answers it with `answer`.
class Messages {
public:
    Messages()
    {
        previous_ = app::setMessageHandler([this](const app::MessageRequest &r) {
            std::fprintf(stderr, "message: %s\n", qPrintable(r.text));   // shown when a test fails
            if (saveUnbalanced_ && r.text.startsWith(QStringLiteral("Баланс не сходится"))) {
                ++balanceQuestions;
                return QMessageBox::Yes;
            }
            texts.push_back(r.text);
            return answer;
        });
    }
    ~Messages() { app::setMessageHandler(std::move(previous_)); }
    QStringList texts;
    QMessageBox::StandardButton answer = QMessageBox::Ok;
    // From now on a balance that does not balance is saved all the same:
    // the question is answered "Да" and counted here, not kept in texts.
    void saveUnbalanced() { saveUnbalanced_ = true; }
    int balanceQuestions = 0;

private:
    bool saveUnbalanced_ = false;
    app::MessageHandler previous_;
};

// Runs `act` on the first modal dialog of type D that appears (polling the
// event loop, so it also works inside the dialog's own exec()). `act` is
// run at most `times` times.
// The answering timers of the running test.
inline std::vector<QPointer<QTimer>> &modalAnswers()
{
    static std::vector<QPointer<QTimer>> timers;
    return timers;
}
inline void clearModalAnswers()
{
    for (const QPointer<QTimer> &t : modalAnswers())
        delete t.data();
    modalAnswers().clear();
}

// Runs `act` on each of the next `times` modal dialogs of type D (polling
// the event loop, so it also works inside the dialog's own exec()). One
// more such dialog is a failure: it is rejected, and the connect retry
// loop of its main window is stopped.
template <class D> void answerModal(std::function<void(D *)> act, int times = 1)
{
    // A new answer takes over from the spent ones.
    auto &timers = modalAnswers();
    for (auto it = timers.begin(); it != timers.end();) {
        if (!*it || (*it)->property("left").toInt() <= 0) {
            delete it->data();
            it = timers.erase(it);
        } else {
            ++it;
        }
    }
    auto left = std::make_shared<int>(times);
    auto *timer = new QTimer(qApp);
    timer->setProperty("left", times);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act, left] {
        auto *d = qobject_cast<D *>(QApplication::activeModalWidget());
        if (!d || !d->isVisible())
            return;
        timer->setProperty("left", *left - 1);
        if (--*left < 0) {
            ADD_FAILURE() << "one dialog too many: " << d->windowTitle().toStdString();
            timer->stop();
            if (auto *main = qobject_cast<app::TMAIN *>(d->parentWidget()))
                main->abandonConnecting();
            d->reject();
            return;
        }
        act(d);
    });
    timer->start();
    modalAnswers().push_back(timer);
}

// Spins the event loop until `done` holds or the time is up.
inline bool waitFor(const std::function<bool()> &done, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// A temporary working folder holding a new database "kesti.fdb" and a
// configuration file with the installation defaults; the process works in
// that folder for the test's length.
class WorkFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        oldCwd_ = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir_.path()));
        db_.database = dir_.filePath("kesti.fdb");
        createDatabase(db_);
        confFile_ = dir_.filePath("test.conf");
        QFile conf(confFile_);
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        conf.write("user = SYSDBA\npassword = conf-secret\nsite = https://kesti.test\nsupport = help@kesti.test\n");
        conf.close();
        oldConf_ = qgetenv("KESTI_CONF");
        qputenv("KESTI_CONF", confFile_.toLocal8Bit());
    }
    void TearDown() override
    {
        clearModalAnswers();
        QDir::setCurrent(oldCwd_);
        if (oldConf_.isEmpty())
            qunsetenv("KESTI_CONF");
        else
            qputenv("KESTI_CONF", oldConf_);
    }
    QString path(const QString &name) const { return dir_.filePath(name); }
    // kesti.dat in the working folder, local mode, no password.
    void writeLocalSettings(const QString &database)
    {
        ConnectionSettings s;
        s.mode = "L";
        s.path = database;
        s.user = "SYSDBA";
        writeSettingsFile(path("kesti.dat"), s);
    }
    QByteArray settingsBytes() const
    {
        QFile f(dir_.filePath("kesti.dat"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir_;
    QString oldCwd_;
    QByteArray oldConf_;
    QString confFile_;
    ConnectParams db_;
};

// The program started on the working folder's database in local mode and
// connected; its main window is made but not shown.
class ProgramTest : public WorkFolder {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(WorkFolder::SetUp());
        writeLocalSettings(db_.database);
        p_ = app::createProgram();
        ASSERT_TRUE(p_->DB->connected());
        main_ = p_->MAIN.get();
    }
    void TearDown() override
    {
        p_.reset();
        WorkFolder::TearDown();
    }
    // Shows the main window and waits until it is the active one.
    void showActive()
    {
        main_->show();
        main_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main_));
    }
    std::unique_ptr<app::Program> p_;
    app::TMAIN *main_ = nullptr;
};

} // namespace kesti::test

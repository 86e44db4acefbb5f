// What the viewer starts (the kept office, a shown copy, the browser) gets
// nothing the program has open: a database the program lets go is free
// while the office runs on. What the kept office puts into the temporary
// folder goes when the program ends, and after a killed run at the next
// start; the end of the program never crashes on the office.
#include "support.h"
#include "data/engine.h"
#include "data/connection.h"
#include "data/fb.h"
#include "shared/childprocess.h"
#include "viewer/kestiexp.h"
#include "viewer/trepform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

using namespace kestiexp;

namespace {

// What the descriptors of process `pid` point at.
QStringList openFiles(qint64 pid)
{
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    QStringList files;
    for (const QString &fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot))
        files << QFile::symLinkTarget(fds.filePath(fd));
    return files;
}

bool running(qint64 pid)
{
    const QByteArray stat = readAll(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype state = stat.lastIndexOf(')') + 2;
    return !stat.isEmpty() && state > 1 && state < stat.size() && stat.at(state) != 'Z' && stat.at(state) != 'X';
}

// The leftovers a run of process `pid` could leave: the kept office's
// profile folders, its pipes' sockets, the engine's lock folder of the run;
// one a line.
QString leftoversOf(qint64 pid, const QString &lockBase)
{
    QStringList found;
    const QString office = QStringLiteral("kesti-office-%1-*").arg(pid);
    for (const QString &name : QDir(QDir::tempPath()).entryList({office}, QDir::AllEntries | QDir::System | QDir::Hidden))
        found << QDir(QDir::tempPath()).filePath(name);
    const QString pipe = QStringLiteral("OSL_PIPE_%1_kesti-office-%2-*").arg(::getuid()).arg(pid);
    for (const QString &name : QDir(QStringLiteral("/tmp")).entryList({pipe}, QDir::AllEntries | QDir::System))
        found << QStringLiteral("/tmp/") + name;
    if (!lockBase.isEmpty())
        for (const QString &name : QDir(lockBase).entryList({QStringLiteral("%1-*").arg(pid)}, QDir::Dirs))
            found << QDir(lockBase).filePath(name);
    return found.join(QLatin1Char('\n'));
}

// Sets an environment variable for the life of a test, then puts it back.
class EnvironmentVariable {
public:
    EnvironmentVariable(const char *name, const char *value)
        : name_(name), wasSet_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name))
    {
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    ~EnvironmentVariable()
    {
        if (wasSet_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char *name_;
    bool wasSet_;
    QByteArray old_;
};

// A program folder standing in for an office: `soffice` is a script that
// writes what its process has open into "<its argument>.fds".
class NotingOffice {
public:
    explicit NotingOffice(bool desktopPart)
    {
        EXPECT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("program")));
        program_ = dir_.filePath(QStringLiteral("program/soffice"));
        writeFile(program_, "#!/bin/sh\nls -l /proc/$$/fd/ > \"$1.part\"; mv \"$1.part\" \"$1.fds\"\n");
        QFile::setPermissions(program_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (desktopPart)
            writeFile(dir_.filePath(QStringLiteral("program/libvclplug_genlo.so")), "");
    }
    const QString &program() const { return program_; }
    // What the script's process had open, once it has written it.
    QString noted(const QString &file) const
    {
        const QString fds = file + QStringLiteral(".fds");
        if (!QTest::qWaitFor([&] { return QFileInfo::exists(fds); }, 20000))
            return QStringLiteral("(nothing noted)");
        return QString::fromLocal8Bit(readAll(fds));
    }

private:
    QTemporaryDir dir_;
    QString program_;
};

} // namespace

// The database engine opens its files without close-on-exec; the office
// the viewer keeps must not hold them, or the file stays "in use".
TEST(OfficeChildren, TheKeptOfficeHoldsNoFileOfOursAndTheDatabaseOpensAgainAfterACopy)
{
    ASSERT_TRUE(officeAvailable()) << "LibreOffice (soffice) is needed";
    Workspace ws;
    const kesti::ConnectParams db{ws.path(QStringLiteral("kesti.fdb")), QStringLiteral("SYSDBA"), QString()};
    kesti::createDatabase(db);
    kesti::fb::Attachment attachment = kesti::fb::Attachment::attach(db);
    const QString lockFolder = qEnvironmentVariable("FIREBIRD_LOCK");
    ASSERT_FALSE(lockFolder.isEmpty());
    auto *office = useOffice(std::make_unique<ShowRecordingOffice>());
    MessageRecorder messages;
    const QString report = ws.report(QStringLiteral("2-02"), reportPage(kFirm));
    SendReportCopy(nullptr, report, QStringLiteral("doc"));
    EXPECT_TRUE(messages.texts.empty());

    const qint64 pid = office->officeProcessId();
    ASSERT_GT(pid, 0);
    const QStringList held = openFiles(pid);
    ASSERT_FALSE(held.isEmpty());
    const QString database = QFileInfo(db.database).canonicalFilePath();
    for (const QString &file : held) {
        EXPECT_NE(file, database);
        EXPECT_FALSE(file.startsWith(lockFolder + QLatin1Char('/'))) << file.toStdString();
    }
    // Disconnect, connect, with the office running on.
    attachment.detach();
    EXPECT_NO_THROW(attachment = kesti::fb::Attachment::attach(db));
    EXPECT_EQ(office->officeProcessId(), pid);
    attachment.detach();
    setOfficeBridge(nullptr);
}

// A shown copy, a QProcess of ours and any detached start: only the
// standard descriptors reach the program started.
TEST(OfficeChildren, EveryOtherStartGetsNoDescriptorOfOurs)
{
    QTemporaryDir dir;
    const QString heldName = dir.filePath(QStringLiteral("held by us"));
    writeFile(heldName, "x");
    const int held = ::open(QFile::encodeName(heldName).constData(), O_RDONLY);   // as the engine opens its files
    ASSERT_GE(held, 3);
    NotingOffice office(true);
    EnvironmentVariable display("DISPLAY", ":99");

    const QString shown = dir.filePath(QStringLiteral("shown.doc"));
    LibreOfficeBridge bridge(office.program());
    ASSERT_TRUE(bridge.show(OfficeBridge::Kind::Document, shown)) << bridge.showFailure().toStdString();

    const QString detached = dir.filePath(QStringLiteral("detached"));
    ASSERT_EQ(kesti::shared::startDetached(QFile::encodeName(office.program()).toStdString(),
                                           {QFile::encodeName(detached).toStdString()}),
              0);

    const QString started = dir.filePath(QStringLiteral("qprocess"));
    QProcess process;
    kesti::shared::keepOwnDescriptors(process);
    process.start(office.program(), {started});
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(process.exitCode(), 0);

    for (const QString &file : {shown, detached, started}) {
        const QString fds = office.noted(file);
        EXPECT_TRUE(fds.contains(QStringLiteral(" 0 -> "))) << fds.toStdString();
        EXPECT_FALSE(fds.contains(heldName)) << file.toStdString() << ":\n" << fds.toStdString();
    }
    ::close(held);
    // A start that cannot run says why.
    EXPECT_EQ(kesti::shared::startDetached("/nonexistent/soffice", {}), ENOENT);
}

// An office that cannot show a copy is not started; the reason is said.
TEST(OfficeChildren, AnOfficeWithoutItsDesktopPartOrWithoutADisplayShowsNothingAndSaysWhy)
{
    struct Case {
        bool desktopPart;
        const char *display;
        const char *wayland;
        QString reason;   // a part of it; empty: it can show
    };
    const Case cases[] = {
        {true, ":99", nullptr, {}},
        {true, nullptr, "wayland-0", {}},
        {false, ":99", nullptr, QStringLiteral("без графического интерфейса")},
        {true, nullptr, nullptr, QStringLiteral("DISPLAY")},
        {true, "", "", QStringLiteral("DISPLAY")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.desktopPart << " " << (c.display ? c.display : "-") << " "
                                        << (c.wayland ? c.wayland : "-"));
        NotingOffice office(c.desktopPart);
        EnvironmentVariable display("DISPLAY", c.display);
        EnvironmentVariable wayland("WAYLAND_DISPLAY", c.wayland);
        LibreOfficeBridge bridge(office.program());
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("copy.doc"));
        const bool shown = bridge.show(OfficeBridge::Kind::Document, file);
        EXPECT_EQ(shown, c.reason.isEmpty());
        if (c.reason.isEmpty()) {
            EXPECT_TRUE(office.noted(file).contains(QStringLiteral(" 0 -> ")));
        } else {
            EXPECT_TRUE(bridge.showFailure().contains(c.reason)) << bridge.showFailure().toStdString();
            QTest::qWait(300);
            EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral(".fds")));   // never started
        }
    }
}

// The office installed here has no desktop part: the copy is written, and
// the viewer says that it could not be shown, and why.
TEST(OfficeChildren, TheViewerSaysACopyWasWrittenButNotShownByAnOfficeWithoutItsDesktopPart)
{
    ASSERT_TRUE(officeAvailable()) << "LibreOffice (soffice) is needed";
    LibreOfficeBridge real;
    if (!QDir(QFileInfo(real.program()).canonicalPath()).entryList({QStringLiteral("libvclplug_*.so")}).isEmpty())
        GTEST_SKIP() << "the office here has its desktop part";
    Workspace ws;
    MessageRecorder messages;
    setOfficeBridge(nullptr);
    const QString report = ws.report(QStringLiteral("2-04"), reportPage(kFirm));
    bool ran = false;
    QString status;
    setFormHook([&](TRepForm &form) {
        QObject::connect(&form, &TRepForm::pageShown, &form, [&] {
            if (ran)
                return;
            ran = true;
            bool done = false;
            QObject::connect(&form, &TRepForm::officeWorkDone, &form, [&] { done = true; });
            form.OpenWord->trigger();
            EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 180000));
            status = form.StatusBar->currentMessage();
            form.close();
        });
    });
    std::free(RepView(nullptr, toAnsi(report).constData(), "2-04"));
    setFormHook({});
    ASSERT_TRUE(ran);
    const QString copy = QDir::toNativeSeparators(report + QStringLiteral("1.doc"));
    EXPECT_TRUE(QFileInfo(copy).isFile());
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_TRUE(messages.texts[0].startsWith(
        QStringLiteral("Копия %1 записана, но LibreOffice Writer не открылся: установлен LibreOffice без графического "
                       "интерфейса")
            .arg(copy)))
        << messages.texts[0].toStdString();
    EXPECT_FALSE(status.contains(QStringLiteral("открыта"))) << status.toStdString();
}

// Run by the test below in a process of its own: with a database attached
// (the engine has its lock folder), a copy made through the viewer's own
// bridge, then the end of the run,
// either as the program ends (its application quits) or by exit() with
// the office still running.
TEST(OfficeAtTheEnd, ChildCopiesAndEnds)
{
    const QByteArray note = qgetenv("KESTI_TEST_END_NOTE");
    if (note.isEmpty())
        GTEST_SKIP() << "run by OfficeAtTheEnd.NothingIsLeftAndNothingCrashes";
    Workspace ws;
    const kesti::ConnectParams db{ws.path(QStringLiteral("kesti.fdb")), QStringLiteral("SYSDBA"), QString()};
    kesti::createDatabase(db);
    kesti::fb::Attachment attachment = kesti::fb::Attachment::attach(db);
    const QString report = ws.report(QStringLiteral("2-02"), reportPage(kFirm));
    const std::shared_ptr<OfficeBridge> bridge = sharedOfficeBridge();
    ASSERT_TRUE(bridge->convert(OfficeBridge::Kind::Document, report, report + QStringLiteral("1.doc")));
    auto *office = dynamic_cast<LibreOfficeBridge *>(bridge.get());
    ASSERT_TRUE(office);
    QByteArray text = QByteArray::number(office->officeProcessId());
    if (qgetenv("KESTI_TEST_END_HOW") == "quit") {
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        qApp->exec();
        text += ' ' + QByteArray::number(office->officeProcessId());   // ended with the quit
    }
    writeFile(QString::fromLocal8Bit(note), text);
    // Let go as the program lets its database go at its end.
    attachment.detach();
    std::exit(0);
}

TEST(OfficeAtTheEnd, NothingIsLeftAndNothingCrashes)
{
    ASSERT_TRUE(officeAvailable()) << "LibreOffice (soffice) is needed";
    kesti::engine::master();   // the lock folders' place is known from here on
    const QString lockBase = QFileInfo(qEnvironmentVariable("FIREBIRD_LOCK")).path();
    for (const char *how : {"quit", "exit"}) {
        SCOPED_TRACE(how);
        QTemporaryDir dir;
        const QString note = dir.filePath(QStringLiteral("note"));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KESTI_TEST_END_NOTE"), note);
        env.insert(QStringLiteral("KESTI_TEST_END_HOW"), QString::fromLatin1(how));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=OfficeAtTheEnd.ChildCopiesAndEnds")});
        ASSERT_TRUE(child.waitForStarted());
        const qint64 pid = child.processId();
        ASSERT_TRUE(child.waitForFinished(180000));
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 0);
        const QList<QByteArray> pids = readAll(note).split(' ');
        ASSERT_GE(pids.size(), 1);
        ASSERT_GT(pids[0].toLongLong(), 0) << "the child made no copy";
        if (QByteArray(how) == "quit") {
            ASSERT_EQ(pids.size(), 2);
            EXPECT_EQ(pids[1].toLongLong(), 0) << "the office outlived the application";
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return !running(pids[0].toLongLong()); }, 10000));
        EXPECT_EQ(leftoversOf(pid, lockBase).toStdString(), "");
    }
}

// A killed run leaves the office's profile and pipe; the next start clears them.
TEST(OfficeAtTheEnd, WhatAKilledRunLeftGoesAtTheNextStart)
{
    ASSERT_TRUE(officeAvailable()) << "LibreOffice (soffice) is needed";
    QTemporaryDir dir;
    const QString note = dir.filePath(QStringLiteral("offices"));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KESTI_TEST_OFFICE_NOTE"), note);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=OfficeOfADeadProgram.ChildConvertsAndIsKilled")});
    ASSERT_TRUE(child.waitForStarted());
    const qint64 pid = child.processId();
    ASSERT_TRUE(child.waitForFinished(180000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    ASSERT_FALSE(leftoversOf(pid, {}).isEmpty()) << "the killed run left nothing to clear";

    QProcess next;
    next.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=-*")});
    ASSERT_TRUE(next.waitForFinished(60000));
    EXPECT_EQ(leftoversOf(pid, {}).toStdString(), "");
}

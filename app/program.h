#pragma once
// Start-up of КЕСТИ: every window and data module, created once in the
// order the program relies on, and the ways the program can end.
#include <QApplication>
#include <QObject>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace kesti {
class TDB;
}

namespace kesti::app {

class TAboutBox;
class TFSetup;
class TMAIN;
class TOKBottomDlg;

// Loads Qt's own Russian texts (standard dialogs, context menus, message box
// buttons, the report view's menu), whatever the user's language is.
// Returns the number of catalogues loaded.
int installRussianTranslations(QCoreApplication *app);

// Shows an error that no handler caught and goes on with the next event.
class TApplication : public QApplication {
public:
    TApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

struct Program {
    std::unique_ptr<TMAIN> MAIN;
    TFSetup *FSetup = nullptr;          // owned by MAIN
    std::unique_ptr<TDB> DB;
    TOKBottomDlg *OKBottomDlg = nullptr;  // owned by MAIN
    TAboutBox *AboutBox = nullptr;      // owned by MAIN

    ~Program();
};

// Creates the main window, the setup dialog, the data module (which
// connects, offering the setup dialog until a connection succeeds), the
// delete confirmation and the about box. onMainCreated runs right after
// the main window exists, before the first connect.
std::unique_ptr<Program> createProgram(const std::function<void(TMAIN *)> &onMainCreated = {});

// Turns SIGTERM and SIGINT into a normal quit, and commits posted changes
// when the program quits or the desktop session asks it to save its data.
class EndOfRun : public QObject {
    Q_OBJECT
public:
    explicit EndOfRun(TMAIN *main, QObject *parent = nullptr);
    ~EndOfRun() override;
    // Catches SIGTERM and SIGINT from now on; a signal caught before an
    // EndOfRun exists ends the program as soon as one does. The first
    // thing main does.
    static void catchSignals();
    // True when a signal was caught and waits for an EndOfRun.
    static bool signalWaiting();
    // Before an EndOfRun exists (the first start's message): a signal
    // caught from now on ends every event loop, a message box's too, while
    // the object returned lives.
    static std::unique_ptr<QObject> endLoopsOnSignal();

private:
    void signalArrived();
    static void installHandlers();
    TMAIN *main_;
    QSocketNotifier *notifier_ = nullptr;
    bool signalled_ = false;
};

} // namespace kesti::app

// КЕСТИ: the desktop program.
#include "app/dialogs.h"
#include "app/firststart.h"
#include "app/mainwindow.h"
#include "app/program.h"

#include "data/engine.h"

#include <QEvent>
#include <QTableView>
#include <QTimer>
#include <cstdio>
#include <cstring>

namespace {
// The engine's end; an attach given up may still wait in the database client.
int finish(int rc) { return kesti::engine::finish(rc); }

// For the start-up benchmark (KESTI_FIRST_FRAME_EXIT=1): the register grid
// is painted in the same pass as the rest of the window, which hands the
// frame to the display before the event loop runs on; the first thing the
// loop runs after that pass says "frame" on the standard output and ends.
class FirstFrame : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            QTimer::singleShot(0, watched, [] {
                std::fputs("frame\n", stdout);
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    bool seen_ = false;
};
} // namespace

int main(int argc, char **argv)
{
    using namespace kesti::app;
    // SIGTERM and SIGINT end the program outright until here, and cleanly
    // (what was posted is committed) from here on.
    EndOfRun::catchSignals();
    TApplication app(argc, argv);
    if (!enterWorkFolder(argc, argv))   // "--home": the first start makes the working folder
        return 1;
    if (EndOfRun::signalWaiting())   // while the first start made it: nothing to commit yet
        return 0;
    // For the start-up benchmarks: end as soon as the main window is shown
    // and the event loop has nothing left to do, saying "idle" on the
    // standard output at that moment (the end of the run takes longer).
    bool quitWhenIdle = false;
    for (int i = 1; i < argc; ++i)
        quitWhenIdle = quitWhenIdle || std::strcmp(argv[i], "--quit-when-idle") == 0;

    std::unique_ptr<Program> program;
    std::unique_ptr<EndOfRun> end;
    program = createProgram([&](TMAIN *main) { end = std::make_unique<EndOfRun>(main); });
    if (program->MAIN->connectingAbandoned()) {   // a signal during the first connect
        program->MAIN->commitAtEnd(true);
        return finish(0);
    }
    if (qEnvironmentVariableIntValue("KESTI_FIRST_FRAME_EXIT") == 1)
        program->MAIN->DBGrid1->viewport()->installEventFilter(new FirstFrame(program->MAIN.get()));
    program->MAIN->show();
    centreOnScreen(program->MAIN.get());
    if (quitWhenIdle)
        QTimer::singleShot(0, &app, [] {
            std::fputs("idle\n", stdout);
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
    const int rc = app.exec();
    program->MAIN->commitAtEnd();
    return finish(rc);
}

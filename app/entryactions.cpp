/*
 * Creates one entry window for each layout, wires its messages, questions, connection failures and
 * reconnecting to the rest of the program, and registers the show action that opens it.
 */
#include "app/entryactions.h"

#include "app/mainwindow.h"
#include "app/messages.h"
#include "data/connectioncontroller.h"
#include "entry/layouts.h"
#include "entry/ui/entrywindow.h"

namespace kesti::app {

void installEntryWindows(TMAIN *main)
{
    for (const EntryLayout &layout : entryLayouts()) {
        auto *w = new ui::TEntryWindow(layout, main);
        w->setMainWindow(main);
        w->setMessenger([](QWidget *parent, const QString &text) { showMessage(parent, MessageKind::Error, text); });
        w->setAsker([](QWidget *parent, const QString &text) {
            return showMessage(parent, MessageKind::Question, text, QMessageBox::Yes | QMessageBox::No)
                   == QMessageBox::Yes;
        });
        // The connection is looked up when a failure arrives, not when the window is made; if
        // there is none then, the failure is not noted.
        w->setConnectionLost([main](const std::exception &e) {
            if (main->connection())
                main->connection()->noteFailure(e);
        });
        w->setReconnect([main] { return main->reconnect(); });
        // The data module comes after the windows; each opening takes the current one.
        main->setHandler(QString::fromUtf8(layout.showAction.data(), qsizetype(layout.showAction.size())),
                         [main, w] {
                             main->DBDecimal();
                             w->setDatabase(main->database());
                             w->open();
                         });
    }
}

} // namespace kesti::app

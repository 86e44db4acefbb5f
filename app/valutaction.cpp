/*
 * Gives the Valut action its work. installValutAction makes the query and the dialog once and
 * binds both to the handler, so later uses share the same two objects. ValutExecute checks the
 * database, runs the dialog and converts under a wait cursor, reporting a caught exception in a
 * message box.
 */
#include "app/valutaction.h"

#include "app/mainwindow.h"
#include "app/messages.h"
#include "app/program.h"
#include "conversion/ui/tvalutform.h"
#include "conversion/valut.h"
#include "data/connectioncontroller.h"
#include "data/tdb.h"
#include "data/tdbquery.h"

#include <QApplication>

namespace kesti::app {

void ValutExecute(TMAIN &main, TDBQuery &query, TValutForm &form)
{
    TDB *db = main.database();
    try {
        // Throwing here sends a missing database through the same catch as a failed
        // checkConvertible, so either one ends before the dialog opens.
        if (!db)
            throw Error("Нет соединения с базой данных");
        checkConvertible(*db);
    } catch (const std::exception &e) {
        showMessage(&main, MessageKind::Error, QString::fromUtf8(e.what()));
        return;
    }
    form.setDatabase(db);
    form.exec();
    if (form.ValutResult != QLatin1String("1"))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        convertPeriod(*db, query, form.request(), [&main, db] {
            main.NewMode();
            db->refresh();
        });
        QApplication::restoreOverrideCursor();
    } catch (const std::exception &e) {
        // The override cursor is a stack, so each path pops it once, here before the modal message
        // appears.
        QApplication::restoreOverrideCursor();
        // A connection found lost is given up, and the menus follow.
        showMessage(&main, MessageKind::Error,
                    main.connection() ? main.connection()->noteFailure(e) : QString::fromUtf8(e.what()));
    }
}

void installValutAction(Program &program)
{
    TMAIN *main = program.MAIN.get();
    auto *query = new TDBQuery(*program.DB, program.DB.get());
    auto *form = new TValutForm(main);
    form->setMessenger([](QWidget *parent, const QString &text) {
        showMessage(parent, MessageKind::Information, text);
    });
    main->setHandler(QStringLiteral("Valut"), [main, query, form] { ValutExecute(*main, *query, *form); });
}

} // namespace kesti::app

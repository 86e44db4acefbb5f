/*
 * Connects each registered analysis to its window action. Running one computes the report first
 * and loads the viewer library only after that has succeeded; a failed analysis or a library that
 * can't be loaded ends in a message box.
 */
#include "app/analysisactions.h"

#include "analysis/analysis.h"
#include "app/mainwindow.h"
#include "app/messages.h"
#include "data/codec.h"
#include "data/resources.h"
#include "viewer/kestiexp.h"

#include <QAction>
#include <cstdlib>
#include <exception>

namespace kesti::app {

namespace {

void runAnalysis(TMAIN *main, const analysis::Analysis &a)
{
    TDB *db = main->database();
    if (!db)
        return;
    main->DBDecimal();
    analysis::Report report;
    try {
        report = analysis::run(a, *db);
    } catch (const std::exception &e) {
        // The message names the analysis by its caption, or by the action name if the window has
        // no such action.
        const QAction *act = main->action(QString::fromLatin1(a.action));
        const QString caption = act ? act->text() : QString::fromLatin1(a.action);
        showMessage(main, MessageKind::Error,
                    QStringLiteral("Анализ «%1» не выполнен: %2").arg(caption, QString::fromUtf8(e.what())));
        return;
    }
    // The viewer brings the web engine and the office bridge: loaded at the
    // first page shown, not at every start.
    QString why;
    const auto repView = reinterpret_cast<decltype(&RepView)>(programLibrarySymbol("libKestiExp.so", "RepView", why));
    if (!repView) {
        showMessage(main, MessageKind::Error,
                    QStringLiteral("Не удалось загрузить библиотеку просмотра отчетов libKestiExp.so: ") + why);
        return;
    }
    const std::string path = cp1251::encode(report.path);
    const std::string title = cp1251::encode(report.title);
    // The returned block has to be released with free; its content is not used.
    std::free(repView(main, path.c_str(), title.c_str()));
}

} // namespace

void installAnalysisActions(TMAIN *main)
{
    // Each handler keeps a reference to the registry entry, so the registry must outlive the
    // handlers.
    for (const analysis::Analysis &a : analysis::analyses())
        main->setHandler(QString::fromLatin1(a.action), [main, &a] { runAnalysis(main, a); });
}

} // namespace kesti::app

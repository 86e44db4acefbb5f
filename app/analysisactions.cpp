#include "app/analysisactions.h"

#include "analysis/analysis.h"
#include "app/mainwindow.h"
#include "app/messages.h"
#include "data/codec.h"
#include "data/resources.h"
#include "viewer/kestiexp.h"

#include <QAction>
#include <QCoreApplication>
#include <QOpenGLContext>
#include <cstdlib>
#include <exception>

// Qt's own setter of the context every window shares; its header is private.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);

namespace kesti::app {

namespace {

// The web engine draws its pages through a context that every window
// shares. Asked for before the application object exists, Qt makes it at
// the start and loads the whole OpenGL stack with it (about 50 MB) before
// any page is needed; made here instead, before the viewer library brings
// the engine, which looks for it as it loads.
void shareDrawingContexts()
{
    if (QOpenGLContext::globalShareContext())
        return;
    static QOpenGLContext *shared = nullptr;   // for the life of the process, as Qt's own
    shared = new QOpenGLContext;
    shared->setFormat(QSurfaceFormat::defaultFormat());
    shared->create();   // without OpenGL the engine draws without it, as with Qt's own
    qt_gl_set_global_share_context(shared);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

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
        const QAction *act = main->action(QString::fromLatin1(a.action));
        const QString caption = act ? act->text() : QString::fromLatin1(a.action);
        showMessage(main, MessageKind::Error,
                    QStringLiteral("Анализ «%1» не выполнен: %2").arg(caption, QString::fromUtf8(e.what())));
        return;
    }
    // The viewer brings the web engine and the office bridge: loaded at the
    // first page shown, not at every start.
    QString why;
    const auto repView = reinterpret_cast<decltype(&RepView)>(viewerSymbol("RepView", why));
    if (!repView) {
        showMessage(main, MessageKind::Error,
                    QStringLiteral("Не удалось загрузить библиотеку просмотра отчетов libKestiExp.so: ") + why);
        return;
    }
    const std::string path = cp1251::encode(report.path);
    const std::string title = cp1251::encode(report.title);
    std::free(repView(main, path.c_str(), title.c_str()));
}

} // namespace

void *viewerSymbol(const char *symbol, QString &why)
{
    shareDrawingContexts();
    return programLibrarySymbol("libKestiExp.so", symbol, why);
}

void installAnalysisActions(TMAIN *main)
{
    // Each handler keeps a reference to the registry entry, so the registry must outlive the
    // handlers.
    for (const analysis::Analysis &a : analysis::analyses())
        main->setHandler(QString::fromLatin1(a.action), [main, &a] { runAnalysis(main, a); });
}

} // namespace kesti::app

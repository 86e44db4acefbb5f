// libKestiCliPages.so: the kesti-cli commands that draw, report and
// analyses, with the analyses, the report writers and Qt Gui, which no
// other command loads.
#include "cli/module.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <cstring>
#include <memory>

namespace {

using namespace kesti::cli;

constexpr ModuleCommand kOwn[] = {{"report", report}, {"analyses", listAnalyses}, {"summary", summaryTable}};

// `report --pdf` draws the page with the viewer's web engine, which needs
// a GUI application; the offscreen platform needs no display.
bool drawsPages(int argc, char **argv)
{
    for (int i = 2; i < argc; ++i)
        if (std::strcmp(argv[i], "--pdf") == 0 || std::strncmp(argv[i], "--pdf=", 6) == 0)
            return true;
    return false;
}

} // namespace

KESTI_CLI_MODULE_RUN(const Command *c, int *argc, char **argv)
{
    // QString conversions use the locale. A report draws: the pictures of
    // its page take fonts, its PDF the viewer's web engine. The offscreen
    // platform gives both without a display; kesti-cli never shows a window.
    std::unique_ptr<QCoreApplication> app;
    if (std::strcmp(c->name, "report") == 0) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        if (drawsPages(*argc, argv)) {
            QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
            // Without a display there is no OpenGL, which the web engine reports
            // at length; the PDF does not need it.
            QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext*=false"));
        }
        // The PDF's web page needs no widgets.
        app = std::make_unique<QGuiApplication>(*argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(*argc, argv);
    }
    return runModuleCommand(*c, kOwn, *argc, argv);
}

// From the RepView call to the report page painted in the viewer: the first
// call of a run (which starts the web engine) and the calls after it.
#include "bench/support.h"
#include "viewer/kestiexp.h"
#include "viewer/trepform.h"
#include "viewer/viewer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <unistd.h>

namespace {

QString gReport;
std::chrono::steady_clock::time_point gShownAt;
bool gShown = false;

// A page the size of the comparative balance: title block and 27 rows.
QByteArray reportPage()
{
    QString page = QStringLiteral(
        "<html><head><meta http-equiv=\"Content-Language\" content=\"ru\"><meta http-equiv=\"Content-Type\" "
        "content=\"text/html; charset=windows-1251\">\r\n<style>table { font-family: Arial; color: #000000; "
        "font-size: 10pt; padding-left: 1; padding-right: 2 }</style></head>\r\n"
        "<body bgcolor=\"#FFFFFF\"><center>\r\n"
        "<table width=\"638\" cellpadding=\"0\"><tr><td width=\"100%\" colspan=\"2\" align=\"center\"><b>"
        "<font size=\"3\">ООО Ромашка</font></b></td></tr><tr><td width=\"50%\" align=\"center\"><font size=\"2\">"
        "Отчетный период:<br></font><b><font size=\"2\">01.01.2004 - 31.12.2004</font></b></td>"
        "<td width=\"50%\" align=\"center\"><font size=\"2\">Валюта баланса:<br></font><b><font size=\"2\">"
        "тыс. руб.</font></b></td></tr></table><br>\r\n"
        "<table border=\"1\" cellspacing=\"0\" style=\"border-collapse: collapse\" bordercolor=\"#111111\" "
        "width=\"100%\">\r\n");
    for (int row = 1; row <= 27; ++row) {
        page += QStringLiteral("<tr><td>Статья баланса %1</td>").arg(row);
        for (int col = 0; col < 8; ++col)
            page += QStringLiteral("<td align=\"right\">%1,%2</td>").arg(row * 1000 + col * 37).arg(col * 11 % 100, 2, 10, QLatin1Char('0'));
        page += QStringLiteral("</tr>\r\n");
    }
    page += QStringLiteral("</table><img src=\"Images/2-4.gif\"></center></body></html>\r\n");
    return QStringEncoder("windows-1251").encode(page);
}

// Notes when each viewer's page was painted completely and closes it. The
// viewer reports that once painting has gone quiet; the time taken is that
// of the last paint, not of the quiet wait.
void closeWhenPainted()
{
    kestiexp::setFormHook([](TRepForm &form) {
        QObject::connect(&form, &TRepForm::pageShown, &form, [&form] {
            gShown = true;
            gShownAt = form.shownAt();
            form.close();
        });
        QTimer::singleShot(30000, &form, &TRepForm::close);   // never wait forever
    });
}

void showReport(benchmark::State &state)
{
    const QByteArray path = QStringEncoder("windows-1251").encode(gReport);
    const QByteArray title = QStringEncoder("windows-1251").encode(QStringLiteral("ООО Ромашка - Сравнительный аналитический баланс"));
    for (auto _ : state) {
        gShown = false;
        const auto start = std::chrono::steady_clock::now();
        char *result = RepView(nullptr, path.constData(), title.constData());
        benchmark::DoNotOptimize(result);
        std::free(result);
        if (!gShown) {
            state.SkipWithError("the page was never painted");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(gShownAt - start).count());
    }
}

} // namespace

int main(int argc, char **argv)
{
    kesti::bench::webEngineEnvironment();
    QApplication app(argc, argv);

    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("Temp/Images"));
    gReport = dir.filePath(QStringLiteral("Temp/2-02"));
    QFile file(gReport);
    if (!file.open(QIODevice::WriteOnly) || file.write(reportPage()) < 0)
        return 1;
    file.close();
    closeWhenPainted();

    // The first call of a run pays for starting the web engine: one iteration, measured once.
    benchmark::RegisterBenchmark("RepView/first_call", showReport)
        ->Iterations(1)->Repetitions(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("RepView/later_calls", showReport)
        ->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    kestiexp::setFormHook({});
    return 0;
}

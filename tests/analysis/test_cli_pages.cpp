// kesti-cli report --pdf and --json on every analysis of the demo period,
// as processes: the PDF holds the firm's name and the page's figures as
// text in embedded fonts; the data file holds every number of the page,
// no other, the same bytes for the same run.
#include "support.h"

#include "tests/data/dbtest.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace kesti;
using test::CliRun;
using test::runCli;

namespace {

QProcessEnvironment russian()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LANG"), QStringLiteral("ru_RU.UTF-8"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("ru_RU.UTF-8"));
    return env;
}

QString readText(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

bool isPageNumber(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?\\d+(,\\d+)?(E\\d+)?$"));
    return number.match(text).hasMatch();
}

// Every cell of the page whose whole text is a number, with its count
// (a page may leave its last row unclosed: cells are taken by themselves).
std::map<QString, int> pageNumbers(const QString &page)
{
    static const QRegularExpression cellRe(QStringLiteral("<td[^>]*>(.*?)</td>"),
                                           QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression tagRe(QStringLiteral("<[^>]*>"));
    QFile f(page);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString html = cp1251::decode(f.readAll().toStdString());
    std::map<QString, int> numbers;
    for (auto m = cellRe.globalMatch(html); m.hasNext();) {
        const QString cell =
            m.next().captured(1).remove(tagRe).replace(QStringLiteral("&nbsp;"), QStringLiteral(" ")).simplified();
        if (isPageNumber(cell))
            ++numbers[cell];
    }
    return numbers;
}

// The same from the data file: the cells with a value and the headings
// that are numbers (the column numbers of 2-04). Every value must be its
// text read as a number.
std::map<QString, int> dataNumbers(const QJsonObject &data, QStringList &faults)
{
    std::map<QString, int> numbers;
    for (const QJsonValue &t : data["tables"].toArray()) {
        const QJsonObject table = t.toObject();
        for (const QJsonValue &h : table["headings"].toArray())
            if (isPageNumber(h.toString()))
                ++numbers[h.toString()];
        for (const QJsonValue &r : table["rows"].toArray()) {
            for (const QJsonValue &c : r.toObject()["cells"].toArray()) {
                const QJsonObject cell = c.toObject();
                const QString text = cell["text"].toString();
                if (cell["value"].isNull()) {
                    if (isPageNumber(text))
                        faults << QStringLiteral("no value for ") + text;
                    continue;
                }
                ++numbers[text];
                const double shown = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
                if (cell["value"].toDouble() != shown)
                    faults << QStringLiteral("value %1 for %2").arg(cell["value"].toDouble()).arg(text);
            }
        }
    }
    return numbers;
}

// A figure of the page that is not a dash, for finding it in the PDF.
QString someFigure(const std::map<QString, int> &numbers)
{
    QString best;
    for (const auto &[text, count] : numbers)
        if (text.size() > best.size())
            best = text;
    return best;
}

class CliPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(runCli({"create-db", db()}).status, 0);
        const CliRun imp = runCli({"import", db(), QStringLiteral(KESTI_DEMO_PATH)});
        ASSERT_EQ(imp.status, 0) << imp.err.toStdString();
        id = imp.out.value(0);
    }
    QString db() const { return dir.filePath("kesti.fdb"); }
    QTemporaryDir dir;
    QString id;
};

} // namespace

TEST_F(CliPages, EveryPageOfTheDemoPeriodAsPdfAndAsData)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is missing";
    const QStringList actions = runCli({"analyses"}).out;
    ASSERT_EQ(actions.size(), 44);

    // Several at once, each on a database of its own: an embedded engine
    // opens its file for itself alone.
    constexpr int kWorkers = 4;
    struct Job {
        QString action, work, pdf, json;
        std::unique_ptr<QProcess> process;
    };
    std::vector<Job> jobs;
    for (const QString &action : actions) {
        Job job;
        job.action = action;
        job.work = dir.filePath(action);
        QDir(job.work).mkpath("Temp");
        job.pdf = dir.filePath(action + ".pdf");
        job.json = dir.filePath(action + ".json");
        jobs.push_back(std::move(job));
    }
    for (int w = 0; w < kWorkers; ++w)
        ASSERT_TRUE(QFile::copy(db(), dir.filePath(QStringLiteral("db%1.fdb").arg(w))));
    for (size_t first = 0; first < jobs.size(); first += kWorkers) {
        for (size_t j = first; j < std::min(jobs.size(), first + kWorkers); ++j) {
            Job &job = jobs[j];
            job.process = std::make_unique<QProcess>();
            job.process->setProcessEnvironment(russian());
            job.process->start(QStringLiteral(KESTI_CLI_PATH),
                               {"report", dir.filePath(QStringLiteral("db%1.fdb").arg(j - first)), id, job.action,
                                "--workdir", job.work, "--pdf", job.pdf, "--json", job.json});
        }
        for (size_t j = first; j < std::min(jobs.size(), first + kWorkers); ++j) {
            Job &job = jobs[j];
            ASSERT_TRUE(job.process->waitForFinished(90000)) << job.action.toStdString();
            ASSERT_EQ(job.process->exitCode(), 0)
                << job.action.toStdString() << ": " << job.process->readAllStandardError().toStdString();
        }
    }

    for (Job &job : jobs) {
        SCOPED_TRACE(job.action.toStdString());
        const QStringList out = QString::fromUtf8(job.process->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(out.size(), 2);
        const QString page = out[0];
        const std::map<QString, int> numbers = pageNumbers(page);

        // The data: every number of the page, and no other.
        QFile file(job.json);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QJsonParseError error;
        const QJsonObject data = QJsonDocument::fromJson(bytes, &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
        EXPECT_EQ(data["firm"].toString(), QStringLiteral("ООО «Северный ветер»"));
        EXPECT_EQ(data["period"].toString(), QStringLiteral("01.01.2004 - 31.12.2004"));
        QStringList faults;
        EXPECT_EQ(dataNumbers(data, faults), numbers);
        EXPECT_TRUE(faults.isEmpty()) << faults.join("; ").toStdString();
        // The page's own data file is what was handed out.
        QFile beside(page + ".json");
        ASSERT_TRUE(beside.open(QIODevice::ReadOnly));
        EXPECT_EQ(beside.readAll(), bytes);

        // The PDF: searchable text in fonts it carries.
        const QString text = readText("pdftotext", {job.pdf, "-"}).simplified();
        EXPECT_TRUE(text.contains(QStringLiteral("ООО «Северный ветер»"))) << text.left(300).toStdString();
        QString figure = someFigure(numbers);
        if (figure.isEmpty()) {
            // A page of paragraphs (the conclusion): a figure of its text.
            std::map<QString, int> inText;
            for (const QJsonValue &t : data["tables"].toArray())
                for (const QJsonValue &l : t.toObject()["lines"].toArray())
                    for (QString word : l.toObject()["text"].toString().split(' ', Qt::SkipEmptyParts))
                        if (isPageNumber(word.remove(QRegularExpression(QStringLiteral("[^0-9,+-]+$")))))
                            ++inText[word];
            figure = someFigure(inText);
        }
        ASSERT_FALSE(figure.isEmpty());
        EXPECT_TRUE(text.contains(figure)) << figure.toStdString();
        const QStringList fonts = readText("pdffonts", {job.pdf}).split('\n', Qt::SkipEmptyParts).mid(2);
        EXPECT_FALSE(fonts.isEmpty());
        for (const QString &font : fonts)
            EXPECT_TRUE(font.simplified().split(' ').contains("yes")) << font.toStdString();
    }
}

TEST_F(CliPages, TheSameRunGivesTheSameDataAndAPdfThatCannotBeWrittenGivesItsReason)
{
    QDir(dir.path()).mkpath("work/Temp");
    const QString work = dir.filePath("work");
    const QString json = dir.filePath("a.json");
    const QString again = dir.filePath("b.json");
    ASSERT_EQ(runCli({"report", db(), id, "T2_04", "--workdir", work, "--json", json}).status, 0);
    ASSERT_EQ(runCli({"report", db(), id, "T2_04", "--workdir", work, "--json=" + again}).status, 0);
    QFile a(json), b(again);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    const QByteArray bytes = a.readAll();
    EXPECT_EQ(bytes, b.readAll());
    // The liquidity page's rows: captions, the liabilities' groups as text.
    const QJsonArray rows = QJsonDocument::fromJson(bytes)["tables"][0]["rows"].toArray();
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[0]["caption"].toString(), "А1");
    EXPECT_EQ(rows[0]["cells"].toArray().size(), 7);
    EXPECT_EQ(rows[0]["cells"][2]["text"].toString(), "П1");
    EXPECT_TRUE(rows[0]["cells"][2]["value"].isNull());
    EXPECT_EQ(rows[4]["caption"].toString(), "БАЛАНС");

    // The balance items name the lines they are summed from, and their
    // section headings come before them.
    const QString data = dir.filePath("2-02.json");
    ASSERT_EQ(runCli({"report", db(), id, "T2_02", "--workdir", work, "--json", data}).status, 0);
    QFile f(data);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonArray items = QJsonDocument::fromJson(f.readAll())["tables"][0]["rows"].toArray();
    ASSERT_EQ(items.size(), 27 + 5);
    EXPECT_EQ(items[0]["section"].toString(), "1. Внеоборотные активы");
    EXPECT_EQ(items[3]["caption"].toString(), "1.3. Прочие внеоборотные средства");
    EXPECT_EQ(items[3]["lines"].toArray(), (QJsonArray{"A130", "A135", "A140", "A150"}));
    EXPECT_EQ(items[3]["cells"].toArray().size(), 8);
    EXPECT_EQ(items[31]["caption"].toString(), "Величина собственных средств в обороте");
    EXPECT_EQ(items[31]["lines"].toArray(), (QJsonArray{"P490", "A190"}));

    // A PDF into a folder that is not there: the reason, exit 1, and the
    // page itself is still written.
    const CliRun r = runCli({"report", db(), id, "T2_04", "--workdir", work, "--pdf", dir.filePath("none/x.pdf")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("PDF"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(dir.filePath("none/x.pdf"))) << r.err.toStdString();

    // Usage: the options take a value.
    EXPECT_EQ(runCli({"report", db(), id, "T2_04", "--pdf"}).status, 2);
    EXPECT_EQ(runCli({"report", db(), id, "T2_04", "--json", "a", "--json", "b"}).status, 2);
}

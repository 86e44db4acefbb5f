// The table across firms at 10 000 firms of 3 periods each (30 000
// periods, every one with a row in all 36 statement tables; half the firms
// with an INN): the core the window runs, and `kesti-cli summary` as a
// process; beside them the floor, one select that reads every line the
// table needs for all the periods. The database is made once into the
// benchmarks' cache folder (bench/register_db.h) and reused.
#include "bench/register_db.h"
#include "data/schema.h"
#include "summary/summary.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcess>

using namespace kesti;

namespace {

// Times a single select, summary::read and a child process on the same generated database. Each
// benchmark gets its path from database(), which returns the cached file or has fill() write a new
// one. The two in-process benchmarks connect through Open before their timed loops, while the
// command line one starts a new process in each iteration.
constexpr int kFirms = 10000;
constexpr int kYears = 3;

// The server makes the rows itself. With i = 12345 the block gives firm 2345 and year 2002 + 1 =
// 2003, and the odd firm number gets no BASIS_FIRM row. The block must stay first in the script,
// because the later inserts select from BASIS.
void fill(const ConnectParams &params)
{
    fb::Attachment att = fb::Attachment::attach(params);
    schema::upgradeWherePermitted(att);
    std::vector<std::string> script;
    // Firm i has its periods i, i + kFirms, i + 2 * kFirms, a year apart.
    script.push_back(cp1251::encode(QString::fromUtf8(
        "execute block as declare i integer = 0; declare f integer; declare y integer; declare m integer; begin "
        "while (i < %1) do begin f = mod(:i, %2); y = 2002 + :i / %2; "
        "insert into BASIS (\"START\", \"END\", FIRM_NAME, ED_IZM, INDEX_INFL, RABOT, \"DECIMAL\", R_K, R_P) "
        "values (cast(:y || '-01-01' as date), cast(:y || '-12-31' as date), 'ООО Предприятие ' || :f, "
        "'тыс. руб.', 1.1, 100, 0, 2, 1) returning MAS_ID into :m; "
        "if (mod(:f, 2) = 0) then insert into BASIS_FIRM (MAS_ID, INN, ORIGIN) values (:m, "
        "lpad(:f, 10, '0'), 'typed'); "
        "i = i + 1; end end").arg(kFirms * kYears).arg(kFirms)));
    for (const Table *t : statementTables()) {
        std::string cols = "\"MAS_ID\"", values = "\"MAS_ID\"";
        int k = 0;
        // Both lists already begin with MAS_ID, so index 0 is left out. The others get values that
        // differ by row and column: for MAS_ID 7 the first is 8.25, the second 9.25.
        for (int c : schema::postedColumns(*t)) {
            if (c == 0)
                continue;
            cols += ", " + fb::quoteName(t->columns[size_t(c)].name);
            values += ", \"MAS_ID\" + " + std::to_string(++k) + ".25";
        }
        script.push_back("insert into " + fb::quoteName(t->name) + " (" + cols + ") select " + values + " from BASIS");
    }
    att.executeScript(script);
    att.detach();
}

// The file is filled under a .part name and renamed last, so an interrupted build is never taken
// for a finished one. The name carries only the two counts: after a change to fill() the cached
// file must be deleted by hand to be rebuilt.
QString database()
{
    const QString path = bench::benchCache() + QStringLiteral("/summary-%1x%2.fdb").arg(kFirms).arg(kYears);
    if (QFile::exists(path))
        return path;
    ConnectParams params;
    params.database = path + QStringLiteral(".part");
    QFile::remove(params.database);
    createDatabase(params);
    fill(params);
    if (!QFile::rename(params.database, path))
        throw std::runtime_error("cannot rename " + params.database.toStdString());
    return path;
}

// Members are destroyed in reverse order, so the transaction goes before its attachment; keep them
// declared this way.
struct Open {
    ConnectParams p;
    fb::Attachment att;
    fb::Transaction tra;
    Open()
    {
        p.database = database();
        att = fb::Attachment::attach(p);
        tra.start(att, fb::TransactionKind::Default);
    }
};

void BM_Floor_OneSelectOfTheLines(benchmark::State &state)
{
    Open db;
    for (auto _ : state) {
        // The statement is made inside the loop, so preparing it is part of the measured time.
        fb::Statement s;
        s.prepare(db.att, db.tra, summary::linesSelect(true, true));
        s.open(db.tra);
        double sum = 0;
        int rows = 0;
        while (s.fetch()) {
            const fb::Message &m = s.out();
            // Adding up the values makes the loop convert every non-null field from index 12 on,
            // not just fetch the rows.
            for (int f = 12; f < m.count(); ++f)
                if (!m.isNull(f))
                    sum += m.asDouble(f);
            ++rows;
        }
        s.close();
        benchmark::DoNotOptimize(sum);
        state.counters["periods"] = rows;
        state.counters["fields"] = s.out().count();
    }
}

void BM_Core(benchmark::State &state)
{
    Open db;
    for (auto _ : state) {
        const summary::FirmTable t = summary::read(db.att, db.tra, db.p, {});
        benchmark::DoNotOptimize(t.rows.data());
        state.counters["rows"] = double(t.rows.size());
    }
}

// The time includes starting the process and its own connection; the output goes to the null
// device, so no pipe has to be drained.
void BM_KestiCliSummary(benchmark::State &state)
{
    const QString path = database();
    for (auto _ : state) {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(QString::fromStdString(bench::binDir() + "/kesti-cli"), {QStringLiteral("summary"), path});
        if (!p.waitForFinished(120000) || p.exitCode() != 0)
            state.SkipWithError("kesti-cli summary failed");
    }
}



} // namespace

BENCHMARK(BM_Floor_OneSelectOfTheLines)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Core)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_KestiCliSummary)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Builds the file before any benchmark runs; a failure here ends the program at once.
    database();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

#pragma once
// What the benchmarks share: a new database file on the embedded engine
// with one period, and the environment the web engine needs here.
#include "data/codec.h"
#include "data/fb.h"
#include "data/schema.h"
#include "data/tdb.h"
#include "entry/calculated_lines.h"
#include "tests/data/periods.h"

#include <QDate>
#include <QTemporaryDir>

#include <unistd.h>

namespace kesti::bench {

// A database file in a temporary folder, its data module connected with
// the calculated lines, and one period appended with the fields given
// (posted, not committed).
struct PeriodDatabase {
    QTemporaryDir dir;
    ConnectParams params;
    TDB db;
    int masId = 0;

    explicit PeriodDatabase(const test::Fields &fields)
    {
        params.database = dir.filePath(QStringLiteral("kesti.fdb"));
        createDatabase(params);
        refuseLinesOutOfRange(db);
        db.open(params);
        masId = test::appendPeriod(db, fields);
    }
};

// Fills the new database `params` names with `periods` periods, each with
// a row in every statement table, in one script on the engine: firms of four
// years each, 2003 and the three before it.
inline void fillPeriods(const ConnectParams &params, int periods)
{
    fb::Attachment att = fb::Attachment::attach(params);
    std::vector<std::string> script;
    script.push_back(cp1251::encode(QString::fromUtf8(
        "execute block as declare i integer = 0; begin while (i < %1) do begin "
        "insert into BASIS (\"START\", \"END\", FIRM_NAME, ED_IZM, INDEX_INFL, RABOT, \"DECIMAL\", R_K, R_P) "
        "values (dateadd(-mod(:i, 4) year to date '2003-01-01'), dateadd(-mod(:i, 4) year to date '2003-12-31'), "
        "'ООО Предприятие ' || (:i / 4), 'тыс. руб.', 1.1, 100, 2, 2, 1); "
        "i = i + 1; end end").arg(periods)));
    for (const Table *t : statementTables()) {
        std::string cols = "\"MAS_ID\"", values = "\"MAS_ID\"";
        int k = 0;
        for (int c : schema::postedColumns(*t)) {
            if (c == 0)
                continue;
            const std::string name = fb::quoteName(t->columns[size_t(c)].name);
            cols += ", " + name;
            values += ", \"MAS_ID\" + " + std::to_string(++k) + ".25";
        }
        script.push_back("insert into " + fb::quoteName(t->name) + " (" + cols + ") select " + values +
                         " from BASIS");
    }
    att.executeScript(script);
    att.detach();
}

// Another client of the same database: its own attachment adds a period
// and commits, as another user's program does; removes what it added.
class OtherClient {
public:
    explicit OtherClient(const ConnectParams &params) : att_(fb::Attachment::attach(params)) {}
    ~OtherClient()
    {
        try {
            run("delete from BASIS where FIRM_NAME = ?", [](fb::Message &) {});
            att_.detach();
        } catch (...) {
        }
    }
    void addPeriod()
    {
        run("insert into BASIS (FIRM_NAME, \"START\", \"END\") values (?, ?, ?)", [](fb::Message &in) {
            in.setJulianDay(1, int(QDate(2023, 1, 1).toJulianDay()));
            in.setJulianDay(2, int(QDate(2023, 12, 31).toJulianDay()));
        });
    }

private:
    template <class Bind> void run(const std::string &sql, Bind bind)
    {
        fb::Transaction tra;
        tra.start(att_, fb::TransactionKind::Snapshot);
        fb::Statement st;
        st.prepare(att_, tra, sql);
        st.in().setBytes(0, cp1251::encode(QString::fromUtf8("ООО Другой клиент")));
        bind(st.in());
        st.execute(tra);
        st.free();
        tra.commit();
    }
    fb::Attachment att_;
};

// Offscreen unless a platform is named; Chromium refuses its sandbox as root.
inline void webEngineEnvironment()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

} // namespace kesti::bench

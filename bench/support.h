#pragma once
// What the benchmarks share: a new database file on the embedded engine
// with one period, and the environment the web engine needs here.
#include "data/tdb.h"
#include "entry/calculated_lines.h"
#include "tests/data/periods.h"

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
        installCalculatedLines(db);
        db.open(params);
        masId = test::appendPeriod(db, fields);
    }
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

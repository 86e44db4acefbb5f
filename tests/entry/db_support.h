#pragma once
// A fresh database file on the embedded engine and a few steps to fill it.
#include "data/tdb.h"
#include "entry/calculated_lines.h"
#include "tests/data/dbtest.h"   // addPeriod

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace kesti::test {

using Lines = std::vector<std::pair<const char *, double>>;

struct TempDatabase {
    QTemporaryDir dir;
    QString path;

    TempDatabase()
    {
        path = dir.filePath("kesti.fdb");
        createDatabase(params());
    }
    ConnectParams params() const { return {path, QString(), QString()}; }
};

// Types the lines into the period's row of a table (creating it) and posts.
inline void enter(TDB &db, const char *table, const Lines &lines)
{
    TTable &t = db.table(table);
    t.startEditing();
    for (const auto &[name, value] : lines)
        t.setValue(name, value);
    t.post();
}

} // namespace kesti::test

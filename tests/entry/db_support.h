#pragma once
// A fresh database file on the embedded engine and a few steps to fill it.
#include "data/tdb.h"
#include "entry/calculated_lines.h"
#include "tests/data/dbtest.h"   // addPeriod
#include "tests/data/periods.h"   // appendPeriod, enter

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kesti::test {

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

} // namespace kesti::test

#pragma once
// Databases of many periods for the register's benchmarks: the demo firm's
// figures with their rows in all 36 statement tables, under many firms of
// kYearsPerFirm periods each: the demo's year and those before it. Each size is
// made once into a cache folder outside the repository (KESTI_BENCH_CACHE,
// else /tmp/kesti-bench-cache) and reused by later runs.
#include "data/catalogue.h"
#include "data/codec.h"
#include "data/fb.h"
#include "data/periodfile.h"
#include "data/tdb.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QString>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace kesti::bench {

inline std::string binDir()
{
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string p(buf, n > 0 ? size_t(n) : 0);
    return p.substr(0, p.rfind('/'));
}

inline PeriodData demoPeriod()
{
    QFile demo(QString::fromStdString(binDir() + "/demo/period.json"));
    if (!demo.open(QIODevice::ReadOnly))
        throw std::runtime_error("no demo period beside the benchmark");
    return parsePeriodFile(demo.readAll());
}

constexpr int kYearsPerFirm = 4;

inline QString benchCache()
{
    const QString dir = qEnvironmentVariableIsEmpty("KESTI_BENCH_CACHE") ? QStringLiteral("/tmp/kesti-bench-cache")
                                                                       : qEnvironmentVariable("KESTI_BENCH_CACHE");
    QDir().mkpath(dir);
    return dir;
}

// One transaction: the periods by a prepared insert each, then one
// insert-select per statement table that gives every period the demo's row.
inline void fillRegister(const ConnectParams &params, int periods)
{
    const PeriodData demo = demoPeriod();
    const Table &basis = table("BASIS");
    fb::Attachment att = fb::Attachment::attach(params);
    fb::Transaction tra;
    tra.start(att, fb::TransactionKind::Snapshot);
    std::string cols, marks;
    for (const auto &[c, v] : demo.period) {
        cols += (cols.empty() ? "" : ", ") + fb::quoteName(basis.columns[size_t(c)].name);
        marks += marks.empty() ? "?" : ", ?";
    }
    fb::Statement ins;
    ins.prepare(att, tra, "insert into BASIS (" + cols + ") values (" + marks + ")");
    for (int i = 0; i < periods; ++i) {
        int f = 0;
        for (const auto &[c, v] : demo.period) {
            switch (basis.columns[size_t(c)].type) {
            case ColumnType::Text: {
                QString s = v.toString();
                if (basis.columns[size_t(c)].name == "FIRM_NAME")
                    s += QStringLiteral(" №%1").arg(i / kYearsPerFirm + 1);
                ins.in().setBytes(f, cp1251::encode(s));
                break;
            }
            case ColumnType::Date:
                ins.in().setJulianDay(f, int(v.toDate().addYears(-(i % kYearsPerFirm)).toJulianDay()));
                break;
            case ColumnType::Integer: ins.in().setInt(f, v.toInt()); break;
            case ColumnType::Double: ins.in().setDouble(f, v.toDouble()); break;
            }
            ++f;
        }
        ins.execute(tra);
    }
    ins.free();
    for (const Table *t : statementTables()) {
        std::string list = "\"MAS_ID\"", values = "\"MAS_ID\"";
        const PeriodData::Row *row = nullptr;
        for (const PeriodData::Row &r : demo.rows)
            if (r.table == t)
                row = &r;
        if (row)
            for (const auto &[c, v] : row->lines) {
                list += ", " + fb::quoteName(t->columns[size_t(c)].name);
                values += ", cast(? as double precision)";
            }
        fb::Statement fill;
        fill.prepare(att, tra, "insert into " + fb::quoteName(t->name) + " (" + list + ") select " + values +
                                   " from BASIS");
        if (row) {
            int f = 0;
            for (const auto &[c, v] : row->lines)
                fill.in().setDouble(f++, v);
        }
        fill.execute(tra);
        fill.free();
    }
    tra.commit();
    att.detach();
}

// The path of the database of `periods` periods, made when missing.
inline QString registerDatabase(int periods)
{
    const QString path = benchCache() + QStringLiteral("/register-firms-%1.fdb").arg(periods);
    if (QFile::exists(path))
        return path;
    const auto started = std::chrono::steady_clock::now();
    ConnectParams params;
    params.database = path + QStringLiteral(".part");
    QFile::remove(params.database);
    createDatabase(params);
    fillRegister(params, periods);
    if (!QFile::rename(params.database, path))
        throw std::runtime_error("cannot rename " + params.database.toStdString());
    std::fprintf(stderr, "made %s in %.1f s\n", path.toLocal8Bit().constData(),
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    return path;
}

} // namespace kesti::bench

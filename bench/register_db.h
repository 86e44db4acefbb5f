#pragma once
// Databases of many periods for the register's benchmarks: many firms of
// several periods each, with their rows in all 36 statement tables. Each size is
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

#include <algorithm>
#include <chrono>
#include <iterator>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace kesti::bench {

// readlink writes no terminating zero, so the string is built from the returned length. When the
// link cannot be read the result is empty, as rfind then gives npos on an empty string.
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

inline QString benchCache()
{
    const QString dir = qEnvironmentVariableIsEmpty("KESTI_BENCH_CACHE") ? QStringLiteral("/tmp/kesti-bench-cache")
                                                                       : qEnvironmentVariable("KESTI_BENCH_CACHE");
    QDir().mkpath(dir);
    return dir;
}

// The register of a folder of many firms' statements: about three periods
// a firm (the years before one another, a firm's periods scattered through
// the register as an import of several folders leaves them), names of
// several legal forms and words, an INN with its check digits for most
// firms, three units; every period with the demo's row in each statement
// table.
struct BenchFirm {
    QString name;
    QString inn;    // "" for a firm typed without one
    QString unit;
};

inline QString innWithCheckDigits(quint64 seed, bool person)
{
    QString d = QString::number(seed % (person ? 10000000000ULL : 1000000000ULL)).rightJustified(person ? 10 : 9, '0');
    d[0] = QChar('1' + int(seed % 9));   // a region code is never 00
    auto check = [&](std::initializer_list<int> w) {
        int sum = 0, i = 0;
        for (int x : w)
            sum += x * d[i++].digitValue();
        return QChar('0' + sum % 11 % 10);
    };
    if (!person)
        return d + check({2, 4, 10, 3, 5, 9, 4, 6, 8});
    d += check({7, 2, 4, 10, 3, 5, 9, 4, 6, 8});
    return d + check({3, 7, 2, 4, 10, 3, 5, 9, 4, 6, 8});
}

inline BenchFirm benchFirm(int f)
{
    static const char *const forms[] = {"ООО", "АО", "ПАО", "ЗАО", "ИП", "ООО"};
    static const char *const words[] = {"Ромашка", "Север", "Вектор", "Альфа", "Гранит", "Волга", "Исток",
                                        "Меридиан", "Сибирь", "Урал", "Прогресс", "Техно", "Строй", "Агро",
                                        "Энерго", "Торг", "Логистик", "Стандарт", "Ресурс", "Капитал", "Ёлка",
                                        "Заря", "Янтарь", "Балтика", "Онега", "Кедр", "Омега", "Лидер"};
    constexpr int nw = int(std::size(words));
    const quint64 h = quint64(f) * 2654435761ULL + 12345;
    const QString form = QString::fromUtf8(forms[h % std::size(forms)]);
    const bool person = form == QStringLiteral("ИП");
    BenchFirm b;
    const QString w1 = QString::fromUtf8(words[(h >> 8) % nw]), w2 = QString::fromUtf8(words[(h >> 16) % nw]);
    b.name = person ? QStringLiteral("ИП %1 %2").arg(w1, QString::number(f))
                    : QStringLiteral("%1 \"%2%3-%4\"").arg(form, w1, w2.toLower(), QString::number(f));
    if (f % 97 != 5)
        b.inn = innWithCheckDigits(h * 31 + quint64(f), person);
    b.unit = f % 7 == 3 ? QStringLiteral("руб.") : f % 13 == 4 ? QStringLiteral("млн. руб.") : QStringLiteral("тыс. руб.");
    return b;
}

// One transaction: the periods and their identity rows by prepared inserts,
// then one insert-select per statement table that gives every period the
// demo's row.
inline void fillRegister(const ConnectParams &params, int periods)
{
    const PeriodData demo = demoPeriod();
    fb::Attachment att = fb::Attachment::attach(params);
    fb::Transaction tra;
    tra.start(att, fb::TransactionKind::Snapshot);
    fb::Statement ins, firm;
    ins.prepare(att, tra,
                "insert into BASIS (\"START\", \"END\", FIRM_NAME, ED_IZM, INDEX_INFL, RABOT, \"DECIMAL\", R_K, R_P) "
                "values (?, ?, ?, ?, ?, ?, ?, ?, ?) returning MAS_ID");
    firm.prepare(att, tra, "insert into BASIS_FIRM (MAS_ID, INN, ORIGIN) values (?, ?, ?)");
    const int firms = std::max(1, (periods + 2) / 3);
    for (int i = 0; i < periods; ++i) {
        // Firms scattered (a step prime to their number), years going back.
        const int f = int((quint64(i % firms) * 7919) % quint64(firms));
        const int year = 2024 - i / firms - (f % 5);
        const BenchFirm b = benchFirm(f);
        const bool nineMonths = f % 10 == 7;
        ins.in().setJulianDay(0, int(QDate(year, 1, 1).toJulianDay()));
        ins.in().setJulianDay(1, int(QDate(year, nineMonths ? 9 : 12, nineMonths ? 30 : 31).toJulianDay()));
        ins.in().setBytes(2, cp1251::encode(b.name));
        ins.in().setBytes(3, cp1251::encode(b.unit));
        ins.in().setDouble(4, 1.0 + (f % 12) / 100.0);
        ins.in().setInt(5, 5 + f % 500);
        ins.in().setInt(6, b.unit == QStringLiteral("руб.") ? 0 : 2);
        ins.in().setInt(7, 2);
        ins.in().setInt(8, 1);
        ins.execute(tra);
        if (b.inn.isEmpty())
            continue;
        firm.in().setInt(0, ins.out().asInt(0));
        firm.in().setBytes(1, b.inn.toStdString());
        firm.in().setBytes(2, std::string(kOriginEfiling) + " 5.09");
        firm.execute(tra);
    }
    ins.free();
    firm.free();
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

// kesti-cli list reads the register by itself: its bytes must be those of
// the register as the table objects show it, row by row in the grid's order.
#include "support.h"

#include "data/codec.h"
#include "tests/data/dbtest.h"

#include <QDate>
#include <algorithm>
#include <vector>
#include <gtest/gtest.h>

using namespace kesti;

namespace {

// The register as the table objects show it, in the form of kesti-cli list.
QByteArray registerAsShown(const ConnectParams &params)
{
    TDB db;
    db.open(params);
    TTable &b = db.BASIS();
    QByteArray out;
    for (int i = 0; i < b.recordCount(); ++i) {
        b.moveTo(i);
        auto date = [&](const char *c) { return b.value(c).toDate().toString(QStringLiteral("yyyy-MM-dd")); };
        // The one control character among the names below, as list escapes it.
        auto text = [&](const char *c) { return b.asText(c).replace('\t', QStringLiteral("\\t")); };
        out += (QString::number(b.asInt("MAS_ID")) + '\t' + date("START") + '\t' + date("END") + '\t' +
                text("FIRM_NAME") + '\t' + text("ED_IZM") + '\n')
                   .toUtf8();
    }
    db.close();
    return out;
}

} // namespace

TEST(CliList, PrintsTheRegisterAsTheTableObjectsShowItWithAwkwardNames)
{
    QTemporaryDir dir;
    ConnectParams params;
    params.database = dir.filePath("kesti.fdb");
    createDatabase(params);
    {
        test::Raw raw(params);
        const auto exec = [&](const char *sql) { raw.exec(cp1251::encode(QString::fromUtf8(sql))); };
        exec("execute block as declare i integer = 0; begin while (i < 300) do begin "
                 "insert into BASIS (FIRM_NAME, \"START\", \"END\", ED_IZM) values ('p' || :i, "
                 "date '2003-01-01', date '2003-12-31', 'руб.'); i = i + 1; end end");
        raw.exec("delete from BASIS where mod(MAS_ID, 3) = 0");
        raw.count("BASIS");   // the space of the deleted rows is reused below
        const char *rows[] = {
            "insert into BASIS (FIRM_NAME, ED_IZM, \"START\", \"END\") values "
            "('ООО ''Рога и копыта''', '€ млн. евро', date '2004-02-29', date '2004-12-31')",
            "insert into BASIS (FIRM_NAME) values (null)",
            "insert into BASIS (FIRM_NAME, ED_IZM) values ('', '')",
            "insert into BASIS (FIRM_NAME, ED_IZM) values ('a' || ascii_char(9) || 'b', '$ тыс. долл.')",
            "insert into BASIS (FIRM_NAME) values ('  Пробелы по краям  ')",
            "insert into BASIS (MAS_ID, FIRM_NAME, \"START\") values (3, 'Ёлка «№1» — с явным MAS_ID', "
            "date '1899-12-30')",
            "insert into BASIS (FIRM_NAME) values (rpad('', 100, 'Ё'))",
        };
        for (const char *sql : rows)
            exec(sql);
    }
    const QByteArray expected = registerAsShown(params);
    ASSERT_EQ(expected.count('\n'), 200 + 7);
    // Stored among the old rows, not after them: not the order of MAS_ID.
    std::vector<int> ids;
    for (const QByteArray &line : expected.split('\n'))
        if (!line.isEmpty())
            ids.push_back(line.left(line.indexOf('\t')).toInt());
    ASSERT_FALSE(std::is_sorted(ids.begin(), ids.end()));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LANG"), QStringLiteral("ru_RU.UTF-8"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("ru_RU.UTF-8"));
    const test::ProcessRun run = test::runProcess(QStringLiteral(KESTI_CLI_PATH), {"list", params.database}, {}, env);
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, expected);
    EXPECT_TRUE(run.out.contains("\t2004-02-29\t2004-12-31\tООО 'Рога и копыта'\t€ млн. евро\n"));
    EXPECT_TRUE(run.out.contains("\t\t\t\t\n"));                  // every field empty
    EXPECT_TRUE(run.out.contains("\ta\\tb\t$ тыс. долл.\n"));     // a tab in a name is written \t
    EXPECT_TRUE(run.out.contains("3\t1899-12-30\t\tЁлка «№1» — с явным MAS_ID\t\n"));
}

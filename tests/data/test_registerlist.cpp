// The register's list: one select in the table objects' own order, finding
// by firm or INN with case and blanks ignored, sorting by every column.
#include "data/codec.h"
#include "data/registerlist.h"
#include "data/tdb.h"
#include "tests/data/dbtest.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace kesti;

namespace {

int day(int y, int m, int d) { return int(QDate(y, m, d).toJulianDay()); }

RegisterList::Period period(int id, const char *firm, int start, const char *inn = "", const char *unit = "тыс. руб.")
{
    RegisterList::Period p;
    p.masId = id;
    p.firm = QString::fromUtf8(firm);
    p.start = start;
    p.end = start + 364;
    p.inn = QString::fromLatin1(inn);
    p.unit = QString::fromUtf8(unit);
    return p;
}

std::vector<int> ids(const RegisterList &l, const std::vector<int> &positions)
{
    std::vector<int> out;
    for (int i : positions)
        out.push_back(l.masId(i));
    return out;
}

// Five periods of three firms, in the order they were made.
RegisterList fixture()
{
    RegisterList l;
    l.append(period(1, "ООО «Ромашка»", day(2022, 1, 1), "7725123450"));
    l.append(period(2, "ао  вектор", day(2021, 1, 1), "", "руб."));
    l.append(period(3, "ООО «Ромашка»", day(2020, 1, 1), "7725123450"));
    l.append(period(4, "Ёлка", day(2023, 1, 1), "500100732259", "млн. руб."));
    l.append(period(5, "", 0));
    return l;
}

} // namespace

TEST(RegisterList, FindsByFirmOrInnWithCaseAndBlanksIgnored)
{
    const RegisterList l = fixture();
    const struct {
        const char *text;
        std::vector<int> found;
    } cases[] = {
        {"", {1, 2, 3, 4, 5}},
        {"ромашка", {1, 3}},
        {"ооо «РОМ", {1, 3}},
        {"оо о«ром", {1, 3}},      // blanks in the text count for nothing
        {"ооо ромашка", {1, 3}},   // nor the quotes of the name
        {"\"Ромашка\"", {1, 3}},
        {"АОВЕКТОР", {2}},         // nor blanks in the name
        {"елка", {4}},             // Ё as Е
        {"ЁЛ", {4}},
        {"7725", {1, 3}},          // the INN
        {"00732", {4}},
        {"вектор 2", {}},
        {"xyz", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ids(l, l.matching(QString::fromUtf8(c.text))), c.found) << c.text;
}

TEST(RegisterList, SortsByEveryColumnBothWaysWithTiesByFirmStartAndOrder)
{
    const RegisterList l = fixture();
    using C = RegisterList::Column;
    const struct {
        C column;
        bool descending;
        std::vector<int> order;
    } cases[] = {
        // No name first; the two periods of one firm by their start.
        {C::Firm, false, {5, 2, 4, 3, 1}},
        {C::Firm, true, {1, 3, 4, 2, 5}},   // the exact reverse
        {C::Start, false, {5, 3, 2, 1, 4}},
        {C::End, true, {4, 1, 2, 3, 5}},
        {C::Inn, false, {5, 2, 4, 3, 1}},   // no INN first (ties by firm)
        {C::Unit, false, {4, 2, 5, 3, 1}},  // "млн." < "руб." < "тыс."
    };
    for (const auto &c : cases) {
        std::vector<int> all = l.matching({});
        l.sort(all, c.column, c.descending);
        EXPECT_EQ(ids(l, all), c.order) << int(c.column) << c.descending;
    }
    // A sort of what a find left.
    std::vector<int> found = l.matching(QStringLiteral("ромашка"));
    l.sort(found, C::Start, false);
    EXPECT_EQ(ids(l, found), (std::vector<int>{3, 1}));
}

TEST(RegisterList, ChangesOfTheRegisterMoveAPeriodInTheSortAndFind)
{
    RegisterList l = fixture();
    l.update(l.find(2), period(2, "Яблоко", day(2021, 1, 1), "4321"));
    EXPECT_EQ(l.firm(l.find(2)), QStringLiteral("Яблоко"));
    EXPECT_EQ(ids(l, l.matching(QStringLiteral("вектор"))), std::vector<int>{});
    EXPECT_EQ(ids(l, l.matching(QStringLiteral("4321"))), std::vector<int>{2});
    std::vector<int> all = l.matching({});
    l.sort(all, RegisterList::Column::Firm, false);
    EXPECT_EQ(ids(l, all), (std::vector<int>{5, 4, 3, 1, 2}));
    l.erase(l.find(3));
    EXPECT_EQ(l.size(), 4);
    EXPECT_EQ(l.find(3), -1);
    EXPECT_EQ(ids(l, l.matching(QStringLiteral("ромашка"))), std::vector<int>{1});
    EXPECT_EQ(l.inn(l.find(4)), QStringLiteral("500100732259"));
}

class RegisterListRead : public test::DbTest {};

TEST_F(RegisterListRead, ReadsEveryPeriodInTheTableObjectsOrderWithItsInn)
{
    test::Raw raw(params());
    raw.exec(cp1251::encode(QStringLiteral(
        "execute block as declare i integer = 0; begin while (i < 150) do begin "
        "insert into BASIS (\"START\", \"END\", FIRM_NAME, ED_IZM, INDEX_INFL) values "
        "(dateadd(:i day to date '2020-01-01'), date '2024-12-31', 'Фирма ' || :i, 'тыс. руб.', "
        "iif(mod(:i, 2) = 0, null, 1.5)); i = i + 1; end end")));
    // Deleting and inserting leaves the natural order apart from MAS_ID's.
    raw.exec("delete from BASIS where MAS_ID in (10, 20, 30)");
    raw.exec(cp1251::encode(QStringLiteral("insert into BASIS (FIRM_NAME) values ('Последняя')")));
    raw.exec("insert into BASIS_FIRM (MAS_ID, INN, ORIGIN) values (5, '7725123450', 'typed')");
    // Commas, quotes and an empty name are no delimiters; a day long ago counts.
    raw.exec(cp1251::encode(QStringLiteral("update BASIS set FIRM_NAME = 'ООО \"А, Б\",', "
                                           "INDEX_INFL = 1.0625 where MAS_ID = 7")));
    raw.exec("update BASIS set FIRM_NAME = '', ED_IZM = null, \"START\" = '1800-02-03' where MAS_ID = 8");

    TDB db;
    db.open(params());
    const RegisterList all = RegisterList::read(*db.attachment(), *db.transaction());
    TTable &b = db.BASIS();
    ASSERT_EQ(all.size(), b.recordCount());
    ASSERT_EQ(all.size(), 148);
    for (int r = 0; r < b.recordCount(); ++r) {
        b.moveTo(r);
        ASSERT_EQ(all.masId(r), b.asInt("MAS_ID")) << r;
        EXPECT_EQ(all.firm(r), b.asText("FIRM_NAME"));
        EXPECT_EQ(all.start(r), b.isNull(1) ? 0 : int(b.value("START").toDate().toJulianDay()));
        EXPECT_EQ(all.hasInflation(r), !b.value("INDEX_INFL").isNull());
    }
    const int five = all.find(5);
    ASSERT_GE(five, 0);
    EXPECT_EQ(all.inn(five), QStringLiteral("7725123450"));
    EXPECT_EQ(all.unit(five), QStringLiteral("тыс. руб."));
    EXPECT_EQ(all.inn(all.find(6)), QString());
    EXPECT_EQ(all.firm(all.find(7)), QStringLiteral("ООО \"А, Б\","));
    EXPECT_EQ(all.inflation(all.find(7)), 1.0625);
    EXPECT_EQ(all.start(all.find(8)), int(QDate(1800, 2, 3).toJulianDay()));
    EXPECT_EQ(all.unit(all.find(8)), QString());

    // The first screen: the same periods as the whole list begins with.
    const RegisterList head = RegisterList::read(*db.attachment(), *db.transaction(), 64);
    ASSERT_EQ(head.size(), 64);
    for (int i = 0; i < head.size(); ++i)
        EXPECT_EQ(head.masId(i), all.masId(i));

    // A database without the identity table lists its periods all the same.
    db.close();
    raw.exec("drop table BASIS_FIRM");
    fb::Attachment older = fb::Attachment::attach(params());
    fb::Transaction tra;
    tra.start(older, fb::TransactionKind::Snapshot);
    const RegisterList without = RegisterList::read(older, tra);
    EXPECT_EQ(without.size(), 148);
    EXPECT_EQ(without.inn(without.find(5)), QString());
    // A register of one period without dates, and an empty one.
    raw.exec("delete from BASIS where MAS_ID <> 8");
    raw.exec("update BASIS set \"START\" = null, \"END\" = null, INDEX_INFL = null where MAS_ID = 8");
    tra.commit();
    tra.start(older, fb::TransactionKind::Snapshot);
    const RegisterList one = RegisterList::read(older, tra);
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one.start(0), 0);
    EXPECT_FALSE(one.hasInflation(0));
    raw.exec("delete from BASIS");
    tra.commit();
    tra.start(older, fb::TransactionKind::Snapshot);
    EXPECT_EQ(RegisterList::read(older, tra).size(), 0);
    tra.commit();
}

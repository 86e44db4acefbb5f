/*
 * Loads the table of statement lines once, keeps amounts by line code and column, and tests or
 * adjusts such a set. Text becomes rows in tableRows, rows become ModernLine entries, and
 * modernLine finds an entry by code for the methods that read or sum amounts. The entry decides
 * how an amount counts: a deduction enters a sum as its magnitude, and the term in the table says
 * whether it is added or subtracted. settleFillIns has to run before checkStatements, because it
 * removes amounts that would otherwise be counted twice and refused there. Faults in the table
 * throw Error, faults in the amounts throw Refusal.
 */
#include "import/modern.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <unordered_map>
#include <stdexcept>

namespace kesti::import {

// Each row has at least one field, so callers read row[0] without looking at the size. The last
// line needs no line end. A line of "a", tab, tab, "b", tab gives four fields: "a", "", "b" and
// "".
std::vector<std::vector<std::string>> tableRows(std::string_view text)
{
    std::vector<std::vector<std::string>> rows;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        // Must come before the test for an empty line: a blank line of a file with \r\n ends is a
        // lone \r here and would otherwise become a row of one field.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;
        std::vector<std::string> fields;
        size_t f = 0;
        while (true) {
            const size_t tab = line.find('\t', f);
            fields.emplace_back(line.substr(f, tab == std::string_view::npos ? std::string_view::npos : tab - f));
            if (tab == std::string_view::npos)
                break;
            f = tab + 1;
        }
        rows.push_back(std::move(fields));
    }
    return rows;
}

namespace {

// The loops below walk this list, so a column added to the enum but not here would be left out of
// the totals checks and be named "?" in messages. modernColumns takes its order from here.
constexpr std::pair<ModernColumn, const char *> kColumns[] = {
    {ModernColumn::Y0, "Y0"}, {ModernColumn::Y1, "Y1"}, {ModernColumn::Y2, "Y2"},
    {ModernColumn::UK, "UK"}, {ModernColumn::SA, "SA"}, {ModernColumn::DK, "DK"},
    {ModernColumn::RK, "RK"}, {ModernColumn::NP, "NP"}, {ModernColumn::IT, "IT"},
    {ModernColumn::Q1, "Q1"}, {ModernColumn::Q2, "Q2"}, {ModernColumn::Q3, "Q3"},
    {ModernColumn::NG, "NG"}, {ModernColumn::PT, "PT"}, {ModernColumn::PG, "PG"},
    {ModernColumn::SP, "SP"}, {ModernColumn::PD, "PD"}, {ModernColumn::KG, "KG"},
    {ModernColumn::RN, "RN"}, {ModernColumn::RE, "RE"}, {ModernColumn::AN, "AN"},
    {ModernColumn::AK, "AK"},
};

// The length limit also keeps atoi within the range of int. An empty code, such as the one after a
// trailing "+", is refused here too.
int parseCode(const std::string &text)
{
    if (text.size() < 4 || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
        throw Error("modern-lines.tsv: код строки «" + text + "» не из четырех или пяти цифр");
    return std::atoi(text.c_str());
}

// "1100+1200-2330": the terms of a total.
std::vector<ModernLine::Term> parseSum(const std::string &sum)
{
    std::vector<ModernLine::Term> terms;
    size_t i = 0;
    while (i < sum.size()) {
        bool negative = false;
        if (sum[i] == '+' || sum[i] == '-')
            negative = sum[i++] == '-';
        const size_t end = sum.find_first_of("+-", i);
        terms.push_back({parseCode(sum.substr(i, end == std::string::npos ? std::string::npos : end - i)), negative});
        // Stops on the sign, not past it, so the next turn can read it: in "1100+1200-2330" the
        // third turn starts at "-" and gives 2330 as negative. An empty text gives no terms, which
        // is how a line that is no total is told from one that is.
        i = end == std::string::npos ? sum.size() : end;
    }
    return terms;
}

// A plain row has five fields: code, mark ("-" a deduction, "%" a ratio), form, sum, name. The
// @simplified rows are applied in a second pass.
std::vector<ModernLine> loadLines()
{
    std::vector<ModernLine> lines;
    std::vector<std::vector<std::string>> simplified;
    for (const auto &row : tableRows(embeddedTable("modern-lines.tsv"))) {
        if (row[0] == "@simplified") {
            if (row.size() != 4)
                throw Error("modern-lines.tsv: @simplified " + (row.size() > 1 ? row[1] : std::string()) +
                            " не из четырех граф");
            // Kept for later because the line it changes may stand further down in the table.
            simplified.push_back(row);
            continue;
        }
        // Other @ rows describe no line; checkStatements reads @balanced for itself.
        if (row[0].front() == '@')
            continue;
        if (row.size() != 5)
            throw Error("modern-lines.tsv: строка " + row[0] + " не из пяти граф");
        ModernLine l;
        l.code = parseCode(row[0]);
        l.deduction = row[1] == "-";
        l.ratio = row[1] == "%";
        l.form = row[2];
        l.name = QString::fromStdString(row[4]);
        l.sum = parseSum(row[3]);
        lines.push_back(std::move(l));
    }
    for (const auto &row : simplified) {
        const int code = parseCode(row[1]);
        auto l = std::find_if(lines.begin(), lines.end(), [&](const ModernLine &x) { return x.code == code; });
        if (l == lines.end())
            throw Error("modern-lines.tsv: @simplified " + row[1] + ": нет такой строки");
        // Set even when the row's sum is empty. sumIn then gives no terms, so a line that is a
        // total in the full statements is not checked as one in the simplified.
        l->simplifiedOwn = true;
        l->simplifiedSum = parseSum(row[2]);
        l->simplifiedName = QString::fromStdString(row[3]);
    }
    return lines;
}

} // namespace

const std::vector<ModernColumn> &modernColumns()
{
    static const std::vector<ModernColumn> all = [] {
        std::vector<ModernColumn> v;
        for (const auto &[c, name] : kColumns)
            v.push_back(c);
        return v;
    }();
    return all;
}

// The name must match exactly, case included; out is left as it was when nothing matches.
bool parseModernColumn(std::string_view text, ModernColumn &out)
{
    for (const auto &[c, name] : kColumns)
        if (text == name) {
            out = c;
            return true;
        }
    return false;
}

const char *columnName(ModernColumn c)
{
    for (const auto &[col, name] : kColumns)
        if (col == c)
            return name;
    return "?";
}

const std::vector<ModernLine> &modernLines()
{
    static const std::vector<ModernLine> lines = loadLines();
    return lines;
}

// The pointer goes into the static vector of modernLines, which does not change after loading, so
// callers may keep it. If a code stood twice in the table, the first entry would be the one found.
const ModernLine *modernLine(int code)
{
    // Asked for every value of every file: an index, not a search.
    static const std::unordered_map<int, const ModernLine *> byCode = [] {
        std::unordered_map<int, const ModernLine *> m;
        for (const ModernLine &l : modernLines())
            m.emplace(l.code, &l);
        return m;
    }();
    const auto it = byCode.find(code);
    return it == byCode.end() ? nullptr : it->second;
}

void ModernStatements::add(int code, ModernColumn column, Amount value)
{
    auto [it, fresh] = values_.try_emplace({code, column}, value);
    if (!fresh) {
        // A deduction given in parts (a payment line and the extra lines
        // counted in it) is the sum of their magnitudes, whichever sign
        // each part is written with.
        const ModernLine *line = modernLine(code);
        Amount a = it->second, b = value, sum;
        const bool deduction = line && line->deduction;
        // Parts of -5 and 3 make 8 on a deduction line and -2 on any other. A first value is
        // stored with the sign it came with, and checked takes the sign off when it is read. The
        // stored amount is replaced only after each step has succeeded, so a refusal leaves it
        // unchanged.
        if ((deduction && a.count() < 0 && !Amount::trySub(Amount(), a, a))
            || (deduction && b.count() < 0 && !Amount::trySub(Amount(), b, b)) || !Amount::tryAdd(a, b, sum))
            throw Refusal(15, "Сумма строки " + std::to_string(code) + " слишком велика.");
        it->second = sum;
    }
}

std::optional<Amount> ModernStatements::value(int code, ModernColumn column) const
{
    const auto it = values_.find({code, column});
    if (it == values_.end())
        return std::nullopt;
    return it->second;
}

// A code the table does not know keeps its sign, as does a line that is no deduction.
std::optional<Amount> ModernStatements::checked(int code, ModernColumn column) const
{
    std::optional<Amount> v = value(code, column);
    const ModernLine *line = modernLine(code);
    if (v && line && line->deduction && v->count() < 0)
        v = Amount::fromCount(-v->count());
    return v;
}

bool ModernStatements::hasForm(std::string_view form) const
{
    for (const auto &[key, v] : values_) {
        const ModernLine *line = modernLine(key.first);
        if (line && line->form == form)
            return true;
    }
    return false;
}

QString amountText(Amount a) { return QString::fromStdString(a.text(',')); }

namespace {

// Y0 and the columns without a date of their own read as the end of the reporting year.
QString dateText(ModernColumn column, int year)
{
    switch (column) {
    case ModernColumn::Y1: return QStringLiteral("31.12.%1").arg(year - 1);
    case ModernColumn::Y2: return QStringLiteral("31.12.%1").arg(year - 2);
    case ModernColumn::Q1: return QStringLiteral("31.03.%1").arg(year);
    case ModernColumn::Q2: return QStringLiteral("30.06.%1").arg(year);
    case ModernColumn::Q3: return QStringLiteral("30.09.%1").arg(year);
    default: return QStringLiteral("31.12.%1").arg(year);
    }
}

} // namespace

QString columnText(const ModernLine &line, ModernColumn column, int year)
{
    if (line.form == "0710001")
        return QStringLiteral("на ") + dateText(column, year);
    // Relies on the order of the enum: the columns declared after Q3 are named by their letters,
    // whatever the form. The equity statement is named so for every column.
    if (line.form == "0710004" || column > ModernColumn::Q3)
        return QStringLiteral("графа %1").arg(QString::fromLatin1(columnName(column)));
    switch (column) {
    case ModernColumn::Y1: return QStringLiteral("за %1 год").arg(year - 1);
    case ModernColumn::Q1: return QStringLiteral("за 3 месяца %1 года").arg(year);
    case ModernColumn::Q2: return QStringLiteral("за 6 месяцев %1 года").arg(year);
    case ModernColumn::Q3: return QStringLiteral("за 9 месяцев %1 года").arg(year);
    default: return QStringLiteral("за %1 год").arg(year);
    }
}

// Stops at the first mismatch, the balance before the totals, so the user sees one message at a
// time. The set itself is not changed.
void checkStatements(const ModernStatements &s, int year)
{
    // Checked for every file: read from the table once.
    static const std::pair<int, int> balanced = [] {
        std::pair<int, int> b{0, 0};
        for (const auto &row : tableRows(embeddedTable("modern-lines.tsv")))
            if (row[0] == "@balanced" && row.size() == 3)
                b = {std::atoi(row[1].c_str()), std::atoi(row[2].c_str())};
        return b;
    }();
    for (ModernColumn c : {ModernColumn::Y0, ModernColumn::Y1, ModernColumn::Y2, ModernColumn::Q1, ModernColumn::Q2,
                           ModernColumn::Q3}) {
        // A side that is missing counts as zero when the other is there: assets of 500 without
        // liabilities are refused. A date with neither side is skipped.
        const std::optional<Amount> a = s.value(balanced.first, c), p = s.value(balanced.second, c);
        if (!a && !p)
            continue;
        const Amount av = a.value_or(Amount()), pv = p.value_or(Amount());
        if (!(av == pv))
            throw Refusal(11, QStringLiteral("Баланс не сходится на %1: актив %2, пассив %3.")
                                  .arg(dateText(c, year), amountText(av), amountText(pv)));
    }
    const bool simplified = s.simplified();
    // Only the columns the set has a value in can fail a total.
    std::set<ModernColumn> given;
    for (const auto &[key, v] : s.values())
        given.insert(key.second);
    for (const ModernLine &total : modernLines()) {
        const std::vector<ModernLine::Term> &parts = total.sumIn(simplified);
        if (parts.empty())
            continue;
        for (const auto &[col, name] : kColumns) {
            if (!given.count(col))
                continue;
            // A column takes part when the total or at least one of its parts has a value;
            // otherwise a form left blank would be compared for nothing.
            bool present = s.value(total.code, col).has_value();
            Amount sum;
            for (const ModernLine::Term &t : parts) {
                // Magnitudes, so the term alone decides the direction: 1000 less a deduction gives
                // 400 whether the deduction was written as 600 or as -600.
                const std::optional<Amount> v = s.checked(t.code, col);
                if (!v)
                    continue;
                present = true;
                if (!(t.negative ? Amount::trySub(sum, *v, sum) : Amount::tryAdd(sum, *v, sum)))
                    throw Refusal(15, QStringLiteral("Сумма %1 (%2) слишком велика.")
                                          .arg(total.code).arg(total.nameIn(simplified)));
            }
            if (!present)
                continue;
            // A missing total counts as zero, so parts of 300 and 200 without their total are
            // refused as 0 against 500. Parts that cancel out pass without it.
            const Amount own = s.checked(total.code, col).value_or(Amount());
            if (!(own == sum))
                throw Refusal(12, QStringLiteral("Строка %1 «%2» (%3) равна %4, а сумма составляющих её строк — %5.")
                                      .arg(total.code)
                                      .arg(total.nameIn(simplified), columnText(total, col, year), amountText(own),
                                           amountText(sum)));
        }
    }
}

void ModernStatements::remove(int code)
{
    // erase returns the next valid position; stepping on from an erased element would be
    // undefined.
    for (auto it = values_.begin(); it != values_.end();)
        it = it->first.first == code ? values_.erase(it) : std::next(it);
}

void settleFillIns(ModernStatements &s, QStringList &warnings)
{
    constexpr int kWrittenIn = 90000;   // the codes of the lines written in (modern-lines.tsv)
    const bool simplified = s.simplified();
    for (const ModernLine &total : modernLines()) {
        const std::vector<ModernLine::Term> &parts = total.sumIn(simplified);
        std::vector<int> fills;
        // Y0 is the smallest column, so lower_bound lands on the first value of this code if it
        // has one, and otherwise on a later code or the end.
        for (const ModernLine::Term &t : parts)
            if (t.code >= kWrittenIn && s.values().lower_bound({t.code, ModernColumn::Y0}) != s.values().end()
                && s.values().lower_bound({t.code, ModernColumn::Y0})->first.first == t.code)
                fills.push_back(t.code);
        if (fills.empty())
            continue;
        // beside: the total equals the lines plus the written-in ones; inside: it equals the lines
        // alone. With a total of 500 and 50 written in, lines of 450 leave beside true and lines
        // of 500 leave inside true. One column that disagrees turns the flag off for good.
        bool beside = true, inside = true, any = false;
        for (const auto &[col, name] : kColumns) {
            // A column without the total proves neither reading and is left to checkStatements.
            const std::optional<Amount> own = s.checked(total.code, col);
            if (!own)
                continue;
            Amount lines, written;
            bool present = false;
            for (const ModernLine::Term &t : parts) {
                const std::optional<Amount> v = s.checked(t.code, col);
                if (!v)
                    continue;
                present = true;
                Amount &to = t.code >= kWrittenIn ? written : lines;
                if (!(t.negative ? Amount::trySub(to, *v, to) : Amount::tryAdd(to, *v, to)))
                    return;   // too large: checkStatements says so
            }
            if (!present)
                continue;
            any = true;
            Amount both;
            if (!Amount::tryAdd(lines, written, both))
                return;
            beside = beside && both == *own;
            inside = inside && lines == *own;
        }
        // beside is tested first, so when both readings hold, as with written-in amounts that
        // cancel out, nothing is dropped.
        if (!any || beside || !inside)
            continue;
        // fills holds codes, not iterators, so erasing is harmless to it. The lines go in every
        // column, and totals later in the table no longer see them.
        for (int code : fills)
            s.remove(code);
        warnings << QStringLiteral("Вписываемые показатели раздела «%1» уже включены в его строки; не учтены отдельно")
                        .arg(total.nameIn(simplified));
    }
}

// Call it once for a set: the balance rows stay positive after the signs are turned, so a second
// call would turn the movements back.
void settleEquity(ModernStatements &s, QStringList &warnings)
{
    constexpr int kCorrected = 93201;
    std::vector<int> movements;
    // The corrected opening is a balance, not a movement, so its sign must not be turned with the
    // others.
    for (const ModernLine &l : modernLines())
        if (l.form == "0710004" && l.code > 9999 && l.code != kCorrected)
            movements.push_back(l.code);
    // One value in the IT or UK column of a five-digit row is enough; without any, the set is left
    // alone.
    bool rebuilt = s.value(kCorrected, ModernColumn::IT).has_value();
    for (int code : movements)
        rebuilt = rebuilt || s.value(code, ModernColumn::IT) || s.value(code, ModernColumn::UK);
    if (!rebuilt)
        return;
    const Amount open = s.value(3200, ModernColumn::SA).value_or(Amount());
    const Amount close = s.value(3300, ModernColumn::SA).value_or(Amount());
    // A missing balance row counts as zero. One negative balance shows that the shares are already
    // written with a sign.
    if (open.count() >= 0 && close.count() >= 0 && (open.count() > 0 || close.count() > 0)) {
        // Built apart because values() is read-only and is being walked. Each key comes once, so
        // add stores and never sums.
        ModernStatements turned;
        // A new set starts as not simplified, so the flag has to be carried over by hand.
        turned.setSimplified(s.simplified());
        for (const auto &[key, v] : s.values()) {
            const bool movement = key.second == ModernColumn::SA &&
                                  std::find(movements.begin(), movements.end(), key.first) != movements.end();
            turned.add(key.first, key.second, movement ? Amount::fromCount(-v.count()) : v);
        }
        s = turned;
        warnings << QStringLiteral("Собственные акции в отчете об изменениях капитала указаны без знака; их изменения "
                                   "учтены с обратным знаком");
    }
    for (const auto &[col, name] : kColumns) {
        const std::optional<Amount> corrected = s.value(kCorrected, col);
        if (!corrected)
            continue;
        // Read after the turning above, so the own-shares column is compared with its new signs.
        // An opening of 1000 with corrections of -50 and 20 gives 970; a corrected row of 980
        // brings the warning, and no amount is changed. A sum that overflows is passed over
        // silently.
        Amount sum = s.value(3200, col).value_or(Amount());
        bool fits = true;
        for (int code : {93210, 93220})
            fits = fits && Amount::tryAdd(sum, s.value(code, col).value_or(Amount()), sum);
        if (fits && !(sum == *corrected))
            warnings << QStringLiteral("Отчет об изменениях капитала: строка «На 31 декабря предыдущего года после "
                                       "корректировки» (графа %1) равна %2, а начало года с корректировками — %3; "
                                       "взято начало года с корректировками")
                            .arg(QString::fromLatin1(name), amountText(*corrected), amountText(sum));
    }
}

} // namespace kesti::import

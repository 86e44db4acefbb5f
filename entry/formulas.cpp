// The formulas of the calculated lines, and the compiler that resolves them
// to the columns of each table that has them.
#include "entry/calculated_lines.h"

#include "data/error.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace kesti {
namespace {

// A calculated line and the lines it adds or subtracts, shared by every
// table of the column set. Each formula may read the lines computed before
// it. A formula applies to the tables that have its line.
struct Formula {
    ColumnSet set;
    std::string_view line;
    std::string_view expr;   // "A + B - C"
};

constexpr Formula kFormulas[] = {
    // Balance sheet: section totals, the balance and the liquidity groups.
    {ColumnSet::Balance, "A110", "A111 + A112 + A113 + A114"},
    {ColumnSet::Balance, "A120", "A121 + A122 + A123"},
    {ColumnSet::Balance, "A135", "A136 + A137 + A138"},
    {ColumnSet::Balance, "A140", "A141 + A142 + A143 + A144 + A145"},
    {ColumnSet::Balance, "A190", "A110 + A120 + A130 + A135 + A140 + A150"},
    {ColumnSet::Balance, "A210", "A211 + A212 + A213 + A214 + A215 + A216 + A217"},
    {ColumnSet::Balance, "A230", "A231 + A232 + A233 + A234 + A235"},
    {ColumnSet::Balance, "A240", "A241 + A242 + A243 + A244 + A245 + A246"},
    {ColumnSet::Balance, "A250", "A251 + A252 + A253"},
    {ColumnSet::Balance, "A260", "A261 + A262 + A263 + A264"},
    {ColumnSet::Balance, "A290", "A210 + A220 + A230 + A240 + A250 + A260 + A270"},
    {ColumnSet::Balance, "A300", "A190 + A290"},
    {ColumnSet::Balance, "P430", "P431 + P432"},
    // The uncovered losses P465 and P475 enter with the sign they were typed with.
    {ColumnSet::Balance, "P490", "P410 + P420 + P430 + P440 + P450 + P460 + P465 + P470 + P475"},
    {ColumnSet::Balance, "P510", "P511 + P512"},
    {ColumnSet::Balance, "P590", "P510 + P520"},
    {ColumnSet::Balance, "P610", "P611 + P612"},
    {ColumnSet::Balance, "P620", "P621 + P622 + P623 + P624 + P625 + P626 + P627 + P628"},
    {ColumnSet::Balance, "P690", "P610 + P620 + P630 + P640 + P650 + P660"},
    {ColumnSet::Balance, "P700", "P490 + P590 + P690"},
    {ColumnSet::Balance, "A1", "A250 + A260"},
    {ColumnSet::Balance, "A2", "A240"},
    {ColumnSet::Balance, "A3", "A210 + A220 + A230 + A270"},
    {ColumnSet::Balance, "A4", "A190"},
    {ColumnSet::Balance, "P1", "P620"},
    {ColumnSet::Balance, "P2", "P610 + P630 + P660"},
    {ColumnSet::Balance, "P3", "P590 + P640 + P650"},
    {ColumnSet::Balance, "P4", "P490"},

    // Form 2: S014 and S024 are stored but belong to no total.
    {ColumnSet::Form2, "S010", "S011 + S012 + S013"},
    {ColumnSet::Form2, "S020", "S021 + S022 + S023"},
    {ColumnSet::Form2, "S029", "S010 - S020"},
    {ColumnSet::Form2, "S050", "S029 - S030 - S040"},
    {ColumnSet::Form2, "S140", "S050 + S060 - S070 + S080 + S090 - S100 + S120 - S130"},
    {ColumnSet::Form2, "S160", "S140 - S150"},
    {ColumnSet::Form2, "S190", "S160 + S170 - S180"},

    // Form 3: section I total (S080 and S090 stay outside it).
    {ColumnSet::Form3, "S079", "S010 + S020 + S030 + S040 + S050 + S060 + S070"},

    // Form 4: closing cash from the entered totals, not their components.
    {ColumnSet::Form4, "S260", "S010 + S020 - S120"},

    // Form 5 section 3 (S371 and S372 are not part of S370).
    {ColumnSet::Form5_3, "S310", "S311 + S312 + S313"},
    {ColumnSet::Form5_3, "S350", "S310 + S320 + S330 + S340 + S349"},
    {ColumnSet::Form5_3, "S370", "S360 + S361 + S362 + S363 + S364 + S365 + S366 + S367 + S368 + S369"},
    {ColumnSet::Form5_3, "S385", "S381 + S382 + S383"},
    {ColumnSet::Form5_3, "S394", "S395 + S396 + S397"},

    // Form 5 section 4 (S411 is not part of S430).
    {ColumnSet::Form5_4, "S420", "S421 + S422 + S423 + S424 + S425 + S426"},
    {ColumnSet::Form5_4, "S430", "S410 + S420"},

    // Form 5 section 6.
    {ColumnSet::Form5_6, "S660", "S610 + S620 + S630 + S640 + S650"},
    {ColumnSet::Form5_6, "SPER", "S660 - SPOST"},
};

// Movement tables: every line that the closing table computes and leaves
// empty in the database is opening + increase - decrease of the same period.
struct Movement {
    std::string_view closing, opening, increase, decrease;
};

constexpr Movement kMovements[] = {
    {"FORMA3", "FORMA3_OLD", "FORMA3_POST", "FORMA3_ISPOL"},
    {"FORMA5_1", "FORMA5_1_OLD", "FORMA5_1_POL", "FORMA5_1_POG"},
    {"FORMA5_2", "FORMA5_2_OLD", "FORMA5_2_VOZN", "FORMA5_2_POG"},
    {"FORMA5_3", "FORMA5_3_OLD", "FORMA5_3_POST", "FORMA5_3_OUT"},
    {"FORMA5_4", "FORMA5_4_OLD", "FORMA5_4_NACHISL", "FORMA5_4_ISPOLZ"},
};

[[noreturn]] void mismatch(const Table &t, std::string_view line, const char *what)
{
    throw Error("Расчётные строки не согласуются с каталогом: таблица " + std::string(t.name) +
                ", строка " + std::string(line) + ": " + what);
}

int columnOf(const Table &t, std::string_view line)
{
    const int i = t.indexOf(line);
    if (i < 0)
        mismatch(t, line, "нет такого столбца");
    return i;
}

std::unique_ptr<CompiledLines> compile(const Table &t)
{
    auto c = std::make_unique<CompiledLines>();
    c->table = &t;
    if (t.columns.size() > static_cast<size_t>(kMaxLineColumns))
        mismatch(t, t.name, "слишком много столбцов");

    std::vector<char> computed(t.columns.size(), 0);
    std::vector<char> isInput(t.columns.size(), 0);
    auto markTarget = [&](int col) {
        if (computed[col])
            mismatch(t, t.columns[col].name, "строка рассчитывается дважды");
        if (!isCalculated(t.columns[col].kind))
            mismatch(t, t.columns[col].name, "строка не отмечена как расчётная");
        computed[col] = 1;
        c->targets.push_back(col);
    };

    for (const Movement &m : kMovements) {
        if (m.closing != t.name)
            continue;
        c->opening = &table(m.opening);
        c->increase = &table(m.increase);
        c->decrease = &table(m.decrease);
        for (size_t col = 0; col < t.columns.size(); ++col) {
            if (t.columns[col].kind != ColumnKind::ComputedEmpty)
                continue;
            const std::string_view line = t.columns[col].name;
            c->carries.push_back({static_cast<int>(col), columnOf(*c->opening, line),
                                  columnOf(*c->increase, line), columnOf(*c->decrease, line)});
            markTarget(static_cast<int>(col));
        }
    }

    for (const Formula &f : kFormulas) {
        if (f.set != t.set || t.indexOf(f.line) < 0)
            continue;
        CompiledLines::Line line{columnOf(t, f.line), static_cast<int>(c->terms.size()), 0};
        bool negative = false;
        std::string_view rest = f.expr;
        while (!rest.empty()) {
            const size_t skip = rest.find_first_not_of(' ');
            if (skip == std::string_view::npos)
                break;
            rest.remove_prefix(skip);
            if (rest.front() == '+' || rest.front() == '-') {
                negative = rest.front() == '-';
                rest.remove_prefix(1);
                continue;
            }
            const size_t end = std::min(rest.find(' '), rest.size());
            const std::string_view name = rest.substr(0, end);
            rest.remove_prefix(end);
            const int col = columnOf(t, name);
            if (isCalculated(t.columns[col].kind)) {
                if (!computed[col])
                    mismatch(t, name, "операнд ещё не рассчитан");
            } else if (!isInput[col]) {
                isInput[col] = 1;
                c->inputs.push_back(col);
            }
            c->terms.push_back({col, negative});
            negative = false;
            ++line.count;
        }
        markTarget(line.target);
        c->lines.push_back(line);
    }

    // Every calculated line of the table must come out of the rules above.
    for (size_t col = 0; col < t.columns.size(); ++col)
        if (isCalculated(t.columns[col].kind) && !computed[col])
            mismatch(t, t.columns[col].name, "нет формулы");

    if (c->targets.empty())
        return nullptr;
    return c;
}

struct Registry {
    std::unordered_map<std::string_view, std::unique_ptr<CompiledLines>> byName;
};

const Registry &registry()
{
    static const Registry r = [] {
        Registry reg;
        for (const Table *t : statementTables())
            if (auto c = compile(*t))
                reg.byName.emplace(t->name, std::move(c));
        return reg;
    }();
    return r;
}

} // namespace

const CompiledLines *calculatedLines(std::string_view table)
{
    const Registry &r = registry();
    const auto it = r.byName.find(table);
    return it == r.byName.end() ? nullptr : it->second.get();
}

} // namespace kesti

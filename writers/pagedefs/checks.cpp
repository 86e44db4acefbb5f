// The page of the control ratios between the statements: one row per check
// of ratios/checkdefs.h, with both sides, their difference and the
// finding. An empty line shows "-", a 0 shows "0".
#include "ratios/checkdefs.h"
#include "writers/pagedefs/layouts.h"
#include "writers/pagedefs/pagedefs.h"
#include "writers/pagedefs/summary.h"

namespace kestirep::pagedefs {

namespace {

using kesti::ratios::CheckState;
using kesti::ratios::kCheckDefs;

const CodeTexts &findings()
{
    static const CodeTexts f{{int(CheckState::Holds), "выполняется"},
                             {int(CheckState::Differs), "не выполняется"},
                             {int(CheckState::NotApplicable), "не применимо"}};
    return f;
}

// The form a table belongs to ('1' the balance, '2' form No. 2 ...): a
// check names the line of its left side first, then that of its right.
char formOf(std::string_view table)
{
    if (table.starts_with("BALANS"))
        return '1';
    return table.starts_with("FORMA") && table.size() > 5 ? table[5] : '0';
}

// labels: the text of each check, in kCheckDefs order.
template <class Label> PageDef buildPage703(Label &&label)
{
    return [&] {
        // "\x1f" (kUnitMark): the amounts' columns name the period's unit.
        Table t{5, true,
                {{{"Соотношение"}, {"Левая часть\x1f"}, {"Правая часть\x1f"}, {"Разница (+, -)\x1f"}, {"Результат"}}},
                {}, {}};
        for (size_t i = 0; i < kCheckDefs.size(); ++i) {
            Row r;
            r.label = label(i);
            r.cells = {numberOrNone(0, int(i), kMoney, Form::Plain), numberOrNone(1, int(i), kMoney, Form::Plain),
                       numberOrNone(2, int(i), kMoney, Form::Signed), code(3, int(i), findings())};
            t.rows.push_back(std::move(r));
        }
        t.lines = {fixedLine("Незаполненная строка формы показана знаком «-» и сравнивается как ноль. "
                             "Соотношение не применимо, если обе его части не заполнены или формы одной из них "
                             "в периоде нет.")};
        const int n = int(kCheckDefs.size());
        return PageDef{"7-03", "Контрольные соотношения", {n, n, n, n}, {std::move(t)}};
    }();
}

} // namespace

const PageDef &page703()
{
    static const PageDef p = buildPage703([](size_t i) { return kCheckDefs[i].text; });
    return p;
}

CodedPage page703(const LineCodes &codes)
{
    CodedPage page;
    page.def = buildPage703([&](size_t i) -> std::string_view {
        const kesti::ratios::CheckDef &d = kCheckDefs[i];
        const char forms[] = {formOf(d.left.table), formOf(d.right.table), '\0'};
        return page.texts.emplace_back(codes.apply(d.text, forms));
    });
    return page;
}

} // namespace kestirep::pagedefs

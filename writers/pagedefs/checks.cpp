// The page of the control ratios between the statements: one row per check
// of analysis/checkdefs.h, with both sides, their difference and the
// finding. An empty line shows "-", a 0 shows "0".
#include "analysis/checkdefs.h"
#include "writers/pagedefs/layouts.h"
#include "writers/pagedefs/pagedefs.h"

namespace kestirep::pagedefs {

const PageDef &page703()
{
    using kesti::analysis::CheckState;
    using kesti::analysis::kCheckDefs;
    static const CodeTexts findings{{int(CheckState::Holds), "выполняется"},
                                    {int(CheckState::Differs), "не выполняется"},
                                    {int(CheckState::NotApplicable), "не применимо"}};
    static const PageDef p = [] {
        // "\x1f" (kUnitMark): the amounts' columns name the period's unit.
        Table t{5, true,
                {{{"Соотношение"}, {"Левая часть\x1f"}, {"Правая часть\x1f"}, {"Разница (+, -)\x1f"}, {"Результат"}}},
                {}, {}};
        for (size_t i = 0; i < kCheckDefs.size(); ++i) {
            Row r;
            r.label = kCheckDefs[i].text;
            r.cells = {numberOrNone(0, int(i), kMoney, Form::Plain), numberOrNone(1, int(i), kMoney, Form::Plain),
                       numberOrNone(2, int(i), kMoney, Form::Signed), code(3, int(i), findings)};
            t.rows.push_back(std::move(r));
        }
        t.lines = {fixedLine("Незаполненная строка формы показана знаком «-» и сравнивается как ноль. "
                             "Соотношение не применимо, если обе его части не заполнены или формы одной из них "
                             "в периоде нет.")};
        const int n = int(kCheckDefs.size());
        return PageDef{"7-03", "Контрольные соотношения", {n, n, n, n}, {std::move(t)}};
    }();
    return p;
}

} // namespace kestirep::pagedefs

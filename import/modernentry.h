#pragma once
// The typing window of the modern lines described as data
// (resources/efiling/modern-entry.tsv): tabs, their columns and lines. No
// widgets here.
#include "import/modern.h"

#include <QString>
#include <string>
#include <utility>
#include <vector>

namespace kesti::import {

struct ModernEntryTab {
    std::string form;
    QString caption;
    std::vector<std::pair<ModernColumn, QString>> columns;   // column, heading
    std::vector<const ModernLine *> lines;
};

const std::vector<ModernEntryTab> &modernEntryTabs();

// A total computed from its lines (a deduction enters with its magnitude);
// nullopt when none of them is given. Totals of totals follow their order in
// modern-lines.tsv, so `values` must hold the totals computed before it.
std::optional<Amount> computedTotal(const ModernLine &total, ModernColumn column, const ModernStatements &values);

// The typed lines with every total computed, in the order of the lines.
ModernStatements withTotals(const ModernStatements &typed);

// Why a typed text is no amount, in words for the user ("это не число: в нем
// буквы «а»", "слишком много цифр: …", "больше четырех знаков после
// запятой"); "" when it is one or is empty.
QString amountProblem(const QString &text);

} // namespace kesti::import

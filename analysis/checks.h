#pragma once
// The control ratios of the current period (ratios/checkdefs.h): both
// sides of every check, compared in four-decimal amounts as the forms
// compute them. An empty line compares as 0 but is told apart from a 0; a
// check does not apply when both its sides are empty or the period has no
// row of the form of one of them (a closing table and its companions are
// one form): a balance imported without its statement of changes in
// equity has nothing to compare its capital with.
#include "analysis/analysis.h"
#include "ratios/checkdefs.h"
#include "entry/amount.h"

#include <vector>

namespace kesti::analysis {

using ratios::CheckDef;
using ratios::CheckSide;
using ratios::CheckState;
using ratios::kCheckDefs;

struct CheckResult {
    const CheckDef *def;
    Amount left{}, right{}, difference{};   // difference = left - right, when the check applies
    bool leftEmpty = true, rightEmpty = true;
    CheckState state = CheckState::NotApplicable;
};

// Every check on the current period of db; throws Error when a line
// cannot be computed (an amount out of range). Reads only: the closing
// tables are evaluated from their companions, nothing is posted.
std::vector<CheckResult> runChecks(TDB &db);
// The same on a period given by its stored rows.
std::vector<CheckResult> runChecks(const StoredRows &rows);

// The statement tables the checks read: the tables of their lines and the
// companions a closing table is computed from, in no particular order.
std::vector<std::string_view> checkTables();

// The analysis T7_03: four arrays (left, right, difference, state code); an
// empty side, and the difference of a check that does not apply, are NaN.
Arrays computeT7_03(Source &src);
// Its run: the page names the old lines with today's codes for an e-filing period.
Report runT7_03(const Analysis &analysis, TDB &db);

} // namespace kesti::analysis

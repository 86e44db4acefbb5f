#pragma once
// The control ratios of the current period (analysis/checkdefs.h): both
// sides of every check, compared in four-decimal amounts as the forms
// compute them. An empty line compares as 0; a check whose both sides are
// empty does not apply.
#include "analysis/analysis.h"
#include "analysis/checkdefs.h"

#include <vector>

namespace kesti::analysis {

struct CheckResult {
    const CheckDef *def;
    double left = 0, right = 0, difference = 0;   // difference = left - right
    CheckState state = CheckState::NotApplicable;
};

// Every check on the current period of db; throws Error when a line
// cannot be computed (an amount out of range). Reads only: the closing
// tables are evaluated from their companions, nothing is posted.
std::vector<CheckResult> runChecks(TDB &db);

// The statement tables the checks read: the tables of their lines and the
// companions a closing table is computed from, in no particular order.
std::vector<std::string_view> checkTables();

// The analysis T7_03: four arrays (left, right, difference, state code).
Arrays computeT7_03(Source &src);

} // namespace kesti::analysis

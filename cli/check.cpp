// kesti-cli check DB MAS_ID: the control ratios between the statements of
// one period, one line per check: its text, both sides and the difference
// (TAB between them), then what was found. A side that is empty is "-",
// a 0 is "0"; the figures are the four-decimal amounts as they are, not
// rounded through a double. Exit 0 when every check that applies holds, 3
// when some do not.
#include "analysis/checks.h"
#include "cli/commands.h"
#include "cli/open.h"

#include <cstdio>
#include <string>

namespace kesti::cli {

namespace {

std::string number(Amount a) { return a.text('.'); }
std::string side(Amount a, bool empty) { return empty ? std::string("-") : number(a); }

} // namespace

int check(const Args &args)
{
    const Command &self = command("check");
    if (args.size() != 2)
        return usage(self);
    int masId = 0;
    if (!parseMasId(args[1], masId))
        return usage(self);
    OpenPeriod db(args[0], masId, analysis::checkTables());
    const std::vector<analysis::CheckResult> results = analysis::runChecks(db.tdb());
    db.close();
    bool allHold = true;
    std::string out;
    for (const analysis::CheckResult &r : results) {
        out += r.def->text;
        if (r.state == analysis::CheckState::NotApplicable) {
            out += "\t\t\t\tне применимо\n";
            continue;
        }
        out += '\t' + side(r.left, r.leftEmpty) + '\t' + side(r.right, r.rightEmpty) + '\t' + number(r.difference) + '\t';
        out += r.state == analysis::CheckState::Holds ? "выполняется\n" : "не выполняется\n";
        allHold &= r.state == analysis::CheckState::Holds;
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    return allHold ? 0 : 3;
}

} // namespace kesti::cli

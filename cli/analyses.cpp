// kesti-cli analyses: the actions that `report` accepts, one per line.
#include "analysis/analysis.h"
#include "cli/commands.h"

#include <cstdio>

namespace kesti::cli {

int listAnalyses(const Args &args)
{
    if (!args.empty())
        return usage(command("analyses"));
    for (const analysis::Analysis &a : analysis::analyses())
        std::printf("%s\n", a.action);
    return 0;
}

} // namespace kesti::cli

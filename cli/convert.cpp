// kesti-cli convert DB MAS_ID --unit TEXT --start RATE --end RATE
//                  [--apr RATE --jul RATE --oct RATE]
// The conversion of a period into another currency without a window: the
// new period is committed and its MAS_ID printed.
#include "cli/commands.h"
#include "cli/open.h"
#include "conversion/valut.h"
#include "data/tdbquery.h"

#include <QString>
#include <cstdio>
#include <map>
#include <string>

namespace kesti::cli {

// Turns one stored period into another in two stages: the options and rates are checked first, and
// the database is opened only after they pass. A wrong call therefore ends with status 2 before
// any connection is made. Options are gathered by name, and checkRates fills the request that
// convertPeriod works from. What is thrown after that goes up to runCommand, with no MAS_ID
// printed.
int convert(const Args &args)
{
    const Command &self = command("convert");
    if (args.size() < 2)
        return usage(self);

    int masId = 0;
    if (!parseMasId(args[1], masId))
        return usage(self);

    std::map<std::string, QString> options;
    // Names and values go in pairs, and a value is taken whatever it looks like: in "--unit
    // --start 90" the unit becomes "--start", and "90" is then refused as an unknown option.
    for (size_t i = 2; i < args.size(); i += 2) {
        const std::string &name = args[i];
        const bool known = name == "--unit" || name == "--start" || name == "--end" || name == "--apr"
                           || name == "--jul" || name == "--oct";
        if (!known || i + 1 >= args.size() || options.count(name)) {
            std::fprintf(stderr, "kesti-cli: %s: %s\n",
                         !known ? "неизвестный параметр" : i + 1 >= args.size() ? "нет значения у параметра"
                                                                                 : "параметр указан дважды",
                         name.c_str());
            return usage(self);
        }
        options[name] = QString::fromLocal8Bit(args[i + 1].c_str());
    }
    if (!options.count("--unit") || !options.count("--start") || !options.count("--end"))
        return usage(self);
    const int intra = int(options.count("--apr") + options.count("--jul") + options.count("--oct"));
    if (intra != 0 && intra != 3) {
        std::fprintf(stderr, "kesti-cli: внутригодовые курсы задаются все три: --apr, --jul и --oct\n");
        return usage(self);
    }

    ValutRequest request;
    request.unit = options["--unit"];
    request.intraYear = intra == 3;
    // operator[] adds an empty entry for an option not given, so the options have to be counted
    // before this line.
    const RateTexts texts{options["--start"], options["--end"], options["--apr"], options["--jul"], options["--oct"]};
    const RateProblem problem = checkRates(texts, request.intraYear, request.rates);
    if (problem != RateProblem::None) {
        std::fprintf(stderr, "kesti-cli: %s\n", rateProblemText(problem).toUtf8().constData());
        return usage(self);
    }

    OpenPeriod db(args[0], masId);
    db.requireWrite(args[0], "создать пересчитанный период");
    TDBQuery query(db.tdb());
    const int newId = convertPeriod(db.tdb(), query, request);
    // The query works on db's TDB, so it is closed while db is still open.
    query.closeAll();
    db.close();
    std::printf("%d\n", newId);
    std::fflush(stdout);
    return 0;
}

} // namespace kesti::cli

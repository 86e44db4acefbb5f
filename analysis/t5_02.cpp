// Cash flow by the direct method: form 4 in total and by activity, the
// structure of the total, each activity's share and the structure within
// each activity.
#include "analysis/analyses.h"

namespace kesti::analysis {

namespace {

// Line of each element; nullptr: not read (index 13 stands for no line,
// S295 and S260 exist in the total only).
const char *const kTotalLines[27] = {"S010", "S020", "S030", "S040", "S050", "S060", "S070",
                                     "S080", "S085", "S090", "S110", "S295", "S120", nullptr,
                                     "S130", "S140", "S150", "S160", "S170", "S180", "S190",
                                     "S200", "S210", "S220", "S230", "S250", "S260"};

Array read(const Row &r, bool total)
{
    Array a(27);
    for (size_t i = 0; i < 27; ++i) {
        const char *line = kTotalLines[i];
        if (!line || (!total && (i == 11 || i == 26)))
            continue;
        a[i] = r[line];
    }
    return a;
}

} // namespace

Arrays computeT5_02(Source &src)
{
    const Array total = read(src.row("FORMA4"), true);
    const Array current = read(src.row("FORMA4_OSN"), false);
    const Array investment = read(src.row("FORMA4_INVEST"), false);
    const Array financial = read(src.row("FORMA4_FINANS"), false);
    Array totalShare(27), currentShare(27), investmentShare(27), financialShare(27);
    Array currentStructure(27), investmentStructure(27), financialStructure(27);
    auto percent = [](Ext part, Ext base) { return checked(quotient(part, base) * 100); };
    for (size_t i = 1; i <= 25; ++i) {
        const Ext base = i <= 11 ? total[1] : total[12];
        try {
            totalShare[i] = percent(total[i], base);
            currentShare[i] = percent(current[i], base);
            investmentShare[i] = percent(investment[i], base);
            financialShare[i] = percent(financial[i], base);
        } catch (const ArithmeticError &) {
            totalShare[i] = currentShare[i] = investmentShare[i] = financialShare[i] = 0;
        }
        currentStructure[i] = guarded([&] { return percent(current[i], current[1]); });
        investmentStructure[i] = guarded([&] { return percent(investment[i], investment[1]); });
        financialStructure[i] = guarded([&] { return percent(financial[i], financial[1]); });
    }
    return {total, current, investment, financial, totalShare, currentShare, investmentShare,
            financialShare, currentStructure, investmentStructure, financialStructure};
}

} // namespace kesti::analysis

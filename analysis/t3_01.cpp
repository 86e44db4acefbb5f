// Factor analysis of profit: form 2 of the reporting period against the
// previous year, line by line, with each line's level in revenue.
#include "analysis/analyses.h"

namespace kesti::analysis {

Arrays computeT3_01(Source &src)
{
    static const char *const kLines[24] = {"S010", "S011", "S012", "S013", "S020", "S021", "S022", "S023",
                                           "S030", "S040", "S050", "S060", "S070", "S080", "S090", "S100",
                                           "S120", "S130", "S140", "S150", "S160", "S170", "S180", "S190"};
    const int rP = src.period().rP;
    const Row &f = src.row("FORMA2");
    const Row &f0 = src.row("FORMA2_OLD");
    Array reporting(24), previous(24), deviation(24), levelR(24), levelP(24), levelDelta(24);
    for (size_t i = 0; i < 24; ++i) {
        reporting[i] = f[kLines[i]];
        previous[i] = f0[kLines[i]];
    }
    for (size_t i = 0; i < 24; ++i) {
        deviation[i] = checked(reporting[i] - previous[i]);
        levelR[i] = guarded([&] { return roundStep(quotient(reporting[i], reporting[0]) * 100, rP); });
        levelP[i] = guarded([&] { return roundStep(quotient(previous[i], previous[0]) * 100, rP); });
        levelDelta[i] = levelR[i] - levelP[i];
    }
    return {reporting, previous, deviation, levelR, levelP, levelDelta};
}

} // namespace kesti::analysis

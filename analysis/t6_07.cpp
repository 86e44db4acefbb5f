// Receivables and payables, methods 1 and 2: growth rate and turnover in
// times and in days against the closing or the average balance.
#include "analysis/analyses.h"

namespace kesti::analysis {

namespace {

Arrays receivablesPayables(Source &src, bool average)
{
    // The closing balances follow the other tables of section 2.
    src.recalculate("FORMA5_2");
    const Row &c = src.row("FORMA5_2");
    const Row &o = src.row("FORMA5_2_OLD");
    const Ext revenue = src.row("FORMA2")["S010"];
    auto column = [&](const char *a, const char *b) {
        const Ext close = Ext(c[a]) + c[b];
        const Ext open = Ext(o[a]) + o[b];
        Array r(3);
        r[0] = guarded([&] { return checked(quotient(close, open) * 100); });
        if (average) {
            r[1] = guarded([&] { return checked(quotient(revenue, open + close) * 2); });
            r[2] = guarded([&] { return quotient(checked((open + close) * 180), revenue); });
        } else {
            r[1] = guarded([&] { return quotient(revenue, close); });
            r[2] = guarded([&] { return quotient(checked(close * 360), revenue); });
        }
        return r;
    };
    Array payables = column("S230", "S240");
    Array receivables = column("S210", "S220");
    return {payables, receivables, Array(3)};
}

} // namespace

Arrays computeT6_07(Source &src) { return receivablesPayables(src, false); }
Arrays computeT6_07_2(Source &src) { return receivablesPayables(src, true); }

} // namespace kesti::analysis

// Comparative analytical balance: 27 condensed items at the start and the
// end of the period, their shares of the balance total and their changes.
#include "analysis/analyses.h"

namespace kesti::analysis {

namespace {

// Condenses a balance into 27 items and compares them between two dates. Each item is a signed
// list of balance lines; balanceItems sums them for one row, and computeT2_02 calls it for the
// opening and closing rows before deriving shares and changes by position.
struct Term {
    const char *line;
    bool negative;
};
struct Item {
    std::initializer_list<Term> terms;   // summed left to right
};

// Positions matter: kTotal points at the P700 item, so inserting an item before it means moving
// that index, and the literal 27 recurs in the functions below.
const Item kItems[27] = {
    {{{"A110", false}}},
    {{{"A120", false}}},
    {{{"A130", false}, {"A135", false}, {"A140", false}, {"A150", false}}},
    {{{"A190", false}}},
    {{{"A210", false}, {"A220", false}}},
    {{{"A230", false}}},
    {{{"A210", false}, {"A220", false}, {"A230", false}, {"A270", false}}},
    {{{"A240", false}}},
    {{{"A250", false}}},
    {{{"A260", false}}},
    {{{"A250", false}, {"A260", false}}},
    {{{"A290", false}}},
    {{{"A190", false}, {"A290", false}}},
    {{{"P410", false}}},
    {{{"P420", false}, {"P430", false}}},
    {{{"P440", false}, {"P450", false}}},
    {{{"P460", false}, {"P470", false}, {"P465", true}, {"P475", false}}},
    {{{"P490", false}}},
    {{{"P590", false}}},
    {{{"P610", false}}},
    {{{"P620", false}, {"P630", false}}},
    {{{"P640", false}, {"P650", false}, {"P660", false}}},
    {{{"P610", false}, {"P660", false}}},
    {{{"P690", false}}},
    {{{"P590", false}, {"P690", false}}},
    {{{"P700", false}}},
    {{{"P490", false}, {"A190", true}}},
};

constexpr int kTotal = 25;   // the balance total, base of the shares

} // namespace

Array balanceItems(const Row &balance)
{
    Array out(27);
    for (size_t k = 0; k < 27; ++k) {
        bool first = true;
        Ext sum = 0;
        for (const Term &t : kItems[k].terms) {
            const Ext v = balance[t.line];
            // The first term is assigned, not added to zero, and carries its own sign.
            sum = first ? (t.negative ? -v : v) : (t.negative ? sum - v : sum + v);
            first = false;
        }
        out[k] = sum;
    }
    return out;
}

Arrays computeT2_02(Source &src)
{
    const int rP = src.period().rP;
    const Array start = balanceItems(src.row("BALANS_OLD"));
    const Array end = balanceItems(src.row("BALANS"));
    Array change(27), startShare(27), endShare(27), shareChange(27), toStart(27), toTotal(27);
    for (size_t k = 0; k < 27; ++k) {
        change[k] = end[k] - start[k];
        // A zero total would make quotient throw, so the shares are left at 0.
        if (start[kTotal] != 0)
            startShare[k] = roundStep(quotient(start[k], start[kTotal]) * 100, rP);
        if (end[kTotal] != 0)
            endShare[k] = roundStep(quotient(end[k], end[kTotal]) * 100, rP);
        shareChange[k] = endShare[k] - startShare[k];
        // Change relative to the item's own opening value: 200 growing to 250 gives 25.
        if (start[k] != 0)
            toStart[k] = checked(quotient(change[k], start[k]) * 100);
    }
    // Each item's part in the change of the total: 50 out of 400 gives 12.5. An unchanged total
    // leaves the whole column at 0.
    for (size_t k = 0; k < 27; ++k)
        if (change[kTotal] != 0)
            toTotal[k] = checked(quotient(change[k], change[kTotal]) * 100);
    return {start, end, change, startShare, endShare, shareChange, toStart, toTotal};
}

} // namespace kesti::analysis

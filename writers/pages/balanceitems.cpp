/*
 * Hands out one constant table, built on the first call and shared by reference, whose entry k
 * lists the balance line codes behind row k of page 2-02, so its order must match that page's row
 * openings.
 */
#include "writers/pages/balanceitems.h"

namespace kestirep::pages {

const std::array<std::vector<std::string_view>, 27> &balanceItemLines()
{
    static const std::array<std::vector<std::string_view>, 27> lines{{
        {"A110"}, {"A120"}, {"A130", "A135", "A140", "A150"}, {"A190"},
        {"A210", "A220"}, {"A230"}, {"A210", "A220", "A230", "A270"}, {"A240"}, {"A250"}, {"A260"},
        {"A250", "A260"}, {"A290"}, {"A190", "A290"},
        {"P410"}, {"P420", "P430"}, {"P440", "P450"}, {"P460", "P470", "P465", "P475"}, {"P490"},
        {"P590"}, {"P610"}, {"P620", "P630"}, {"P640", "P650", "P660"}, {"P610", "P660"}, {"P690"},
        {"P590", "P690"}, {"P700"}, {"P490", "A190"},
    }};
    return lines;
}

} // namespace kestirep::pages

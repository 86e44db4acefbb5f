#pragma once
// The balance sheet lines each of the 27 items of pages 2-02 and 2-03 is
// summed from (a minus sign stands before P465 of item 16 and A190 of
// item 26), for the pages' data files.
#include <array>
#include <string_view>
#include <vector>

namespace kestirep::pages {

const std::array<std::vector<std::string_view>, 27> &balanceItemLines();

} // namespace kestirep::pages

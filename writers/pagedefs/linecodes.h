#pragma once
// The old line numbers a page names ("стр. 290") with the four-digit code
// of today's form that maps onto each ("стр. 290 (1200)"), for a period
// imported from an e-filing file.
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace kestirep::pagedefs {

class LineCodes {
public:
    // The caller's list, one "F.NNN=CCCC" a line ('\n'): form F (1 the
    // balance, 2 form No. 2 ...), old line NNN, code CCCC. Null, empty or
    // malformed lines give no codes.
    explicit LineCodes(const char *text = nullptr);
    bool empty() const { return codes_.empty(); }

    // text with " (CCCC)" after every line number that has a code: each
    // "стр. NNN" and the numbers joined to it by " + ". forms gives the
    // form of each "стр." in turn, its last character standing for the rest.
    std::string apply(std::string_view text, std::string_view forms) const;

private:
    std::map<std::pair<char, std::string>, std::string, std::less<>> codes_;
};

} // namespace kestirep::pagedefs

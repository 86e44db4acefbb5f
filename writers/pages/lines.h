#pragma once
// Pages keep their fixed texts as UTF-8 blocks in which '\n' marks the end
// of a file line; this writes such a block line by line (CR LF each).
#include "writers/common.h"

#include <string_view>

namespace kestirep {

inline void writeLines(Page &page, std::string_view utf8)
{
    while (!utf8.empty()) {
        const size_t end = utf8.find('\n');
        page.line(utf8.substr(0, end));
        if (end == std::string_view::npos)
            break;
        utf8.remove_prefix(end + 1);
    }
}

} // namespace kestirep

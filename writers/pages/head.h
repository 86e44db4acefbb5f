#pragma once
// The head of a page up to the body's <center>: the tags of its language
// and code page, its style rule and the body's opening. The first ten
// pages were laid out one by one, each with its own style rule; two
// layouts of the same tags remain, which differ in the blanks between the
// tags and in where the lines break ('\n' ends a line of the file).
#include <string>
#include <string_view>

namespace kestirep::pages {

// The style of the pages in small print (8pt, padding 2): those in the
// common frame and 3-01.
inline constexpr std::string_view kSmallPrint = " table { padding:2; font-family: Arial; color: #000000; font-size: 8pt }\n";

// The tags side by side, the content type broken after "text/html;"; the
// pages in the common frame and 2-02 to 3-01 (2-04 without <html>).
std::string compactHead(std::string_view style, bool withHtml = true);

// The tags apart by blanks (4-01 to 6-07). typeBreak: the content type
// broken before "content=" rather than after "text/html;". The body's
// opening comes after </head> with the blanks and breaks `before` it and
// `after` its <center>.
std::string spacedHead(bool typeBreak, std::string_view style, std::string_view before, std::string_view after);

} // namespace kestirep::pages

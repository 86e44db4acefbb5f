#pragma once
// windows-1251, the code page of the report pages and of the database's
// texts, to and from UTF-8 (glibc iconv). Inside the program text is UTF-8
// or QString.
#include <string>
#include <string_view>

namespace kesti::shared::cp1251 {

// Appends the windows-1251 form of UTF-8 text; false (out unchanged) when
// a character has none or the text is not UTF-8.
bool fromUtf8(std::string_view utf8, std::string &out);
// The same where a character without a windows-1251 form (or a byte that
// is not UTF-8) becomes '?'.
std::string fromUtf8Lossy(std::string_view utf8);
// Appends the UTF-8 form of windows-1251 bytes (the one unassigned byte,
// 0x98, becomes '?').
void toUtf8(std::string_view bytes, std::string &out);
std::string toUtf8(std::string_view bytes);

} // namespace kesti::shared::cp1251

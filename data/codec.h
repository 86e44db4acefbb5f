#pragma once
// windows-1251 at the program's boundaries (database texts, error texts).
// Inside the program text is QString or UTF-8.
#include <QString>
#include <string>
#include <string_view>

namespace kesti::cp1251 {

// Characters without a windows-1251 form become '?'.
std::string encode(const QString &text);
QString decode(std::string_view bytes);
// Text of unknown origin (an error message): kept when it is valid UTF-8,
// otherwise read as windows-1251.
QString decodeMessage(std::string_view bytes);

} // namespace kesti::cp1251

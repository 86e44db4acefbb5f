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

// Where text cannot be held by windows-1251: the index of the first such
// character (a surrogate pair counts at its first unit), -1 when none.
qsizetype unencodableAt(const QString &text);
// The reason a text cannot be stored ("символ «ü» не может быть записан
// в кодировке windows-1251"), empty when it can.
QString refusal(const QString &text);

} // namespace kesti::cp1251

namespace kesti {

// A text for one line of a listing: control characters (a line break in a
// name would make two lines, a tab another column) are written as \n, \r,
// \t or \xHH; everything else as it is.
QString listed(const QString &text);

} // namespace kesti

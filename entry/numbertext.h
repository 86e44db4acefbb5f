#pragma once
// Numbers as the user types them and as the program shows them in an edit
// field. Every number field of the program goes through these two, so that
// "1,08" and "1.08" mean the same whatever the locale, and a text that could
// be read two ways is refused rather than guessed.
#include <QLocale>
#include <QString>

#include <optional>

namespace kesti {

// The value of a typed number, or nothing when the text is not one.
// Accepted: blanks around the number; an optional sign (+, - or the minus
// sign U+2212); ASCII digits; one decimal separator, "," or ".", with digits
// on at least one side of it; blanks (space, no-break space, narrow no-break
// space) between two digits of the integer part, as group separators.
// Refused: an empty text, exponents, inf/nan, two separators, any other
// character, a number too large for a double, and a separator that is the
// locale's group separator with exactly three digits after it ("1.234" under
// a locale grouping with "." could be 1234 or 1.234).
// The result is the double nearest to the decimal text; zero has no sign.
std::optional<double> parseUserNumber(const QString &text, const QLocale &locale = QLocale());

// The decimal separator the program shows under a locale: the locale's own
// when it is "," or ".", otherwise ".".
QChar userDecimalSeparator(const QLocale &locale = QLocale());

// The text to edit a value in: fixed notation (never an exponent), no group
// separators, the locale's decimal separator, and either exactly `decimals`
// decimals or, with decimals < 0, the fewest digits that read back as the
// same double. parseUserNumber reads it back under the same locale (with
// decimals < 0 to the same double, with fixed decimals to the rounded value).
QString userNumberText(double value, int decimals = -1, const QLocale &locale = QLocale());

} // namespace kesti

/*
 * Converts between user text and doubles. Parsing copies sign, digits and separator into an ASCII
 * buffer and hands the digits to from_chars, so the locale matters only for spotting an ambiguous
 * group separator. Formatting starts from C-locale text and then swaps in the point that
 * userDecimalSeparator picks.
 */
#include "entry/numbertext.h"

#include <charconv>
#include <string>
#include <system_error>

namespace kesti {

namespace {

bool isBlank(QChar c)
{
    // Tab is left out, so the parser trims it at the ends but refuses it between digits.
    return c == u' ' || c == QChar(0x00A0) || c == QChar(0x202F);
}

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

} // namespace

QChar userDecimalSeparator(const QLocale &locale)
{
    const QString point = locale.decimalPoint();
    return point == QStringLiteral(",") ? QChar(u',') : QChar(u'.');
}

std::optional<double> parseUserNumber(const QString &text, const QLocale &locale)
{
    qsizetype i = 0, end = text.size();
    while (i < end && (isBlank(text[i]) || text[i] == u'\t'))
        ++i;
    while (end > i && (isBlank(text[end - 1]) || text[end - 1] == u'\t'))
        --end;

    std::string ascii;   // sign, digits and '.' for from_chars
    ascii.reserve(std::size_t(end - i) + 1);
    if (i < end && (text[i] == u'-' || text[i] == QChar(0x2212))) {
        ascii.push_back('-');
        ++i;
    } else if (i < end && text[i] == u'+') {
        ++i;
    }

    int intDigits = 0, fracDigits = 0;
    qsizetype separatorAt = -1;
    // "1 234,5" leaves "1234.5" in ascii, with intDigits 4 and fracDigits 1.
    for (qsizetype k = i; k < end; ++k) {
        const QChar c = text[k];
        if (isDigit(c)) {
            ascii.push_back(char(c.unicode()));
            (separatorAt < 0 ? intDigits : fracDigits)++;
        } else if (c == u',' || c == u'.') {
            if (separatorAt >= 0)
                return std::nullopt;
            separatorAt = k;
            ascii.push_back('.');
        } else if (isBlank(c)) {
            // A group separator sits between two digits of the integer part.
            if (separatorAt >= 0 || k == i || !isDigit(text[k - 1]) || k + 1 >= end
                || !isDigit(text[k + 1]))
                return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    // A lone sign or separator gets this far without a digit.
    if (intDigits + fracDigits == 0)
        return std::nullopt;

    // Where "." groups digits, "1.234" is refused, while "1.23" and "1.2345" still read as
    // decimals.
    if (separatorAt >= 0 && fracDigits == 3) {
        const QString group = locale.groupSeparator();
        if (group.size() == 1 && group[0] == text[separatorAt])
            return std::nullopt;
    }

    double value = 0;
    const char *first = ascii.data();
    const char *last = first + ascii.size();
    // The sign is applied here so that from_chars sees digits only.
    const bool negative = !ascii.empty() && ascii.front() == '-';
    if (negative)
        ++first;
    const auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::fixed);
    // ec reports a value outside the range of double; ptr short of last means some text was left
    // unread.
    if (ec != std::errc() || ptr != last)
        return std::nullopt;
    // Typed "-0" returns here, before the negation could make it -0.0.
    if (value == 0)
        return 0.0;
    return negative ? -value : value;
}

QString userNumberText(double value, int decimals, const QLocale &locale)
{
    if (value == 0)
        value = 0;   // no "-0"
    // The C locale writes "." and no group separators, which the sign check and the replacement
    // below rely on. With 2 decimals, -0.004 gives "-0.00" here and ends as "0.00".
    QString text = QLocale::c().toString(value, 'f',
                                         decimals < 0 ? QLocale::FloatingPointShortest : decimals);
    // A small negative value rounded to zero decimals shows no sign.
    if (text.startsWith(u'-') && QString(text).remove(u'-').remove(u'.').remove(u'0').isEmpty())
        text.remove(0, 1);
    const QChar point = userDecimalSeparator(locale);
    if (point != u'.')
        text.replace(u'.', point);
    return text;
}

} // namespace kesti

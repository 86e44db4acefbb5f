/*
 * Converts text between QString and windows-1251 bytes by way of UTF-8, finds what that encoding
 * cannot hold, and makes control characters visible for listings. The check behind refusal builds
 * its table through decode, so it follows the same mapping as reading. Encoding is lossy, so a
 * caller that must not lose characters asks refusal first.
 */
#include "data/codec.h"
#include "shared/cp1251.h"

#include <vector>

namespace kesti::cp1251 {

std::string encode(const QString &text)
{
    if (text.isEmpty())
        return {};
    return shared::cp1251::fromUtf8Lossy(text.toStdString());
}

QString decode(std::string_view bytes)
{
    if (bytes.empty())
        return {};
    return QString::fromStdString(shared::cp1251::toUtf8(bytes));
}

qsizetype unencodableAt(const QString &text)
{
    // The 255 characters windows-1251 has, each mapped back from its byte.
    static const std::vector<bool> known = [] {
        // One flag per UTF-16 unit, so any unit indexes in range. U+0000 stays unset because the
        // loop starts at 1.
        std::vector<bool> k(0x10000, false);
        for (int b = 1; b < 256; ++b) {
            const char byte = char(b);
            const QString c = decode(std::string_view(&byte, 1));
            // A '?' from any byte other than 0x3F is a substitute, not a mapping.
            if (c.size() == 1 && (c[0] != u'?' || b == '?'))
                k[c[0].unicode()] = true;
        }
        return k;
    }();
    for (qsizetype i = 0; i < text.size(); ++i)
        if (!known[text[i].unicode()])
            return i;
    return -1;
}

QString refusal(const QString &text)
{
    const qsizetype at = unencodableAt(text);
    if (at < 0)
        return {};
    // Quotes a surrogate pair whole; half of one would not display.
    const qsizetype len = text[at].isHighSurrogate() && at + 1 < text.size() ? 2 : 1;
    return QStringLiteral("символ «%1» не может быть записан в кодировке windows-1251")
        .arg(text.mid(at, len));
}

QString decodeMessage(std::string_view bytes)
{
    QString s = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    // Malformed UTF-8 leaves U+FFFD behind.
    if (!s.contains(QChar::ReplacementCharacter))
        return s;
    return decode(bytes);
}

} // namespace kesti::cp1251

namespace kesti {

QString listed(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x20 && u != 0x7f) {
            out += c;
            continue;
        }
        switch (u) {
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        // Two hex digits, zero-padded: 7 gives \x07, 0x7f gives \x7f.
        default: out += QStringLiteral("\\x%1").arg(unsigned(u), 2, 16, QLatin1Char('0')); break;
        }
    }
    return out;
}

} // namespace kesti

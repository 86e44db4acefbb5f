#include "data/codec.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <stdexcept>
#include <vector>

namespace kesti::cp1251 {

namespace {

// One converter per direction and thread; iconv_open is far dearer than a
// conversion, and the table objects convert every text they read.
class Converter {
public:
    // `replacement` is '?' in the output encoding.
    Converter(const char *to, const char *from, std::string_view replacement)
        : cd_(iconv_open(to, from)), replacement_(replacement)
    {
        if (cd_ == iconv_t(-1))
            throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    // Converts all of in; an unconvertible input or output character is
    // replaced by '?' (skipping one input unit of `step` bytes).
    std::string run(std::string_view in, size_t step)
    {
        std::string out;
        out.resize(in.size() * 2 + 8);
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char *src = const_cast<char *>(in.data());
        size_t srcLeft = in.size();
        size_t done = 0;
        while (srcLeft > 0) {
            char *dst = out.data() + done;
            size_t dstLeft = out.size() - done;
            const size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            done = out.size() - dstLeft;
            if (r != size_t(-1))
                break;
            if (errno == E2BIG) {
                out.resize(out.size() * 2);
                continue;
            }
            // EILSEQ or EINVAL: replace and go on.
            if (out.size() - done < replacement_.size())
                out.resize(out.size() * 2);
            out.replace(done, replacement_.size(), replacement_);
            done += replacement_.size();
            size_t skip = std::min(step, srcLeft);
            if (step == 2 && srcLeft >= 4) {   // a pair of surrogates is one character
                const unsigned unit = static_cast<unsigned char>(src[0]) | static_cast<unsigned char>(src[1]) << 8;
                if (unit >= 0xD800 && unit <= 0xDBFF)
                    skip = 4;
            }
            src += skip;
            srcLeft -= skip;
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        out.resize(done);
        return out;
    }

private:
    iconv_t cd_;
    std::string_view replacement_;
};

Converter &toCp1251()
{
    thread_local Converter c("WINDOWS-1251", "UTF-16LE", std::string_view("?", 1));
    return c;
}

Converter &fromCp1251()
{
    thread_local Converter c("UTF-16LE", "WINDOWS-1251", std::string_view("?\0", 2));
    return c;
}

bool isAscii(std::string_view s)
{
    for (unsigned char ch : s)
        if (ch >= 0x80)
            return false;
    return true;
}

} // namespace

std::string encode(const QString &text)
{
    if (text.isEmpty())
        return {};
    const std::string_view utf16(reinterpret_cast<const char *>(text.utf16()), size_t(text.size()) * 2);
    bool ascii = true;
    for (QChar c : text)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii)
        return text.toStdString();
    return toCp1251().run(utf16, 2);
}

QString decode(std::string_view bytes)
{
    if (bytes.empty())
        return {};
    if (isAscii(bytes))
        return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
    const std::string u = fromCp1251().run(bytes, 1);
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(u.data()), qsizetype(u.size() / 2));
}

qsizetype unencodableAt(const QString &text)
{
    // The 255 characters windows-1251 has, each mapped back from its byte.
    static const std::vector<bool> known = [] {
        std::vector<bool> k(0x10000, false);
        for (int b = 1; b < 256; ++b) {
            const char byte = char(b);
            const QString c = decode(std::string_view(&byte, 1));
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
    const qsizetype len = text[at].isHighSurrogate() && at + 1 < text.size() ? 2 : 1;
    return QStringLiteral("символ «%1» не может быть записан в кодировке windows-1251")
        .arg(text.mid(at, len));
}

QString decodeMessage(std::string_view bytes)
{
    QString s = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    if (!s.contains(QChar::ReplacementCharacter))
        return s;
    return decode(bytes);
}

} // namespace kesti::cp1251

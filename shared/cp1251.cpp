#include "shared/cp1251.h"

#include <iconv.h>

#include <mutex>

namespace kesti::shared::cp1251 {

namespace {

// One converter per direction, reset before each use: opening one per
// call would cost more than a whole page.
class Converter {
public:
    Converter(const char *to, const char *from) : cd_(iconv_open(to, from)) {}
    ~Converter()
    {
        if (valid())
            iconv_close(cd_);
    }
    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts all of `in` or nothing; `growth` bounds the output per input byte.
    bool run(std::string_view in, std::string &out, size_t growth)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!valid())
            return false;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        const size_t start = out.size();
        out.resize(start + in.size() * growth);
        char *src = const_cast<char *>(in.data());
        size_t srcLeft = in.size();
        char *dst = out.data() + start;
        size_t dstLeft = in.size() * growth;
        const size_t rc = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
        if (rc == static_cast<size_t>(-1) || srcLeft != 0 || rc != 0) {
            out.resize(start);
            return false;
        }
        out.resize(out.size() - dstLeft);
        return true;
    }

private:
    iconv_t cd_;
    std::mutex mutex_;
};

bool ascii(std::string_view text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

} // namespace

bool fromUtf8(std::string_view utf8, std::string &out)
{
    if (ascii(utf8)) {
        out.append(utf8);
        return true;
    }
    static Converter converter("CP1251", "UTF-8");
    return converter.run(utf8, out, 1);
}

std::string fromUtf8Lossy(std::string_view utf8)
{
    std::string out;
    if (fromUtf8(utf8, out))
        return out;
    // Character by character: a UTF-8 lead byte and its continuation bytes.
    for (size_t i = 0; i < utf8.size();) {
        size_t end = i + 1;
        if (static_cast<unsigned char>(utf8[i]) >= 0xC0)
            while (end < utf8.size() && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
                ++end;
        if (!fromUtf8(utf8.substr(i, end - i), out))
            out += '?';
        i = end;
    }
    return out;
}

void toUtf8(std::string_view bytes, std::string &out)
{
    if (ascii(bytes)) {
        out.append(bytes);
        return;
    }
    static Converter converter("UTF-8", "CP1251");
    if (converter.run(bytes, out, 3))
        return;
    // Byte by byte, so that the one byte without a character keeps its place.
    for (const char c : bytes) {
        if (!converter.run(std::string_view(&c, 1), out, 3))
            out += '?';
    }
}

std::string toUtf8(std::string_view bytes)
{
    std::string out;
    toUtf8(bytes, out);
    return out;
}

} // namespace kesti::shared::cp1251

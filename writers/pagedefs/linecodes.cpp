/*
 * Reads a list of old line numbers and their codes into a map, then writes the codes into page
 * texts after the numbers they belong to. The constructor fills the map and apply only reads it,
 * so one object can serve many texts. Line numbers are kept as strings, so leading zeros count:
 * "010" and "10" are different keys.
 */
#include "writers/pagedefs/linecodes.h"

#include <algorithm>

namespace kestirep::pagedefs {

namespace {

// A plain range test also holds for the negative char values that UTF-8 bytes can have, which
// std::isdigit does not accept.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The length of the run of digits at s[at].
size_t digitsAt(std::string_view s, size_t at)
{
    size_t n = 0;
    while (at + n < s.size() && isDigit(s[at + n]))
        ++n;
    return n;
}

} // namespace

LineCodes::LineCodes(const char *text)
{
    if (!text)
        return;
    std::string_view s(text);
    while (!s.empty()) {
        const size_t end = s.find('\n');
        const std::string_view l = s.substr(0, end);
        const size_t dot = l.find('.'), eq = l.find('=');
        // "1.290=1200" has its dot at 1 and "=" at 5, with three digits between them and four to
        // the end, so form '1', line "290" gets "1200". A repeated key takes the later code.
        if (dot == 1 && eq != std::string_view::npos && eq > 2 && eq + 1 < l.size() && isDigit(l[0]) &&
            digitsAt(l, 2) == eq - 2 && digitsAt(l, eq + 1) == l.size() - eq - 1)
            codes_[{l[0], std::string(l.substr(2, eq - 2))}] = std::string(l.substr(eq + 1));
        if (end == std::string_view::npos)
            break;
        s.remove_prefix(end + 1);
    }
}

std::string LineCodes::apply(std::string_view text, std::string_view forms) const
{
    static constexpr std::string_view kLine = "стр. ", kJoin = " + ";
    std::string out;
    size_t at = 0, ref = 0;
    const auto codeOf = [&](char form, std::string_view line) -> const std::string * {
        const auto it = codes_.find(std::pair<char, std::string>{form, std::string(line)});
        return it == codes_.end() ? nullptr : &it->second;
    };
    while (true) {
        const size_t found = text.find(kLine, at);
        if (found == std::string_view::npos || codes_.empty()) {
            out.append(text.substr(at));
            return out;
        }
        // With forms "21" the first "стр." is looked up in form 2, the second and all later ones
        // in form 1. Numbers joined by " + " share the form of their "стр.".
        const char form = forms.empty() ? '1' : forms[std::min(ref, forms.size() - 1)];
        ++ref;
        size_t pos = found + kLine.size();
        out.append(text.substr(at, pos - at));
        // The number, then any joined to it: "стр. 610 + 620 + 630".
        while (true) {
            const size_t n = digitsAt(text, pos);
            if (n == 0)
                break;
            out.append(text.substr(pos, n));
            if (const std::string *code = codeOf(form, text.substr(pos, n)))
                out.append(" (").append(*code).append(")");
            pos += n;
            // A " + " without a digit after it is not consumed here; the next pass copies it as
            // ordinary text.
            if (text.substr(pos, kJoin.size()) != kJoin || digitsAt(text, pos + kJoin.size()) == 0)
                break;
            out.append(kJoin);
            pos += kJoin.size();
        }
        at = pos;
    }
}

} // namespace kestirep::pagedefs

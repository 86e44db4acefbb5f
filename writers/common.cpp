// The page file and the title block shared by every page, and the copy
// of the caller's arrays (the number forms are in numforms.cpp).
#include "writers/common.h"
#include "writers/page.h"
#include "shared/cp1251.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

namespace kestirep {

// ---- the C boundary -----------------------------------------------------

std::vector<long double> copyArray(const KestiExtended *first, int lastIndex, int count)
{
    // A negative count gives an empty result instead of a huge size after the cast.
    const int wanted = std::max(0, count);
    std::vector<long double> values(static_cast<size_t>(wanted), 0.0L);
    if (!first || lastIndex < 0)
        return values;
    // lastIndex may be INT_MAX: compare before adding one.
    const int available = lastIndex >= wanted - 1 ? wanted : lastIndex + 1;
    // With count 5 and lastIndex 2, three elements are copied and the last two keep their 0.
    for (int i = 0; i < available; ++i) {
        long double v = 0.0L; // the padding bytes stay zero
        std::memcpy(&v, first[i].bytes, sizeof first[i].bytes);
        values[static_cast<size_t>(i)] = v;
    }
    return values;
}

// ---- the page -----------------------------------------------------------

namespace {

// Converts by runs: ASCII is copied as it is, and each stretch of other bytes goes to the
// converter whole. Text that windows-1251 cannot hold ends the page with EILSEQ.
void appendUtf8(std::string_view utf8, std::string &out)
{
    size_t i = 0;
    while (i < utf8.size()) {
        size_t j = i;
        while (j < utf8.size() && static_cast<unsigned char>(utf8[j]) < 0x80)
            ++j;
        out.append(utf8.data() + i, j - i);
        if (j == utf8.size())
            break;
        // Every byte of a multi-byte UTF-8 character has its high bit set, so the run ends between
        // characters and cuts none in half.
        size_t k = j;
        while (k < utf8.size() && static_cast<unsigned char>(utf8[k]) >= 0x80)
            ++k;
        if (!kesti::shared::cp1251::fromUtf8(utf8.substr(j, k - j), out))
            throw IoError{EILSEQ};
        i = k;
    }
}

constexpr std::string_view kTitle1 =
    "<table width=\"638\" cellpadding=\"0\"><tr><td width=\"100%\" colspan=\"2\" align=\"center\"><b>";
constexpr std::string_view kTitle2 = "<font size=\"3\">";
constexpr std::string_view kTitle4 =
    "</font></b></td></tr><tr><td width=\"50%\" align=\"center\"><font size=\"2\">Отчетный "
    "период:<br></font><b><font size=\"2\">";
constexpr std::string_view kTitle6 =
    "</font></b></td><td width=\"50%\" align=\"center\"><font size=\"2\">Валюта "
    "баланса:<br></font><b><font size=\"2\">";
constexpr std::string_view kTitle8 = "</font></b></td></tr></table><br>";

// Pages half written by processes that were killed: ".<page>.<pid>.<n>.<n>.new"
// in Temp/ whose process no longer runs. A pid used again by another
// process keeps its file until that one ends too.
void removeLeftoversOfEndedProcesses()
{
    DIR *dir = ::opendir("Temp");
    if (!dir)
        return;
    while (const dirent *e = ::readdir(dir)) {
        const std::string_view name(e->d_name);
        constexpr std::string_view tail = ".new";
        if (name.size() < 2 + tail.size() || name[0] != '.' || name.substr(name.size() - tail.size()) != tail)
            continue;
        // Back from the end: attempt, serial, then the pid.
        std::string_view rest = name.substr(0, name.size() - tail.size());
        long pid = 0;
        bool shaped = true;
        // For ".2-02.1234.0.1.new" the passes read 1, then 0, then the pid 1234. Requiring dot > 0
        // keeps the leading dot from counting as a separator, so a page name must remain in front.
        for (int field = 0; field < 3 && shaped; ++field) {
            const size_t dot = rest.rfind('.');
            const std::string_view digits = dot == std::string_view::npos ? std::string_view() : rest.substr(dot + 1);
            shaped = dot != std::string_view::npos && dot > 0 && !digits.empty() &&
                     std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
            if (shaped && field == 2)
                pid = std::strtol(std::string(digits).c_str(), nullptr, 10);
            rest = shaped ? rest.substr(0, dot) : rest;
        }
        // This process's own files are kept: another Page here may still be writing one.
        if (!shaped || pid <= 0 || pid == long(::getpid()))
            continue;
        // Signal 0 delivers nothing and just tests for the process. Any error but ESRCH, such as
        // EPERM, means that it exists, so the file stays.
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
            continue;
        ::unlinkat(::dirfd(dir), e->d_name, 0);
    }
    ::closedir(dir);
}

} // namespace

Page::Page(const char *name) : path_(std::string("Temp/") + name)
{
    removeLeftoversOfEndedProcesses();
    // Written beside the page and renamed over it at the end: a failed run
    // leaves the earlier page as it was.
    if (const int code = file_.open(path_))
        throw IoError{code};
    buffer_.reserve(48 * 1024);
}

Page::~Page() = default;

void Page::line(std::string_view utf8)
{
    appendUtf8(utf8, buffer_);
    buffer_.append("\r\n", 2);
}

void Page::text(std::string_view utf8)
{
    appendUtf8(utf8, buffer_);
}

void Page::bytes(std::string_view cp1251)
{
    buffer_.append(cp1251);
}

void Page::endLine()
{
    buffer_.append("\r\n", 2);
}

// Works byte by byte, which suits windows-1251, where each character is one byte. A null text adds
// nothing.
void Page::escaped(const char *cp1251)
{
    if (!cp1251)
        return;
    for (const char *c = cp1251; *c; ++c) {
        switch (*c) {
        case '&': buffer_.append("&amp;"); break;
        case '<': buffer_.append("&lt;"); break;
        case '>': buffer_.append("&gt;"); break;
        case '"': buffer_.append("&quot;"); break;
        default: buffer_.push_back(*c); break;
        }
    }
}

// The default form ends six lines: firm shares a line with its font tag, and unit one with the
// closing tags. linePerPiece splits both pairs, which makes eight. The fixed parts are UTF-8,
// while the three caller texts are already windows-1251 and go through escaped().
void Page::titleBlock(const char *firm, const char *period, const char *unit, bool linePerPiece)
{
    line(kTitle1);
    if (linePerPiece)
        line(kTitle2);
    else
        text(kTitle2);
    escaped(firm);
    endLine();
    line(kTitle4);
    escaped(period);
    endLine();
    line(kTitle6);
    escaped(unit);
    if (linePerPiece)
        endLine();
    line(kTitle8);
}

// The text stays in buffer_ until this call, and the rename comes last, so an error in writing
// leaves the earlier page in place.
std::string Page::finish()
{
    if (const int code = file_.write(buffer_))
        throw IoError{code};
    buffer_.clear();
    if (const int code = file_.commit())
        throw IoError{code};
    return path_;
}

// The caller owns the result and releases it with free(). An error is thrown here, so a C export
// has to call this inside guarded(), which turns it into NULL and errno.
char *cPath(const Written &written)
{
    if (written.error)
        throw IoError{written.error};
    char *result = static_cast<char *>(std::malloc(written.path.size() + 1));
    if (!result)
        throw IoError{ENOMEM};
    std::memcpy(result, written.path.c_str(), written.path.size() + 1);
    return result;
}

} // namespace kestirep

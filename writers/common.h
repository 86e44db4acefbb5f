#pragma once
// Shared by every page writer of libKestiRep: number forms, the page file
// (windows-1251, CR LF after every line), the title block, the C boundary.
#include "writers/kestirep.h"
#include "shared/replacefile.h"

#include <array>
#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

namespace kestirep {

// ---- number forms -------------------------------------------------------
enum class Form { Bare, Plain, Signed };

// Fixed-point text of v with `digits` digits after the regional decimal
// separator (digits clamped to 0..18); 18 significant digits, half away
// from zero; exponent notation beyond 18 digits before the separator.
std::string fixed(long double v, int digits);
// bare: fixed(v); plain: "-" for an exact zero; signed: also "+" before positives.
std::string format(long double v, int digits, Form form);
// Converts elements 0..count-1 of `values` into `cells` (resized to count).
void formatArray(const std::vector<long double> &values, int count, int digits, Form form,
                 std::vector<std::string> &cells);
// The decimal separator of the regional settings, read when the library loads.
char decimalSeparator();
void setDecimalSeparator(char separator);   // tests only

// ---- the C boundary -----------------------------------------------------
// A private copy of `count` packed 10-byte elements (missing ones read 0
// when the caller's last index is smaller).
std::vector<long double> copyArray(const KestiExtended *first, int lastIndex, int count);
// copyArray for each of a page's arrays, all `count` elements long.
template <size_t N>
std::array<std::vector<long double>, N> copyArrays(const std::array<const KestiExtended *, N> &first,
                                                   const std::array<int, N> &lastIndex, int count)
{
    std::array<std::vector<long double>, N> values;
    for (size_t i = 0; i < N; ++i)
        values[i] = copyArray(first[i], lastIndex[i], count);
    return values;
}

// ---- the page -----------------------------------------------------------
// Thrown by Page on a failed open, write or close; carries errno.
struct IoError {
    int code;
};

class Page {
public:
    // Starts "Temp/<name>" under the working folder; finish() puts it in
    // place of an earlier page of that name in one step.
    explicit Page(const char *name);
    ~Page();                                  // drops an unfinished page, never throws
    Page(const Page &) = delete;
    Page &operator=(const Page &) = delete;

    // A fixed text of the page, written in UTF-8 in the source and
    // converted to windows-1251; CR LF follows.
    void line(std::string_view utf8);
    // Parts of one line: fixed texts (UTF-8) and caller texts (windows-1251).
    void text(std::string_view utf8);         // fixed text, no line end
    void bytes(std::string_view cp1251);      // windows-1251 bytes as they are
    void endLine();                           // CR LF
    // A caller's windows-1251 text with & < > " escaped as HTML entities.
    void escaped(const char *cp1251);

    // Six lines (or eight with linePerPiece) of the firm / period / unit block.
    void titleBlock(const char *firm, const char *period, const char *unit,
                    bool linePerPiece = false);

    // Writes, closes and renames into place; throws IoError. Returns the
    // relative path ("Temp/2-02").
    std::string finish();

private:
    std::string path_;
    kesti::shared::ReplacingFile file_;   // the unfinished page beside it, until renamed
    std::string buffer_;
};

// The malloc'ed copy of a written path that the C exports hand out; the
// error of a page that was not written is thrown as IoError.
struct Written;
char *cPath(const Written &written);

// Runs a writer body; an IoError becomes a NULL result with errno set.
template <class Body> char *guarded(Body &&body) noexcept
{
    try {
        return body();
    } catch (const IoError &e) {
        errno = e.code;
        return nullptr;
    } catch (...) {
        errno = EIO;
        return nullptr;
    }
}

} // namespace kestirep

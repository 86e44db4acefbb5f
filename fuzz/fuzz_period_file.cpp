// Feeds arbitrary bytes to the period-file reader of kesti-cli import
// (parsing and checking against the catalogue, no database). A file it
// accepts must come back the same through its own JSON form.
#include "data/periodfile.h"

#include <cstdint>
#include <cstdlib>

namespace {

bool same(const kesti::PeriodData &a, const kesti::PeriodData &b)
{
    if (a.period != b.period || a.rows.size() != b.rows.size())
        return false;
    for (size_t i = 0; i < a.rows.size(); ++i) {
        if (a.rows[i].table != b.rows[i].table || a.rows[i].lines.size() != b.rows[i].lines.size())
            return false;
        // The form keeps lines by name; compare them as sets.
        for (const auto &line : a.rows[i].lines) {
            bool found = false;
            for (const auto &other : b.rows[i].lines)
                found = found || other == line;
            if (!found)
                return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    kesti::PeriodData first;
    try {
        first = kesti::parsePeriodFile(bytes);
    } catch (const kesti::Error &) {
        return 0;   // refused with a message: fine
    }
    try {
        if (!same(first, kesti::parsePeriodFile(kesti::periodFileText(first))))
            std::abort();
    } catch (const kesti::Error &) {
        std::abort();   // its own form must be accepted
    }
    return 0;
}

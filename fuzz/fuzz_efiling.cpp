// Feeds arbitrary bytes to the e-filing reader and, when it accepts them,
// to the checks and the mapper (no database). Every refusal is fine except
// the mapper's own guard: a file the checks let through must map to old
// tables whose totals equal the modern ones.
#include "import/importer.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > size_t(kesti::import::kMaxEfilingBytes))
        return 0;   // refused before reading
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const kesti::import::EfilingFile file = kesti::import::readEfiling(bytes, QStringLiteral("fuzz.xml"));
        kesti::import::planStatements(file.header, file.statements);
    } catch (const kesti::import::Refusal &r) {
        if (r.rule() == 14)
            std::abort();
    } catch (const kesti::Error &) {
        // an amount out of range, named by the calculated lines
    }
    return 0;
}

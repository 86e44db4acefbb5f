// Feeds arbitrary bytes to the reader of the state resource's JSON records
// and, when it accepts them, to the checks and the mapper (no database), as
// the e-filing target does: every refusal is fine except the mapper's own
// guard.
#include "import/girbo.h"
#include "import/importer.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > size_t(kesti::import::kMaxEfilingBytes))
        return 0;   // refused before reading
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    kesti::import::GirboGiven given;
    given.year = 2023;
    try {
        const kesti::import::EfilingFile file = kesti::import::readGirbo(bytes, QStringLiteral("fuzz.json"), given);
        kesti::import::planStatements(file.header, file.statements);
    } catch (const kesti::import::Refusal &r) {
        if (r.rule() == 14)
            std::abort();
    } catch (const kesti::Error &) {
        // an amount out of range, named by the calculated lines
    }
    return 0;
}

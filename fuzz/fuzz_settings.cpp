// Feeds arbitrary bytes to the settings-file reader, then checks that the
// fields it read fit their capacities and that writing and re-reading them
// settles on the same record.
#include "data/settings.h"

#include <cstdint>
#include <cstdlib>

namespace {

bool same(const kesti::ConnectionSettings &a, const kesti::ConnectionSettings &b)
{
    return a.server == b.server && a.mode == b.mode && a.path == b.path && a.user == b.user
           && a.password == b.password;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Raw data over libFuzzer's own buffer of exactly `size` bytes, so the
    // address sanitizer sees any read past the input.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const kesti::ConnectionSettings s = kesti::parseSettings(bytes);
    if (s.server.size() > kesti::kServerField.capacity || s.mode.size() > kesti::kModeField.capacity
        || s.path.size() > kesti::kPathField.capacity || s.user.size() > kesti::kUserField.capacity
        || s.password.size() > kesti::kPasswordField.capacity)
        std::abort();
    const QByteArray record = kesti::serializeSettings(s);
    if (record.size() != kesti::kSettingsRecordSize)
        std::abort();
    // The one undefined byte of the code page is read as U+FFFD and written
    // as '?', so only the second round trip must be exact.
    const kesti::ConnectionSettings once = kesti::parseSettings(record);
    const kesti::ConnectionSettings twice = kesti::parseSettings(kesti::serializeSettings(once));
    if (!same(once, twice) || once.path.size() != s.path.size())
        std::abort();
    return 0;
}

// Any bytes through the checked JSON reader and the channel cache reader:
// no crash, no sanitizer report, a refused text never parses, and what
// parses writes back to a text that parses to the same document.
#include "core/models/json_text.h"
#include "core/storage/channel_cache.h"
#include "core/storage/storage_error.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace vexo;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<QString> refused = jsonStructureError(text);
    const std::optional<OrderedJson> parsed = parseJson(text);
    if (refused && parsed)
        std::abort();
    if (parsed) {
        const std::optional<OrderedJson> again = parseJson(dumpJson(*parsed));
        if (!again || *again != *parsed)
            std::abort();
    }
    try {
        (void)decodeChannelCacheBytes(QByteArray(text.data(), qsizetype(text.size())));
    } catch (const StorageError&) {
    }
    return 0;
}

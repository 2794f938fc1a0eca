// The store file parser on arbitrary bytes: it must refuse or accept without
// reading out of bounds, and what it accepts must come back the same.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/registry/store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    auto store = registry::Store::InMemory();
    if (registry::ParseStore(text, *store))
        return 0;
    const std::string once = store->Serialize();
    auto again = registry::Store::InMemory();
    if (registry::ParseStore(once, *again) || again->Serialize() != once)
        std::abort();
    return 0;
}

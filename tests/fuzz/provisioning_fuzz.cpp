// The provisioning file's text.

#include "idcard/client/provisioning.h"

#include <cstddef>
#include <cstdint>

// Passes the raw bytes as a view bounded by size, since they carry no terminator.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    krd45::ParseProvisioning(std::string_view(reinterpret_cast<const char *>(data), size));
    return 0;
}

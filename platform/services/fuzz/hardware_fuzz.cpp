// A machine folder's hardware description as arbitrary bytes: every line
// kept has a hardware id and a model, trimmed, with no line break in them,
// and the model is a plain name, never a path.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/services/process_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    for (const auto &line : services::ParseHardware(std::string(reinterpret_cast<const char *>(data), size))) {
        if (line.model.find_first_of("/\\.") != std::string::npos)
            std::abort();
        for (const std::string *part : {&line.hardwareId, &line.model}) {
            if (part->empty() || part->find('\n') != std::string::npos || part->front() == ' ' || part->back() == ' ' ||
                part->back() == '\r')
                std::abort();
        }
    }
    return 0;
}

#pragma once

// A GUID as device paths, registry keys and class tables write it.

#include <cstdio>
#include <string>

#include "platform/kernel/types.h"

namespace kernel {

// Upper-case hex digits in braces: "{F47A8BA0-5149-11D2-AF66-006097DD0314}".
inline std::string GuidText(const GUID &guid)
{
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.Data1, guid.Data2,
                  guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5],
                  guid.Data4[6], guid.Data4[7]);
    return text;
}

} // namespace kernel

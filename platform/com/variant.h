#pragma once

// Counted strings and the variant a property bag answers with: only the
// kinds our callers read (a 32-bit integer, a string). Strings are
// allocated here and freed by whoever receives them; LiveStrings() is the
// ledger tests check.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/com/hresult.h"

#pragma GCC visibility push(default)

namespace com {

using BSTR = char16_t *;

// Nothing when memory is short.
BSTR SysAllocString(std::u16string_view text);
void SysFreeString(BSTR text);
size_t SysStringLen(BSTR text);
size_t LiveStrings();

using VARTYPE = uint16_t;
constexpr VARTYPE VT_EMPTY = 0;
constexpr VARTYPE VT_I4 = 3;
constexpr VARTYPE VT_BSTR = 8;

struct VARIANT {
    VARTYPE vt;
    union {
        int32_t lVal;
        BSTR bstrVal;
    };
};

void VariantInit(VARIANT *v);
// Frees a string held and empties the variant.
HRESULT VariantClear(VARIANT *v);

} // namespace com

#pragma GCC visibility pop

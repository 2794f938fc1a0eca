/*
 * Allocates each string as one block, a length header followed by the characters, and hands out a
 * pointer just past the header. SysFreeString and SysStringLen step back over that header, so they
 * may be given only null or a pointer from SysAllocString. An atomic count follows the strings not
 * yet freed.
 */
#include "platform/com/variant.h"

#include <atomic>
#include <cstring>
#include <new>

namespace com {

namespace {

std::atomic<size_t> strings{0};

// The length sits in front of the characters, as callers of SysStringLen
// expect it to cost nothing.
struct Header {
    size_t length;
};

Header *HeaderOf(BSTR text) { return reinterpret_cast<Header *>(reinterpret_cast<char *>(text) - sizeof(Header)); }

} // namespace

BSTR SysAllocString(std::u16string_view text)
{
    // The extra character is the terminating zero: with an 8-byte header, "abc" takes 8 + 4 * 2 =
    // 16 bytes.
    void *block = ::operator new(sizeof(Header) + (text.size() + 1) * sizeof(char16_t), std::nothrow);
    if (block == nullptr)
        return nullptr;
    auto *header = static_cast<Header *>(block);
    header->length = text.size();
    auto *chars = reinterpret_cast<char16_t *>(header + 1);
    if (!text.empty())
        std::memcpy(chars, text.data(), text.size() * sizeof(char16_t));
    chars[text.size()] = 0;
    ++strings;
    return chars;
}

void SysFreeString(BSTR text)
{
    if (text == nullptr)
        return;
    --strings;
    ::operator delete(HeaderOf(text));
}

size_t SysStringLen(BSTR text) { return text == nullptr ? 0 : HeaderOf(text)->length; }

size_t LiveStrings() { return strings.load(); }

void VariantInit(VARIANT *v)
{
    v->vt = VT_EMPTY;
    v->bstrVal = nullptr;
}

HRESULT VariantClear(VARIANT *v)
{
    if (v == nullptr)
        return E_POINTER;
    if (v->vt == VT_BSTR)
        SysFreeString(v->bstrVal);
    // Resetting the type means a second clear finds VT_EMPTY and does not free the string twice.
    VariantInit(v);
    return S_OK;
}

} // namespace com

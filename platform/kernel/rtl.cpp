/*
 * Implements counted strings whose Length and MaximumLength are in bytes while the copy loops
 * count characters, so nearly every routine converts between the two. Both append routines end in
 * one helper that checks room before it touches the destination. Conversions to or from narrow
 * text and GUID formatting can take a buffer from paged pool under one tag; the caller then owns
 * it and gives it back through the free routines, which also clear the string. A terminator is a
 * convenience written when there is room, so readers go by Length.
 */
#include "platform/kernel/rtl.h"

#include <algorithm>
#include <cstdio>

#include "platform/kernel/pool.h"
#include "platform/kernel/status.h"

namespace {

constexpr ULONG RtlTag = kernel::PoolTag("Rtl ");

size_t Length(PCWSTR text)
{
    size_t n = 0;
    while (text[n] != 0)
        ++n;
    return n;
}

// The sum is computed in size_t, so two lengths near the USHORT limit cannot wrap past the check.
// With Length 4 and MaximumLength 8, appending 4 bytes fits exactly: Length becomes 8 and no
// terminator is written, because none would fit.
NTSTATUS Append(PUNICODE_STRING destination, PCWSTR source, size_t bytes)
{
    if (destination->Length + bytes > destination->MaximumLength)
        return STATUS_BUFFER_TOO_SMALL;
    std::memcpy(reinterpret_cast<char *>(destination->Buffer) + destination->Length, source, bytes);
    destination->Length = static_cast<USHORT>(destination->Length + bytes);
    if (destination->Length + sizeof(WCHAR) <= destination->MaximumLength)
        destination->Buffer[destination->Length / sizeof(WCHAR)] = 0;
    return STATUS_SUCCESS;
}

// Folds the 26 ASCII letters only; accented and other letters compare as they stand.
WCHAR Upper(WCHAR c) { return c >= u'a' && c <= u'z' ? static_cast<WCHAR>(c - 32) : c; }

} // namespace

void RtlInitUnicodeString(PUNICODE_STRING destination, PCWSTR source)
{
    const size_t bytes = source != nullptr ? Length(source) * sizeof(WCHAR) : 0;
    destination->Length = static_cast<USHORT>(bytes);
    // A null source leaves both lengths zero. Otherwise the maximum counts the terminator: "ab"
    // gives Length 4 and MaximumLength 6. The text is not copied, so it must outlive the string.
    destination->MaximumLength = static_cast<USHORT>(source != nullptr ? bytes + sizeof(WCHAR) : 0);
    destination->Buffer = const_cast<PWSTR>(source);
}

void RtlCopyUnicodeString(PUNICODE_STRING destination, PCUNICODE_STRING source)
{
    if (source == nullptr) {
        destination->Length = 0;
        return;
    }
    // A source that is too long is cut without any report, since the routine returns nothing.
    const USHORT bytes = std::min(source->Length, destination->MaximumLength);
    std::memcpy(destination->Buffer, source->Buffer, bytes);
    destination->Length = bytes;
    if (bytes + sizeof(WCHAR) <= destination->MaximumLength)
        destination->Buffer[bytes / sizeof(WCHAR)] = 0;
}

NTSTATUS RtlAppendUnicodeToString(PUNICODE_STRING destination, PCWSTR source)
{
    return source != nullptr ? Append(destination, source, Length(source) * sizeof(WCHAR)) : STATUS_SUCCESS;
}

NTSTATUS RtlAppendUnicodeStringToString(PUNICODE_STRING destination, PCUNICODE_STRING source)
{
    return Append(destination, source->Buffer, source->Length);
}

LONG RtlCompareUnicodeString(PCUNICODE_STRING a, PCUNICODE_STRING b, BOOLEAN caseInsensitive)
{
    // Only the common prefix is compared character by character; when it is equal, the shorter
    // string sorts first, so "ab" comes before "abc".
    const size_t n = std::min(a->Length, b->Length) / sizeof(WCHAR);
    for (size_t i = 0; i < n; ++i) {
        const WCHAR x = caseInsensitive ? Upper(a->Buffer[i]) : a->Buffer[i];
        const WCHAR y = caseInsensitive ? Upper(b->Buffer[i]) : b->Buffer[i];
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a->Length == b->Length ? 0 : (a->Length < b->Length ? -1 : 1);
}

NTSTATUS RtlUnicodeStringToAnsiString(PANSI_STRING destination, PCUNICODE_STRING source, BOOLEAN allocateDestination)
{
    size_t chars = source->Length / sizeof(WCHAR);
    NTSTATUS status = STATUS_SUCCESS;
    if (allocateDestination) {
        if (chars + 1 > 0xFFFF)
            return STATUS_INVALID_PARAMETER;
        destination->Buffer = static_cast<PCHAR>(ExAllocatePoolWithTag(PagedPool, chars + 1, RtlTag));
        if (destination->Buffer == nullptr)
            return STATUS_INSUFFICIENT_RESOURCES;
        destination->MaximumLength = static_cast<USHORT>(chars + 1);
    } else if (chars + 1 > destination->MaximumLength) {
        // With a buffer of zero bytes even the terminator has no place, so it returns before the
        // subtraction below and before any write.
        if (destination->MaximumLength == 0)
            return STATUS_BUFFER_OVERFLOW;
        // One byte is kept for the terminator: five characters into a 4-byte buffer store three
        // and a zero, and the call still reports the overflow.
        chars = destination->MaximumLength - 1u;
        status = STATUS_BUFFER_OVERFLOW;
    }
    for (size_t i = 0; i < chars; ++i) {
        const WCHAR c = source->Buffer[i];
        destination->Buffer[i] = c <= 0xFF ? static_cast<CHAR>(c) : '?';
    }
    destination->Buffer[chars] = '\0';
    destination->Length = static_cast<USHORT>(chars);
    return status;
}

NTSTATUS RtlAnsiStringToUnicodeString(PUNICODE_STRING destination, const ANSI_STRING *source,
                                      BOOLEAN allocateDestination)
{
    const size_t chars = source->Length;
    // 32766 characters need 65534 bytes with their terminator and pass; 32767 would need 65536,
    // more than a USHORT can hold.
    if ((chars + 1) * sizeof(WCHAR) > 0xFFFF)
        return STATUS_BUFFER_OVERFLOW;
    const auto bytes = static_cast<USHORT>(chars * sizeof(WCHAR));
    if (allocateDestination) {
        destination->Buffer = static_cast<PWSTR>(ExAllocatePoolWithTag(PagedPool, bytes + sizeof(WCHAR), RtlTag));
        if (destination->Buffer == nullptr)
            return STATUS_INSUFFICIENT_RESOURCES;
        destination->MaximumLength = static_cast<USHORT>(bytes + sizeof(WCHAR));
    } else if (bytes > destination->MaximumLength) {
        return STATUS_BUFFER_OVERFLOW;
    }
    for (size_t i = 0; i < chars; ++i)
        destination->Buffer[i] = static_cast<UCHAR>(source->Buffer[i]);
    if (bytes + sizeof(WCHAR) <= destination->MaximumLength)
        destination->Buffer[chars] = 0;
    destination->Length = bytes;
    return STATUS_SUCCESS;
}

void RtlInitAnsiString(PANSI_STRING destination, PCSTR source)
{
    const size_t chars = source != nullptr ? std::strlen(source) : 0;
    destination->Buffer = const_cast<PCHAR>(source);
    // The cap leaves room for the terminator in MaximumLength, which would otherwise wrap to zero
    // at 0xFFFF characters.
    destination->Length = static_cast<USHORT>(std::min<size_t>(chars, 0xFFFE));
    destination->MaximumLength = static_cast<USHORT>(destination->Length + (source != nullptr ? 1 : 0));
}

void RtlFreeUnicodeString(PUNICODE_STRING string)
{
    // Only a Buffer that came from pool may be passed here; one set by RtlInitUnicodeString points
    // at the caller's own text. Clearing the string afterwards makes a second free harmless.
    if (string->Buffer != nullptr)
        ExFreePool(string->Buffer);
    *string = {};
}

void RtlFreeAnsiString(PANSI_STRING string)
{
    if (string->Buffer != nullptr)
        ExFreePool(string->Buffer);
    *string = {};
}

NTSTATUS RtlStringFromGUID(const GUID &guid, PUNICODE_STRING text)
{
    char narrow[40];
    std::snprintf(narrow, sizeof narrow, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.Data1, guid.Data2,
                  guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5],
                  guid.Data4[6], guid.Data4[7]);
    // 32 hex digits, 4 dashes and 2 braces. The loop below runs to chars inclusive, so it copies
    // the terminator too.
    constexpr size_t chars = 38;
    text->Buffer = static_cast<PWSTR>(ExAllocatePoolWithTag(PagedPool, (chars + 1) * sizeof(WCHAR), RtlTag));
    if (text->Buffer == nullptr)
        return STATUS_INSUFFICIENT_RESOURCES;
    for (size_t i = 0; i <= chars; ++i)
        text->Buffer[i] = static_cast<WCHAR>(narrow[i]);
    text->Length = chars * sizeof(WCHAR);
    text->MaximumLength = (chars + 1) * sizeof(WCHAR);
    return STATUS_SUCCESS;
}

#pragma once

// The run-time library routines drivers use: list entries, counted strings
// and memory.

#include <cstring>

#include "platform/kernel/types.h"

#pragma GCC visibility push(default)

inline void InitializeListHead(PLIST_ENTRY head) { head->Flink = head->Blink = head; }
inline BOOLEAN IsListEmpty(const LIST_ENTRY *head) { return head->Flink == head; }
inline BOOLEAN RemoveEntryList(PLIST_ENTRY entry)
{
    PLIST_ENTRY next = entry->Flink;
    PLIST_ENTRY previous = entry->Blink;
    previous->Flink = next;
    next->Blink = previous;
    return next == previous;
}
inline PLIST_ENTRY RemoveHeadList(PLIST_ENTRY head)
{
    PLIST_ENTRY entry = head->Flink;
    RemoveEntryList(entry);
    return entry;
}

namespace kernel {
// Links entry in between two neighbours of a list.
inline void LinkListEntry(PLIST_ENTRY previous, PLIST_ENTRY entry, PLIST_ENTRY next)
{
    entry->Flink = next;
    entry->Blink = previous;
    previous->Flink = entry;
    next->Blink = entry;
}
} // namespace kernel

inline void InsertTailList(PLIST_ENTRY head, PLIST_ENTRY entry) { kernel::LinkListEntry(head->Blink, entry, head); }
inline void InsertHeadList(PLIST_ENTRY head, PLIST_ENTRY entry) { kernel::LinkListEntry(head, entry, head->Flink); }

inline void RtlZeroMemory(PVOID destination, SIZE_T bytes) { std::memset(destination, 0, bytes); }
inline void RtlCopyMemory(PVOID destination, const void *source, SIZE_T bytes)
{
    std::memcpy(destination, source, bytes);
}

// Points the string at a terminated text (none gives an empty string).
void RtlInitUnicodeString(PUNICODE_STRING destination, PCWSTR source);
void RtlCopyUnicodeString(PUNICODE_STRING destination, PCUNICODE_STRING source);
// STATUS_BUFFER_TOO_SMALL, and nothing appended, when it does not fit.
NTSTATUS RtlAppendUnicodeToString(PUNICODE_STRING destination, PCWSTR source);
NTSTATUS RtlAppendUnicodeStringToString(PUNICODE_STRING destination, PCUNICODE_STRING source);
LONG RtlCompareUnicodeString(PCUNICODE_STRING a, PCUNICODE_STRING b, BOOLEAN caseInsensitive);
// Characters above 0xFF become '?'. Without allocation, what does not fit
// the destination's buffer with a terminator is cut (STATUS_BUFFER_OVERFLOW).
NTSTATUS RtlUnicodeStringToAnsiString(PANSI_STRING destination, PCUNICODE_STRING source, BOOLEAN allocateDestination);
// Bytes are Latin-1, the inverse of the conversion above; with allocation
// the text gets a terminator. STATUS_BUFFER_OVERFLOW past 32767 characters.
NTSTATUS RtlAnsiStringToUnicodeString(PUNICODE_STRING destination, const ANSI_STRING *source,
                                      BOOLEAN allocateDestination);
void RtlInitAnsiString(PANSI_STRING destination, PCSTR source);
void RtlFreeUnicodeString(PUNICODE_STRING string);
void RtlFreeAnsiString(PANSI_STRING string);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", allocated for the caller.
NTSTATUS RtlStringFromGUID(const GUID &guid, PUNICODE_STRING text);

#pragma GCC visibility pop

// RvcamAp's C exports over the storage handle. Each checks its arguments
// before the camera is asked, and no exception leaves the library.

#include "camera/storage/knppcapi.h"
#include "camera/storage/storage_context.h"

#include <cstring>

// The handle is a StorageContext that KNPPCAPI_NewInit creates and KNPPCAPI_Reset deletes; the
// calls between them work on its state. Counts and directory entries come from the tables kept for
// each media, so they reflect the last scan, while transfers, deletions and space queries select
// the media and go to the camera through Bulk() and Transfer(). Item calls also prepare the item
// table again, as another call may have left something else prepared. Result conventions differ:
// some calls return 0 for success, others 0 for failure, so check the one at hand before changing
// it.
#define STORAGE_EXPORT extern "C" __attribute__((visibility("default")))

using storage::StorageContext;

namespace {

// A plain cast: the handle must come from KNPPCAPI_NewInit and not have been reset.
StorageContext *Context(StorageHandle h) { return static_cast<StorageContext *>(h); }

bool GoodMedia(int media) { return media == 0 || media == 1; }

// The failure value sets the result type, so it must have the type the export returns. Callers
// pass the value that means failure for that export: 1 where 0 is success, 0 where 0 is failure.
template <typename Result, typename Body>
Result Guarded(Result failure, Body body) noexcept
{
    try {
        return body();
    } catch (...) {
        return failure;
    }
}

// A count by kind of the media's scan.
int CountOf(StorageHandle h, int *count, int media, uint32_t storage::TableCounts::*kind)
{
    // On a bad argument the result is 1 and the count is left untouched.
    if (!h || !count || !GoodMedia(media))
        return 1;
    *count = int(Context(h)->MediaAt(media)->counts.*kind);
    return 0;
}

// Switches media and prepares the item table afresh.
bool ReadyItems(StorageContext *c, int media) { return c->SelectMedia(media) && c->PrepareItemTable(); }

} // namespace

STORAGE_EXPORT StorageHandle KNPPCAPI_NewInit(DownloadCallback callback, void *value)
{
    // Ownership passes to the caller, who gives it back through KNPPCAPI_Reset. A failed creation
    // yields null.
    return Guarded<StorageHandle>(nullptr, [&] { return StorageContext::Create(callback, value).release(); });
}

STORAGE_EXPORT int KNPPCAPI_Reset(StorageHandle h)
{
    return Guarded(1, [&] {
        if (!h)
            return 1;
        // The handle is dead after this; neither a second reset nor another call may use it.
        delete Context(h);
        return 0;
    });
}

STORAGE_EXPORT int KNPPCAPI_Download(StorageHandle h)
{
    // The same walk as KNPPCAPI_DownloadAll; only the flag differs. An exception gives the same
    // code as a null handle.
    return Guarded(int(storage::ErrorArguments), [&] { return h ? Context(h)->DownloadAll(true) : 1; });
}

STORAGE_EXPORT int KNPPCAPI_DownloadAll(StorageHandle h)
{
    return Guarded(int(storage::ErrorArguments), [&] { return h ? Context(h)->DownloadAll(false) : 1; });
}

// The name serves twice: it finds the entry and, in full, becomes the output path. Returns 1 for
// success, unlike KNPPCAPI_Download.
STORAGE_EXPORT int KNPPCAPI_DownloadOneFileByName(StorageHandle h, int media, const char *name)
{
    return Guarded(0, [&] {
        if (!h || !name || !GoodMedia(media))
            return 0;
        StorageContext *c = Context(h);
        const int index = c->MapFileNameToIndex(media, name);
        DownloadProgress &progress = c->Progress();
        // strnlen reaching the full 260 means no terminator fits, so the longest accepted name has
        // 259 characters.
        if (index < 0 || strnlen(name, sizeof progress.OutputPath) == sizeof progress.OutputPath)
            return 0;
        // Clearing the field first supplies the terminator the copy leaves out. The name must not
        // point into this field, or it would be wiped before it is copied.
        std::memset(progress.OutputPath, 0, sizeof progress.OutputPath);
        std::memcpy(progress.OutputPath, name, std::strlen(name));
        // The walk may have left another folder prepared.
        if (!ReadyItems(c, media))
            return 0;
        return c->DownloadOneFile(index) == storage::ErrorNone ? 1 : 0;
    });
}

// Works as a size query too: with a null or too small buffer it returns the size needed and copies
// nothing. For an item of 5000 bytes and a buffer of 4096 the result is 5000, so the caller
// compares the result with its own size before using the data.
STORAGE_EXPORT uint32_t KNPPCAPI_DownloadItem(StorageHandle h, int media, int n, void *buffer, uint32_t size,
                                              int16_t *type)
{
    return Guarded(0u, [&]() -> uint32_t {
        if (!h || !GoodMedia(media))
            return 0;
        StorageContext *c = Context(h);
        if (!ReadyItems(c, media))
            return 0;
        uint16_t found = 0;
        const int index = c->FindNthValidFile(media, n, &found);
        if (index < 0)
            return 0;
        // Set before the size is known, so a size query also delivers the type.
        if (type)
            *type = int16_t(found);
        const uint32_t itemSize = c->GetFileByIdx(index, nullptr, 0);
        if (itemSize == 0 || !buffer || size < itemSize)
            return itemSize;
        // A transfer that yields another length than announced is reported as 0, though the buffer
        // may have been written.
        return c->GetFileByIdx(index, static_cast<uint8_t *>(buffer), size) == itemSize ? itemSize : 0;
    });
}

STORAGE_EXPORT int KNPPCAPI_ProcessItem(StorageHandle h, int16_t type, uint32_t size, const void *data,
                                        const char *path)
{
    return Guarded(int(storage::ErrorArguments), [&] {
        return h ? Context(h)->ProcessItem(type, size, static_cast<const uint8_t *>(data), path) : 1;
    });
}

STORAGE_EXPORT int KNPPCAPI_AbortProcess(StorageHandle h)
{
    return Guarded(0, [&] { return h ? Context(h)->Bulk().AbortProcess(Context(h)->Transfer()) : 0; });
}

STORAGE_EXPORT int KNPPCAPI_DeleteFile(StorageHandle h, int media, int n)
{
    return Guarded(0, [&] {
        // Here n counts valid files from 0, not table entries; it is held against the scan's count
        // before the camera is asked.
        if (!h || !GoodMedia(media) || n < 0 || n >= int(Context(h)->MediaAt(media)->counts.valid))
            return 0;
        StorageContext *c = Context(h);
        if (!ReadyItems(c, media))
            return 0;
        const int index = c->FindNthValidFile(media, n, nullptr);
        if (index < 0)
            return 0;
        // The kept table is changed only after the camera reports success, so a failed deletion
        // leaves the entry listed.
        const int result = c->Bulk().DeleteFile(c->Transfer(), index);
        if (result)
            c->ForgetEntry(media, index);
        return result;
    });
}

STORAGE_EXPORT int KNPPCAPI_DeleteByName(StorageHandle h, int media, const char *name)
{
    return Guarded(0, [&] {
        if (!h || !GoodMedia(media))
            return 0;
        StorageContext *c = Context(h);
        const int index = c->MapFileNameToIndex(media, name);
        // The name is looked up in the kept table first, so an unknown name causes no media
        // switch. The picture folder is prepared here, not the item table.
        if (index < 0 || !c->SelectMedia(media) || !c->PreparePictureFolder())
            return 0;
        const int result = c->Bulk().DeleteFile(c->Transfer(), index);
        if (result)
            c->ForgetEntry(media, index);
        return result;
    });
}

STORAGE_EXPORT int KNPPCAPI_FormatMemory(StorageHandle h, int media)
{
    return Guarded(0, [&] {
        if (!h || !GoodMedia(media))
            return 0;
        StorageContext *c = Context(h);
        if (!c->SelectMedia(media))
            return 0;
        const int result = c->Bulk().FormatMemory(c->Transfer());
        // After a successful format the kept tables describe files that are gone, so they are
        // dropped.
        if (result)
            c->ForgetMedia(media);
        return result;
    });
}

// The same operation as KNPPCAPI_FormatMemory with the result turned round: 0 is success, 1 a null
// handle, and ErrorFormat covers the rest, a bad media number included.
STORAGE_EXPORT int KNPPCAPI_EraseAllFile(StorageHandle h, int media)
{
    if (!h)
        return 1;
    return KNPPCAPI_FormatMemory(h, media) ? 0 : int(storage::ErrorFormat);
}

STORAGE_EXPORT uint32_t KNPPCAPI_GetTotalSpace(StorageHandle h, int media)
{
    return Guarded(0u, [&]() -> uint32_t {
        if (!h || !GoodMedia(media) || !Context(h)->SelectMedia(media))
            return 0;
        return Context(h)->Bulk().GetTotalSpace(Context(h)->Transfer());
    });
}

STORAGE_EXPORT uint32_t KNPPCAPI_GetFreeSpace(StorageHandle h, int media)
{
    return Guarded(0u, [&]() -> uint32_t {
        // A result of 0 may mean full memory, bad arguments or a failed media switch; the caller
        // cannot tell them apart.
        if (!h || !GoodMedia(media) || !Context(h)->SelectMedia(media))
            return 0;
        return Context(h)->Bulk().GetFreeSpace(Context(h)->Transfer());
    });
}

// Taken from the kept counts without asking the camera. CountTable rounds sizes up to 512, so this
// can exceed the sum of the true file sizes.
STORAGE_EXPORT uint32_t KNPPCAPI_GetTotalFileSize(StorageHandle h, int media)
{
    return h && GoodMedia(media) ? Context(h)->MediaAt(media)->counts.totalSize : 0;
}

// Returns the count itself, whereas the counts by kind below return a result code and write
// through a pointer.
STORAGE_EXPORT int KNPPCAPI_GetFileCount(StorageHandle h, int media)
{
    return h && GoodMedia(media) ? Context(h)->MediaAt(media)->counts.valid : 0;
}

STORAGE_EXPORT int KNPPCAPI_GetNumVdoClip(StorageHandle h, int *count, int media)
{
    return CountOf(h, count, media, &storage::TableCounts::avi);
}

STORAGE_EXPORT int KNPPCAPI_GetNumLQImg(StorageHandle h, int *count, int media)
{
    return CountOf(h, count, media, &storage::TableCounts::qdv);
}

// JPEGs with neither QDV nor QDB in their names. QDB pictures are in none of the counts by kind,
// so those need not add up to KNPPCAPI_GetFileCount.
STORAGE_EXPORT int KNPPCAPI_GetNumHQImg(StorageHandle h, int *count, int media)
{
    return CountOf(h, count, media, &storage::TableCounts::otherJpeg);
}

STORAGE_EXPORT int KNPPCAPI_GetNumSuperHQImg(StorageHandle h, int *count, int media)
{
    return CountOf(h, count, media, &storage::TableCounts::raw);
}

STORAGE_EXPORT int KNPPCAPI_GetNumAudio(StorageHandle h, int *count, int media)
{
    return CountOf(h, count, media, &storage::TableCounts::wav);
}

STORAGE_EXPORT int KNPPCAPI_GetFatEntry(StorageHandle h, int media, int n, void *entry)
{
    return Guarded(0, [&] {
        if (!h || !entry || !GoodMedia(media))
            return 0;
        const int index = Context(h)->FindNthValidFile(media, n, nullptr);
        if (index < 0)
            return 0;
        // The index is an entry's place in the raw table, hence the multiplication. The caller's
        // buffer must hold FatEntrySize bytes.
        std::memcpy(entry, &Context(h)->MediaAt(media)->table[size_t(index) * storage::FatEntrySize],
                    storage::FatEntrySize);
        return 1;
    });
}

STORAGE_EXPORT int KNPPCAPI_SwitchMedia(StorageHandle h, int media)
{
    return Guarded(0, [&] { return h && GoodMedia(media) ? Context(h)->SelectMedia(media) : 0; });
}

STORAGE_EXPORT int KNPPCAPI_GetSwitchMediaStatus(StorageHandle h)
{
    // Failure is 255 here, which keeps 0 free as a status.
    return Guarded(255, [&] { return h ? Context(h)->Bulk().GetSwitchMediaStatus(Context(h)->Transfer()) : 255; });
}

STORAGE_EXPORT int KNPPCAPI_GenerateFileTable(StorageHandle h)
{
    return Guarded(0, [&] { return h ? Context(h)->GenerateFileTable() : 0; });
}

STORAGE_EXPORT uint32_t KNPPCAPI_GetFileTable(StorageHandle h, uint16_t table, unsigned long size, void *buffer)
{
    return Guarded(0u, [&]() -> uint32_t {
        if (!h)
            return 0;
        StorageContext *c = Context(h);
        const uint32_t tableSize = c->Bulk().GetFileHeader(c->Transfer(), table);
        // Asking for a table displaces the prepared item table, so it is marked before the early
        // return: a mere size query makes it stale as well.
        c->ItemTableStale();
        if (!buffer || tableSize == 0 || size < tableSize)
            return tableSize;
        return c->DownloadToBuf(tableSize, static_cast<uint8_t *>(buffer)) ? tableSize : 0;
    });
}

STORAGE_EXPORT uint32_t KNPPCAPI_GetFWVer(StorageHandle h, uint32_t value)
{
    return Guarded(0u, [&] { return h ? Context(h)->Bulk().GetFWVer(Context(h)->Transfer(), value) : 0u; });
}

STORAGE_EXPORT int KNPPCAPI_SetDownloadPath(StorageHandle h, const char *text)
{
    return Guarded(0, [&] {
        if (!h || !text)
            return 0;
        DownloadProgress &progress = Context(h)->Progress();
        // Longer text is cut to 511 characters, and the cleared field keeps a terminator after it.
        const size_t length = strnlen(text, sizeof progress.CameraPath - 1);
        std::memset(progress.CameraPath, 0, sizeof progress.CameraPath);
        std::memcpy(progress.CameraPath, text, length);
        return 1;
    });
}

STORAGE_EXPORT const uint32_t *KNPPCAPI_GetAllChkSum(StorageHandle h, int *count)
{
    if (count)
        *count = 0;
    return h ? Context(h)->Checksums() : nullptr;
}

// The camera's directory tables as arbitrary bytes: the table parsing, and
// the whole walk and the item operations over a transfer library whose every
// folder answers with the same table (so its folder entries loop). Nothing is
// read past a table, the walk ends, and no file is written.

#include "camera/contracts/storage_libraries.h"
#include "camera/storage/fat_table.h"
#include "camera/storage/knppcapi.h"
#include "platform/kernel/machine.h"
#include "platform/win32/modules.h"
#include "platform/win32/timing.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The callbacks get only a handle, so the input reaches them through this state. The table stays
// as it is for the whole input, whatever is deleted or formatted.
std::vector<uint8_t> table;
// What Read hands out next, replaced by Start each time a header or file is requested.
std::vector<uint8_t> transfer;
size_t position = 0;
// Only its address is used, as a non-null handle.
int device = 1;

// Replaces the bytes and rewinds together. Read subtracts the position from the size, so a
// position left over from a longer transfer would wrap around.
void Start(std::vector<uint8_t> bytes)
{
    transfer = std::move(bytes);
    position = 0;
}

BulkHandle Init() { return reinterpret_cast<BulkHandle>(&device); }
int Succeed(BulkHandle) { return 1; }
int SwitchMedia(BulkHandle, int media) { return media == 0 || media == 1; }
// Accepts an index of a whole entry only: a table of 100 bytes has indexes 0 to 2. It loads
// nothing, so the folder entered shows the same table again.
int GenerateByIdx(BulkHandle, int index) { return index >= 0 && size_t(index) < table.size() / 32; }
int GenerateNumbered(BulkHandle, int number) { return number == 0; }
// Queues a copy, which leaves the table intact for the next request. The size returned includes an
// odd tail of less than 32 bytes.
uint32_t CurrentHeader(BulkHandle)
{
    Start(table);
    return uint32_t(table.size());
}
uint32_t Header(BulkHandle, uint16_t number) { return number == 0 ? CurrentHeader(nullptr) : 0; }
uint32_t FileByIdx(BulkHandle, int index)
{
    // The index comes from the library, so it is checked before the entry is read from the table.
    if (index < 0 || size_t(index) >= table.size() / 32)
        return 0;
    const uint32_t size = storage::EntrySize(&table[size_t(index) * 32]);
    // The entry's size is arbitrary, up to 4 GB, so at most 4096 bytes are really queued while the
    // full size is returned. An entry claiming 10000 bytes thus runs dry after 4096.
    Start(std::vector<uint8_t>(std::min<uint32_t>(size, 4096), 0x5A));
    return size;
}
uint32_t Checksum(BulkHandle, int index) { return uint32_t(index); }
int Read(BulkHandle, void *buffer, uint32_t length, uint32_t *got)
{
    // Gives no more than what is left, so the position never passes the end. Once the transfer is
    // used up, the call still succeeds with a count of 0, and the reader has to cope with that.
    const size_t count = std::min<size_t>(length, transfer.size() - position);
    std::memcpy(buffer, transfer.data() + position, count);
    position += count;
    *got = uint32_t(count);
    return 1;
}
// Reports success without removing the entry, so the table here and what the library keeps may
// differ afterwards.
int Delete(BulkHandle, int index) { return index >= 0; }
uint32_t Space(BulkHandle) { return 1u << 16; }
uint32_t Version(BulkHandle, uint32_t value) { return value; }

// Asks for a skip on each call that comes with Status 1 and leaves the block alone otherwise.
void SkipEveryFile(void *, DownloadProgress *progress)
{
    if (progress->Status == 1)
        progress->Skip = 1;
}

} // namespace

// Runs one input through the table parsing and then through the exports on one handle. The clock
// and the module are static, so they are built on the first input and shared by later ones; only
// the table changes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The camera's pauses on a virtual clock.
    static kernel::Machine machine;
    // A static set by a lambda, so the sleep mode is switched once, after the machine above is
    // built.
    static const bool advancing = [] {
        win32::SetSleepMode(win32::SleepMode::AdvanceClock);
        return true;
    }();
    (void)advancing;
    static win32::FakeModule module("RvcamDn.dll",
                                    {{"BULK_Init", win32::Modules::EntryOf(&Init)},
                                     {"BULK_Reset", win32::Modules::EntryOf(&Succeed)},
                                     {"BULK_CloseMedia", win32::Modules::EntryOf(&Succeed)},
                                     {"BULK_SwitchMedia", win32::Modules::EntryOf(&SwitchMedia)},
                                     {"BULK_GetSwitchMediaStatus", win32::Modules::EntryOf(&Succeed)},
                                     {"BULK_GenerateRootFileHeaderTable", win32::Modules::EntryOf(&Succeed)},
                                     {"BULK_GenerateFileHeaderTableByIdx", win32::Modules::EntryOf(&GenerateByIdx)},
                                     {"BULK_GenerateFileHeaderTable", win32::Modules::EntryOf(&GenerateNumbered)},
                                     {"BULK_GetCurrentFileHeader", win32::Modules::EntryOf(&CurrentHeader)},
                                     {"BULK_GetFileHeader", win32::Modules::EntryOf(&Header)},
                                     {"BULK_GetFileByIdx", win32::Modules::EntryOf(&FileByIdx)},
                                     {"BULK_GetNthChecksum", win32::Modules::EntryOf(&Checksum)},
                                     {"BULK_Read", win32::Modules::EntryOf(&Read)},
                                     {"BULK_AbortProcess", win32::Modules::EntryOf(&Succeed)},
                                     {"BULK_DeleteFile", win32::Modules::EntryOf(&Delete)},
                                     {"BULK_FormatMemory", win32::Modules::EntryOf(&Succeed)},
                                     {"BULK_GetTotalSpace", win32::Modules::EntryOf(&Space)},
                                     {"BULK_GetFreeSpace", win32::Modules::EntryOf(&Space)},
                                     {"BULK_GetFWVer", win32::Modules::EntryOf(&Version)}});

    // The first byte is read below, so an empty input stops here. One byte alone is enough and
    // gives an empty table.
    if (size < 1)
        return 0;
    // The first byte picks an entry whose name the by-name operations use; the rest is the table.
    const size_t pick = 1 + size_t(data[0] % 8) * 32;
    // The offset matches the table's own entries, which also start at byte 1. A first byte of 10
    // picks entry 2 at offset 65, which needs 97 bytes of input; a shorter one falls back to
    // X.JPG.
    const std::string name = "C:\\F\\" + (pick + 32 <= size ? storage::FatNameText(data + pick, false) : "X.JPG");
    // Must come before KNPPCAPI_NewInit, which already scans a folder through the callbacks.
    table.assign(data + 1, data + size);
    storage::CountTable(table.data(), table.size());

    StorageHandle h = KNPPCAPI_NewInit(&SkipEveryFile, nullptr);
    if (!h)
        return 0;
    KNPPCAPI_Download(h);
    KNPPCAPI_DownloadAll(h);
    KNPPCAPI_SetDownloadPath(h, "0:\\QD120\\");
    int16_t type = 0;
    uint8_t item[512];
    // The item number is kept to 0 to 3 so that short tables are hit as well as missed. The buffer
    // holds 512 bytes, so an item may fit or be too large for it.
    KNPPCAPI_DownloadItem(h, 0, data[0] % 4, item, sizeof item, &type);
    uint8_t entry[32];
    KNPPCAPI_GetFatEntry(h, 0, data[0] % 4, entry);
    KNPPCAPI_DeleteByName(h, 0, name.c_str());
    KNPPCAPI_DeleteFile(h, 0, 0);
    // Ends the handle's use, so that the next input starts from a new one.
    KNPPCAPI_Reset(h);
    return 0;
}

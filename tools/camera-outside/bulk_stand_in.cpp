// The transfer library stand-in RvcamDn: the BULK_ calls over a folder
// fixture (bulk_sim.h), with switches for short reads, failed calls and cut
// transfers. No exception leaves an export.

#include "camera/contracts/storage_libraries.h"
#include "tools/camera-outside/bulk_fixture.h"
#include "tools/camera-outside/bulk_sim.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <string>

#define BULK_EXPORT extern "C" __attribute__((visibility("default")))

namespace fs = std::filesystem;
using camera_outside::FixtureEntry;

// The state behind a handle. media is -1 until a switch succeeds; entries of the table may be used
// by index only while prepared is set, and reads deliver only while running is set.
struct BulkDevice {
    int media = -1;
    bool prepared = false;
    camera_outside::FixtureTable table;
    // A table's bytes, or a file read as the transfer goes; zero bytes beyond either up to transferSize.
    std::vector<uint8_t> transfer;
    std::ifstream file;
    uint64_t transferSize = 0;
    uint64_t position = 0;
    bool running = false;
};

namespace {

struct Switches {
    // Held for every use of the maps below. It is not recursive, so Admit and Succeeded each
    // release it on return, and no caller may hold it around them.
    std::mutex lock;
    fs::path fixture;
    bool fixtureSet = false;
    std::map<std::string, int> calls;
    std::map<std::string, int> failAt; // call number that fails; 0 every call
    std::map<std::string, int> lastArgument;
    std::map<std::string, int> successAnswer;
    uint32_t readLimit = 0;
    uint32_t transferCut = 0;
};

Switches &switches()
{
    static Switches instance;
    return instance;
}

fs::path FixtureRoot()
{
    Switches &s = switches();
    // The environment is looked at once, on first need; after BULKSIM_SetFixture it is not
    // consulted again.
    if (!s.fixtureSet) {
        const char *env = std::getenv("RVCAMDN_FIXTURE");
        s.fixture = env ? env : "";
        s.fixtureSet = true;
    }
    return s.fixture;
}

// Counts the call; false when a switch makes it fail.
bool Admit(const char *call, int argument = 0)
{
    Switches &s = switches();
    std::lock_guard guard(s.lock);
    // Refused calls are counted as well, and the exports ask here before they test the handle, so
    // a call with a null handle still moves the number. With failAt at 4, the fourth call fails
    // and the fifth passes.
    const int number = ++s.calls[call];
    s.lastArgument[call] = argument;
    const auto fail = s.failAt.find(call);
    return fail == s.failAt.end() || (fail->second != 0 && fail->second != number);
}

// What a successful call answers.
int Succeeded(const char *call)
{
    Switches &s = switches();
    std::lock_guard guard(s.lock);
    const auto it = s.successAnswer.find(call);
    return it != s.successAnswer.end() ? it->second : 1;
}

fs::path MediaRoot(const BulkDevice &device) { return FixtureRoot() / std::to_string(device.media); }

void StartTransfer(BulkDevice &device, std::vector<uint8_t> bytes, uint64_t size)
{
    device.file = std::ifstream();
    device.transfer = std::move(bytes);
    device.transferSize = size;
    device.position = 0;
    device.running = true;
}

// Starts sending the prepared file table; its size.
uint32_t StartTableTransfer(BulkDevice &device)
{
    const auto size = device.table.bytes.size();
    StartTransfer(device, device.table.bytes, size);
    return uint32_t(size);
}

void StartFileTransfer(BulkDevice &device, const fs::path &path, uint64_t size)
{
    // Has to come first, because StartTransfer replaces device.file. If the open then fails,
    // transfer is empty too and the promised size is delivered as zeros.
    StartTransfer(device, {}, size);
    device.file.open(path, std::ios::binary);
}

// The next count bytes of the transfer into out.
void TransferBytes(BulkDevice &device, uint8_t *out, uint64_t count)
{
    uint64_t delivered = 0;
    // A file shorter than its promised size runs dry here: for 100 bytes sent as 150, the second
    // 64-byte read finds 36 and the memset fills the other 28. The position advances by count
    // either way, so the transfer still ends at the promised size.
    if (device.file.is_open()) {
        device.file.read(reinterpret_cast<char *>(out), std::streamsize(count));
        delivered = uint64_t(std::max<std::streamsize>(device.file.gcount(), 0));
    } else if (device.position < device.transfer.size()) {
        delivered = std::min<uint64_t>(count, device.transfer.size() - device.position);
        std::memcpy(out, device.transfer.data() + device.position, delivered);
    }
    std::memset(out + delivered, 0, count - delivered);
    device.position += count;
}

bool Prepare(BulkDevice &device, const fs::path &folder)
{
    device.running = false;
    if (device.media < 0)
        return false;
    // Read into a local first, so a failure leaves the former table and its indexes in use,
    // although a running transfer has already ended.
    camera_outside::FixtureTable table;
    if (!camera_outside::ReadTable(MediaRoot(device), folder, table))
        return false;
    device.table = std::move(table);
    device.prepared = true;
    return true;
}

// The picture folder of the current media, whatever its case in the fixture.
bool PreparePictureFolder(BulkDevice &device)
{
    std::error_code error;
    for (const auto &item : fs::directory_iterator(MediaRoot(device), error)) {
        std::string name = item.path().filename().string();
        for (char &c : name)
            c = char(std::toupper(uint8_t(c)));
        // The name as found on disk is passed on, not the upper-case copy, so the path also opens
        // where case matters.
        if (name == "QD120" && item.is_directory(error))
            return Prepare(device, item.path().filename());
    }
    return false;
}

bool PrepareNumbered(BulkDevice &device, int table)
{
    switch (table) {
    case 0: return PreparePictureFolder(device);
    case 1: return Prepare(device, fs::path());
    default: return false;
    }
}

// Indexes count the entries in table order, with ".", "..", deleted and raw ones included, so
// below the root the first named entry is 2. The pointer lies inside device.table and dies when
// Prepare replaces it.
const FixtureEntry *EntryAt(const BulkDevice &device, int index)
{
    if (!device.prepared || index < 0 || size_t(index) >= device.table.entries.size())
        return nullptr;
    return &device.table.entries[size_t(index)];
}

// Runs an export's body; no exception crosses the library's edge.
template <typename Body>
auto Guarded(decltype(std::declval<Body>()()) failure, Body body) noexcept
{
    try {
        return body();
    } catch (...) {
        return failure;
    }
}

} // namespace

BULK_EXPORT void BULKSIM_SetFixture(const char *folder)
{
    Guarded(0, [&] {
        Switches &s = switches();
        std::lock_guard guard(s.lock);
        s.fixture = folder ? folder : "";
        s.fixtureSet = true;
        s.calls.clear();
        s.failAt.clear();
        s.lastArgument.clear();
        s.successAnswer.clear();
        s.readLimit = 0;
        s.transferCut = 0;
        return 0;
    });
}

BULK_EXPORT void BULKSIM_FailCall(const char *call, int nth)
{
    Guarded(0, [&] {
        if (!call)
            return 0;
        Switches &s = switches();
        std::lock_guard guard(s.lock);
        // nth counts from now, failAt from the fixture's start: after two calls, an nth of 3 is
        // stored as 5. Call numbers begin at 1, so a stored 0 is free to mean every call.
        s.failAt[call] = nth == 0 ? 0 : s.calls[call] + nth;
        return 0;
    });
}

BULK_EXPORT void BULKSIM_SetSuccessAnswer(const char *call, int answer)
{
    Guarded(0, [&] {
        if (!call || answer == 0)
            return 0;
        Switches &s = switches();
        std::lock_guard guard(s.lock);
        s.successAnswer[call] = answer;
        return 0;
    });
}

BULK_EXPORT void BULKSIM_SetReadLimit(uint32_t bytes) { switches().readLimit = bytes; }

BULK_EXPORT void BULKSIM_SetTransferCut(uint32_t bytes) { switches().transferCut = bytes; }

BULK_EXPORT int BULKSIM_CallCount(const char *call)
{
    return Guarded(0, [&] {
        Switches &s = switches();
        std::lock_guard guard(s.lock);
        const auto it = call ? s.calls.find(call) : s.calls.end();
        return it == s.calls.end() ? 0 : it->second;
    });
}

BULK_EXPORT int BULKSIM_LastArgument(const char *call)
{
    return Guarded(0, [&] {
        Switches &s = switches();
        std::lock_guard guard(s.lock);
        const auto it = call ? s.lastArgument.find(call) : s.lastArgument.end();
        return it == s.lastArgument.end() ? 0 : it->second;
    });
}

BULK_EXPORT BulkHandle BULK_Init(void)
{
    // The caller owns the device until BULK_Reset deletes it. It starts with no media, so
    // BULK_SwitchMedia has to succeed before a table can be made.
    return Guarded<>(nullptr,
                     []() -> BulkHandle { return Admit(storage::exports::BULK_Init.name) ? new BulkDevice : nullptr; });
}

BULK_EXPORT int BULK_Reset(BulkHandle h)
{
    return Guarded(0, [&] {
        // A reset refused by a switch deletes nothing, so the handle stays valid; after an answer
        // of 1 it must not be used again.
        if (!Admit(storage::exports::BULK_Reset.name) || !h)
            return 0;
        delete h;
        return 1;
    });
}

BULK_EXPORT int BULK_CloseMedia(BulkHandle h)
{
    return Guarded(0, [&] {
        if (!Admit(storage::exports::BULK_CloseMedia.name) || !h)
            return 0;
        h->media = -1;
        h->prepared = h->running = false;
        return 1;
    });
}

BULK_EXPORT int BULK_SwitchMedia(BulkHandle h, int media)
{
    return Guarded(0, [&] {
        if (!Admit(storage::exports::BULK_SwitchMedia.name, media) || !h || (media != 0 && media != 1))
            return 0;
        std::error_code error;
        // A fixture without folder "1" behaves as if no card were in. The failure comes before any
        // change, so the former media, table and transfer remain.
        if (!fs::is_directory(FixtureRoot() / std::to_string(media), error))
            return 0;
        h->media = media;
        h->prepared = h->running = false;
        return Succeeded(storage::exports::BULK_SwitchMedia.name);
    });
}

BULK_EXPORT int BULK_GetSwitchMediaStatus(BulkHandle h)
{
    return Guarded(0, [&] {
        // 255 stands for no media, since 0 is a real media number; a refused call and a null
        // handle give it too.
        return Admit(storage::exports::BULK_GetSwitchMediaStatus.name) && h && h->media >= 0 ? h->media : 255;
    });
}

BULK_EXPORT int BULK_GenerateRootFileHeaderTable(BulkHandle h)
{
    return Guarded(0, [&] {
        return Admit(storage::exports::BULK_GenerateRootFileHeaderTable.name) && h && Prepare(*h, fs::path());
    });
}

BULK_EXPORT int BULK_GenerateFileHeaderTableByIdx(BulkHandle h, int index)
{
    return Guarded(0, [&] {
        if (!Admit(storage::exports::BULK_GenerateFileHeaderTableByIdx.name, index) || !h)
            return 0;
        const FixtureEntry *entry = EntryAt(*h, index);
        if (!entry || entry->kind != FixtureEntry::Kind::Folder)
            return 0;
        const fs::path target = entry->source;
        return int(Prepare(*h, target));
    });
}

BULK_EXPORT int BULK_GenerateFileHeaderTable(BulkHandle h, int table)
{
    return Guarded(0, [&] {
        return Admit(storage::exports::BULK_GenerateFileHeaderTable.name, table) && h && PrepareNumbered(*h, table)
                   ? Succeeded(storage::exports::BULK_GenerateFileHeaderTable.name)
                   : 0;
    });
}

BULK_EXPORT uint32_t BULK_GetCurrentFileHeader(BulkHandle h)
{
    return Guarded(0u, [&] {
        // Needs a table from an earlier generate call. The answer is its size in bytes, so an
        // empty table gives 0 just as a failure does.
        if (!Admit(storage::exports::BULK_GetCurrentFileHeader.name) || !h || !h->prepared)
            return 0u;
        return StartTableTransfer(*h);
    });
}

BULK_EXPORT uint32_t BULK_GetFileHeader(BulkHandle h, uint16_t table)
{
    return Guarded(0u, [&] {
        if (!Admit(storage::exports::BULK_GetFileHeader.name, table) || !h || !PrepareNumbered(*h, table))
            return 0u;
        return StartTableTransfer(*h);
    });
}

BULK_EXPORT uint32_t BULK_GetFileByIdx(BulkHandle h, int index)
{
    return Guarded(0u, [&] {
        if (!Admit(storage::exports::BULK_GetFileByIdx.name, index) || !h)
            return 0u;
        const FixtureEntry *entry = EntryAt(*h, index);
        // An empty file is refused because 0 is already the failure answer. The size used is the
        // entry's, which a size line may have changed, not the one on disk.
        if (!entry || entry->kind != FixtureEntry::Kind::File || entry->size == 0)
            return 0u;
        StartFileTransfer(*h, entry->source, entry->size);
        return entry->size;
    });
}

BULK_EXPORT uint32_t BULK_GetNthChecksum(BulkHandle h, int index)
{
    return Guarded(0u, [&] {
        if (!Admit(storage::exports::BULK_GetNthChecksum.name, index) || !h)
            return 0u;
        const FixtureEntry *entry = EntryAt(*h, index);
        if (!entry || entry->kind != FixtureEntry::Kind::File)
            return 0u;
        std::ifstream in(entry->source, std::ios::binary);
        uint32_t sum = 0;
        char chunk[65536];
        // The last chunk is usually short and makes read fail, so gcount decides: 70000 bytes come
        // as 65536, then 4464, then nothing. The sum covers the bytes on disk, without padding,
        // and wraps at 32 bits.
        while (in.read(chunk, sizeof chunk) || in.gcount() > 0)
            for (std::streamsize i = 0; i < in.gcount(); ++i)
                sum += uint8_t(chunk[i]);
        return sum;
    });
}

BULK_EXPORT int BULK_Read(BulkHandle h, void *buffer, uint32_t length, uint32_t *got)
{
    return Guarded(0, [&] {
        // Cleared before the tests below, so a refused read leaves a count of 0.
        if (got)
            *got = 0;
        if (!Admit(storage::exports::BULK_Read.name, int(length)) || !h || !buffer || !got || !h->running)
            return 0;
        const Switches &s = switches();
        uint64_t end = h->transferSize;
        // A cut moves the end used here but not transferSize; the padding test below compares the
        // two, so a cut transfer ends without a padded packet.
        if (s.transferCut && s.transferCut < end)
            end = s.transferCut;
        if (h->position >= end)
            return 1; // nothing more: the count says so
        // With 70 bytes to send and reads of 64, the first gets 64; the second has 6 left and is
        // widened to 64, 58 of them zeros. Reads of more than 64 get a plain short count instead.
        uint64_t count = std::min<uint64_t>(length, end - h->position);
        // The last packet of a transfer comes whole, padded with zeros.
        if (count < length && length <= 64 && end == h->transferSize)
            count = length;
        if (s.readLimit && s.readLimit < count)
            count = s.readLimit;
        // Padding past the end of the transfer is zeros.
        const uint64_t real = std::min<uint64_t>(count, h->transferSize - std::min(h->position, h->transferSize));
        auto *out = static_cast<uint8_t *>(buffer);
        TransferBytes(*h, out, real);
        std::memset(out + real, 0, count - real);
        // Padding moves the position past transferSize, so the next read finds the end and reports
        // 0 bytes.
        h->position += count - real;
        *got = uint32_t(count);
        return 1;
    });
}

BULK_EXPORT int BULK_AbortProcess(BulkHandle h)
{
    return Guarded(0, [&] {
        if (!Admit(storage::exports::BULK_AbortProcess.name) || !h)
            return 0;
        h->running = false;
        return 1;
    });
}

BULK_EXPORT int BULK_DeleteFile(BulkHandle h, int index)
{
    return Guarded(0, [&] {
        if (!Admit(storage::exports::BULK_DeleteFile.name, index) || !h)
            return 0;
        const FixtureEntry *entry = EntryAt(*h, index);
        const fs::path folder = MediaRoot(*h) / h->table.folder;
        // Only a file lying in the listed folder may go: a raw line can serve one from elsewhere,
        // and its deleted line would then belong in another manifest.
        if (!entry || entry->kind != FixtureEntry::Kind::File || entry->source.parent_path() != folder)
            return 0;
        const fs::path source = entry->source;
        const uint32_t size = entry->size;
        std::error_code error;
        if (!fs::remove(source, error) || !camera_outside::AddDeletedLine(folder, source.filename().string(), size))
            return 0;
        const fs::path current = h->table.folder;
        return int(Prepare(*h, current));
    });
}

BULK_EXPORT int BULK_FormatMemory(BulkHandle h)
{
    return Guarded(0, [&] {
        if (!Admit(storage::exports::BULK_FormatMemory.name) || !h || h->media < 0)
            return 0;
        // Dropped before the files go, so that even after a failed format a new table has to be
        // generated.
        h->prepared = h->running = false;
        return int(camera_outside::FormatMedia(MediaRoot(*h)));
    });
}

BULK_EXPORT uint32_t BULK_GetTotalSpace(BulkHandle h)
{
    return Guarded(0u, [&] {
        if (!Admit(storage::exports::BULK_GetTotalSpace.name) || !h || h->media < 0)
            return 0u;
        // Held to the 32-bit answer: a media of 8 GiB reports 4294967295.
        return uint32_t(std::min<uint64_t>(camera_outside::ReadMediaInfo(MediaRoot(*h)).total, UINT32_MAX));
    });
}

BULK_EXPORT uint32_t BULK_GetFreeSpace(BulkHandle h)
{
    return Guarded(0u, [&] {
        if (!Admit(storage::exports::BULK_GetFreeSpace.name) || !h || h->media < 0)
            return 0u;
        return uint32_t(std::min<uint64_t>(camera_outside::ReadMediaInfo(MediaRoot(*h), true).free, UINT32_MAX));
    });
}

BULK_EXPORT uint32_t BULK_GetFWVer(BulkHandle h, uint32_t value)
{
    return Guarded(0u, [&] {
        if (!Admit(storage::exports::BULK_GetFWVer.name, int(value)) || !h)
            return 0u;
        // The answer comes from media 0 whatever the handle has switched to, and even with no
        // media chosen; the argument is only recorded.
        const fs::path root = FixtureRoot() / "0";
        return camera_outside::ReadMediaInfo(root).fwVersion;
    });
}

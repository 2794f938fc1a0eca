/*
 * Reads the camera's folder tables and files through the transfer library and reports progress in
 * one block shared with the callback. Create opens the handle and scans the picture folder;
 * DownloadAll later walks from the root, with WalkFolder and WalkTable calling each other and
 * passing listed files to DownloadOneFile. An index has meaning only for the table prepared last,
 * so the order of prepare calls matters; lastMedia_ and itemTablePrepared_ remember what the
 * camera was last told. The lookups by number and by name search the table kept from the scan and
 * send nothing to the camera.
 */
#include "camera/storage/storage_context.h"

#include "camera/common/trace.h"
#include "platform/win32/timing.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>
#include <string>

namespace storage {
namespace {

// Folders below the root a walk goes into; a loop in the camera's tables ends there.
constexpr int MaxFolderDepth = 32;

// The camera needs a moment after a size or checksum query.
void PauseAfterQuery() { win32::Sleep(10); }

// Copies a text into a fixed field, always terminated; false when it does not fit.
template <size_t N>
bool PutText(char (&field)[N], std::string_view text)
{
    // A field of N characters takes at most N - 1, leaving room for the terminator. A text that
    // does not fit leaves the field as it was; one that fits also clears what remained of a longer
    // earlier text.
    if (text.size() >= N)
        return false;
    std::memcpy(field, text.data(), text.size());
    std::memset(field + text.size(), 0, N - text.size());
    return true;
}

std::string_view FieldText(const char *field, size_t size) { return std::string_view(field, strnlen(field, size)); }

std::string Upper(std::string_view text)
{
    std::string out(text);
    // The cast matters: toupper is undefined for the negative values a plain char above 127 can
    // have.
    for (char &c : out)
        c = char(std::toupper(uint8_t(c)));
    return out;
}

} // namespace

std::unique_ptr<StorageContext> StorageContext::Create(DownloadCallback callback, void *value)
{
    const TransferLibrary *bulk = LoadTransferLibrary();
    if (!bulk)
        return nullptr;
    std::unique_ptr<StorageContext> context(new StorageContext(*bulk, callback, value));
    // When Init fails, h_ is null and the destructor then sends nothing to the library.
    context->h_ = bulk->Init();
    if (!context->h_)
        return nullptr;
    // The scan's result is not checked: a camera without a readable picture folder still gives a
    // context, with an empty table.
    context->Scan();
    return context;
}

StorageContext::StorageContext(const TransferLibrary &bulk, DownloadCallback callback, void *value)
    : bulk_(bulk), callback_(callback), value_(value)
{
}

StorageContext::~StorageContext()
{
    if (h_) {
        bulk_.CloseMedia(h_);
        bulk_.Reset(h_);
    }
}

const MediaRecord *StorageContext::MediaAt(int media) const
{
    return media == 0 || media == 1 ? &media_[size_t(media)] : nullptr;
}

// The callback gets the block itself and may change it, so callers read Skip and OutputPath only
// after this returns. Without a callback nothing can ask for an abort.
bool StorageContext::Notify()
{
    if (!callback_)
        return false;
    callback_(value_, &cbParam_);
    if (!cbParam_.Abort)
        return false;
    bulk_.AbortProcess(h_);
    return true;
}

// Records success as well as failure: ErrorNone clears an earlier error. The error is returned so
// that callers can record and return in one step.
int StorageContext::Fail(int error)
{
    if (error != ErrorNone)
        rvcam::common::DebugTrace("error %d at %s", error, cbParam_.Name);
    cbParam_.ErrorCode = uint32_t(error);
    return error;
}

bool StorageContext::FitsMedia(uint32_t size) const { return size <= bulk_.GetTotalSpace(h_); }

int StorageContext::SelectMedia(int media)
{
    if (media == lastMedia_)
        return 1;
    // The prepared table belongs to the media being left, so it must be prepared again after a
    // switch. Choosing the media that is already current keeps it.
    itemTablePrepared_ = false;
    const int switched = bulk_.SwitchMedia(h_, media);
    // Unknown after a failure: the next operation sends it again.
    lastMedia_ = switched ? media : -1;
    return switched;
}

int StorageContext::GenerateFileTable() { return itemTablePrepared_ ? 1 : PrepareItemTable(); }

int StorageContext::PrepareItemTable()
{
    const int prepared = bulk_.GenerateFileHeaderTable(h_, 0);
    itemTablePrepared_ = prepared != 0;
    return prepared;
}

bool StorageContext::DownloadToBuf(uint32_t size, uint8_t *buffer)
{
    if (!h_ || !buffer || size == 0) {
        Fail(ErrorArguments);
        return false;
    }
    cbParam_.BytesRead = 0;
    uint8_t block[512];
    uint32_t remaining = size;
    while (remaining > 0) {
        // Whole 512-byte blocks are asked for while they fit, then 64-byte packets. For 1100 bytes
        // that is 512, 512 and 64, which leaves 12; the last request still asks for 64 and keeps
        // 12 of them.
        const uint32_t ask = remaining >= 512 ? 512 : 64;
        if (ask == 64)
            cbParam_.Status = StatusData;
        uint32_t got = 0;
        if (!bulk_.Read(h_, block, ask, &got) || got == 0) {
            Fail(ErrorRead);
            return false;
        }
        // Limits the library's count to what was asked, so the copy cannot read past the block.
        got = std::min(got, ask);
        // A packet may carry more than is still wanted.
        const uint32_t kept = std::min(got, remaining);
        std::memcpy(buffer + (size - remaining), block, kept);
        remaining -= kept;
        cbParam_.BytesRead += kept;
        cbParam_.BlockSize = got;
        // Set only while DownloadOneFile reads a file's contents, so folder tables read during a
        // walk do not count towards the totals.
        if (accumulate_) {
            cbParam_.BytesDone += kept;
            grandDone_ += kept;
        }
        if (Notify()) {
            Fail(ErrorAborted);
            return false;
        }
    }
    Fail(ErrorNone);
    return true;
}

uint32_t StorageContext::GetFileByIdx(int index, uint8_t *buffer, uint32_t bufferSize)
{
    const uint32_t size = bulk_.GetFileByIdx(h_, index);
    PauseAfterQuery();
    // Without a large enough buffer this is only a size query, and the transfer it started is left
    // unread; DownloadOneFile aborts it before going on. A result above bufferSize means that no
    // bytes were copied.
    if (!buffer || size == 0 || size > bufferSize)
        return size;
    return DownloadToBuf(size, buffer) ? size : 0;
}

bool StorageContext::ReadPreparedTable(std::vector<uint8_t> &table)
{
    const uint32_t size = bulk_.GetCurrentFileHeader(h_);
    table.clear();
    // An empty table is a success with no entries, and leaves the error code untouched.
    if (size == 0)
        return true;
    if (!FitsMedia(size)) {
        Fail(ErrorFile);
        return false;
    }
    try {
        table.assign(size, 0);
    } catch (const std::bad_alloc &) {
        Fail(ErrorFile);
        return false;
    }
    return DownloadToBuf(size, table.data());
}

bool StorageContext::PreparePictureFolder()
{
    // Preparing the root replaces whichever table was prepared. The flag stays false even when the
    // picture folder is found, so GenerateFileTable will still prepare the item table by its
    // number.
    itemTablePrepared_ = false;
    std::vector<uint8_t> root;
    if (!bulk_.GenerateRootFileHeaderTable(h_) || !ReadPreparedTable(root))
        return false;
    // A trailing part shorter than an entry is ignored. The entry's position in the root is the
    // index the library expects, which holds only while the root is still the prepared table.
    for (size_t at = 0; at + FatEntrySize <= root.size(); at += FatEntrySize)
        if (IsListedFolder(&root[at]) && FatNameText(&root[at], false) == PictureFolder)
            return bulk_.GenerateFileHeaderTableByIdx(h_, int(at / FatEntrySize)) != 0;
    return false;
}

void StorageContext::Scan()
{
    media_ = {};
    lastMedia_ = -1;
    itemTablePrepared_ = false;
    cbParam_ = DownloadProgress{};
    cbParam_.FileCounter = 1;
    cbParam_.Status = StatusScanning;
    cbParam_.Media = 0;
    MediaRecord &record = media_[0];
    // Only media 0 is scanned; the record of media 1 stays empty.
    if (SelectMedia(0) && PreparePictureFolder()) {
        cbParam_.wImgType = 0;
        cbParam_.Status = StatusScanning;
        std::vector<uint8_t> table;
        if (ReadPreparedTable(table)) {
            // The size must be taken before the table is moved into the record.
            cbParam_.FileSize = uint32_t(table.size());
            record.table = std::move(table);
            record.counts = CountTable(record.table.data(), record.table.size());
            cbParam_.ValidFiles = record.counts.valid;
        }
    }
    // A failed scan shows as an empty record, not as an error code.
    cbParam_.ErrorCode = ErrorNone;
    grandTotal_ = record.counts.totalSize;
}

void StorageContext::Recount()
{
    grandTotal_ = 0;
    for (MediaRecord &record : media_) {
        record.counts = CountTable(record.table.data(), record.table.size());
        grandTotal_ += record.counts.totalSize;
    }
}

void StorageContext::ForgetEntry(int media, int index)
{
    MediaRecord &record = media_[size_t(media)];
    const size_t at = size_t(index) * FatEntrySize;
    // 0xE5 in the first byte is the FAT mark of a deleted entry. The entry keeps its place, so the
    // indexes of later entries do not shift. The media number is not checked here and must be 0 or
    // 1.
    if (at + FatEntrySize <= record.table.size())
        record.table[at] = 0xE5;
    Recount();
}

void StorageContext::ForgetMedia(int media)
{
    media_[size_t(media)] = MediaRecord{};
    Recount();
}

int StorageContext::DownloadOneFile(int index)
{
    // This first call only learns the size. It also starts a transfer, which has to be aborted
    // before the checksum query and before the callback decides whether the file is wanted.
    const uint32_t size = GetFileByIdx(index, nullptr, 0);
    if (size == 0 || !bulk_.AbortProcess(h_))
        return Fail(ErrorFile);
    cbParam_.Skip = 0;
    cbParam_.Checksum = bulk_.GetNthChecksum(h_, index);
    PauseAfterQuery();
    cbParam_.FileSize = size;
    if (callback_) {
        // At this call the callback can set Skip or fill in OutputPath, before any contents are
        // read.
        cbParam_.Status = StatusFileBegins;
        if (Notify()) {
            ++cbParam_.FileCounter;
            return Fail(ErrorAborted);
        }
        if (cbParam_.Skip) {
            Fail(ErrorNone);
            // A skipped file counts as done in full, so progress can still reach the total:
            // skipping 300 bytes of 1000 moves BytesDone on by 300.
            grandDone_ += size;
            cbParam_.TotalBytes = grandTotal_;
            cbParam_.BytesDone = grandDone_;
            cbParam_.Status = StatusFileSkipped;
            return Notify() ? Fail(ErrorAborted) : ErrorNone;
        }
    }
    // A size the media cannot hold is a bad table, not something to allocate.
    if (!FitsMedia(size))
        return Fail(ErrorFile);
    std::vector<uint8_t> buffer;
    try {
        buffer.assign(size, 0);
    } catch (const std::bad_alloc &) {
        return Fail(ErrorFile);
    }
    cbParam_.Status = StatusData;
    accumulate_ = true;
    const uint32_t got = GetFileByIdx(index, buffer.data(), size);
    accumulate_ = false;
    // The second query may give another size. If it is larger than the buffer nothing was read,
    // and if it is smaller the file is not the one announced.
    if (cbParam_.ErrorCode == ErrorNone && got != size)
        Fail(ErrorRead); // the camera changed its mind about the file
    if (cbParam_.ErrorCode != ErrorNone) {
        ++cbParam_.FileCounter;
        return int(cbParam_.ErrorCode);
    }
    // The copy ends at the field's size even if the callback filled it without a terminator.
    const std::string outputPath(FieldText(cbParam_.OutputPath, sizeof cbParam_.OutputPath));
    Fail(ProcessItem(cbParam_.wImgType, size, buffer.data(), outputPath.c_str()));
    if (cbParam_.ErrorCode == ErrorNone && callback_) {
        cbParam_.Status = StatusFileSaved;
        cbParam_.TotalBytes = grandTotal_;
        cbParam_.BytesDone = grandDone_;
        if (Notify()) {
            ++cbParam_.FileCounter;
            return Fail(ErrorAborted);
        }
    }
    ++cbParam_.FileCounter;
    return int(cbParam_.ErrorCode);
}

int StorageContext::DownloadAll(bool downloadMode)
{
    Fail(ErrorNone);
    cbParam_.wImgType = DSC_IMGTYPE_OTHER;
    cbParam_.BytesDone = 0;
    grandDone_ = 0;
    // Each walk counts from its own start.
    cbParam_.TotalBytes = media_[0].counts.totalSize;
    downloadMode_ = downloadMode;
    stop_ = false;
    // The walk prepares other tables, so the item table must be prepared again afterwards.
    itemTablePrepared_ = false;
    PutText(cbParam_.CameraPath, "0:\\");
    cbParam_.Media = 0;
    // A media that cannot be made current is reported, not passed over as an empty walk.
    const int result = SelectMedia(0) ? WalkFolder(-1, 0) : int(ErrorDirectory);
    downloadMode_ = false;
    if (result != ErrorNone && callback_) {
        cbParam_.Status = StatusError;
        cbParam_.ErrorCode = uint32_t(result);
        Notify();
    }
    // Records the result again, since the callback above had the block in hand and could have
    // changed it.
    return Fail(result);
}

int StorageContext::WalkFolder(int index, int depth)
{
    // A negative index means the root; another index refers to the parent's table, which must be
    // the prepared one at this point.
    const bool prepared = index < 0 ? bulk_.GenerateRootFileHeaderTable(h_) != 0
                                    : bulk_.GenerateFileHeaderTableByIdx(h_, index) != 0;
    if (!prepared)
        return ErrorDirectory;
    int result = WalkTable(depth);
    // Entry 1 of a folder, its "..", makes the parent current again for its remaining entries.
    if (index >= 0 && !bulk_.GenerateFileHeaderTableByIdx(h_, 1) && result == ErrorNone)
        result = ErrorDirectory;
    return result;
}

int StorageContext::WalkTable(int depth)
{
    cbParam_.Status = StatusReadingTable;
    // Each level holds its own copy of its table, so going into a subfolder does not disturb the
    // parent's loop. The indexes sent to the library still need the parent prepared again, which
    // WalkFolder does.
    std::vector<uint8_t> table;
    if (!ReadPreparedTable(table))
        return cbParam_.ErrorCode == ErrorArguments ? int(ErrorRead) : int(cbParam_.ErrorCode);
    for (size_t at = 0; at + FatEntrySize <= table.size() && !stop_; at += FatEntrySize) {
        const uint8_t *entry = &table[at];
        const int index = int(at / FatEntrySize);
        if (IsListedFile(entry)) {
            const std::string name = FatNameText(entry, false);
            PutText(cbParam_.Name, name);
            cbParam_.wImgType = ClassifyFile(FieldText(cbParam_.CameraPath, sizeof cbParam_.CameraPath), name);
            if (const int result = DownloadOneFile(index))
                return result;
        } else if (IsListedFolder(entry)) {
            const std::string parent(FieldText(cbParam_.CameraPath, sizeof cbParam_.CameraPath));
            // The root is depth 0, so a folder at depth 32 is still entered and one at 33 ends the
            // walk with an error, as does a path too long for its field.
            if (depth + 1 > MaxFolderDepth || !PutText(cbParam_.CameraPath, parent + FatNameText(entry, true)))
                return ErrorDirectory;
            if (const int result = WalkFolder(index, depth + 1))
                return result;
            // Tested after the folder has been walked, so its files are included. Without the
            // drive, "0:\QD120\" leaves "\QD120\", so a folder of that name deeper down does not
            // match. The flag then ends the loops of all levels without an error.
            if (downloadMode_ && FieldText(cbParam_.CameraPath, sizeof cbParam_.CameraPath).substr(2) == "\\QD120\\")
                stop_ = true;
            // Later entries of this table need the parent's path again, both for their type and
            // for building further folder paths.
            PutText(cbParam_.CameraPath, parent);
        }
    }
    return ErrorNone;
}

int StorageContext::FindNthValidFile(int media, int n, uint16_t *type)
{
    const MediaRecord *record = this->MediaAt(media);
    if (!record || record->table.empty() || n < 0)
        return -1;
    // Cleared first, so a number past the last file leaves an empty name.
    std::memset(cbParam_.Name, 0, sizeof cbParam_.Name);
    int seen = 0;
    for (size_t at = 0; at + FatEntrySize <= record->table.size(); at += FatEntrySize) {
        const uint8_t *entry = &record->table[at];
        // n counts from 0 over listed files only, because seen advances only when the first test
        // passes: n = 2 skips two files and takes the third. The returned index counts all
        // entries, so it can be larger than n.
        if (!IsListedFile(entry) || seen++ != n)
            continue;
        const std::string name = FatNameText(entry, false);
        PutText(cbParam_.Name, name);
        const uint16_t found = ClassifyFile(FieldText(cbParam_.CameraPath, sizeof cbParam_.CameraPath), name);
        if (type)
            *type = found;
        return int(at / FatEntrySize);
    }
    return -1;
}

int StorageContext::MapFileNameToIndex(int media, const char *name)
{
    const MediaRecord *record = this->MediaAt(media);
    if (!record || !name)
        return -1;
    // The file part of a name or path; its extension, when given, must match too.
    std::string_view file(name, strnlen(name, sizeof cbParam_.OutputPath));
    if (const auto slash = file.find_last_of("\\/"); slash != std::string_view::npos)
        file.remove_prefix(slash + 1);
    // "0:\QD120\img1.jpg" gives the key IMG1 and the extension JPG. "img1" gives no extension and
    // matches the first listed IMG1, whatever its extension.
    const auto dot = file.rfind('.');
    const std::string key = Upper(file.substr(0, dot));
    const std::string extension = dot == std::string_view::npos ? std::string() : Upper(file.substr(dot + 1));
    if (key.empty())
        return -1;
    for (size_t at = 0; at + FatEntrySize <= record->table.size(); at += FatEntrySize) {
        const uint8_t *entry = &record->table[at];
        if (!IsListedFile(entry))
            continue;
        const std::string text = FatNameText(entry, false);
        const auto entryDot = text.find('.');
        if (text.substr(0, entryDot) != key ||
            (!extension.empty() && (entryDot == std::string::npos || text.substr(entryDot + 1) != extension)))
            continue;
        // Name and type are set only on a match; a miss leaves the block's earlier values in
        // place.
        PutText(cbParam_.Name, text);
        cbParam_.wImgType = TypeOfName(text);
        return int(at / FatEntrySize);
    }
    return -1;
}

} // namespace storage

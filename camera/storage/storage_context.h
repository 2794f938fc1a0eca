#pragma once

// The storage handle: one per caller, on the caller's thread. It scans the
// on-board memory's picture folder at creation and keeps that table for the
// item operations; the walks download what the callback asks for. Every
// operation writes its outcome into the progress block's error code.

#include "camera/storage/download_progress.h"
#include "camera/storage/fat_table.h"
#include "camera/storage/outside_libraries.h"

#include <array>
#include <memory>
#include <vector>

namespace storage {

// What the scan kept of a media's picture folder.
struct MediaRecord {
    std::vector<uint8_t> table;
    TableCounts counts;
};

class StorageContext {
public:
    // Null when an outside library is missing or the transfer handle cannot be made.
    static std::unique_ptr<StorageContext> Create(DownloadCallback callback, void *value);
    ~StorageContext();
    StorageContext(const StorageContext &) = delete;
    StorageContext &operator=(const StorageContext &) = delete;

    DownloadProgress &Progress() { return cbParam_; }
    const MediaRecord *MediaAt(int media) const;
    BulkHandle Transfer() const { return h_; }
    const TransferLibrary &Bulk() const { return bulk_; }

    // The walk of the on-board memory: in download mode up to and with the
    // picture folder of the root, else everything. A StorageError.
    int DownloadAll(bool downloadMode);
    // The file at an index of the prepared table, saved where the callback says.
    int DownloadOneFile(int index);
    // Saves a downloaded item of a type at a path; a StorageError.
    int ProcessItem(int type, uint32_t size, const uint8_t *data, const char *outputPath);

    // The n-th valid file of the media's scanned table: its index, or -1.
    int FindNthValidFile(int media, int n, uint16_t *type);
    // The valid file of the media's table named by a name or path: its index, or -1.
    int MapFileNameToIndex(int media, const char *name);
    // The entry is gone from the camera: marked deleted in the kept table and no longer counted.
    void ForgetEntry(int media, int index);
    void ForgetMedia(int media);

    // Sends the switch only when the media differs from the last one: 1
    // when it is current, else the transfer library's answer (non-zero:
    // switched).
    int SelectMedia(int media);
    // Prepares the item table (the picture folder) when it is not
    // prepared: 1 when it is, else the transfer library's answer.
    int GenerateFileTable();
    // Prepares the item table afresh: a walk or another operation may have
    // prepared another. The transfer library's answer (non-zero: prepared).
    int PrepareItemTable();
    // Another table was prepared behind the item table's back.
    void ItemTableStale() { itemTablePrepared_ = false; }
    // Finds the picture folder in the root and prepares it.
    bool PreparePictureFolder();

    // Reads size bytes of the running transfer into the buffer, 512-byte
    // blocks then 64-byte packets, calling back after each.
    bool DownloadToBuf(uint32_t size, uint8_t *buffer);
    // The size of the file at an index, starting its transfer; its bytes too
    // when the buffer holds them (0 when that read failed).
    uint32_t GetFileByIdx(int index, uint8_t *buffer, uint32_t bufferSize);

    const uint32_t *Checksums() const { return checksums_.data(); }

private:
    StorageContext(const TransferLibrary &bulk, DownloadCallback callback, void *value);
    void Scan();
    // Calls back; true when the callback asked to abort (the transfer is then aborted).
    bool Notify();
    int Fail(int error);
    bool FitsMedia(uint32_t size) const;
    // The prepared table's bytes; false with the error set.
    bool ReadPreparedTable(std::vector<uint8_t> &table);
    int WalkFolder(int index, int depth);
    int WalkTable(int depth);
    void Recount();

    const TransferLibrary &bulk_;
    BulkHandle h_ = nullptr;
    DownloadCallback callback_;
    void *value_;
    DownloadProgress cbParam_{};
    std::array<MediaRecord, 2> media_;
    int lastMedia_ = -1;
    bool itemTablePrepared_ = false;
    bool downloadMode_ = false;
    bool stop_ = false;
    bool accumulate_ = false;
    uint32_t grandTotal_ = 0;
    uint32_t grandDone_ = 0;
    // Offered to callers; nothing fills it.
    std::array<uint32_t, 10000> checksums_{};
};

} // namespace storage

/*
 * Drives the KNPPCAPI_ calls against a temporary folder that plays the camera's memory. A test
 * lays out files with CameraMemory, creates a handle, which already scans the picture folder
 * QD120, and then compares return codes, saved files and the progress calls kept by a Recorder.
 * The order of setup matters: files must be in place before the handle is created, while faults
 * and read limits meant for a download are set after it. Memory, recorder and handle are declared
 * in that order, so the handle is released first, while the other two still exist. The last test
 * loads the built library by name and looks up its symbols.
 */
#include "camera/storage/knppcapi.h"
#include "camera/storage/testing/storage_fixture.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>

namespace storage {
namespace {

namespace transfer = testing::transfer;

using testing::CameraMemory;
using testing::PatternBytes;
using testing::Recorder;

// The handle for a test, released at its end.
struct Storage {
    // Without a recorder the library gets a null callback and a null value, so tests that look at
    // return codes alone also cover a handle that reports no progress.
    explicit Storage(Recorder *recorder = nullptr)
        : h(KNPPCAPI_NewInit(recorder ? &Recorder::Callback : nullptr, recorder))
    {
    }
    // Also runs when creation gave null; KNPPCAPI_Reset accepts that and answers 1, as the
    // pass-through test checks.
    ~Storage() { KNPPCAPI_Reset(h); }
    StorageHandle h;
};

// Merges runs of equal neighbours but keeps later returns to a status: 2, 2, 3, 2 becomes 2, 3, 2.
// The number of data calls depends on the file size, so comparing the collapsed list checks the
// order of phases alone.
std::vector<uint16_t> Collapsed(const std::vector<uint16_t> &statuses)
{
    std::vector<uint16_t> out;
    for (const uint16_t s : statuses)
        if (out.empty() || out.back() != s)
            out.push_back(s);
    return out;
}

TEST(StorageScanTest, CountsThePictureFolderByKind)
{
    // Seven of the entries below count as files. The empty file, the one with attribute 01, the
    // deleted one and the raw lower-case entry must all be left out of the counts and of the total
    // size.
    CameraMemory memory;
    memory.File("QD120/PIC0001.JPG", PatternBytes(1000));
    memory.File("QD120/QDV00001.JPG", PatternBytes(10));
    memory.File("QD120/QDB00001.JPG", PatternBytes(10));
    memory.File("QD120/MOV0001.AVI", PatternBytes(600));
    memory.File("QD120/SND0001.WAV", PatternBytes(10));
    memory.File("QD120/RAW0001.RAW", PatternBytes(10));
    memory.File("QD120/NOTE.TXT", PatternBytes(10));
    memory.File("QD120/EMPTY.JPG", {});
    memory.File("QD120/HIDDEN.JPG", PatternBytes(10));
    memory.Manifest("QD120", "attr HIDDEN.JPG 01");
    memory.Manifest("QD120", "deleted OLD.JPG 4000");
    memory.File("QD120/.bad", PatternBytes(10));
    memory.Manifest("QD120", "raw 70696330303030314A5047 20 .bad"); // "pic00001": lower case
    memory.File("OTHER/PIC0009.JPG", PatternBytes(10));
    Recorder recorder;
    Storage s(&recorder);
    ASSERT_NE(s.h, nullptr);

    // PIC, QDV, QDB, MOV, SND, RAW and NOTE. The last two belong to none of the five kinds below,
    // so the kinds add up to 5 while the file count is 7.
    EXPECT_EQ(KNPPCAPI_GetFileCount(s.h, 0), 7);
    const struct {
        int (*count)(StorageHandle, int *, int);
        int expected;
    } kinds[] = {{KNPPCAPI_GetNumVdoClip, 1},
                 {KNPPCAPI_GetNumLQImg, 1},
                 {KNPPCAPI_GetNumHQImg, 1},
                 {KNPPCAPI_GetNumSuperHQImg, 1},
                 {KNPPCAPI_GetNumAudio, 1}};
    // These calls return 0 for success and 1 for bad arguments. Setting count to -1 before a call
    // shows whether it was written: media 1 is valid and gives 0, whereas media 2 and a null
    // handle must leave the -1 alone.
    for (const auto &kind : kinds) {
        int count = -1;
        EXPECT_EQ(kind.count(s.h, &count, 0), 0);
        EXPECT_EQ(count, kind.expected);
        count = -1;
        EXPECT_EQ(kind.count(s.h, &count, 1), 0);
        EXPECT_EQ(count, 0) << "the card is never scanned";
        count = -1;
        EXPECT_EQ(kind.count(s.h, &count, 2), 1);
        EXPECT_EQ(kind.count(nullptr, &count, 0), 1);
        EXPECT_EQ(kind.count(s.h, nullptr, 0), 1);
        EXPECT_EQ(count, -1);
    }
    // Sizes are summed in whole blocks of 512 bytes: 1000 and 600 bytes take 1024 each, and each
    // file of 10 bytes takes 512, which makes 5120 for the seven files.
    EXPECT_EQ(KNPPCAPI_GetTotalFileSize(s.h, 0), 1024u + 512 + 512 + 1024 + 512 + 512 + 512);
    EXPECT_EQ(KNPPCAPI_GetFileCount(s.h, 2), 0);
    EXPECT_EQ(KNPPCAPI_GetFileCount(s.h, -1), 0);
    EXPECT_EQ(KNPPCAPI_GetTotalFileSize(s.h, 1), 0u);
    EXPECT_EQ(KNPPCAPI_GetFileCount(nullptr, 0), 0);

    // 2 + 10 named + 1 raw entries of the picture folder, read during the scan.
    ASSERT_FALSE(recorder.calls.empty());
    for (const auto &call : recorder.calls)
        EXPECT_TRUE(call.status == StatusScanning || call.status == StatusData) << call.status;
    // 13 entries of 32 bytes are 416 bytes, the full table including the entries that are not
    // counted.
    EXPECT_EQ(recorder.calls.back().bytesRead, 13u * 32);
}

TEST(StorageScanTest, AnOddSizedTableCountsWholeEntriesOnly)
{
    struct Case {
        const char *tableSize; // of the picture folder: ".", ".." and two files make 128 bytes
        int files;
    };
    // Whole entries are the size divided by 32, rounded down, and the first two are "." and "..".
    // So 80 bytes hold two entries and no file, 100 and 127 hold three and one file, and 128 holds
    // both files. At 1000 bytes there is room for 31 entries, but the table still has just two
    // files to count.
    const Case cases[] = {{"0", 0}, {"31", 0}, {"80", 0}, {"100", 1}, {"127", 1}, {"128", 2}, {"1000", 2}};
    for (const Case &c : cases) {
        CameraMemory memory;
        memory.File("QD120/PIC0001.JPG", PatternBytes(10));
        memory.File("QD120/PIC0002.JPG", PatternBytes(10));
        memory.Manifest("QD120", std::string("tablesize ") + c.tableSize);
        Recorder recorder;
        Storage s(&recorder);
        EXPECT_EQ(KNPPCAPI_GetFileCount(s.h, 0), c.files) << c.tableSize;
        // Drops the calls of the scan, so that what follows comes from the download. The walk must
        // find the same number of files as the scan did, or the progress totals would not fit the
        // files delivered.
        recorder.calls.clear();
        EXPECT_EQ(KNPPCAPI_Download(s.h), 0) << c.tableSize;
        EXPECT_EQ(int(recorder.Begun().size()), c.files) << c.tableSize;
    }
}

TEST(StorageScanTest, AMemoryWithoutPictureFolderCountsNothingAndStillDownloadsTheRoot)
{
    CameraMemory memory;
    memory.File("NOTE.TXT", PatternBytes(100));
    memory.File("DCIM/PIC0001.JPG", PatternBytes(100));
    Recorder recorder;
    Storage s(&recorder);
    ASSERT_NE(s.h, nullptr);
    EXPECT_EQ(KNPPCAPI_GetFileCount(s.h, 0), 0);
    EXPECT_EQ(KNPPCAPI_GetTotalFileSize(s.h, 0), 0u);

    EXPECT_EQ(KNPPCAPI_Download(s.h), 0);
    // DCIM comes before NOTE.TXT in the root and is entered as soon as it is met, so its file
    // begins first.
    EXPECT_EQ(recorder.Begun(), (std::vector<std::string>{"PIC0001.JPG", "NOTE.TXT"}));
    EXPECT_EQ(memory.Output("NOTE.TXT"), PatternBytes(100));
    for (const auto &call : recorder.calls) {
        if (call.status == StatusFileBegins) {
            // The type follows the folder as well as the name: PIC0001.JPG would be a picture in
            // QD120, but in DCIM it is reported as other.
            EXPECT_EQ(call.type, DSC_IMGTYPE_OTHER) << call.name;
        }
    }
}

// One file size with the read behaviour it should produce. A readLimit of 0 leaves reads at their
// full size; any other value caps the bytes a single read delivers.
struct ReadCase {
    const char *label;
    uint32_t size;
    uint32_t readLimit;
    std::vector<uint32_t> blocks; // block sizes of the file's reads; empty: not checked
};

class StorageReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(StorageReadTest, ReadsBlocksThenPacketsAndKeepsOnlyTheFile)
{
    const ReadCase &c = GetParam();
    CameraMemory memory;
    memory.File("QD120/PIC0001.JPG", PatternBytes(c.size, 3));
    Recorder recorder;
    Storage s(&recorder);
    recorder.calls.clear();
    // Set after the handle exists, so the scan at creation has already run with full reads.
    transfer::SetReadLimit(c.readLimit);

    ASSERT_EQ(KNPPCAPI_Download(s.h), 0);
    EXPECT_EQ(memory.Output("PIC0001.JPG"), PatternBytes(c.size, 3));
    std::vector<uint32_t> blocks;
    uint32_t lastRead = 0;
    // Table reads report StatusData too. Collecting starts at StatusFileBegins, so their packets
    // do not mix with the blocks of the file.
    bool inFile = false;
    for (const auto &call : recorder.calls) {
        if (call.status == StatusFileBegins)
            inFile = true;
        else if (inFile && call.status == StatusData) {
            blocks.push_back(call.blockSize);
            lastRead = call.bytesRead;
        }
    }
    if (!c.blocks.empty()) {
        EXPECT_EQ(blocks, c.blocks);
    }
    // A file of 40 bytes is fetched with one packet of 64. The count reported and the saved file
    // must still end at 40, without the padding.
    EXPECT_EQ(lastRead, c.size);
    EXPECT_EQ(recorder.calls.back().status, StatusFileSaved);
    EXPECT_EQ(recorder.calls.back().bytesDone, c.size);
}

// Reads ask for 512 bytes while at least that much is left, then for packets of 64. With 1000
// bytes, one block leaves 488, which takes eight packets. With reads cut to 100 bytes, the
// remainder goes 900, 800, 700, 600, 500; after five short blocks it is below 512, and the last
// 500 bytes again take eight packets. The size 513 checks the edge, with a single byte left for a
// packet.
INSTANTIATE_TEST_SUITE_P(
    Sizes, StorageReadTest,
    ::testing::Values(ReadCase{"thousand", 1000, 0, {512, 64, 64, 64, 64, 64, 64, 64, 64}},
                      ReadCase{"underOnePacket", 40, 0, {64}}, ReadCase{"oneByte", 1, 0, {64}},
                      ReadCase{"oneBlock", 512, 0, {512}}, ReadCase{"blockAndByte", 513, 0, {512, 64}},
                      ReadCase{"shortReads", 1000, 100, {100, 100, 100, 100, 100, 64, 64, 64, 64, 64, 64, 64, 64}},
                      ReadCase{"oddShortReads", 5000, 7, {}}),
    [](const auto &test) { return std::string(test.param.label); });

// The root: A.TXT, DCIM\ (a QD120\ inside, then X.JPG), QD120\, ZLAST\.
void WalkFixture(CameraMemory &memory)
{
    // Each file has its own size, from 10 to 60 bytes, so a test can tell from a size or its
    // content which file it was given.
    memory.File("A.TXT", PatternBytes(10));
    memory.File("DCIM/X.JPG", PatternBytes(20));
    memory.File("DCIM/QD120/Y.JPG", PatternBytes(30));
    memory.File("QD120/PIC0001.JPG", PatternBytes(40));
    memory.File("QD120/SND0001.WAV", PatternBytes(50));
    memory.File("ZLAST/Z.JPG", PatternBytes(60));
}

TEST(StorageWalkTest, DownloadStopsAfterThePictureFolderOfTheRootAndAllGoesOn)
{
    struct Case {
        int (*walk)(StorageHandle);
        std::vector<std::string> files;
    };
    // The two walks differ in the last file alone. KNPPCAPI_Download ends once QD120 of the root
    // is done and never enters ZLAST; the QD120 inside DCIM does not end it, since X.JPG and the
    // root's own picture folder still follow.
    const Case cases[] = {
        {KNPPCAPI_Download, {"A.TXT", "Y.JPG", "X.JPG", "PIC0001.JPG", "SND0001.WAV"}},
        {KNPPCAPI_DownloadAll, {"A.TXT", "Y.JPG", "X.JPG", "PIC0001.JPG", "SND0001.WAV", "Z.JPG"}},
    };
    for (const Case &c : cases) {
        CameraMemory memory;
        WalkFixture(memory);
        Recorder recorder;
        Storage s(&recorder);
        EXPECT_EQ(c.walk(s.h), 0);
        EXPECT_EQ(recorder.Begun(), c.files);
        std::vector<std::string> where;
        std::vector<uint16_t> types;
        for (const auto &call : recorder.calls)
            if (call.status == StatusFileBegins) {
                where.push_back(call.cameraPath);
                types.push_back(call.type);
            }
        // Folder and type of the six files in walk order. Y.JPG gets the same type as the files
        // outside the picture folder, although its folder is also named QD120.
        const std::vector<std::string> paths = {"0:\\",        "0:\\DCIM\\QD120\\", "0:\\DCIM\\",
                                                "0:\\QD120\\", "0:\\QD120\\",       "0:\\ZLAST\\"};
        const std::vector<uint16_t> kinds = {23, 23, 23, DSC_IMGTYPE_HIRES, DSC_IMGTYPE_AUDIO, 23};
        // The shorter walk is a prefix of the longer one, so its five files are compared with the
        // first five expected values.
        EXPECT_EQ(where, std::vector<std::string>(paths.begin(), paths.begin() + long(c.files.size())));
        EXPECT_EQ(types, std::vector<uint16_t>(kinds.begin(), kinds.begin() + long(c.files.size())));
        EXPECT_EQ(memory.Output("Y.JPG"), PatternBytes(30));
        EXPECT_EQ(Collapsed(recorder.Statuses()).back(), StatusFileSaved);
    }
}

TEST(StorageWalkTest, EachFileBeginsIsReadAndIsSavedOrSkippedInOrder)
{
    CameraMemory memory;
    memory.File("QD120/PIC0001.JPG", PatternBytes(600));
    memory.File("QD120/PIC0002.JPG", PatternBytes(600));
    Recorder recorder;
    // Skips the first file when it begins. The recorder has already filled in an output path by
    // then, so the file stays unsaved because of Skip and not for want of a path.
    recorder.answer = [](DownloadProgress &p) {
        if (p.Status == StatusFileBegins && std::string(p.Name) == "PIC0001.JPG")
            p.Skip = 1;
    };
    Storage s(&recorder);
    recorder.calls.clear();
    ASSERT_EQ(KNPPCAPI_Download(s.h), 0);

    // Keeps the calls that carry a name and are not about reading a table, which leaves the life
    // of each file plus the table packets described below.
    std::vector<uint16_t> files;
    for (const auto &call : recorder.calls)
        if (!call.name.empty() && call.status != StatusReadingTable)
            files.push_back(call.status);
    // The tables' packets come first with the status of data (2); then the two files.
    const auto first = std::find(files.begin(), files.end(), uint16_t(StatusFileBegins));
    // A skipped file goes straight from begin to skipped, with no data call between; the next file
    // then runs through begin, data and saved.
    EXPECT_EQ(
        Collapsed(std::vector<uint16_t>(first, files.end())),
        (std::vector<uint16_t>{StatusFileBegins, StatusFileSkipped, StatusFileBegins, StatusData, StatusFileSaved}));
    EXPECT_TRUE(memory.Output("PIC0001.JPG").empty());
    EXPECT_EQ(memory.Output("PIC0002.JPG"), PatternBytes(600));
    // Both files counted in the walk's bytes, each walk from its own start.
    EXPECT_EQ(recorder.calls.back().bytesDone, 1200u);
    // The total uses whole blocks, 1024 for each file of 600 bytes, while bytesDone adds the plain
    // sizes. A finished walk therefore ends at 1200 of 2048, and the two are not expected to meet.
    EXPECT_EQ(recorder.calls.back().totalBytes, 2048u);
    // The second walk must give the same figures; counters carried over from the first would show
    // 2400.
    recorder.calls.clear();
    ASSERT_EQ(KNPPCAPI_Download(s.h), 0);
    EXPECT_EQ(recorder.calls.back().totalBytes, 2048u);
    EXPECT_EQ(recorder.calls.back().bytesDone, 1200u);
}

// One way for a download to fail. The three functions may be null, which means that step is left
// out. The result is expected twice: as the return value and as the error code of the last
// progress call.
struct FaultCase {
    const char *label;
    std::function<void(CameraMemory &)> fixture; // beyond QD120\PIC0001.JPG of 1000 bytes
    std::function<void()> switches;              // after creation
    std::function<void(DownloadProgress &)> answer;
    int result;
};

class StorageFaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(StorageFaultTest, EndsTheWalkWithItsCodeAndSavesNothingHalfDone)
{
    const FaultCase &c = GetParam();
    CameraMemory memory;
    memory.File("QD120/PIC0001.JPG", PatternBytes(1000));
    if (c.fixture)
        c.fixture(memory);
    Recorder recorder;
    recorder.answer = c.answer;
    Storage s(&recorder);
    ASSERT_NE(s.h, nullptr);
    // Creating the handle uses the transfer calls too. Switching a fault on here keeps the scan
    // intact and makes the count in FailCall start with the download.
    if (c.switches)
        c.switches();
    recorder.calls.clear();

    EXPECT_EQ(KNPPCAPI_Download(s.h), c.result);
    // Holds also for faults in the middle of the data: part of a file must not remain under its
    // final name.
    EXPECT_FALSE(std::filesystem::exists(memory.Outputs() / "PIC0001.JPG"));
    ASSERT_FALSE(recorder.calls.empty());
    EXPECT_EQ(recorder.calls.back().status, StatusError);
    EXPECT_EQ(recorder.calls.back().errorCode, uint32_t(c.result));
}

// Checks the name as well as the status, because table packets also arrive as StatusData and would
// otherwise stop the walk before the file is reached.
void AbortAt(DownloadProgress &p, uint16_t status)
{
    if (p.Status == status && std::string(p.Name) == "PIC0001.JPG")
        p.Abort = 1;
}

// The number given to FailCall picks the call that fails, counted from that moment; 0 makes the
// call fail for good. The position decides the code: the first BULK_GetFileByIdx is the size query
// and gives ErrorFile, the second starts the real transfer and gives ErrorRead. Faults placed in
// folders such as AAA work because the walk enters those before QD120, so PIC0001.JPG has not been
// saved when the walk ends.
INSTANTIATE_TEST_SUITE_P(
    Faults, StorageFaultTest,
    ::testing::Values(
        FaultCase{"readFails", nullptr, [] { transfer::FailCall("BULK_Read", 0); }, nullptr, ErrorRead},
        // Tables of 96 bytes pass; the file's transfer stops at 200 bytes.
        FaultCase{"readDeliversNothing", nullptr, [] { transfer::SetTransferCut(200); }, nullptr, ErrorRead},
        FaultCase{"rootNotPrepared", nullptr, [] { transfer::FailCall("BULK_GenerateRootFileHeaderTable", 1); },
                  nullptr, ErrorDirectory},
        FaultCase{"folderNotPrepared", nullptr, [] { transfer::FailCall("BULK_GenerateFileHeaderTableByIdx", 1); },
                  nullptr, ErrorDirectory},
        // An empty folder before the picture folder: its ".." fails.
        FaultCase{"parentNotPrepared", [](CameraMemory &m) { m.Folder("AAA"); },
                  [] { transfer::FailCall("BULK_GenerateFileHeaderTableByIdx", 2); }, nullptr, ErrorDirectory},
        FaultCase{"loop", [](CameraMemory &m) { m.Manifest("AAA", "loop AGAIN AAA"); }, nullptr, nullptr,
                  ErrorDirectory},
        FaultCase{"longPath",
                  [](CameraMemory &m) {
                      std::string path;
                      // Sixty times nine characters after the "A" make a folder path of 541
                      // characters, which the walk must refuse with a directory error.
                      for (int i = 0; i < 60; ++i)
                          path += "FOLDER01/";
                      m.File("A" + path + "F.TXT", PatternBytes(10));
                  },
                  nullptr, nullptr, ErrorDirectory},
        FaultCase{"sizeQueryFails", nullptr, [] { transfer::FailCall("BULK_GetFileByIdx", 1); }, nullptr, ErrorFile},
        FaultCase{"abortFails", nullptr, [] { transfer::FailCall("BULK_AbortProcess", 1); }, nullptr, ErrorFile},
        FaultCase{"sizeBeyondMedia",
                  [](CameraMemory &m) {
                      // The media has 65536 bytes in all, yet the entry claims 4000000000. Such a
                      // size must be refused as a file error before the data is read.
                      m.Manifest("", "space 65536");
                      m.Manifest("QD120", "size PIC0001.JPG 4000000000");
                  },
                  nullptr, nullptr, ErrorFile},
        FaultCase{"fileChangesSize", nullptr, [] { transfer::FailCall("BULK_GetFileByIdx", 2); }, nullptr, ErrorRead},
        FaultCase{"abortAtBegin", nullptr, nullptr, [](DownloadProgress &p) { AbortAt(p, StatusFileBegins); },
                  ErrorAborted},
        FaultCase{"abortInData", nullptr, nullptr, [](DownloadProgress &p) { AbortAt(p, StatusData); }, ErrorAborted},
        FaultCase{"outputFolderMissing", nullptr, nullptr,
                  [](DownloadProgress &p) {
                      // This runs after the recorder has put in its own path, so the copy replaces
                      // a valid one with a folder that does not exist.
                      if (p.Status == StatusFileBegins)
                          std::strcpy(p.OutputPath, "C:\\MISSING\\PIC0001.JPG");
                  },
                  ErrorOutput},
        FaultCase{"noOutputPath", nullptr, nullptr,
                  [](DownloadProgress &p) {
                      // An empty path at the begin of a file, without Skip, counts as a bad
                      // argument and not as a request to skip.
                      if (p.Status == StatusFileBegins)
                          std::memset(p.OutputPath, 0, sizeof p.OutputPath);
                  },
                  ErrorArguments}),
    [](const auto &test) { return std::string(test.param.label); });

TEST(StorageWalkTest, AnErrorKeepsTheFilesAlreadySaved)
{
    CameraMemory memory;
    memory.File("QD120/PIC0001.JPG", PatternBytes(700));
    memory.File("QD120/PIC0002.JPG", PatternBytes(700));
    Recorder recorder;
    // Stops in the second file, once the first is complete. The first must stay on disk, and the
    // aborted file must remain on the camera with nothing saved for it.
    recorder.answer = [](DownloadProgress &p) {
        if (p.Status == StatusData && std::string(p.Name) == "PIC0002.JPG")
            p.Abort = 1;
    };
    Storage s(&recorder);
    EXPECT_EQ(KNPPCAPI_Download(s.h), ErrorAborted);
    EXPECT_EQ(memory.Output("PIC0001.JPG"), PatternBytes(700));
    EXPECT_FALSE(std::filesystem::exists(memory.Outputs() / "PIC0002.JPG"));
    EXPECT_TRUE(memory.Exists("QD120/PIC0002.JPG"));
}

TEST(StorageWalkTest, AFolderMissingFromTheMediaIsReportedNotPassedOver)
{
    CameraMemory memory;
    memory.File("QD120/PIC0001.JPG", PatternBytes(10));
    Recorder recorder;
    // Switched on before the handle is created, so both the switch during creation and the later
    // one in the download fail. Creation still gives a usable handle; the counts are 0, and the
    // download returns the error.
    transfer::FailCall("BULK_SwitchMedia", 0);
    Storage s(&recorder);
    EXPECT_EQ(KNPPCAPI_GetFileCount(s.h, 0), 0);
    EXPECT_EQ(KNPPCAPI_Download(s.h), ErrorDirectory);
    EXPECT_EQ(KNPPCAPI_Download(nullptr), ErrorArguments);
    EXPECT_EQ(KNPPCAPI_DownloadAll(nullptr), ErrorArguments);
}

TEST(StorageMediaTest, SwitchesOnlyWhenTheMediaChanges)
{
    CameraMemory memory;
    memory.File("QD120/PIC0001.JPG", PatternBytes(10));
    // Adds a second media next to the first, so that switching to 1 has a folder to reach.
    std::filesystem::create_directories(memory.Media().parent_path() / "1");
    Recorder recorder;
    Storage s(&recorder);
    // Creation switches to media 0 once. The handle remembers this, so the next three calls for
    // media 0 send nothing and the count stays at 1.
    EXPECT_EQ(transfer::CallCount("BULK_SwitchMedia"), 1);
    EXPECT_EQ(KNPPCAPI_SwitchMedia(s.h, 0), 1);
    ASSERT_EQ(KNPPCAPI_Download(s.h), 0);
    EXPECT_NE(KNPPCAPI_GetTotalSpace(s.h, 0), 0u);
    EXPECT_EQ(transfer::CallCount("BULK_SwitchMedia"), 1);
    // Asking for the free space of media 1 switches to it, which makes two calls; the explicit
    // switch after it finds the media current and still answers 1.
    EXPECT_NE(KNPPCAPI_GetFreeSpace(s.h, 1), 0u);
    EXPECT_EQ(KNPPCAPI_SwitchMedia(s.h, 1), 1);
    EXPECT_EQ(KNPPCAPI_GetSwitchMediaStatus(s.h), 1);
    EXPECT_EQ(transfer::CallCount("BULK_SwitchMedia"), 2);
    EXPECT_EQ(transfer::LastArgument("BULK_SwitchMedia"), 1);
    int16_t type = 0;
    // The handle is on media 1 by now, so fetching an item of media 0 switches back by itself.
    // With no buffer it returns the size, 10 bytes.
    EXPECT_EQ(KNPPCAPI_DownloadItem(s.h, 0, 0, nullptr, 0, &type), 10u);
    EXPECT_EQ(transfer::CallCount("BULK_SwitchMedia"), 3);
    // Bad media never reach the camera.
    EXPECT_EQ(KNPPCAPI_SwitchMedia(s.h, 2), 0);
    // 65536 has zero in its low 16 bits. It must be rejected at full width, or it would pass for
    // media 0.
    EXPECT_EQ(KNPPCAPI_SwitchMedia(s.h, 65536), 0);
    EXPECT_EQ(KNPPCAPI_GetTotalSpace(s.h, 2), 0u);
    EXPECT_EQ(KNPPCAPI_SwitchMedia(nullptr, 0), 0);
    EXPECT_EQ(KNPPCAPI_GetSwitchMediaStatus(nullptr), 255);
    EXPECT_EQ(transfer::CallCount("BULK_SwitchMedia"), 3);
}

TEST(StorageMediaTest, TheSwitchAndTheItemTableAnswerWhatTheTransferLibraryAnswered)
{
    CameraMemory memory;
    memory.File("QD120/PIC0001.JPG", PatternBytes(10));
    std::filesystem::create_directories(memory.Media().parent_path() / "1");
    Storage s;
    // Gives success an unusual value, so the test can tell an answer handed on from the transfer
    // library (7 or 5) from the plain 1 the handle gives when nothing needs sending.
    transfer::SetSuccessAnswer("BULK_SwitchMedia", 7);
    transfer::SetSuccessAnswer("BULK_GenerateFileHeaderTable", 5);
    EXPECT_EQ(KNPPCAPI_SwitchMedia(s.h, 1), 7) << "sent";
    EXPECT_EQ(KNPPCAPI_SwitchMedia(s.h, 1), 1) << "already current";
    // The 1 means the next call from here on, whatever was sent before. A failed switch must not
    // be remembered as done: the same request afterwards is sent again and answers 7, not 1.
    transfer::FailCall("BULK_SwitchMedia", 1);
    EXPECT_EQ(KNPPCAPI_SwitchMedia(s.h, 0), 0);
    EXPECT_EQ(KNPPCAPI_SwitchMedia(s.h, 0), 7) << "sent again after the failure";
    EXPECT_EQ(KNPPCAPI_GenerateFileTable(s.h), 5) << "prepared now";
    EXPECT_EQ(KNPPCAPI_GenerateFileTable(s.h), 1) << "already prepared";
    // Going to media 1 and back makes the prepared table stale. The next request is sent again,
    // which shows because the fault set below reaches it.
    EXPECT_EQ(KNPPCAPI_SwitchMedia(s.h, 1), 7);
    EXPECT_EQ(KNPPCAPI_SwitchMedia(s.h, 0), 7);
    transfer::FailCall("BULK_GenerateFileHeaderTable", 1);
    EXPECT_EQ(KNPPCAPI_GenerateFileTable(s.h), 0);
    EXPECT_EQ(KNPPCAPI_GenerateFileTable(s.h), 5);
}

TEST(StorageItemTest, DownloadsItemsByNumberFromThePictureFolderAlsoAfterAWalk)
{
    CameraMemory memory;
    WalkFixture(memory);
    Recorder recorder;
    Storage s(&recorder);
    int16_t type = -1;
    // Items are numbered from 0 over the files of the picture folder: PIC0001.JPG is 0 and
    // SND0001.WAV, with 50 bytes, is 1.
    EXPECT_EQ(KNPPCAPI_DownloadItem(s.h, 0, 1, nullptr, 0, &type), 50u) << "the size only";
    EXPECT_EQ(type, DSC_IMGTYPE_OTHER) << "no camera path yet";
    ASSERT_EQ(KNPPCAPI_DownloadAll(s.h), 0);
    // The type depends on the camera path the handle holds. With the picture folder set, the same
    // item that was reported as other above becomes audio.
    ASSERT_EQ(KNPPCAPI_SetDownloadPath(s.h, "0:\\QD120\\"), 1);

    std::vector<uint8_t> buffer(100, 0xAA);
    EXPECT_EQ(KNPPCAPI_DownloadItem(s.h, 0, 1, buffer.data(), uint32_t(buffer.size()), &type), 50u);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 50), PatternBytes(50));
    EXPECT_EQ(type, DSC_IMGTYPE_AUDIO);
    // The buffer is one byte short, so the return value tells the caller how much room is needed.
    // Zero is kept for items that cannot be found, as in the next three calls.
    EXPECT_EQ(KNPPCAPI_DownloadItem(s.h, 0, 1, buffer.data(), 49, &type), 50u) << "too small: the size only";
    EXPECT_EQ(KNPPCAPI_DownloadItem(s.h, 0, 2, buffer.data(), 100, &type), 0u);
    EXPECT_EQ(KNPPCAPI_DownloadItem(s.h, 1, 0, buffer.data(), 100, &type), 0u);
    EXPECT_EQ(KNPPCAPI_DownloadItem(nullptr, 0, 0, buffer.data(), 100, &type), 0u);

    uint8_t entry[32] = {};
    EXPECT_EQ(KNPPCAPI_GetFatEntry(s.h, 0, 0, entry), 1);
    // A FAT entry stores the name in eight characters and the extension in three, padded with
    // spaces and without the dot.
    EXPECT_EQ(std::string(reinterpret_cast<char *>(entry), 11), "PIC0001 JPG");
    // Offset 28 of a FAT entry holds the lowest byte of the size, here 40.
    EXPECT_EQ(entry[28], 40);
    EXPECT_EQ(KNPPCAPI_GetFatEntry(s.h, 0, 2, entry), 0);
    EXPECT_EQ(KNPPCAPI_GetFatEntry(s.h, 0, 0, nullptr), 0);
}

TEST(StorageItemTest, DownloadsByExactName)
{
    struct Case {
        const char *name;
        const char *saved; // the output file, or null when nothing matches
        std::vector<uint8_t> bytes;
    };
    // The last part of the path selects the file. Case is ignored and the extension may be left
    // out, but the rest must match in full: PIC is not PIC1, IC1.JPG is not the tail of PIC1.JPG,
    // and a wrong extension or an empty name finds nothing. The saved file keeps the spelling of
    // the request, as pic1.jpg shows.
    const Case cases[] = {
        {"C:\\OUT\\PIC1.JPG", "PIC1.JPG", PatternBytes(11)},
        {"C:\\OUT\\PIC10.JPG", "PIC10.JPG", PatternBytes(12)},
        {"C:\\OUT\\pic1.jpg", "pic1.jpg", PatternBytes(11)},
        {"C:\\OUT\\SND1", "SND1", PatternBytes(13)},
        {"C:\\OUT\\PIC", nullptr, {}},
        {"C:\\OUT\\IC1.JPG", nullptr, {}},
        {"C:\\OUT\\PIC1.WAV", nullptr, {}},
        {"C:\\OUT\\.JPG", nullptr, {}},
    };
    for (const Case &c : cases) {
        CameraMemory memory;
        memory.File("QD120/PIC1.JPG", PatternBytes(11));
        memory.File("QD120/PIC10.JPG", PatternBytes(12));
        memory.File("QD120/SND1.WAV", PatternBytes(13));
        memory.File("OTHER/X.TXT", PatternBytes(14));
        Recorder recorder;
        Storage s(&recorder);
        ASSERT_EQ(KNPPCAPI_DownloadAll(s.h), 0) << "leaves another folder prepared";
        // Clears what the walk saved, so a file found below can come only from the call by name.
        std::filesystem::remove_all(memory.Outputs());
        std::filesystem::create_directories(memory.Outputs());
        // Otherwise the recorder would overwrite the path given in the call with one built from
        // the camera's own name.
        recorder.choosePath = false;
        EXPECT_EQ(KNPPCAPI_DownloadOneFileByName(s.h, 0, c.name), c.saved ? 1 : 0) << c.name;
        if (c.saved) {
            EXPECT_EQ(memory.Output(c.saved), c.bytes) << c.name;
        }
    }
    CameraMemory memory;
    memory.File("QD120/PIC1.JPG", PatternBytes(11));
    Storage s;
    EXPECT_EQ(KNPPCAPI_DownloadOneFileByName(s.h, 1, "C:\\OUT\\PIC1.JPG"), 0);
    EXPECT_EQ(KNPPCAPI_DownloadOneFileByName(s.h, 0, nullptr), 0);
    EXPECT_EQ(KNPPCAPI_DownloadOneFileByName(nullptr, 0, "PIC1.JPG"), 0);
    // The path has 312 characters. It must be refused even though its last part names an existing
    // file.
    EXPECT_EQ(KNPPCAPI_DownloadOneFileByName(s.h, 0, ("C:\\" + std::string(300, 'A') + "\\PIC1.JPG").c_str()), 0);
}

TEST(StorageItemTest, DeletesByNameOrNumberAndKeepsTheCountsTrue)
{
    struct Case {
        const char *label;
        int (*remove)(StorageHandle);
    };
    // Both ways remove the same file, SND1.WAV, which is number 1, so one set of checks serves for
    // both.
    const Case cases[] = {
        {"byName", [](StorageHandle h) { return KNPPCAPI_DeleteByName(h, 0, "SND1.WAV"); }},
        {"byNumber", [](StorageHandle h) { return KNPPCAPI_DeleteFile(h, 0, 1); }},
    };
    for (const Case &c : cases) {
        CameraMemory memory;
        memory.File("QD120/PIC1.JPG", PatternBytes(11));
        memory.File("QD120/SND1.WAV", PatternBytes(600));
        memory.File("QD120/SND2.WAV", PatternBytes(13));
        Recorder recorder;
        Storage s(&recorder);
        ASSERT_EQ(KNPPCAPI_DownloadAll(s.h), 0);
        EXPECT_EQ(c.remove(s.h), 1) << c.label;
        EXPECT_FALSE(memory.Exists("QD120/SND1.WAV")) << c.label;
        EXPECT_EQ(KNPPCAPI_GetFileCount(s.h, 0), 2) << c.label;
        int audio = 0;
        EXPECT_EQ(KNPPCAPI_GetNumAudio(s.h, &audio, 0), 0);
        EXPECT_EQ(audio, 1) << c.label;
        // The files of 11 and 13 bytes are left, one block of 512 each; the 1024 bytes of SND1.WAV
        // must be gone from the total.
        EXPECT_EQ(KNPPCAPI_GetTotalFileSize(s.h, 0), 1024u) << c.label;
        // Later numbers skip the deleted entry, and reach the right file on the camera.
        uint8_t entry[32] = {};
        // SND2.WAV was number 2 and moves up to 1, though its place in the camera's table is still
        // behind the deleted entry. The handle has to translate the number, or the second delete
        // would hit the wrong entry.
        ASSERT_EQ(KNPPCAPI_GetFatEntry(s.h, 0, 1, entry), 1);
        EXPECT_EQ(std::string(reinterpret_cast<char *>(entry), 11), "SND2    WAV") << c.label;
        EXPECT_EQ(KNPPCAPI_DeleteFile(s.h, 0, 1), 1) << c.label;
        EXPECT_FALSE(memory.Exists("QD120/SND2.WAV")) << c.label;
        EXPECT_TRUE(memory.Exists("QD120/PIC1.JPG")) << c.label;
        EXPECT_EQ(KNPPCAPI_GetFileCount(s.h, 0), 1) << c.label;
    }
    CameraMemory memory;
    memory.File("QD120/PIC1.JPG", PatternBytes(11));
    Storage s;
    // The folder has one file, number 0, so 1 and -1 are both out of range. Deleting by name needs
    // the whole name as well: PIC must not remove PIC1.JPG.
    EXPECT_EQ(KNPPCAPI_DeleteFile(s.h, 0, 1), 0);
    EXPECT_EQ(KNPPCAPI_DeleteFile(s.h, 0, -1), 0);
    EXPECT_EQ(KNPPCAPI_DeleteFile(s.h, 2, 0), 0);
    EXPECT_EQ(KNPPCAPI_DeleteByName(s.h, 0, "PIC"), 0);
    EXPECT_EQ(KNPPCAPI_DeleteByName(s.h, 0, nullptr), 0);
    EXPECT_EQ(KNPPCAPI_DeleteByName(nullptr, 0, "PIC1.JPG"), 0);
    transfer::FailCall("BULK_DeleteFile", 1);
    EXPECT_EQ(KNPPCAPI_DeleteByName(s.h, 0, "PIC1.JPG"), 0);
    EXPECT_EQ(KNPPCAPI_GetFileCount(s.h, 0), 1) << "a failed delete changes nothing";
    EXPECT_TRUE(memory.Exists("QD120/PIC1.JPG"));
}

TEST(StorageItemTest, FormatEmptiesTheMediaAndClearsEveryCount)
{
    CameraMemory memory;
    memory.File("QD120/PIC1.JPG", PatternBytes(11));
    memory.File("QD120/SND1.WAV", PatternBytes(12));
    memory.File("DCIM/X.JPG", PatternBytes(12));
    Storage s;
    // Two and not three, since the file in DCIM lies outside the picture folder. The format
    // removes it all the same.
    ASSERT_EQ(KNPPCAPI_GetFileCount(s.h, 0), 2);
    EXPECT_EQ(KNPPCAPI_EraseAllFile(s.h, 0), 0);
    EXPECT_FALSE(memory.Exists("QD120"));
    EXPECT_FALSE(memory.Exists("DCIM"));
    EXPECT_EQ(KNPPCAPI_GetFileCount(s.h, 0), 0);
    EXPECT_EQ(KNPPCAPI_GetTotalFileSize(s.h, 0), 0u);
    int audio = -1;
    EXPECT_EQ(KNPPCAPI_GetNumAudio(s.h, &audio, 0), 0);
    EXPECT_EQ(audio, 0);
    uint8_t entry[32];
    EXPECT_EQ(KNPPCAPI_GetFatEntry(s.h, 0, 0, entry), 0);

    transfer::FailCall("BULK_FormatMemory", 1);
    // The two format calls report in opposite ways. KNPPCAPI_EraseAllFile returns 0 for success,
    // ErrorFormat for a failed format and 1 for a null handle, whereas KNPPCAPI_FormatMemory
    // returns 1 for success and 0 for failure.
    EXPECT_EQ(KNPPCAPI_EraseAllFile(s.h, 0), ErrorFormat);
    EXPECT_EQ(KNPPCAPI_FormatMemory(s.h, 0), 1);
    EXPECT_EQ(KNPPCAPI_FormatMemory(s.h, 2), 0);
    EXPECT_EQ(KNPPCAPI_EraseAllFile(nullptr, 0), 1);
    EXPECT_EQ(KNPPCAPI_FormatMemory(nullptr, 0), 0);
}

TEST(StoragePassThroughTest, TablesFirmwarePathsAndChecksums)
{
    CameraMemory memory;
    memory.File("QD120/PIC1.JPG", PatternBytes(11));
    memory.Manifest("", "fwver 0x0307");
    Storage s;
    EXPECT_EQ(KNPPCAPI_GetFWVer(s.h, 5), 0x0307u);
    EXPECT_EQ(transfer::LastArgument("BULK_GetFWVer"), 5);
    EXPECT_EQ(KNPPCAPI_GetFWVer(nullptr, 5), 0u);

    EXPECT_EQ(KNPPCAPI_GenerateFileTable(s.h), 1);
    EXPECT_EQ(KNPPCAPI_GenerateFileTable(nullptr), 0);
    // The picture folder's table: ".", ".." and the file.
    std::vector<uint8_t> table(200, 0xAA);
    // Three entries of 32 bytes make 96. The call returns that size even when it copies nothing,
    // so a caller can ask with a null buffer first. A buffer of 95 bytes is left untouched, not
    // filled in part.
    EXPECT_EQ(KNPPCAPI_GetFileTable(s.h, 0, 0, nullptr), 96u);
    EXPECT_EQ(KNPPCAPI_GetFileTable(s.h, 0, 95, table.data()), 96u);
    EXPECT_EQ(table[0], 0xAA);
    EXPECT_EQ(KNPPCAPI_GetFileTable(s.h, 0, 200, table.data()), 96u);
    // The file is the third entry and starts at byte 64, behind "." and "..".
    EXPECT_EQ(std::string(reinterpret_cast<char *>(&table[64]), 11), "PIC1    JPG");
    EXPECT_EQ(table[96], 0xAA) << "nothing past the table";
    EXPECT_EQ(KNPPCAPI_GetFileTable(s.h, 7, 200, table.data()), 0u);
    EXPECT_EQ(KNPPCAPI_GetFileTable(nullptr, 0, 200, table.data()), 0u);

    EXPECT_EQ(KNPPCAPI_SetDownloadPath(s.h, std::string(600, 'X').c_str()), 1);
    EXPECT_EQ(KNPPCAPI_SetDownloadPath(s.h, nullptr), 0);
    EXPECT_EQ(KNPPCAPI_SetDownloadPath(nullptr, "0:\\"), 0);
    int count = -1;
    // Gives a pointer, but a count of 0. The count is also set to 0 for a null handle, so a loop
    // over it does nothing in either case.
    EXPECT_NE(KNPPCAPI_GetAllChkSum(s.h, &count), nullptr);
    EXPECT_EQ(count, 0);
    count = -1;
    EXPECT_EQ(KNPPCAPI_GetAllChkSum(nullptr, &count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_NE(KNPPCAPI_AbortProcess(s.h), 0);
    EXPECT_EQ(KNPPCAPI_AbortProcess(nullptr), 0);
    EXPECT_EQ(KNPPCAPI_Reset(nullptr), 1);
}

TEST(StorageLibraryTest, LoadsByNameWithItsExportsOnly)
{
    // RTLD_NOW resolves all undefined functions at once, so a missing dependency fails here and
    // not at a later call. RTLD_LOCAL keeps the symbols out of the lookup for other libraries. The
    // folder macro must be a string literal, as it is joined to the file name at compile time.
    void *library = ::dlopen(CALVANE_PROGRAM_DIR "/libRvcamAp.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    const char *exports[] = {
        "KNPPCAPI_NewInit",
        "KNPPCAPI_Reset",
        "KNPPCAPI_Download",
        "KNPPCAPI_DownloadAll",
        "KNPPCAPI_DownloadOneFileByName",
        "KNPPCAPI_DownloadItem",
        "KNPPCAPI_ProcessItem",
        "KNPPCAPI_AbortProcess",
        "KNPPCAPI_DeleteFile",
        "KNPPCAPI_DeleteByName",
        "KNPPCAPI_FormatMemory",
        "KNPPCAPI_EraseAllFile",
        "KNPPCAPI_GetTotalSpace",
        "KNPPCAPI_GetFreeSpace",
        "KNPPCAPI_GetTotalFileSize",
        "KNPPCAPI_GetFileCount",
        "KNPPCAPI_GetNumVdoClip",
        "KNPPCAPI_GetNumLQImg",
        "KNPPCAPI_GetNumHQImg",
        "KNPPCAPI_GetNumSuperHQImg",
        "KNPPCAPI_GetNumAudio",
        "KNPPCAPI_GetFatEntry",
        "KNPPCAPI_SwitchMedia",
        "KNPPCAPI_GetSwitchMediaStatus",
        "KNPPCAPI_GenerateFileTable",
        "KNPPCAPI_GetFileTable",
        "KNPPCAPI_GetFWVer",
        "KNPPCAPI_SetDownloadPath",
        "KNPPCAPI_GetAllChkSum",
    };
    for (const char *name : exports)
        EXPECT_NE(::dlsym(library, name), nullptr) << name;
    // A mangled C++ name from the library's own namespace and a call outside the list above;
    // neither may be visible to a program that loads the library.
    EXPECT_EQ(::dlsym(library, "_ZN7storage10countTableEPKhm"), nullptr);
    EXPECT_EQ(::dlsym(library, "KNPPCAPI_Init"), nullptr);
    ::dlclose(library);
}

} // namespace
} // namespace storage

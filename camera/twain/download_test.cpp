/*
 * Tests the download, the clip viewers and Save All against a fake camera memory. Files are queued
 * with their name, type and contents, the button events are sent by number, and a faked clock lets
 * the popup's timer fire. The results are read from what the fakes recorded, namely images, popup
 * texts, states, message boxes and launched programs, and from the files on the host folders
 * behind the drive.
 */
#include "camera/twain/download.h"

#include <gtest/gtest.h>

#include "camera/twain/save_all.h"
#include "camera/twain/status_popup.h"
#include "camera/twain/testing/twain_test.h"
#include "platform/win32/launcher.h"
#include "platform/win32/local_time.h"
#include "platform/win32/registry.h"
#include "platform/win32/user_dialogs.h"

namespace twain {
namespace {

class DownloadTest : public testing::TwainTest {
protected:
    DownloadTest()
    {
        // The camera, its status and the profile's download entry have to be there before a test
        // makes its control, because creation reads them.
        InstallCamera("Orvanta WebCam Halo");
        SetDword("DriverStatus", 5);
        profile["USB_CAMERA/DOWNLOAD_DSC"] = "1";
        win32::LaunchLedger::SetRecording(true);
    }
    // Undoes what is shared by the whole process and would leak into the next test, including the
    // global flag that a successful download leaves set.
    ~DownloadTest() override
    {
        win32::LaunchLedger::SetRecording(false);
        win32::FixLocalTime(std::nullopt);
        downloadCompleted = 0;
    }

    // The defaults describe a file in the on-board memory; a test of the memory card passes its
    // own media number and path.
    void AddFile(const std::string &name, uint16_t type, const std::string &bytes, uint16_t media = 0,
                 const std::string &path = "0:\\QD120\\")
    {
        outside.files.push_back({name, path, media, type, bytes});
    }

    // The download button, then the popup's timer.
    void Download()
    {
        outside.Event(9, 3);
        // Lets exactly the popup's delay go by, which is enough for the one-shot timer to run the
        // download before this returns.
        PassTime(static_cast<int>(DownloadDelay));
    }

    std::vector<int> Kinds()
    {
        std::vector<int> k;
        for (const auto &image : outside.images)
            k.push_back(image.kind);
        return k;
    }
};

TEST_F(DownloadTest, TheTimedDownloadAddsPicturesAndClipsByKindAndListsTheClips)
{
    // The contents carry the size the fake decoder reports. The second and third file share a type
    // but differ in width, so their kinds 7 and 8 must come from the picture.
    AddFile("PIC0001.JPG", 18, "JPEG 640 480");
    AddFile("PIC0002.JPG", 20, "JPEG 1280 960");
    AddFile("PIC0003.JPG", 20, "JPEG 1600 1200");
    AddFile("PIC0004.JPG", 19, "JPEG 320 240");
    AddFile("PIC0005.JPG", 19, "not a picture");
    AddFile("MOV0001.AVI", 17, "AVI 320 240");
    AddFile("SND0001.WAV", 22, "sound");
    ASSERT_NE(MakeControl(), nullptr);

    // The press alone stops the preview and shows the popup; no file is touched until the full
    // 1000 milliseconds have passed.
    outside.Event(9, 3);
    EXPECT_EQ(outside.states, std::vector<int>{StateBusy});
    EXPECT_EQ(outside.running, 0);
    EXPECT_TRUE(control->popup->shown);
    PassTime(999);
    EXPECT_TRUE(outside.images.empty());
    PassTime(1);
    // Seven files give five images: the one that does not decode and the sound add none.
    EXPECT_EQ(Kinds(), (std::vector<int>{5, 7, 8, 2, 3}));
    EXPECT_EQ(control->clipCount, 1);
    EXPECT_EQ(std::string(control->clips[0]), std::string(control->clipsFolder) + "MOV0001.AVI");
    // Starts at 1 and rises for six of the seven files, the undecodable picture being left out.
    EXPECT_EQ(control->thumbnailCounter, 7);
    // The popup counts the files as they begin; a picture that did not decode is not counted.
    EXPECT_EQ(outside.popupTexts,
              (std::vector<std::string>{"Downloading... 1", "Downloading... 2", "Downloading... 3", "Downloading... 4",
                                        "Downloading... 5", "Downloading... 5", "Downloading... 6"}));
    EXPECT_FALSE(control->popup->shown);
    EXPECT_EQ(outside.states, (std::vector<int>{StateBusy, StateReady}));
    EXPECT_EQ(outside.running, 1);
    // The clip's first frame was a work file only.
    EXPECT_FALSE(std::filesystem::exists(HostPath(std::string(control->workPicture)).parent_path() / "MJPG_JPG.JPG"));

    // Once downloaded, the button only says so.
    outside.tooltips.clear();
    // The second press must add no image, so the count stays at the five from the first.
    Download();
    EXPECT_EQ(outside.tooltips, std::vector<std::string>{"Download is completed"});
    EXPECT_EQ(outside.images.size(), 5u);
}

TEST_F(DownloadTest, CraftedEntriesAreNeitherSavedListedNorOpened)
{
    // The first two end in the wrong extension for a clip, the next two are not plain file names,
    // and the last carries a clip's extension on a picture type.
    AddFile("X.AVI.EXE", 17, "AVI 320 240");
    AddFile("X.EXE", 17, "AVI 320 240");
    AddFile("..", 17, "AVI 320 240");
    AddFile("A\\B.AVI", 17, "AVI 320 240");
    AddFile("PIC0001.AVI", 18, "JPEG 640 480");
    ASSERT_NE(MakeControl(), nullptr);
    Download();
    EXPECT_TRUE(outside.images.empty());
    EXPECT_EQ(control->clipCount, 0);
    // All five are still announced by the library; the refusal lies in the answer, a skip with an
    // empty output path.
    ASSERT_EQ(outside.begun.size(), 5u);
    for (const DownloadProgress &p : outside.begun) {
        EXPECT_EQ(p.Skip, 1) << p.Name;
        EXPECT_STREQ(p.OutputPath, "") << p.Name;
    }
    // Asks for clip 0 while the list is empty, so no viewer may start.
    outside.Event(14, 3, 0);
    EXPECT_TRUE(win32::LaunchLedger::Launches().empty());
}

TEST_F(DownloadTest, OnlyTheFirstThousandClipsAreListedAndEveryOneGetsAThumbnail)
{
    for (int i = 0; i < 1200; ++i) {
        char name[16];
        // Names run from M0000.AVI to M1199.AVI, short enough to pass the file name check.
        std::snprintf(name, sizeof name, "M%04d.AVI", i);
        AddFile(name, 17, "AVI 2 2");
    }
    outside.filesInMemory = true;
    ASSERT_NE(MakeControl(), nullptr);
    Download();
    // The list stops at its limit while the thumbnails go on to all 1200, so the two counts differ
    // on purpose.
    EXPECT_EQ(control->clipCount, MaxClips);
    EXPECT_EQ(outside.images.size(), 1200u);
}

TEST_F(DownloadTest, AFailedDownloadMarksTheCameraAbsentAndSaysSo)
{
    // Any result other than 0 and DownloadAborted is a failure; 23 is one such value.
    outside.downloadResult = 23;
    ASSERT_NE(MakeControl(), nullptr);
    std::vector<std::string> boxes;
    win32::SetMessageBoxHandler([&](const std::string &text, const std::string &, UINT) {
        boxes.push_back(text);
        return win32::IDOK;
    });
    Download();
    // Only the last state is compared, because the ready state is reported before the failure is
    // found.
    EXPECT_EQ(outside.states.back(), StateAbsent);
    EXPECT_EQ(boxes.size(), 1u);
    // The flag still being 0 is what lets the second press below download again instead of showing
    // the tooltip.
    EXPECT_EQ(control->downloaded, 0);
    // An aborted walk is no failure.
    outside.downloadResult = DownloadAborted;
    Download();
    EXPECT_EQ(control->downloaded, 1);
}

TEST_F(DownloadTest, ClipViewersGetTheClipAsAnArgumentAndEndWithTheControl)
{
    win32::SetFileViewer(".AVI", "/usr/bin/clip-viewer");
    AddFile("MOV0001.AVI", 17, "AVI 320 240");
    ASSERT_NE(MakeControl(), nullptr);
    Download();
    // Index -1 is below the list and 1 is past its single clip, so only the third event starts a
    // viewer.
    outside.Event(14, 3, -1);
    outside.Event(14, 3, 1);
    outside.Event(14, 3, 0);
    auto launches = win32::LaunchLedger::Launches();
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].program, "/usr/bin/clip-viewer");
    // The whole host path is one argument, so a blank in it would not split it.
    EXPECT_EQ(launches[0].arguments, std::vector<std::string>{HostPath(control->clips[0]).string()});
    Destroy();
    EXPECT_TRUE(win32::LaunchLedger::Launches()[0].ended);
    // The viewer setting belongs to the process, not the control, and is taken back by hand.
    win32::SetFileViewer(".AVI", "");
}

TEST(SaveAllNames, TheStampAndRootHaveOneSeparatorEach)
{
    // The third field is the day of the week, so 4 is not part of the stamp and 17 is the day; the
    // stamp puts month and day before the year.
    const win32::SYSTEMTIME time{2026, 12, 4, 17, 9, 30, 5, 0};
    EXPECT_EQ(SaveAllStamp(time.wMonth, time.wDay, time.wYear, time.wHour, time.wMinute, time.wSecond),
              "12172026_093005");
    EXPECT_EQ(SaveAllRoot("D:\\", "S"), "D:\\S\\");
    EXPECT_EQ(SaveAllRoot("D:\\Pics", "S"), "D:\\Pics\\S\\");
    EXPECT_EQ(SaveAllRoot("D:\\Pics\\", "S"), "D:\\Pics\\S\\");
    // The drive's 3 characters, 250 more, the 15 of the stamp and two separators make 270, too
    // long for a path, and the answer is an empty string.
    EXPECT_EQ(SaveAllRoot("D:\\" + std::string(250, 'x'), "12172026_093005"), "");
}

TEST_F(DownloadTest, SaveAllWritesItsTreeUnderTheRootAndRemembersTheFolderPerUser)
{
    std::filesystem::create_directories(HostPath("C:\\Pics"));
    // The five files cover the on-board memory, the memory card, a raw picture that is saved with
    // the extension JPG, and two folder paths that must be refused: one climbing upwards and one
    // with a dot in its name.
    AddFile("PIC0001.JPG", 18, "JPEG 640 480");
    AddFile("CARD0001.JPG", 19, "JPEG 640 480", 1, "1:\\DCIM\\SUB\\");
    AddFile("RAW0001.RAW", 21, "JPEG 640 480");
    AddFile("EVIL.JPG", 18, "JPEG 640 480", 0, "0:\\..\\..\\");
    AddFile("EVIL2.JPG", 18, "JPEG 640 480", 0, "0:\\A.B\\");
    ASSERT_NE(MakeControl(), nullptr);
    win32::FixLocalTime(win32::SYSTEMTIME{2026, 12, 4, 17, 9, 30, 5, 0});
    std::vector<std::string> initial;
    win32::SetFolderChooserHandler([&](const std::string &title, const std::string &start) {
        EXPECT_EQ(title, "Please select a folder to save all pictures and videos.");
        initial.push_back(start);
        return std::optional<std::string>("C:\\Pics");
    });
    std::vector<std::string> questions, notes;
    win32::SetMessageBoxHandler([&](const std::string &text, const std::string &caption, UINT type) {
        // The type tells the question apart from the closing note, so each lands in its own list.
        if (type == win32::MB_YESNO) {
            EXPECT_EQ(caption, "Save All");
            questions.push_back(text);
        } else {
            notes.push_back(text);
        }
        return win32::IDYES;
    });
    // Save All has no timer: the event returns after the whole transfer, and the results can be
    // compared at once.
    outside.Event(10, 3);
    EXPECT_EQ(initial, std::vector<std::string>{"c:\\"});
    EXPECT_EQ(questions, std::vector<std::string>{"Images Saved On Computer ?\nC:\\Pics"});
    // The two refused files were not saved, and Save All says so.
    EXPECT_EQ(notes, std::vector<std::string>{"The pictures and videos could not all be saved"});
    const auto root = HostPath("C:\\Pics\\12172026_093005");
    EXPECT_TRUE(std::filesystem::exists(root / "OnBoardMem" / "QD120" / "PIC0001.JPG"));
    EXPECT_TRUE(std::filesystem::exists(root / "ExternalMemCard" / "DCIM" / "SUB" / "CARD0001.JPG"));
    EXPECT_TRUE(std::filesystem::exists(root / "OnBoardMem" / "QD120" / "RAW0001.JPG"));
    // Files 3 and 4, counted from 0, are the two with refused folders.
    EXPECT_EQ(outside.begun[3].Skip, 1);
    EXPECT_EQ(outside.begun[4].Skip, 1);
    EXPECT_TRUE(outside.images.empty());
    EXPECT_EQ(outside.states, (std::vector<int>{StateBusy, StateReady}));
    EXPECT_EQ(outside.running, 1);
    // The flag must be back at 0, or a later download would take the Save All path in the shared
    // callback.
    EXPECT_EQ(control->saveAll, 0);
    EXPECT_EQ(RememberedSaveAllFolder(), "C:\\Pics");
}

TEST_F(DownloadTest, AnsweringNoTransfersAndRemembersNothingButRestartsThePreview)
{
    std::filesystem::create_directories(HostPath("C:\\Pics"));
    AddFile("PIC0001.JPG", 18, "JPEG 640 480");
    ASSERT_NE(MakeControl(), nullptr);
    win32::SetFolderChooserHandler(
        [](const std::string &, const std::string &) { return std::optional<std::string>("C:\\Pics"); });
    win32::SetMessageBoxHandler([](const std::string &, const std::string &, UINT) { return win32::IDNO; });
    // The folder was chosen but the question declined, so no file begins and the remembered folder
    // is still the default.
    EXPECT_EQ(SaveAllPictures(*control), 0);
    EXPECT_TRUE(outside.begun.empty());
    EXPECT_EQ(RememberedSaveAllFolder(), "c:\\");
    EXPECT_EQ(outside.running, 1);
}

TEST_F(DownloadTest, ASaveAllWithoutTheCamerasMemoryFailsVisiblyAndStillRestartsThePreview)
{
    std::filesystem::create_directories(HostPath("C:\\Pics"));
    outside.storageFails = true;
    ASSERT_NE(MakeControl(), nullptr);
    // The machine's folder stands in while the user has none of their own.
    HKEY key = nullptr;
    // The value is written under the machine's key only, leaving the user's own setting absent.
    ASSERT_EQ(win32::RegCreateKeyExA(win32::HKEY_LOCAL_MACHINE, testing::CameraKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                                     nullptr, &key, nullptr),
              0);
    const char machineFolder[] = "C:\\Pics";
    // The size of the array includes the terminating zero, which a REG_SZ value is expected to
    // carry.
    win32::RegSetValueExA(key, "TWNSAVEALLPATH", 0, REG_SZ, reinterpret_cast<const BYTE *>(machineFolder),
                          sizeof machineFolder);
    win32::RegCloseKey(key);
    std::vector<std::string> initial;
    win32::SetFolderChooserHandler([&](const std::string &, const std::string &start) {
        initial.push_back(start);
        return std::optional<std::string>("C:\\Pics");
    });
    std::vector<std::string> boxes;
    win32::SetMessageBoxHandler([&](const std::string &text, const std::string &, UINT) {
        boxes.push_back(text);
        return win32::IDYES;
    });
    EXPECT_EQ(SaveAllPictures(*control), 0);
    EXPECT_EQ(initial, std::vector<std::string>{"C:\\Pics"});
    // The first box is the question, answered with yes, and the second reports the failure.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1], "The pictures and videos could not all be saved");
    EXPECT_EQ(outside.running, 1);
    EXPECT_EQ(control->saveAll, 0);
}

} // namespace
} // namespace twain

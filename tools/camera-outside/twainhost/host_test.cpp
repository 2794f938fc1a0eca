/*
 * Drives the TWAIN control in process through the table of calls a TwainHost hands out, and checks
 * what a scanning program would get back. Each test builds one host, loads it, creates a control,
 * works it and destroys it. Two tests go through Acquire, which captures without a window and sums
 * up the picture; the others hold the control themselves, and three of those click buttons in its
 * Qt window. The clock, sleep mode, local time, dialog handlers and one environment variable are
 * shared by the process, so a test that changes them puts them back before it ends.
 */
#include "tools/camera-outside/twainhost/twain_host.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabBar>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

#include "camera/common/registry_values.h"
#include "camera/pages/templates.h"
#include "camera/twain/twain_control.h"
#include "platform/kernel/machine.h"
#include "platform/kernel/testing/kernel_test.h"
#include "platform/win32/bitmaps.h"
#include "platform/win32/global_memory.h"
#include "platform/win32/local_time.h"
#include "platform/win32/timing.h"
#include "platform/win32/user_dialogs.h"
#include "platform/win32/window_timers.h"
#include "tools/camera-outside/twainhost/fixture_storage.h"

namespace camera_outside {
namespace {

// Relative to HKEY_LOCAL_MACHINE, since it is read through ReadHklmDword, which supplies the root.
constexpr const char *CameraKey = "Software\\Orvanta Tech\\Web Cameras\\RV2040B";
constexpr int BrightnessSlider = 1151;
// A path on the emulated machine. It goes to the control through the profile as it stands, while
// the test must pass it through HostPath to find the file on the real disk.
constexpr const char *StillFile = "C:\\WINDOWS\\twain_32\\Orvanta\\RV2040B\\SnapRaw.dat";

// Filled by position in Acquire, so the order of the fields matters. When no control could be
// made, made is 0 and the rest holds nothing of use.
struct Acquired {
    int made;
    int total;
    int width;
    int height;
    // The picture holds the camera's scene, not a black frame.
    bool lit;
    // The size of the driver's still file, -1 when there is none.
    intmax_t stillBytes;
};

// Any pixel byte not 0 in the packed DIB.
bool AnyLight(HGLOBAL dib)
{
    const SIZE_T size = win32::GlobalSize(dib);
    const auto *bytes = static_cast<const uint8_t *>(win32::GlobalLock(dib));
    const size_t header = sizeof(BITMAPINFOHEADER);
    // The bytes after the BITMAPINFOHEADER count as pixels, which suits a DIB without a colour
    // table; a palette would itself count as light. A block no larger than its header, or one that
    // cannot be locked, counts as dark.
    const bool lit = bytes && size > header && std::any_of(bytes + header, bytes + size, [](uint8_t b) { return b; });
    win32::GlobalUnlock(dib);
    return lit;
}

// The host's options for a test: the built control and the profile's
// changes.
HostOptions TestOptions(std::map<std::string, std::string> profile = {})
{
    HostOptions options;
    options.module = std::filesystem::path(RVCAMCT_FILE);
    options.profile = std::move(profile);
    return options;
}

// The host's UI-less capture through the staged module, as a data source
// does it without the window.
Acquired Acquire(std::map<std::string, std::string> profile)
{
    TwainHost host(TestOptions(std::move(profile)));
    EXPECT_TRUE(host.Load()) << host.Why();
    // Starts at a value the check below does not accept, so that a Create which leaves it
    // unwritten is noticed.
    int started = -1;
    void *control = host.Calls().Create(0, 0, &started, 0);
    if (!control)
        return {0, 0, 0, 0, false, -1};
    EXPECT_EQ(started, 1);
    EXPECT_EQ(host.Calls().UIlessCapture(control), 1);
    Acquired got{1, host.Calls().GetTotalSelectedImg(control), 0, 0, false, -1};
    // With an error code, file_size reports a missing still instead of throwing, and that becomes
    // -1. An empty still would give 0, so the two stay apart.
    std::error_code error;
    const auto still = std::filesystem::file_size(host.HostPath(StillFile), error);
    got.stillBytes = error ? -1 : static_cast<intmax_t>(still);
    EXPECT_EQ(host.Calls().GetImgDim(control, 0, &got.width, &got.height), 1);
    // Out of range or null: refused.
    int w = 0;
    // With one picture the only valid index is 0, so 1 is the first one past the end.
    EXPECT_EQ(host.Calls().GetImgDim(control, 1, &w, &w), 0);
    EXPECT_EQ(host.Calls().GetImgDim(control, 0, nullptr, &w), 0);
    EXPECT_EQ(host.Calls().GetDIB(control, -1), nullptr);
    EXPECT_EQ(host.Calls().GetDIB(nullptr, 0), nullptr);
    // After a UI-less capture the progress popup never shows.
    const auto *state = static_cast<twain::TwainControl *>(control);
    // The same kind of call does show the popup on a windowless control that has made no capture,
    // as the transfer progress test relies on. It is the capture before it that keeps shown at 0
    // here.
    host.Calls().TransferProgress(control, 1, 1, 1);
    EXPECT_EQ(state->popup->shown, 0);
    HGLOBAL dib = host.Calls().GetDIB(control, 0);
    EXPECT_NE(dib, nullptr);
    got.lit = dib && AnyLight(dib);
    // The DIB belongs to the caller once GetDIB has returned it, so it is freed here and not left
    // to Destroy.
    win32::GlobalFree(dib);
    EXPECT_EQ(host.Calls().Destroy(control), 1);
    EXPECT_EQ(host.Calls().Destroy(nullptr), 0);
    return got;
}

TEST(TwainHost, AUiLessCaptureHandsTheHostAGrabResizedTo640By480)
{
    const Acquired got = Acquire({});
    EXPECT_EQ(got.made, 1);
    EXPECT_EQ(got.total, 1);
    EXPECT_EQ(got.width, 640);
    EXPECT_EQ(got.height, 480);
    EXPECT_TRUE(got.lit);
    EXPECT_EQ(got.stillBytes, -1) << "no still asked of the driver";
}

TEST(TwainHost, AUiLessCaptureThroughTheDriversStillStaysAt352By288)
{
    // The file name given to the control must be the one Acquire looks up afterwards, or
    // stillBytes would be -1 even though a still was written.
    const Acquired got = Acquire({{"RAW_DATA/MODE", "1"}, {"RAW_DATA/FILE_NAME", StillFile}});
    EXPECT_EQ(got.made, 1);
    EXPECT_EQ(got.width, 352);
    EXPECT_EQ(got.height, 288);
    EXPECT_TRUE(got.lit);
    // 0x4A800 is 305152 bytes. The size is compared exactly, so a still cut short fails as well as
    // one that is missing.
    EXPECT_EQ(got.stillBytes, 0x4A800) << "the driver wrote its still";
}

TEST(TwainHost, TransferProgressShowsItsCountAndRefusesCountsOutOfRange)
{
    TwainHost host(TestOptions());
    ASSERT_TRUE(host.Load()) << host.Why();
    int started = 0;
    void *control = host.Calls().Create(0, 0, &started, 0);
    ASSERT_NE(control, nullptr);
    const auto *state = static_cast<twain::TwainControl *>(control);
    host.Calls().TransferProgress(control, 1, 2, 1);
    EXPECT_EQ(state->popup->shown, 1);
    EXPECT_STREQ(state->popup->text, "Transfer ... 1 / 2");
    // The three refused calls are a count above its total (3 of 2), a negative count and a null
    // control. The text must still read 1 / 2 after them, which shows that a refused call does not
    // touch the popup.
    host.Calls().TransferProgress(control, 3, 2, 1);
    host.Calls().TransferProgress(control, -1, 2, 1);
    host.Calls().TransferProgress(nullptr, 1, 2, 1);
    EXPECT_STREQ(state->popup->text, "Transfer ... 1 / 2");
    // The last argument decides whether the popup shows: 0 takes it down, even with a valid count
    // of 2 of 2.
    host.Calls().TransferProgress(control, 2, 2, 0);
    EXPECT_EQ(state->popup->shown, 0);
    EXPECT_EQ(host.Calls().UIlessCapture(nullptr), 0);
    EXPECT_EQ(host.Calls().SetCallback(nullptr, nullptr), 0);
    EXPECT_EQ(host.Calls().GetTotalSelectedImg(nullptr), 0);
    EXPECT_EQ(host.Calls().Destroy(control), 1);
}

// The camera's settings dialog while it shows.
QWidget *SettingsDialog()
{
    // Qt lists hidden top-level widgets too, so the name alone would also match a dialog that is
    // not on show.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == "CameraSettings" && w->isVisible())
            return w;
    }
    return nullptr;
}

void ClickButton(void *window, const char *button)
{
    // The window handle is the QWidget's own pointer, which is why a cast is enough. A missing
    // button ends only this helper, as ASSERT returns from the function it stands in; the test is
    // marked failed but runs on. The click calls its handlers directly, so their work is done when
    // this returns.
    auto *b = reinterpret_cast<QWidget *>(window)->findChild<QPushButton *>(button);
    ASSERT_NE(b, nullptr) << button;
    b->click();
}

TEST(TwainHost, ColoringOpensTheSettingsWhoseBrightnessBrightensTheNextFramesAnd50HzClearsFlicker60)
{
    TwainHost host(TestOptions());
    ASSERT_TRUE(host.Load()) << host.Why();
    int started = 0;
    void *control = host.Calls().Create(0, 0, &started, 1);
    ASSERT_NE(control, nullptr);
    ASSERT_EQ(started, 1);
    // Taken before any setting changes, as the measure for the later frames. It is empty when
    // there is no preview to measure.
    const std::optional<double> before = PreviewLuminance(control);
    ASSERT_TRUE(before);
    EXPECT_NE(rvcam::common::ReadHklmDword(CameraKey, "Flicker60"), 0);

    // The settings library runs its dialog modally on the window thread:
    // the user's hand comes from a timer inside its loop.
    bool shown = false;
    // Must be armed before the click on Button2, because that click does not return until the
    // dialog has closed. The flag shown proves afterwards that the timer did run and found the
    // dialog.
    QTimer::singleShot(100, [&shown] {
        QWidget *dialog = SettingsDialog();
        ASSERT_NE(dialog, nullptr);
        shown = true;
        // The dialog's controls are named "c" and their id, so 1151 is looked up as "c1151".
        auto *brightness = dialog->findChild<QSlider *>(QString("c%1").arg(BrightnessSlider));
        ASSERT_NE(brightness, nullptr);
        brightness->triggerAction(QAbstractSlider::SliderToMaximum);
        auto *tabs = dialog->findChild<QTabBar *>();
        ASSERT_NE(tabs, nullptr);
        tabs->setCurrentIndex(1);
        auto *fifty = dialog->findChild<QRadioButton *>(QString("c%1").arg(pages::IDC_FLICKER_50HZ));
        ASSERT_NE(fifty, nullptr);
        fifty->click();
        // Closing ends the modal loop, which lets the click that opened the dialog return to the
        // test.
        dialog->close();
    });
    ClickButton(host.Calls().GetHWnd(control), "Button2");
    EXPECT_TRUE(shown);
    EXPECT_EQ(rvcam::common::ReadHklmDword(CameraKey, "Flicker60"), 0);
    // The frames the driver makes once the setting has reached it: a frame
    // time or two on the host's clock.
    std::optional<double> after;
    // The wait also ends when the preview gives no luminance, so that the assertion below reports
    // it at once instead of after a timeout. Otherwise the mean must rise by more than 20: from
    // 90, say, it has to pass 110.
    EXPECT_TRUE(kernel::testing::WaitOnClock(host.machine(), [&] {
        after = PreviewLuminance(control);
        return !after || *after > *before + 20;
    }));
    ASSERT_TRUE(after);
    EXPECT_GT(*after, *before + 20) << "before " << *before << ", after " << *after;
    EXPECT_EQ(host.Calls().Destroy(control), 1);
}

TEST(TwainHost, DownloadFillsThumbnailsAndClipsAndSaveAllWritesItsTree)
{
    // The process id keeps test processes running at the same time out of each other's record, and
    // the removal clears one left by an earlier process with the same id.
    const std::filesystem::path record = std::filesystem::temp_directory_path() /
                                         ("rvcam-ui-" + std::to_string(getpid()) + ".txt");
    std::filesystem::remove(record);
    setenv("CALVANE_TWNUI_RECORD", record.c_str(), 1);
    TwainHost host(TestOptions(WindowProfile()));
    ASSERT_TRUE(host.Load()) << host.Why();
    // Declared after the host so that it is destroyed first, releasing its library while the host
    // still exists.
    FixtureStorage storage(CAMERA_FIXTURE);
    ASSERT_TRUE(storage.Ready());
    // The storage library's pauses pass on the test's clock.
    win32::SetSleepMode(win32::SleepMode::AdvanceClock);
    int started = 0;
    void *control = host.Calls().Create(0, 0, &started, 1);
    ASSERT_NE(control, nullptr);
    void *window = host.Calls().GetHWnd(control);

    ClickButton(window, "Button9");
    // No event loop runs the window's timers here, as the host program's own QTimer does. The
    // clock is moved on by a second and the timers then due are run by hand, before the clips are
    // looked at.
    host.machine().clock().Advance(std::chrono::milliseconds(1000));
    win32::DispatchDueTimers();
    const auto *state = static_cast<twain::TwainControl *>(control);
    EXPECT_EQ(state->clipCount, 1);
    EXPECT_TRUE(std::string(state->clips[0]).ends_with("\\Clips\\MOV0001.AVI"));

    std::filesystem::create_directories(host.HostPath("C:\\Pics"));
    // The fields are year, month, day of the week, day, hour, minute, second and milliseconds, so
    // 4 is Thursday and 17 the day. This gives 12172026_093005, the folder name expected below.
    win32::FixLocalTime(win32::SYSTEMTIME{2026, 12, 4, 17, 9, 30, 5, 0});
    // Both handlers must be in place before Button10 is clicked, since Save All asks its questions
    // inside the click. They answer for the user: the folder C:\Pics, and yes to every box.
    win32::SetFolderChooserHandler(
        [](const std::string &, const std::string &) { return std::optional<std::string>("C:\\Pics"); });
    win32::SetMessageBoxHandler([](const std::string &, const std::string &, UINT) { return win32::IDYES; });
    ClickButton(window, "Button10");
    win32::SetFolderChooserHandler({});
    win32::SetMessageBoxHandler({});
    win32::FixLocalTime(std::nullopt);
    EXPECT_EQ(host.Calls().Destroy(control), 1);
    win32::SetSleepMode(win32::SleepMode::WaitForClock);
    unsetenv("CALVANE_TWNUI_RECORD");

    // Read only after the control is destroyed and the variable unset, when the run being recorded
    // is over.
    std::ifstream in(record);
    std::stringstream lines;
    lines << in.rdbuf();
    const std::string text = lines.str();
    // Pictures by width, the clip's first frame through the graph library.
    for (const char *line : {"AddImage kind=5 640x480", "AddImage kind=7 1280x960", "AddImage kind=3 160x120"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    const auto root = host.HostPath("C:\\Pics\\12172026_093005");
    for (const char *file :
         {"OnBoardMem/QD120/PIC0001.JPG", "OnBoardMem/QD120/PIC0002.JPG", "OnBoardMem/QD120/MOV0001.AVI"})
        EXPECT_TRUE(std::filesystem::exists(root / file)) << file;
    std::filesystem::remove(record);
}

// The camera's memory in a folder of its own: the pictures' folder and
// folders of other files beside it.
class CameraMemory {
public:
    CameraMemory() : root_(std::filesystem::temp_directory_path() / ("rvcam-memory-" + std::to_string(getpid())))
    {
        // Clears what an earlier process with the same id may have left; copy_file throws when its
        // target already exists.
        std::filesystem::remove_all(root_);
        const std::filesystem::path pictures = std::filesystem::path(CAMERA_FIXTURE) / "0" / "QD120";
        for (const char *name : {"PIC0001.JPG", "MOV0001.AVI"})
            Copy(pictures / name, "QD120/" + std::string(name));
        // Renamed and put in another folder, so that a Save All which looked only in QD120 or for
        // the usual names would miss it.
        Copy(pictures / "PIC0002.JPG", "DCIM/100CAM/PIC0100.JPG");
        Copy(pictures / "MOV0001.AVI", "DCIM/100CAM/CLIP0001.AVI");
        Write("MISC/NOTES.TXT", "notes");
        Write("README", "read me");
    }
    ~CameraMemory()
    {
        // The error is dropped, because an exception leaving a destructor would end the test
        // program.
        std::error_code error;
        std::filesystem::remove_all(root_, error);
    }

    const std::filesystem::path &Root() const { return root_; }
    // Paths are relative to "0", the on-board memory, and so is each entry of files_. The test can
    // therefore append the same string to the saved tree.
    std::filesystem::path File(const std::string &path) const { return root_ / "0" / path; }
    const std::vector<std::string> &Files() const { return files_; }

private:
    void Copy(const std::filesystem::path &from, const std::string &path)
    {
        std::filesystem::create_directories(File(path).parent_path());
        std::filesystem::copy_file(from, File(path));
        files_.push_back(path);
    }
    void Write(const std::string &path, const std::string &bytes)
    {
        std::filesystem::create_directories(File(path).parent_path());
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before it is listed.
        std::ofstream(File(path), std::ios::binary) << bytes;
        files_.push_back(path);
    }

    std::filesystem::path root_;
    std::vector<std::string> files_;
};

// A file that cannot be opened gives an empty string, the same as an empty file, so the caller
// checks first that the copy exists.
std::string BytesOf(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TEST(TwainHost, SaveAllCopiesEveryFileOfEveryFolderAsTheStorageLibraryTypesThem)
{
    TwainHost host(TestOptions(WindowProfile()));
    ASSERT_TRUE(host.Load()) << host.Why();
    // Declared before the storage that serves it, so that the folder is removed only after the
    // storage has gone.
    const CameraMemory memory;
    FixtureStorage storage(memory.Root());
    ASSERT_TRUE(storage.Ready());
    win32::SetSleepMode(win32::SleepMode::AdvanceClock);
    int started = 0;
    void *control = host.Calls().Create(0, 0, &started, 1);
    ASSERT_NE(control, nullptr);

    std::filesystem::create_directories(host.HostPath("C:\\Pics"));
    win32::FixLocalTime(win32::SYSTEMTIME{2026, 12, 4, 17, 9, 30, 5, 0});
    win32::SetFolderChooserHandler(
        [](const std::string &, const std::string &) { return std::optional<std::string>("C:\\Pics"); });
    std::vector<std::string> boxes;
    win32::SetMessageBoxHandler([&](const std::string &text, const std::string &, UINT) {
        boxes.push_back(text);
        return win32::IDYES;
    });
    ClickButton(host.Calls().GetHWnd(control), "Button10");
    win32::SetFolderChooserHandler({});
    win32::SetMessageBoxHandler({});
    win32::FixLocalTime(std::nullopt);
    EXPECT_EQ(host.Calls().Destroy(control), 1);
    win32::SetSleepMode(win32::SleepMode::WaitForClock);

    // Comparing the whole list means one question and nothing else: a second box, such as a
    // failure message, would fail the test although it was answered with yes.
    EXPECT_EQ(boxes, std::vector<std::string>{"Images Saved On Computer ?\nC:\\Pics"}) << "no failure reported";
    // On-board files keep their path below this folder: DCIM/100CAM/PIC0100.JPG is looked for at
    // OnBoardMem/DCIM/100CAM/PIC0100.JPG, and README directly in OnBoardMem.
    const auto root = host.HostPath("C:\\Pics\\12172026_093005") / "OnBoardMem";
    for (const std::string &path : memory.Files()) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(std::filesystem::exists(root / path));
        EXPECT_EQ(BytesOf(root / path), BytesOf(memory.File(path)));
    }
}

} // namespace
} // namespace camera_outside

#include "camera/twain/preview.h"

#include <gtest/gtest.h>

#include "camera/twain/testing/twain_test.h"
#include "platform/win32/timing.h"
#include "platform/win32/user_dialogs.h"

namespace twain {
namespace {

class SnapshotTest : public testing::TwainTest {
protected:
    SnapshotTest()
    {
        InstallCamera("Orvanta WebCam Halo");
        // Under status 5 the camera counts as present; the last test moves to 8 and back to see it
        // leave and return.
        SetDword("DriverStatus", 5);
    }

    // The driver's still file with its header and a picture whose first byte
    // is its row number.
    void WriteStill()
    {
        // A header of 'H' bytes shows up in the picture if the reader fails to skip it, because
        // row 0 is filled with zeros.
        std::string bytes(RawHeaderBytes, 'H');
        for (int row = 0; row < RawHeight; ++row)
            bytes += std::string(RawWidth * 3, static_cast<char>(row));
        win32::testing::Disk::Write(disk_.windows / "twain_32" / "Orvanta" / "RV2040B" / "SnapRaw.dat", bytes);
    }

    std::vector<std::string> Writes()
    {
        // The order of the writes is kept, since the handshake tests compare the whole sequence.
        std::vector<std::string> names;
        for (const auto &w : outside.writes)
            names.push_back(w.name + "=" + std::to_string(w.value));
        return names;
    }
};

TEST_F(SnapshotTest, APreviewGrabIsCopiedRowByRowAndResizedToTheSnapshotSize)
{
    // Six pixels of three bytes make 18 bytes a row, padded to 20 in the bitmap.
    profile["VIDEO_FORMAT/WIDTH"] = "6";
    profile["VIDEO_FORMAT/HEIGHT"] = "2";
    profile["SNAPSHOT_BTN/SNAP_WIDTH"] = "12";
    profile["SNAPSHOT_BTN/SNAP_HEIGHT"] = "2";
    ASSERT_NE(MakeControl(), nullptr);
    EXPECT_EQ(TakeSnapshot(*control, 1), 1);
    ASSERT_EQ(outside.images.size(), 1u);
    EXPECT_EQ(outside.images[0].width, 12);
    EXPECT_EQ(outside.images[0].height, 2);
    // Without a raw mode the driver is never asked for a still, so SnapShoot does not appear.
    EXPECT_EQ(Writes(), std::vector<std::string>{"SnapShot=0"});

    // Same pixel count: not resized; each 18-byte row lands at its padded place.
    control->snapWidth = 12;
    control->snapHeight = 1;
    EXPECT_EQ(GrabPreviewFrame(*control), 1);
    const auto &bits = outside.images[1].bits;
    ASSERT_EQ(outside.images[1].width, 6);
    // Two padded rows of 20 bytes.
    ASSERT_EQ(bits.size(), 40u);
    EXPECT_EQ(bits[0], 1);
    // The second row starts at byte 18 of the grabbed frame, whose bytes count up from 1, and
    // lands at offset 20. Offset 18 is padding and stays 0.
    EXPECT_EQ(bits[20], 19);
    EXPECT_EQ(bits[18], 0);
}

TEST_F(SnapshotTest, TheDefaultSnapshotOfA352By288PreviewIs640By480)
{
    ASSERT_NE(MakeControl(), nullptr);
    std::vector<bool> cursor;
    win32::SetWaitCursorHandler([&](bool shown) { cursor.push_back(shown); });
    EXPECT_EQ(TakeSnapshot(*control, 1), 1);
    // The handler holds a reference to the local vector, so it is removed before the test ends.
    win32::SetWaitCursorHandler({});
    EXPECT_EQ(cursor, (std::vector<bool>{true, false}));
    ASSERT_EQ(outside.images.size(), 1u);
    EXPECT_EQ(outside.images[0].width, 640);
    EXPECT_EQ(outside.images[0].height, 480);
    EXPECT_EQ(outside.images[0].kind, 1);
}

TEST_F(SnapshotTest, GrabsAreRetriedABoundedNumberOfTimesAndFailWhenTheLastFailed)
{
    ASSERT_NE(MakeControl(), nullptr);
    // This grab fails and reports no size, so all GrabAttempts tries are used and no picture is
    // added.
    outside.grab = [](BYTE *pixels, uint32_t size, int *width, int *height) {
        std::fill(pixels, pixels + size, 0);
        *width = 0;
        *height = 0;
        return 0;
    };
    EXPECT_EQ(GrabPreviewFrame(*control), 0);
    EXPECT_EQ(outside.grabs, GrabAttempts);
    EXPECT_TRUE(outside.images.empty());

    // A black frame that reports its size ends the retries at once.
    outside.grabs = 0;
    outside.grab = [](BYTE *pixels, uint32_t size, int *width, int *height) {
        std::fill(pixels, pixels + size, 0);
        *width = 352;
        *height = 288;
        return 1;
    };
    EXPECT_EQ(GrabPreviewFrame(*control), 1);
    // The pixels are as black as before, so a black frame alone is no reason to try again.
    EXPECT_EQ(outside.grabs, 1);
}

TEST_F(SnapshotTest, TheDriversStillIsArmedAfterAResetAndReadAt352By288)
{
    WriteStill();
    profile["RAW_DATA/MODE"] = "1";
    profile["RAW_DATA/FILE_NAME"] = "C:\\WINDOWS\\twain_32\\SnapRaw.dat";
    ASSERT_NE(MakeControl(), nullptr);
    SetDword("SnapShot", 1); // left from an earlier still
    // Plays the driver: arming SnapShoot is answered by SnapShot=1, and writes to SnapShot are
    // stored so that the reset takes effect.
    outside.onWrite = [this](const testing::RegistryWrite &w) {
        if (w.name == "SnapShoot" && w.value == 1)
            SetDword("SnapShot", 1);
        else if (w.name == "SnapShot")
            SetDword("SnapShot", w.value);
    };
    EXPECT_EQ(TakeSnapshot(*control, 1), 1);
    // The reset comes before the arming, as the leftover 1 would otherwise pass for the new still.
    // The last write clears the value again.
    EXPECT_EQ(Writes(), (std::vector<std::string>{"SnapShot=0", "SnapShoot=1", "SnapShot=0"}));
    ASSERT_EQ(outside.images.size(), 1u);
    EXPECT_EQ(outside.images[0].width, 352);
    EXPECT_EQ(outside.images[0].height, 288);
    EXPECT_EQ(outside.images[0].bits[0], 0);
    // A row is 352 * 3 = 1056 bytes and needs no padding. The first byte of row 287 wraps to 31.
    EXPECT_EQ(outside.images[0].bits[287 * 1056], 287 % 256);
    // No grab was made, so the picture came from the file.
    EXPECT_EQ(outside.grabs, 0);
}

TEST_F(SnapshotTest, AStillThatNeverComesFallsBackToTheGrabAfterTheWait)
{
    profile["RAW_DATA/MODE"] = "2";
    profile["RAW_DATA/FILE_NAME"] = "SnapRaw.dat";
    // No onWrite is set, so the request for a still is never answered.
    ASSERT_NE(MakeControl(), nullptr);
    const DWORD start = win32::GetTickCount();
    EXPECT_EQ(TakeSnapshot(*control, 1), 1);
    EXPECT_GE(win32::GetTickCount() - start, SnapshotWait);
    // The wait may overrun by less than two polls: 30001 to 30100 milliseconds.
    EXPECT_LT(win32::GetTickCount() - start, SnapshotWait + 2 * SnapshotPoll);
    // SnapShoot is set back to 0 when the wait runs out, before the fallback grab.
    EXPECT_EQ(Writes(), (std::vector<std::string>{"SnapShot=0", "SnapShoot=1", "SnapShoot=0", "SnapShot=0"}));
    ASSERT_EQ(outside.images.size(), 1u);
    // The width tells the two ways apart: a still would be 352 wide.
    EXPECT_EQ(outside.images[0].width, 640);
    // A missing still file gives no picture.
    EXPECT_EQ(ReadRawSnapshot(*control), 0);
}

TEST_F(SnapshotTest, TheCameraCheckFollowsRemovalReturnAndTheCamerasButton)
{
    WriteStill();
    profile["RAW_DATA/MODE"] = "1";
    profile["RAW_DATA/FILE_NAME"] = "C:\\x\\SnapRaw.dat";
    ASSERT_NE(MakeControl(), nullptr);

    // Without the button setting the button's value is left alone.
    SetDword("SnapShot", 1);
    outside.Event(8, 0);
    EXPECT_TRUE(outside.images.empty());
    EXPECT_EQ(Dword("SnapShot"), 1);

    // With the setting on, SnapShot 1 gives the driver's still at 352 and SnapShot 2 a preview
    // grab at 640.
    control->cameraButton = 1;
    outside.Event(8, 0);
    ASSERT_EQ(outside.images.size(), 1u);
    EXPECT_EQ(outside.images[0].width, 352);
    SetDword("SnapShot", 2);
    outside.Event(8, 0);
    ASSERT_EQ(outside.images.size(), 2u);
    EXPECT_EQ(outside.images[1].width, 640);
    // Only the two events that made a picture reported a state; the first event added none.
    EXPECT_EQ(outside.states, (std::vector<int>{StateReady, StateReady}));

    // Set beforehand so that its clearing on removal can be seen.
    control->downloaded = 1;
    SetDword("DriverStatus", 8);
    outside.Event(8, 0);
    EXPECT_EQ(outside.running, 0);
    EXPECT_EQ(control->downloaded, 0);
    EXPECT_EQ(outside.states.back(), StateAbsent);
    SetDword("DriverStatus", 5);
    outside.Event(8, 0);
    EXPECT_EQ(outside.running, 1);
    EXPECT_EQ(outside.states.back(), StateReady);
}

} // namespace
} // namespace twain

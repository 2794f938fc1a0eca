// The still handshake as user mode drives it: the request through the
// registry property, the file under \SystemRoot, its header and pixels
// (read back by ImageMagick), and the failures user mode must be told of.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "camera/driver/minidriver/testing/driver_fixture.h"
#include "camera/driver/pipeline/conversion.h"

namespace rvcamvd::testing {
namespace {

constexpr int StillWidth = 352, StillHeight = 288;
constexpr size_t Pixels = StillWidth * StillHeight * 3;

std::vector<uint8_t> ReadFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class SnapshotTest : public DriverTest {
protected:
    std::filesystem::path StillPath() { return machine().Files().HostPath(KernelStillFile.data()).value(); }

    // Frames of the running pin until SnapShot reads the value or the
    // frames run out; every frame delivered meanwhile.
    bool FramesUntil(streaming::Pin &pin, ULONG bytes, uint32_t snapShot, std::vector<std::vector<uint8_t>> &got,
                     int most = 60)
    {
        std::vector<std::unique_ptr<streaming::Read>> reads;
        for (int i = 0; i < 3; ++i)
            reads.push_back(pin.StartRead(bytes));
        for (int i = 0; i < most && StoredSetting("SnapShot") != snapShot; ++i) {
            reads.front()->Wait();
            got.emplace_back(reads.front()->data().begin(), reads.front()->data().end());
            reads.erase(reads.begin());
            reads.push_back(pin.StartRead(bytes));
        }
        return StoredSetting("SnapShot") == snapShot;
    }

    // As user mode asks: SnapShot reset, then SnapShoot := 1.
    void Ask()
    {
        EXPECT_EQ(CustomSet(CustomRegistry, 0, "SnapShot"), STATUS_SUCCESS);
        EXPECT_EQ(CustomSet(CustomRegistry, 1, "SnapShoot"), STATUS_SUCCESS);
    }
};

// The pixels as a 24-bit bitmap file.
std::vector<uint8_t> Bitmap(const uint8_t *pixels)
{
    std::vector<uint8_t> file(54, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, static_cast<uint32_t>(54 + Pixels));
    put32(10, 54);
    put32(14, 40);
    put32(18, StillWidth);
    put32(22, StillHeight);
    file[26] = 1;
    file[28] = 24;
    put32(34, static_cast<uint32_t>(Pixels));
    file.insert(file.end(), pixels, pixels + Pixels);
    return file;
}

TEST_F(SnapshotTest, AStillRequestedAsUserModeDoesIsWrittenAndReadBackByImageMagick)
{
    auto pin = OpenCapturePin(4);
    ASSERT_TRUE(pin);
    ASSERT_EQ(pin->SetState(KSSTATE_RUN), STATUS_SUCCESS);
    Ask();
    std::vector<std::vector<uint8_t>> frames;
    ASSERT_TRUE(FramesUntil(*pin, Pixels, 1, frames));
    EXPECT_EQ(StoredSetting("SnapShoot"), 0u);
    const std::vector<uint8_t> file = ReadFile(StillPath());
    ASSERT_EQ(file.size(), StillFileBytes);
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 0x40, file.begin() + 0x4B),
              (std::vector<uint8_t>{1, 0x60, 0x01, 0x20, 0x01, 0x33, 0x07, 0x21, 0x01, 8, 7}));
    EXPECT_TRUE(std::all_of(file.begin(), file.begin() + 0x40, [](uint8_t b) { return b == 0; }));
    const std::vector<uint8_t> pixels(file.begin() + StillHeaderBytes, file.end());
    EXPECT_TRUE(std::find(frames.begin(), frames.end(), pixels) != frames.end()) << "one of the frames delivered";

    // ImageMagick reads the pixels as the bitmap they are laid out as.
    const std::filesystem::path bmp = root_ / "still.bmp", ppm = root_ / "still.ppm";
    {
        const std::vector<uint8_t> bytes = Bitmap(pixels.data());
        std::ofstream(bmp, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    const std::string identify = "/usr/bin/identify -format '%m %w %h' " + bmp.string() + " > " +
                                 (root_ / "identify.txt").string();
    ASSERT_EQ(std::system(identify.c_str()), 0);
    const std::vector<uint8_t> said = ReadFile(root_ / "identify.txt");
    const std::string text(said.begin(), said.end());
    EXPECT_EQ(text.substr(0, 3), "BMP");
    EXPECT_EQ(text.substr(text.find(' ')), " 352 288");
    ASSERT_EQ(std::system(("/usr/bin/convert " + bmp.string() + " -depth 8 " + ppm.string()).c_str()), 0);
    const std::vector<uint8_t> image = ReadFile(ppm);
    ASSERT_GE(image.size(), Pixels);
    const uint8_t *rgb = image.data() + image.size() - Pixels;
    // The file's rows run bottom-up in blue, green, red; the picture's
    // top-down in red, green, blue.
    int differ = 0;
    for (int y = 0; y < StillHeight; ++y)
        for (int x = 0; x < StillWidth; ++x)
            for (int k = 0; k < 3; ++k)
                differ += rgb[(y * StillWidth + x) * 3 + k] !=
                          pixels[((StillHeight - 1 - y) * StillWidth + x) * 3 + (2 - k)];
    EXPECT_EQ(differ, 0);
}

TEST_F(SnapshotTest, ASmallI420StillFillsTheWholePicture)
{
    auto pin = OpenCapturePin(2);
    ASSERT_TRUE(pin);
    ASSERT_EQ(pin->SetState(KSSTATE_RUN), STATUS_SUCCESS);
    Ask();
    std::vector<std::vector<uint8_t>> frames;
    ASSERT_TRUE(FramesUntil(*pin, 176 * 144 * 3 / 2, 1, frames));
    const std::vector<uint8_t> file = ReadFile(StillPath());
    ASSERT_EQ(file.size(), StillFileBytes);
    // Some frame delivered, as RGB24 stretched to 352 x 288.
    bool found = false;
    for (const auto &f : frames) {
        if (f.empty())
            continue;
        std::vector<uint8_t> rgb(176 * 144 * 3);
        ASSERT_TRUE(rvcam::pipeline::I420ToRgb24(f, rgb, 176, 144));
        bool same = true;
        for (int y = 0; y < StillHeight && same; y += 7)
            for (int x = 0; x < StillWidth && same; x += 5)
                same = std::equal(rgb.begin() + ((y / 2) * 176 + x / 2) * 3,
                                  rgb.begin() + ((y / 2) * 176 + x / 2) * 3 + 3,
                                  file.begin() + StillHeaderBytes + (y * StillWidth + x) * 3);
        found = found || same;
    }
    EXPECT_TRUE(found);
}

TEST_F(SnapshotTest, FailuresUserModeMustSee)
{
    auto pin = OpenCapturePin(4);
    ASSERT_TRUE(pin);
    ASSERT_EQ(pin->SetState(KSSTATE_RUN), STATUS_SUCCESS);
    // SnapShot left at 1: no file, the request stays.
    EXPECT_EQ(CustomSet(CustomRegistry, 1, "SnapShot"), STATUS_SUCCESS);
    EXPECT_EQ(CustomSet(CustomRegistry, 1, "SnapShoot"), STATUS_SUCCESS);
    std::vector<std::vector<uint8_t>> frames;
    FramesUntil(*pin, Pixels, 5, frames, 12);
    EXPECT_FALSE(std::filesystem::exists(StillPath()));
    EXPECT_EQ(StoredSetting("SnapShoot"), 1u);
    // A file that cannot be written is reported as a failed still.
    machine().Files().FailNthCall(1, STATUS_ACCESS_DENIED);
    Ask();
    EXPECT_TRUE(FramesUntil(*pin, Pixels, 2, frames));
    EXPECT_EQ(StoredSetting("SnapShoot"), 0u);
}

} // namespace
} // namespace rvcamvd::testing

/*
 * Draws a six-pixel picture through BlitBitmap into a 20 x 10 surface and reads single pixels
 * back. The surface starts out black, so a pixel that reads 0 was not drawn on. The cases cover
 * mapping modes, null handles and a picture that runs over the edge.
 */
#include "camera/common/blit.h"

#include <gtest/gtest.h>

#include <vector>

namespace rvcam::common {
namespace {

using namespace win32;

// A 3 x 2 picture whose pixels tell themselves apart.
HBITMAP Picture()
{
    // Row by row from the top: 0x010203 is the top-left corner and 0x101112 the bottom-right. None
    // is 0, so a drawn pixel always differs from the background.
    const std::vector<DWORD> pixels = {0x010203, 0x040506, 0x070809, 0x0A0B0C, 0x0D0E0F, 0x101112};
    return CreateBitmap(3, 2, 1, 32, pixels.data());
}

// 0x00RRGGBB as GetPixel answers it.
DWORD Colour(DWORD rgb) { return (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF); }

struct Surface {
    Surface() : bitmap(CreateBitmap(20, 10, 1, 32, nullptr)), context(CreateCompatibleDC(nullptr))
    {
        SelectObject(context, bitmap);
    }
    ~Surface()
    {
        // The context goes first, because a bitmap still selected into one cannot be deleted.
        DeleteDC(context);
        DeleteObject(bitmap);
    }
    HBITMAP bitmap;
    HDC context;
};

TEST(BlitBitmap, DrawsTheWholeBitmapAtTheLogicalPoint)
{
    // A moved origin is subtracted: 5 - 2 = 3 and 4 - 1 = 3. At 96 dots per inch a pixel is 15
    // twips, so 75 is 5 pixels to the right, and -60 is 4 down because y grows upwards.
    const struct {
        const char *name;
        int mode;
        POINT windowOrigin;
        int x, y;             // where it is drawn, in logical units
        int deviceX, deviceY; // where its corner lands
    } cases[] = {
        {"pixels", MM_TEXT, {0, 0}, 5, 4, 5, 4},
        {"moved window origin", MM_TEXT, {2, 1}, 5, 4, 3, 3},
        {"twips, y up", MM_TWIPS, {0, 0}, 75, -60, 5, 4},
    };
    for (const auto &c : cases) {
        Surface surface;
        SetMapMode(surface.context, c.mode);
        SetWindowOrgEx(surface.context, c.windowOrigin.x, c.windowOrigin.y, nullptr);
        const HBITMAP picture = Picture();
        EXPECT_EQ(BlitBitmap(surface.context, picture, c.x, c.y), 1) << c.name;
        // A new context is in MM_TEXT with its origin at 0, so the pixels are read in device units
        // whatever mode the drawing used.
        HDC check = CreateCompatibleDC(nullptr);
        SelectObject(check, surface.bitmap);
        EXPECT_EQ(GetPixel(check, c.deviceX, c.deviceY), Colour(0x010203)) << c.name;
        EXPECT_EQ(GetPixel(check, c.deviceX + 2, c.deviceY + 1), Colour(0x101112)) << c.name;
        EXPECT_EQ(GetPixel(check, c.deviceX + 3, c.deviceY), 0u) << c.name << ": nothing beyond its width";
        EXPECT_EQ(GetPixel(check, c.deviceX, c.deviceY + 2), 0u) << c.name << ": nothing below its height";
        DeleteDC(check);
        // Deleting succeeds only if BlitBitmap has taken the picture out of its memory context
        // again.
        EXPECT_TRUE(DeleteObject(picture)) << c.name << ": released by the drawing";
    }
}

TEST(BlitBitmap, NullHandlesDrawNothing)
{
    Surface surface;
    const HBITMAP picture = Picture();
    EXPECT_EQ(BlitBitmap(nullptr, picture, 0, 0), 0);
    EXPECT_EQ(BlitBitmap(surface.context, nullptr, 0, 0), 0);
    EXPECT_EQ(GetPixel(surface.context, 0, 0), 0u);
    DeleteObject(picture);
}

TEST(BlitBitmap, APictureOverTheEdgeIsClipped)
{
    Surface surface;
    const HBITMAP picture = Picture();
    // From (18, 9) only two columns of the top row fit on the surface.
    EXPECT_EQ(BlitBitmap(surface.context, picture, 18, 9), 1);
    EXPECT_EQ(GetPixel(surface.context, 18, 9), Colour(0x010203));
    EXPECT_EQ(GetPixel(surface.context, 19, 9), Colour(0x040506));
    DeleteObject(picture);
}

} // namespace
} // namespace rvcam::common

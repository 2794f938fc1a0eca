#pragma once

namespace forms {

// Window layouts are designed in twips; the screen is taken to be 96 dpi,
// where 15 twips make one pixel. Every conversion goes through these two.
inline constexpr int TwipsPerPixel = 15;

// Rounds to the nearest pixel, so a position read back is the pixel's twips.
constexpr int ToPixels(int twips)
{
    return twips >= 0 ? (twips + TwipsPerPixel / 2) / TwipsPerPixel : -((-twips + TwipsPerPixel / 2) / TwipsPerPixel);
}

constexpr int ToTwips(int pixels) { return pixels * TwipsPerPixel; }

} // namespace forms

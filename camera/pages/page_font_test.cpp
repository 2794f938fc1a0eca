/*
 * Checks the icon-title font from the reading of it to its use on two pages. The fixture sets the
 * application's font to a known face of 10 points, which the system query then reports. One test
 * covers the combinations of optional outputs; the other initialises each page, looks at the font
 * of its controls and counts the live fonts before, during and after the page's life.
 */
#include "camera/pages/page_font.h"

#include "camera/pages/anti_flicker_page.h"
#include "camera/pages/device_settings_page.h"
#include "camera/pages/testing/fake_bridge.h"

#include <QGuiApplication>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace pages {
namespace {

using testing::FakeBridge;

// The application's font for one test, put back after it.
class IconTitleFont : public ::testing::Test {
protected:
    // The old font is saved in the initialiser, before the body replaces it.
    IconTitleFont() : before_(QGuiApplication::font())
    {
        QFont font(QStringLiteral("Calvane Sans"));
        font.setPointSize(10);
        QGuiApplication::setFont(font);
    }
    ~IconTitleFont() override { QGuiApplication::setFont(before_); }

private:
    QFont before_;
};

TEST_F(IconTitleFont, EachOutputIsOptionalAndOnlyTheLogFontAnswersOne)
{
    win32::LOGFONTA expected;
    ASSERT_EQ(GetIconTitleFont(nullptr, nullptr, &expected), 1);
    EXPECT_STREQ(expected.lfFaceName, "Calvane Sans");
    // A negative height in a LOGFONT means character height, without the internal leading.
    EXPECT_LT(expected.lfHeight, 0);

    for (const bool face : {false, true})
        for (const bool points : {false, true}) {
            // The name and the -99 below are markers: an output that was not asked for must still
            // hold its marker afterwards.
            char name[win32::LF_FACESIZE] = "untouched";
            int size = -99;
            EXPECT_EQ(GetIconTitleFont(face ? name : nullptr, points ? &size : nullptr, nullptr), 0);
            EXPECT_STREQ(name, face ? "Calvane Sans" : "untouched");
            // Minus the height in points at the screen's pixels an inch.
            EXPECT_EQ(size, points ? 10 : -99);
        }
    win32::LOGFONTA all;
    char name[win32::LF_FACESIZE];
    int size = 0;
    EXPECT_EQ(GetIconTitleFont(name, &size, &all), 1);
    // Compares whole records, including the bytes of the face name after its terminator, so two
    // reads must agree there too.
    EXPECT_EQ(std::memcmp(&all, &expected, sizeof all), 0);
}

// A page that localises its captions sends its font to each control whose
// caption it set, and to no other; the font goes with the page.
TEST_F(IconTitleFont, ThePagesFontReachesTheCaptionsItSetAndGoesWithThePage)
{
    const struct {
        const char *page;
        std::function<std::unique_ptr<dialogs::DialogModel>(FakeBridge &, BridgeHandle)> make;
        std::function<const PageFont &(const dialogs::DialogModel &)> font;
        std::vector<int> captions, others;
    } cases[] = {
        {"Device Settings",
         [](FakeBridge &camera, BridgeHandle handle) {
             return std::make_unique<DeviceSettingsPage>(camera, handle, QString());
         },
         [](const dialogs::DialogModel &p) -> const PageFont & {
             // The cast is valid only because the same table row's make function built this type
             // of page.
             return static_cast<const DeviceSettingsPage &>(p).Font();
         },
         {IDC_HEADER_VALUE, IDC_HEADER_AUTO, IDC_SET_DEFAULT, 1180, 1194},
         {1151, 1160, 1169}},
        {"Anti Flicker",
         [](FakeBridge &camera, BridgeHandle handle) {
             return std::make_unique<AntiFlickerPage>(camera, handle, QString());
         },
         [](const dialogs::DialogModel &p) -> const PageFont & {
             return static_cast<const AntiFlickerPage &>(p).Font();
         },
         {IDC_FLICKER_GROUP, IDC_FLICKER_50HZ, IDC_FLICKER_60HZ},
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.page);
        FakeBridge camera;
        // Other fonts may already be alive, so the checks below count from here and not from zero.
        const size_t before = win32::FontLedger::LiveFonts();
        {
            auto page = c.make(camera, camera.Init());
            page->Send({dialogs::MessageKind::InitDialog});
            // Good only until the page is initialised again, which makes a new font and deletes
            // this one.
            const HFONT font = c.font(*page).Handle();
            ASSERT_NE(font, nullptr);
            EXPECT_EQ(win32::QtFontOf(font).family(), "Calvane Sans");
            for (int id : c.captions) {
                ASSERT_TRUE(page->Font(id)) << id;
                EXPECT_EQ(*page->Font(id), win32::QtFontOf(font)) << id;
            }
            for (int id : c.others)
                EXPECT_FALSE(page->Font(id)) << id;
            // Initialised again, the page keeps one font.
            page->Send({dialogs::MessageKind::InitDialog});
            // Two initialisations, yet one font more than before: the first was deleted when the
            // second was made.
            EXPECT_EQ(win32::FontLedger::LiveFonts(), before + 1);
        }
        // The inner block has ended and destroyed the page, which must have taken its font with
        // it.
        EXPECT_EQ(win32::FontLedger::LiveFonts(), before);
    }
}

} // namespace
} // namespace pages

/*
 * Runs the whole settings dialog against a fake bridge and looks at both ends: what the window
 * shows and which calls reach the camera. OpenSettings blocks while the dialog is open, so each
 * test that looks inside registers a script with ScriptedWindows first, and the script does its
 * checks and key presses on the live view. FakeBridge records its calls in order and counts live
 * handles, which lets the tests check afterwards that what was opened was also released. The later
 * tests walk the pages' templates, so a control added there is covered without a change here.
 */
#include "camera/pages/settings_dialog.h"

#include "camera/pages/page_text.h"
#include "camera/pages/templates.h"
#include "camera/pages/testing/fake_bridge.h"
#include "platform/dialogs/dialog_view.h"

#include "platform/forms/tab_strip.h"
#include "platform/forms/testing.h"
#include "platform/forms/twips.h"
#include "platform/win32/folders.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace pages {
namespace {

using forms::testing::ScriptedWindows;
using testing::FakeBridge;

// With the default empty folder no localisation path can be built, so the captions are English
// whatever file is named.
SettingsRequest Request(const QString &folder = QString(), const QString &file = "rvcam.loc")
{
    return SettingsRequest{"Orvanta WebCam Halo", "VID_F1C7&PID_401A", file, folder};
}

// Changes one setting on each page, then checks that closing sent nothing to undo them.
TEST(SettingsDialog, ShowsTheSheetOverItsFrameAndKeepsChangesWhenClosed)
{
    FakeBridge camera;
    ScriptedWindows windows;
    windows.On<dialogs::DialogView>([&](dialogs::DialogView &view) {
        forms::TabStrip *tabs = view.SheetTabs();
        ASSERT_TRUE(tabs);
        // The sheet sits 7 px up and left of frame 1000; its tabs cover the
        // frame, grown to hold the pages.
        const QRect frame = view.Widget(IDC_SHEET_FRAME)->geometry();
        EXPECT_EQ(dialogs::PropertySheet::PlaceOver(frame), frame.topLeft() - QPoint(7, 7));
        EXPECT_EQ(tabs->widget()->geometry().topLeft(), frame.topLeft());
        // The tab strip may be larger than the frame but must cover all of it.
        EXPECT_TRUE(tabs->widget()->geometry().contains(frame));
        EXPECT_EQ(tabs->TabCaption(0), "Device Settings");
        EXPECT_EQ(tabs->TabCaption(1), "Anti Flicker");
        EXPECT_EQ(forms::testing::CaptionsThatDoNotFit(view), QStringList());

        // The second argument is the page number: control 1151 is the Brightness slider on page 0.
        auto *brightness = qobject_cast<QSlider *>(view.Widget(1151, 0));
        ASSERT_TRUE(brightness);
        brightness->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        // The second page has to be selected before its radio button is clicked.
        forms::testing::SelectTab(*tabs, 1);
        static_cast<QRadioButton *>(view.Widget(IDC_FLICKER_60HZ, 1))->click();
    });
    EXPECT_EQ(OpenSettings(camera, Request()), 1);
    // One slider step is expected to send the same value twice, followed by the flicker choice. A
    // restored start value would show up as a further entry.
    EXPECT_EQ(windows.Shown(), QStringList({"CameraSettings"}));
    // Closing is not a cancel: the changes stay.
    EXPECT_EQ(camera.Sets(), QStringList({"procamp 0 129 2", "procamp 0 129 2", "flicker 1"}));
    // The order matters here: the handle is made, then bound by the device's name, and reset after
    // everything else.
    EXPECT_EQ(camera.calls.first(), "init");
    EXPECT_EQ(camera.calls.at(1), "bind Orvanta WebCam Halo");
    EXPECT_EQ(camera.calls.last(), "reset");
    EXPECT_EQ(camera.liveHandles, 0);
}

TEST(SettingsDialog, TheSheetIsAChildTabStopThatTabMovesInto)
{
    FakeBridge camera;
    ScriptedWindows windows;
    windows.On<dialogs::DialogView>([&](dialogs::DialogView &view) {
        dialogs::PropertySheet &sheet = static_cast<SettingsDialog &>(view.Model()).Sheet();
        // Compared for equality and not bit by bit, so a leftover style such as a popup or caption
        // bit fails the test as well.
        EXPECT_EQ(uint32_t(sheet.GetWindowLong(dialogs::GWL_STYLE)),
                  dialogs::WS_CHILD | dialogs::WS_VISIBLE | dialogs::WS_TABSTOP);
        EXPECT_EQ(uint32_t(sheet.GetWindowLong(dialogs::GWL_EXSTYLE)), dialogs::WS_EX_CONTROLPARENT);
        QStringList reached;
        // Collects the name of each control that Tab lands on, once each, since the focus may come
        // round again.
        for (int i = 0; i < 20; ++i) {
            forms::testing::PressKey(view, Qt::Key_Tab);
            if (view.ActiveControl() && !reached.contains(view.ActiveControl()->Name()))
                reached << view.ActiveControl()->Name();
        }
        // The sheet's tabs, and the Device Settings page's Set Default button.
        EXPECT_TRUE(reached.contains("sheet")) << reached.join(' ').toStdString();
        // Controls are named "c" plus their id, so this looks for control 1189.
        EXPECT_TRUE(reached.contains(QStringLiteral("c%1").arg(1189))) << reached.join(' ').toStdString();
        // Escape closes the dialog, which lets OpenSettings return.
        forms::testing::PressKey(view, Qt::Key_Escape);
    });
    EXPECT_EQ(OpenSettings(camera, Request()), 1);
}

// The result tells that the dialog was shown, not that something was changed.
TEST(SettingsDialog, ClosingUntouchedStillAnswersOne)
{
    FakeBridge camera;
    ScriptedWindows windows;
    windows.On<dialogs::DialogView>([](dialogs::DialogView &view) { forms::testing::PressKey(view, Qt::Key_Escape); });
    EXPECT_EQ(OpenSettings(camera, Request()), 1);
    EXPECT_TRUE(camera.Sets().isEmpty());
}

TEST(SettingsDialog, ACameraThatCannotBeBoundShowsNothing)
{
    // The first pass makes a handle but cannot bind it, so the handle must still be reset. The
    // second never gets a handle, so "init" has to be the last call, with no reset after it.
    for (bool initFails : {false, true}) {
        FakeBridge camera;
        camera.initFails = initFails;
        camera.bindResult = -7; // no capture device of that name
        ScriptedWindows windows;
        EXPECT_EQ(OpenSettings(camera, Request()), 0);
        EXPECT_TRUE(windows.Shown().isEmpty());
        EXPECT_EQ(camera.liveHandles, 0);
        EXPECT_EQ(camera.calls.last(), initFails ? "init" : "reset");
    }
}

TEST(SettingsDialog, TheDescriptionIsCutTo127Characters)
{
    FakeBridge camera;
    camera.bindResult = -7;
    SettingsRequest request = Request();
    // The binding fails on purpose: the description is already recorded by then, and no window has
    // to be scripted.
    request.deviceDescription = QByteArray(200, 'd');
    OpenSettings(camera, request);
    EXPECT_EQ(camera.calls.at(1), "bind " + QString(127, 'd'));
}

// Opens the dialog with a translated file, a missing file and a refused name, and compares
// captions on the sheet and on both pages.
TEST(SettingsDialog, ATranslatedFileChangesTheCaptionsAndWithoutOneTheyAreEnglish)
{
    QTemporaryDir drive;
    ASSERT_TRUE(QDir(drive.path()).mkpath("WINDOWS/SYSTEM32"));
    // Maps drive C to the temporary folder, so that "C:\WINDOWS\SYSTEM32\rvcam.loc" leads to the
    // file written below.
    win32::SetDriveFolder('C', drive.path().toStdString());
    QFile f(drive.filePath("WINDOWS/SYSTEM32/rvcam.loc"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The byte e4 is an a with two dots in the ANSI code page. Keys left out of the file keep
    // their English text.
    f.write("[LOCALIZE_STR]\r\nLOC_ID_DeviceSettings=Ger\xe4t\r\nLOC_ID_AntiFlicker=Flimmern\r\n"
            "LOC_ID_Brightness=Helligkeit\r\nLOC_ID_SetDefault=Standard\r\nLOC_ID_50HZ=50 Hertz\r\n");
    // Closed by hand because f lives until the end of the test, while the dialog reads the file
    // before that.
    f.close();
    const struct {
        QString file;
        QString tab0, tab1, brightness, setDefault, fifty;
    } cases[] = {
        {"rvcam.loc", QString::fromUtf8("Ger\u00e4t"), "Flimmern", "Helligkeit", "Standard", "50 Hertz"},
        {"missing.loc", "Device Settings", "Anti Flicker", "Brightness", "Set Default", "50 Hz"},
        {"../rvcam.loc", "Device Settings", "Anti Flicker", "Brightness", "Set Default", "50 Hz"},
    };
    // "../rvcam.loc" is refused for its separator before any file is looked for, so it ends in the
    // same captions as the missing file.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        FakeBridge camera;
        ScriptedWindows windows;
        windows.On<dialogs::DialogView>([&](dialogs::DialogView &view) {
            EXPECT_EQ(view.SheetTabs()->TabCaption(0), c.tab0);
            EXPECT_EQ(view.SheetTabs()->TabCaption(1), c.tab1);
            // Label 1180 belongs to Brightness, the first row of page 0.
            EXPECT_EQ(static_cast<QLabel *>(view.Widget(1180, 0))->text(), c.brightness);
            EXPECT_EQ(static_cast<QAbstractButton *>(view.Widget(IDC_SET_DEFAULT, 0))->text(), c.setDefault);
            forms::testing::SelectTab(*view.SheetTabs(), 1);
            EXPECT_EQ(static_cast<QAbstractButton *>(view.Widget(IDC_FLICKER_50HZ, 1))->text(), c.fifty);
            // Translated captions can be longer than the English ones, so the fit is checked for
            // each file.
            EXPECT_EQ(forms::testing::CaptionsThatDoNotFit(view), QStringList());
        });
        EXPECT_EQ(OpenSettings(camera, Request("C:\\WINDOWS\\SYSTEM32", c.file)), 1);
    }
    // The drive mapping outlives the test, so it is cleared for the tests that follow.
    win32::SetDriveFolder('C', {});
}

// Every control a user can change on every page of the dialog takes the
// keyboard: Tab reaches it, and a trackbar moves by Home, End and the arrows,
// each move sent to the camera. The controls come from the pages' own
// templates.
TEST(SettingsDialog, EveryControlOfEveryPageTakesTheKeyboard)
{
    FakeBridge camera;
    ScriptedWindows windows;
    windows.On<dialogs::DialogView>([&](dialogs::DialogView &view) {
        dialogs::PropertySheet &sheet = static_cast<SettingsDialog &>(view.Model()).Sheet();
        ASSERT_EQ(sheet.Pages(), 2);
        int trackbars = 0;
        for (int i = 0; i < sheet.Pages(); ++i) {
            forms::testing::SelectTab(*view.SheetTabs(), i);
            dialogs::DialogModel &page = sheet.Page(i);
            // Gathered anew for each page, so a control reached on one page cannot count for
            // another.
            QStringList reached;
            for (int step = 0; step < 40; ++step) {
                forms::testing::PressKey(view, Qt::Key_Tab);
                if (view.ActiveControl())
                    reached << view.ActiveControl()->Name();
            }
            for (const dialogs::ControlTemplate &c : page.Template().controls) {
                const QString name = QStringLiteral("c%1").arg(c.id);
                const bool changes = c.kind == dialogs::ControlKind::PushButton ||
                                     c.kind == dialogs::ControlKind::CheckBox ||
                                     c.kind == dialogs::ControlKind::RadioButton ||
                                     c.kind == dialogs::ControlKind::Trackbar;
                // Disabled controls are left out, since Tab is not expected to stop on them.
                if (!changes || !page.Enabled(c.id))
                    continue;
                EXPECT_TRUE(reached.contains(name)) << name.toStdString() << " on page " << i;
                if (c.kind != dialogs::ControlKind::Trackbar)
                    continue;
                ++trackbars;
                // The round of Tab presses above may have ended anywhere, so this moves the focus
                // on until it is back on the trackbar.
                for (int step = 0; step < 40 && view.ActiveControl()->Name() != name; ++step)
                    forms::testing::PressKey(view, Qt::Key_Tab);
                // The rows build on each other: End leaves the slider at its maximum, Left goes
                // one line below it, and Right returns to it. With a maximum of 255 and a line of
                // 1 that would be 255, 254, 255.
                const struct {
                    int key;
                    int position;
                } keys[] = {{Qt::Key_Home, page.RangeMin(c.id)},
                            {Qt::Key_End, page.RangeMax(c.id)},
                            {Qt::Key_Left, page.RangeMax(c.id) - page.LineSize(c.id)},
                            {Qt::Key_Right, page.RangeMax(c.id)}};
                for (const auto &k : keys) {
                    // Only growth is checked, because a single key may send more than one call.
                    const qsizetype sent = camera.Sets().size();
                    forms::testing::PressKey(view, k.key);
                    EXPECT_EQ(page.Position(c.id), k.position) << name.toStdString() << " key " << k.key;
                    EXPECT_GT(camera.Sets().size(), sent) << name.toStdString() << " key " << k.key;
                }
                // Left and Right would also switch tabs if the focus were on the tab strip.
                EXPECT_EQ(view.SheetTabs()->Tab(), i) << "the arrows move the trackbar, not the tab";
            }
        }
        // Without a trackbar the key checks above would pass without having run.
        EXPECT_GT(trackbars, 0);
        forms::testing::PressKey(view, Qt::Key_Escape);
    });
    EXPECT_EQ(OpenSettings(camera, Request()), 1);
}

// The space above a control inside a group box, in pixels, up to the box's
// line as the page is drawn: the first row, going up from the control's
// top at its middle, that differs from the page under the control.
int RoomUnderTheLine(QWidget &page, const QRect &control, const QRect &box)
{
    // Reads the pixels as drawn, because the widget's geometry does not tell where the group box
    // paints its line. The column lies 4 pixels in from the control's left edge.
    const QImage picture = page.grab().toImage();
    const int x = control.left() + 4;
    const QColor ground = picture.pixelColor(x, control.top() - 1);
    for (int y = control.top() - 1; y > box.top(); --y) {
        const QColor c = picture.pixelColor(x, y);
        // Small differences in shade are tolerated; only a change of more than 20 in lightness, on
        // a scale up to 255, counts as the line.
        if (std::abs(c.lightness() - ground.lightness()) > 20)
            return control.top() - y;
    }
    // No line was found below the top of the box. The caller asks for at least 8, so this fails
    // its check.
    return -1;
}

// Every control of every page shows whole inside the tabs' frame, and a
// control in a group box keeps room below the box's line, as the pages'
// templates place them. The controls come from the pages' own templates.
TEST(SettingsDialog, EveryControlShowsWholeInsideThePageAndClearOfItsGroupBox)
{
    FakeBridge camera;
    ScriptedWindows windows;
    windows.On<dialogs::DialogView>([&](dialogs::DialogView &view) {
        // The two checks together call for a title of blanks: not empty, yet nothing to read.
        EXPECT_FALSE(view.windowTitle().isEmpty()) << "Qt would name the window after the program";
        EXPECT_TRUE(view.windowTitle().trimmed().isEmpty()) << "the template's caption is empty";
        dialogs::PropertySheet &sheet = static_cast<SettingsDialog &>(view.Model()).Sheet();
        forms::TabStrip &tabs = *view.SheetTabs();
        // The tab height is in twips, while the widget geometry it is used with is in pixels.
        const int tabRow = forms::ToPixels(tabs.TabHeight());
        EXPECT_TRUE(view.rect().contains(tabs.widget()->geometry())) << "the window holds its sheet";
        int boxed = 0;
        for (int i = 0; i < sheet.Pages(); ++i) {
            forms::testing::SelectTab(tabs, i);
            // Lets pending layout and paint events run, so that geometry and picture belong to the
            // page just selected.
            QApplication::processEvents();
            const dialogs::DialogTemplate &page = sheet.Page(i).Template();
            for (const dialogs::ControlTemplate &c : page.controls) {
                QWidget *w = view.Widget(c.id, i);
                ASSERT_TRUE(w) << c.id;
                QWidget *tabPage = w->parentWidget();
                // The area left for controls: 2 pixels off each side for the frame, and the row of
                // tabs plus 1 pixel off the top.
                const QRect inside = tabPage->rect().adjusted(2, tabRow + 1, -2, -2);
                EXPECT_TRUE(inside.contains(w->geometry())) << "control " << c.id << " on page " << i;
                if (c.kind != dialogs::ControlKind::GroupBox)
                    continue;
                for (const dialogs::ControlTemplate &in : page.controls) {
                    // Whether a control belongs to a box is decided by the template rectangles;
                    // the box itself is skipped, since it contains its own rectangle.
                    if (&in == &c || !c.rect.contains(in.rect))
                        continue;
                    ++boxed;
                    // Widget geometry is relative to the parent, which is why the tab page is the
                    // widget drawn and measured.
                    const int room = RoomUnderTheLine(*tabPage, view.Widget(in.id, i)->geometry(), w->geometry());
                    EXPECT_GE(room, 8) << "control " << in.id << " under group box " << c.id;
                }
            }
        }
        // Makes sure that at least one control in a group box was measured.
        EXPECT_GT(boxed, 0);
        forms::testing::PressKey(view, Qt::Key_Escape);
    });
    EXPECT_EQ(OpenSettings(camera, Request()), 1);
}

} // namespace
} // namespace pages

/*
 * Checks the default font and how captions wrap, grow and are reported when they do not fit. The
 * caption tests put controls on a window of their own, size them in twips and read back the Qt
 * widget's text, the control's size or the list from CaptionsThatDoNotFit. The expected sizes
 * count 15 twips to a pixel, so a width of 600 is 40 pixels.
 */
#include "platform/forms/buttons.h"
#include "platform/forms/font.h"
#include "platform/forms/frame.h"
#include "platform/forms/label.h"
#include "platform/forms/msgbox.h"
#include "platform/forms/tab_strip.h"
#include "platform/forms/testing.h"

#include <QApplication>
#include <QFontInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace forms::testing {
namespace {

// Holds the controls handed to Add. owned_ is destroyed before the Window base, so each control
// can still detach from a live window.
class CaptionsWindow : public Window {
public:
    CaptionsWindow() : Window("frmCaptions") { SetClientSize(9000, 6000); }

    template <class C>
    C &Add(std::unique_ptr<C> control, int left, int top, int width, int height)
    {
        control->Move(left, top, width, height);
        // The reference is taken before the pointer moves into owned_; it stays good when the
        // vector grows, as the control itself stays where it is on the heap.
        C &added = *control;
        owned_.push_back(std::move(control));
        return added;
    }

private:
    std::vector<std::unique_ptr<Control>> owned_;
};

TEST(DefaultFont, EveryWindowAndItsControlsUseTheDeskFace)
{
    CaptionsWindow w;
    Label label(w, "lbl", "Name:");
    EXPECT_TRUE(DefaultFontResolves());
    // QFontInfo tells the font Qt really found, where QFont would only repeat the one asked for.
    EXPECT_EQ(QFontInfo(label.widget()->font()).family(), DefaultFontFamily);
    EXPECT_EQ(label.widget()->font().pixelSize(), 11);
}

TEST(DefaultFont, MessageBoxesUseTheDeskFaceToo)
{
    MessageBoxSeam *scripted = InstallMessageBoxSeam(nullptr); // the program's own boxes
    QFont seen;
    // Queued before MsgBox blocks, this runs inside the box's own event loop and presses OK, which
    // lets MsgBox return.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen = box->font();
        box->button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(MsgBox("Saved."), VbOK);
    InstallMessageBoxSeam(scripted);
    EXPECT_EQ(seen.family(), DefaultFontFamily);
    EXPECT_EQ(seen.pixelSize(), 11);
}

TEST(CaptionWrap, ButtonsBreakACaptionTooWideForThemAtItsSpaces)
{
    CaptionsWindow w;
    CommandButton narrow(w, "cmdNarrow", "Save And &Close");
    CommandButton wide(w, "cmdWide", "Save And &Close");
    CheckBox check(w, "chkLong", "Allow modify and edit");
    // 900 twips give the narrow button 60 pixels, too few for the whole caption; 2400 give the
    // wide one 160.
    narrow.Move(0, 0, 900, 495);
    wide.Move(0, 600, 2400, 375);
    check.Move(0, 1200, 1400, 420);
    w.Show();
    EXPECT_EQ(static_cast<QPushButton *>(narrow.widget())->text(), "Save And\n&Close");
    // Caption() keeps the text as it was set; the line break is only in the Qt widget.
    EXPECT_EQ(narrow.Caption(), "Save And &Close");
    EXPECT_EQ(static_cast<QPushButton *>(wide.widget())->text(), "Save And &Close");
    EXPECT_EQ(static_cast<QAbstractButton *>(check.widget())->text(), "Allow modify\nand edit");
    narrow.SetWidth(2400); // the wrap follows the width
    EXPECT_EQ(static_cast<QPushButton *>(narrow.widget())->text(), "Save And &Close");
}

TEST(CaptionWrap, LabelsWrapWithWordWrapAndGrowWithAutoSize)
{
    CaptionsWindow w;
    Label grows(w, "lblGrows", "Identification No:");
    grows.Move(0, 0, 300, 200);
    grows.SetAutoSize(true);
    EXPECT_GT(grows.Width(), 1000);
    EXPECT_LT(grows.Height(), 300);
    Label tall(w, "lblTall", "Please place the identity card on the reader");
    tall.Move(0, 600, 1500, 200);
    tall.SetWordWrap(true);
    tall.SetAutoSize(true);
    EXPECT_EQ(tall.Width(), 1500);
    // Word wrap fixes the width, so only the height grows: at least three lines of 12 pixels, 540
    // twips.
    EXPECT_GE(tall.Height(), 3 * 12 * 15);
    grows.SetCaption("No:");
    EXPECT_LT(grows.Width(), 500);
    EXPECT_TRUE(CaptionsThatDoNotFit(w).isEmpty());
}

// Each row a control and whether its caption fits; the check must name
// exactly the ones that do not.
TEST(CaptionFit, NamesEveryControlWhoseCaptionDoesNotFit)
{
    CaptionsWindow w;
    auto label = [&](const char *name, const char *caption, int width, int height, bool wrap) {
        auto &l = w.Add(std::make_unique<Label>(w, name, caption), 0, 0, width, height);
        l.SetWordWrap(wrap);
    };
    label("lblFits", "Name:", 600, 255, false);
    label("lblTooNarrow", "Identification No:", 600, 255, false);
    label("lblWrapFits", "Identification No:", 1000, 450, true);
    label("lblWrapTooShort", "Identification No:", 1000, 255, true);
    // No break is possible inside a word, so the spare height does not help.
    label("lblWordTooLong", "Identification", 450, 900, true);
    w.Add(std::make_unique<CommandButton>(w, "cmdFits", "&Cancel"), 0, 0, 1215, 375);
    // The same caption at the same width needs two lines here and below; 495 twips (33 pixels)
    // hold them, 375 (25 pixels) do not.
    w.Add(std::make_unique<CommandButton>(w, "cmdTwoLines", "Save And Close"), 0, 0, 900, 495);
    w.Add(std::make_unique<CommandButton>(w, "cmdTwoLinesTooShort", "Save And Close"), 0, 0, 900, 375);
    w.Add(std::make_unique<CommandButton>(w, "cmdNoSpace", "Registration"), 0, 0, 600, 495);
    w.Add(std::make_unique<CheckBox>(w, "chkFits", "Allow Delete"), 0, 0, 1500, 255);
    w.Add(std::make_unique<OptionButton>(w, "optTooNarrow", "Contractor"), 0, 0, 600, 255);
    w.Add(std::make_unique<Frame>(w, "fraFits", "Navigation"), 0, 0, 2000, 1000);
    w.Add(std::make_unique<Frame>(w, "fraTooNarrow", "Security Level Settings"), 0, 0, 900, 1000);
    w.Add(std::make_unique<TabStrip>(w, "tabFits", QStringList{"In", "Out"}), 0, 0, 3000, 2000);
    w.Add(std::make_unique<TabStrip>(w, "tabTooNarrow", QStringList{"Visitor Registration", "Appointment"}), 0, 0, 1500,
          2000);
    auto &hidden = w.Add(std::make_unique<Label>(w, "lblHidden", "Identification No:"), 0, 0, 600, 255);
    hidden.SetVisible(false); // shows some other time

    QStringList names;
    // Captions may hold a colon of their own, so only the part before the first one, the name, is
    // kept.
    for (const QString &misfit : CaptionsThatDoNotFit(w))
        names << misfit.section(':', 0, 0);
    EXPECT_EQ(names, QStringList({"lblTooNarrow", "lblWrapTooShort", "lblWordTooLong", "cmdTwoLinesTooShort",
                                  "cmdNoSpace", "optTooNarrow", "fraTooNarrow", "tabTooNarrow", "lblHidden"}));
}

TEST(CaptionFit, SaysWhatTheCaptionNeedsAndHas)
{
    CaptionsWindow w;
    Label label(w, "lblName", "Identification No:");
    label.Move(0, 0, 600, 255);
    const QStringList misfits = CaptionsThatDoNotFit(w);
    ASSERT_EQ(misfits.size(), 1);
    // The needed size depends on the font's metrics, so only the text around it is checked.
    EXPECT_TRUE(misfits[0].startsWith("lblName: \"Identification No:\" needs ")) << misfits[0].toStdString();
    EXPECT_TRUE(misfits[0].endsWith(", has 40 x 17 px")) << misfits[0].toStdString();
}

} // namespace
} // namespace forms::testing

/*
 * Drives dialog views through real Qt widgets and checks both directions: model changes must show
 * on the widgets, and clicks, keys and timers must come back as messages. EchoPage records what it
 * hears, and Host embeds a sheet of two such pages when it is initialised. The cases cover
 * trackbars, fonts, timers, sheet placement and buttons, and which controls Tab reaches. In each
 * case the model is declared before its view, so the view is destroyed first and can still detach
 * from it.
 */
#include "platform/dialogs/dialog_model.h"
#include "platform/dialogs/dialog_view.h"
#include "platform/dialogs/property_sheet.h"
#include "platform/forms/buttons.h"
#include "platform/forms/tab_strip.h"
#include "platform/forms/testing.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QSlider>
#include <gtest/gtest.h>

namespace dialogs {
namespace {

// The page most cases use. Its user controls are the trackbar 22, the check box 24 and the button
// 25, so these are the names expected as Tab stops; the two labels are passed over.
const DialogTemplate &PageTemplate()
{
    static const DialogTemplate t{20,
                                  "Page",
                                  {150, 80},
                                  "MS Sans Serif",
                                  8,
                                  {
                                      {21, ControlKind::Text, "Level", {0, 10, 40, 10}, false, TextAlign::Right},
                                      {22, ControlKind::Trackbar, "", {44, 9, 62, 11}},
                                      {23, ControlKind::ValueBox, "", {110, 9, 24, 11}},
                                      {24, ControlKind::CheckBox, "", {138, 9, 10, 10}},
                                      {25, ControlKind::PushButton, "Reset", {40, 50, 60, 15}},
                                  }};
    return t;
}

// Holds nothing but a frame, whose id 1000 is the one Host passes to EmbedSheet.
const DialogTemplate &HostTemplate()
{
    static const DialogTemplate t{
        30, "", {170, 110}, "MS Sans Serif", 8, {{1000, ControlKind::BlackFrame, "", {7, 0, 156, 102}}}};
    return t;
}

// A page that echoes its trackbar in its value box and counts what it hears.
class EchoPage : public DialogModel {
public:
    explicit EchoPage(const DialogTemplate &t = PageTemplate()) : DialogModel(t) {}
    std::vector<Message> heard;

protected:
    bool OnMessage(const Message &m) override
    {
        // Recorded before it is handled, so the list keeps the order of arrival whatever the
        // handling sets off.
        heard.push_back(m);
        if (m.kind == MessageKind::InitDialog) {
            SetRange(22, -50, 50);
            SetPosition(22, -20);
            // By the time a scroll message arrives the model already holds the new position, so it
            // can be echoed directly.
            SetText(23, "-20");
        } else if (m.kind == MessageKind::HScroll)
            SetText(23, QString::number(Position(22)));
        return true;
    }
};

// A sheet in a window of its own: no frame to cover.
const DialogTemplate &BareTemplate()
{
    // Far smaller than the pages, and without a control 1000, so the sheet has to find its own
    // place and size.
    static const DialogTemplate t{31, "Properties", {10, 10}, "MS Sans Serif", 8, {}};
    return t;
}

// Adds its pages and embeds the sheet during InitDialog, which is the latest moment at which
// Form_Load still finds it. The pages are declared before the sheet and so outlive it.
class Host : public DialogModel {
public:
    explicit Host(bool buttons, const DialogTemplate &t = HostTemplate()) : DialogModel(t), sheet(buttons) {}
    EchoPage first, second;
    PropertySheet sheet;

protected:
    bool OnMessage(const Message &m) override
    {
        if (m.kind != MessageKind::InitDialog)
            return false;
        sheet.AddPage(first, "First");
        sheet.AddPage(second, "Second");
        EmbedSheet(sheet, 1000);
        return true;
    }
};

TEST(DialogView, ShowsTheModelAndHandsItTheUsersActions)
{
    EchoPage page;
    DialogView view("echo", page);
    // Showing loads the window, which sends InitDialog, so range, position and text are set from
    // here on.
    view.Show();
    ASSERT_TRUE(page.Initialised());
    auto *slider = qobject_cast<QSlider *>(view.Widget(22));
    ASSERT_TRUE(slider);
    EXPECT_EQ(slider->minimum(), -50);
    EXPECT_EQ(slider->value(), -20);
    EXPECT_EQ(static_cast<QLabel *>(view.Widget(23))->text(), "-20");

    slider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // One line from -20 is -19; the page has set no line size, so the model's default of 1
    // applies.
    EXPECT_EQ(page.Position(22), -19);
    EXPECT_EQ(static_cast<QLabel *>(view.Widget(23))->text(), "-19");
    // The first message is InitDialog, followed by the step and its end message.
    ASSERT_GE(page.heard.size(), 3u);
    EXPECT_EQ(page.heard[1].code, SB_LINEDOWN);
    EXPECT_EQ(page.heard[2].code, SB_ENDSCROLL);

    static_cast<QCheckBox *>(view.Widget(24))->click();
    EXPECT_TRUE(page.Checked(24));
    EXPECT_EQ(page.heard.back().kind, MessageKind::Command);
    EXPECT_EQ(page.heard.back().id, 24);

    // Code changes reach the widgets.
    page.SetEnabled(22, false);
    EXPECT_FALSE(slider->isEnabled());
    EXPECT_EQ(forms::testing::CaptionsThatDoNotFit(view), QStringList());
    view.Unload();
}

TEST(DialogView, AnUprightTrackbarMovesByTheModelsLineAndPageAndScrollsVertically)
{
    // The last value of the control makes it vertical, which turns its messages into VScroll.
    static const DialogTemplate t{
        26,       "Upright",
        {60, 80}, "MS Sans Serif",
        8,        {{27, ControlKind::Trackbar, "", {20, 5, 11, 60}, false, TextAlign::Left, true}}};
    struct : DialogModel {
        using DialogModel::DialogModel;
        std::vector<Message> heard;
        bool OnMessage(const Message &m) override
        {
            if (m.kind == MessageKind::InitDialog) {
                SetRange(27, 0, 255);
                SetLineSize(27, 5);
                SetPageSize(27, 20);
                SetPosition(27, 100);
            }
            heard.push_back(m);
            return true;
        }
    } page(t);
    DialogView view("upright", page);
    view.Show();
    auto *slider = qobject_cast<QSlider *>(view.Widget(27));
    ASSERT_TRUE(slider);
    EXPECT_EQ(slider->orientation(), Qt::Vertical);
    EXPECT_EQ(slider->singleStep(), 5);
    EXPECT_EQ(slider->pageStep(), 20);

    const struct {
        QAbstractSlider::SliderAction action;
        int position;
        int code;
    } cases[] = {
        {QAbstractSlider::SliderPageStepAdd, 120, SB_PAGEDOWN},
        {QAbstractSlider::SliderSingleStepSub, 115, SB_LINEUP},
        {QAbstractSlider::SliderPageStepSub, 95, SB_PAGEUP},
    };
    for (const auto &c : cases) {
        // Cleared for each case, so the comparison below also proves that nothing beyond the step
        // and its end message was sent.
        page.heard.clear();
        slider->triggerAction(c.action);
        EXPECT_EQ(page.Position(27), c.position) << c.code;
        EXPECT_EQ(page.heard,
                  (std::vector<Message>{{MessageKind::VScroll, 27, c.code}, {MessageKind::VScroll, 27, SB_ENDSCROLL}}));
    }
    view.Unload();
}

TEST(DialogView, AControlShowsTheFontItWasSent)
{
    EchoPage page;
    DialogView view("echo", page);
    view.Show();
    const QFont dialogFont = view.Widget(25)->font();
    // The font need not be installed, as QFont reports the family it was asked for and not the one
    // it is drawn with.
    QFont sent(QStringLiteral("Calvane Sans"));
    sent.setPixelSize(12);
    page.SetFont(25, sent);
    EXPECT_EQ(view.Widget(25)->font().pixelSize(), 12);
    EXPECT_EQ(view.Widget(25)->font().family(), "Calvane Sans");
    EXPECT_EQ(view.Widget(21)->font(), dialogFont) << "the others keep the dialog's";
    // Without redraw it shows at the next refresh.
    sent.setPixelSize(11);
    page.SetFont(21, sent, false);
    EXPECT_EQ(view.Widget(21)->font(), dialogFont);
    // Setting the same text again still makes the control show itself, and that brings the stored
    // font along.
    page.SetText(21, "Level");
    EXPECT_EQ(view.Widget(21)->font().pixelSize(), 11);
    page.SetFont(99, sent);
    EXPECT_FALSE(page.Font(99)) << "no such control";
    EXPECT_EQ(forms::testing::CaptionsThatDoNotFit(view), QStringList());
    view.Unload();
}

TEST(DialogView, RunsTheModelsTimers)
{
    EchoPage page;
    DialogView view("echo", page);
    view.Show();
    // A period of 0 fires as soon as the event loop gets to it, so no real waiting is needed.
    page.SetTimer(5, 0);
    // The list already holds InitDialog, so back() has something to read. The limit ends the loop
    // if the timer stays silent.
    for (int i = 0; i < 20 && page.heard.back().kind != MessageKind::Timer; ++i)
        QApplication::processEvents();
    EXPECT_EQ(page.heard.back().kind, MessageKind::Timer);
    EXPECT_EQ(page.heard.back().id, 5);
    page.KillTimer(5);
    view.Unload();
}

TEST(DialogView, EmbedsTheSheetOverItsFrameAndInitialisesPagesAsTheyShow)
{
    Host host(false);
    DialogView view("host", host);
    view.Show();
    forms::TabStrip *tabs = view.SheetTabs();
    ASSERT_TRUE(tabs);
    // The tabs cover the frame: the sheet is a margin up and left of it.
    EXPECT_EQ(tabs->widget()->geometry(), view.Widget(1000)->geometry());
    EXPECT_EQ(tabs->TabCaption(1), "Second");
    EXPECT_TRUE(host.first.Initialised());
    // A page is initialised when it is first activated, not when its widgets are built.
    EXPECT_FALSE(host.second.Initialised());
    forms::testing::SelectTab(*tabs, 1);
    EXPECT_TRUE(host.second.Initialised());
    EXPECT_EQ(static_cast<QLabel *>(view.Widget(23, 1))->text(), "-20");
    EXPECT_EQ(forms::testing::CaptionsThatDoNotFit(view), QStringList());

    // Esc closes a sheet without buttons, and no page hears a cancel.
    forms::testing::PressKey(view, Qt::Key_Escape);
    EXPECT_FALSE(view.IsLoaded());
    // Both pages are searched, as each of them has been shown by now.
    for (const EchoPage *page : {&host.first, &host.second})
        for (const Message &m : page->heard)
            EXPECT_NE(m.kind, MessageKind::SheetCancel);
}

TEST(DialogView, SheetButtonsApplyAndCancelTheShownPages)
{
    Host host(true);
    DialogView view("host", host);
    view.Show();
    auto &apply = forms::testing::Find<forms::CommandButton>(view, "apply");
    forms::testing::Click(apply);
    EXPECT_EQ(host.first.heard.back().kind, MessageKind::SheetApply);
    // The second page was never shown, so it hears neither an initialisation nor the apply.
    EXPECT_TRUE(host.second.heard.empty());
    // With buttons, Esc goes to Cancel, so the shown page is told before the window closes.
    forms::testing::PressKey(view, Qt::Key_Escape);
    EXPECT_EQ(host.first.heard.back().kind, MessageKind::SheetCancel);
    EXPECT_FALSE(view.IsLoaded());
}

TEST(DialogView, ASheetWithoutAFrameSizesItsWindowToItself)
{
    Host host(true, BareTemplate());
    DialogView view("bare", host);
    view.Show();
    const QRect tabs = view.SheetTabs()->widget()->geometry();
    const QRect ok = forms::testing::Find<forms::CommandButton>(view, "ok").widget()->geometry();
    EXPECT_EQ(tabs.topLeft(), QPoint(PropertySheet::Margin, PropertySheet::Margin));
    // The width of a page template is 150 units. Integer division rounds down where the view
    // rounds to the nearest pixel, so the bound never asks for more than the page's own width.
    EXPECT_GE(tabs.width(), 150 * BaseUnitsOf(DialogFont(PageTemplate())).x / 4);
    EXPECT_GT(ok.top(), tabs.bottom());
    EXPECT_TRUE(view.rect().contains(ok));
    EXPECT_EQ(forms::testing::CaptionsThatDoNotFit(view), QStringList());
    view.Unload();
}

// The names of the controls that take the focus at each of three Tabs.
QStringList TabStops(forms::Window &view)
{
    // An empty name stands for a Tab press after which no control has the focus.
    QStringList names;
    for (int i = 0; i < 3; ++i) {
        forms::testing::PressKey(view, Qt::Key_Tab);
        names << (view.ActiveControl() ? view.ActiveControl()->Name() : QString());
    }
    return names;
}

TEST(DialogView, TabEntersAChildSheetAndItsPagesAsTheSheetsStylesAllow)
{
    // Where the tabs are the only stop, Tab comes back to them each time, hence the repeated name.
    // WS_EX_CONTROLPARENT opens the pages with or without WS_TABSTOP, and a sheet that is no child
    // window needs neither.
    const struct {
        uint32_t style, exStyle;
        QStringList stops;
    } cases[] = {
        {WS_CHILD | WS_VISIBLE, 0, {"", "", ""}},
        {WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, {"sheet", "sheet", "sheet"}},
        {WS_CHILD | WS_VISIBLE | WS_TABSTOP, WS_EX_CONTROLPARENT, {"c22", "c24", "c25"}},
        {WS_CHILD | WS_VISIBLE, WS_EX_CONTROLPARENT, {"c22", "c24", "c25"}},
        {0, 0, {"c22", "c24", "c25"}}, // a sheet of its own window
    };
    for (const auto &c : cases) {
        Host host(false);
        // Set before the view is shown, because the tab strip's own stop is worked out once, while
        // the sheet is built.
        host.sheet.SetWindowLong(GWL_STYLE, int32_t(c.style));
        host.sheet.SetWindowLong(GWL_EXSTYLE, int32_t(c.exStyle));
        DialogView view("host", host);
        view.Show();
        EXPECT_EQ(TabStops(view), c.stops) << c.style << " " << c.exStyle;
        view.Unload();
    }
}

TEST(DialogView, TabEntersAChildDialogOnlyWhileItIsAControlParent)
{
    // A copy, so the shared page template keeps its style for the other cases.
    DialogTemplate child = PageTemplate();
    child.style = WS_CHILD;
    EchoPage page(child);
    DialogView view("child", page);
    view.Show();
    EXPECT_EQ(TabStops(view), QStringList({"", "", ""}));
    // The view follows a change of the style at once, and back.
    page.SetWindowLong(GWL_EXSTYLE, page.GetWindowLong(GWL_EXSTYLE) | int32_t(WS_EX_CONTROLPARENT));
    EXPECT_EQ(TabStops(view), QStringList({"c22", "c24", "c25"}));
    page.SetWindowLong(GWL_EXSTYLE, page.GetWindowLong(GWL_EXSTYLE) & ~int32_t(WS_EX_CONTROLPARENT));
    // The third Tab above left the focus on c25. With no stop left to move to, the focus stays
    // there.
    forms::testing::PressKey(view, Qt::Key_Tab);
    EXPECT_EQ(view.ActiveControl()->Name(), "c25") << "the control that has the focus keeps it";
    view.Unload();
}

// Every control a user changes takes the keyboard: Tab reaches each kind
// of the templates, and a trackbar with the focus moves by its keys, in a
// dialog and on a sheet's page, where the arrows are the trackbar's and not
// the tabs'.
TEST(DialogView, TabReachesEveryControlAUserChangesAndTheKeysMoveATrackbar)
{
    // The keys run in this order, each from where the last one ended. Starting at -20, Home and
    // End go to the limits, Left gives 49 and Right 50 again; a page is 20 here, so Page Up gives
    // 30, and after Down and Up Page Down returns to 50.
    const struct {
        int key;
        int position;
        int code;
    } keys[] = {
        {Qt::Key_Home, -50, SB_TOP},      {Qt::Key_End, 50, SB_BOTTOM},        {Qt::Key_Left, 49, SB_LINEUP},
        {Qt::Key_Right, 50, SB_LINEDOWN}, {Qt::Key_PageUp, 30, SB_PAGEUP},     {Qt::Key_Down, 31, SB_LINEDOWN},
        {Qt::Key_Up, 30, SB_LINEUP},      {Qt::Key_PageDown, 50, SB_PAGEDOWN},
    };
    for (const bool onSheet : {false, true}) {
        SCOPED_TRACE(onSheet ? "on a sheet's page" : "in a dialog");
        Host host(false);
        EchoPage alone;
        // Both rounds use the same kind of page, once as the dialog itself and once as the sheet's
        // first page.
        EchoPage &page = onSheet ? host.first : alone;
        DialogView view("keys", onSheet ? static_cast<DialogModel &>(host) : alone);
        view.Show();
        QApplication::processEvents();
        QStringList reached;
        // Eight presses are more than the stops there are, so Tab comes round to each of them
        // wherever it starts.
        for (int i = 0; i < 8; ++i) {
            forms::testing::PressKey(view, Qt::Key_Tab);
            if (view.ActiveControl())
                reached << view.ActiveControl()->Name();
        }
        for (const ControlTemplate &c : page.Template().controls) {
            const bool changes = c.kind == ControlKind::PushButton || c.kind == ControlKind::CheckBox ||
                                 c.kind == ControlKind::RadioButton || c.kind == ControlKind::Trackbar;
            EXPECT_EQ(reached.contains(QStringLiteral("c%1").arg(c.id)), changes) << c.id;
        }
        // Stops without a focused control too, so the loop cannot spin on nothing; the assertion
        // after it then reports the case.
        while (view.ActiveControl() && view.ActiveControl()->Name() != "c22")
            forms::testing::PressKey(view, Qt::Key_Tab);
        ASSERT_TRUE(view.ActiveControl());
        for (const auto &k : keys) {
            page.heard.clear();
            forms::testing::PressKey(view, k.key);
            EXPECT_EQ(page.Position(22), k.position) << k.key;
            EXPECT_EQ(static_cast<QLabel *>(view.Widget(23, onSheet ? 0 : -1))->text(), QString::number(k.position));
            ASSERT_FALSE(page.heard.empty()) << k.key;
            // Only the first message is compared, since the end message follows it.
            EXPECT_EQ(page.heard.front(), (Message{MessageKind::HScroll, 22, k.code})) << k.key;
        }
        if (onSheet) {
            // An arrow the trackbar let through could have switched the tab.
            EXPECT_EQ(view.SheetTabs()->Tab(), 0) << "the arrows stayed with the trackbar";
        }
        view.Unload();
    }
}

} // namespace
} // namespace dialogs

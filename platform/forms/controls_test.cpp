/*
 * Drives text boxes, check boxes, option buttons, combo and list boxes and a picture box in a
 * shown window, and checks the values and events that result. The window's handlers append strings
 * to one list, so a test can compare which events came, in what order and with what text. Tests
 * change controls along two routes, setters for code and simulated keys for the user, and often
 * contrast the two. The fixture is built anew for each test, so handlers replaced or text left in
 * one test do not reach the next.
 */
#include "platform/core/runtime_error.h"
#include "platform/forms/buttons.h"
#include "platform/forms/frame.h"
#include "platform/forms/lists.h"
#include "platform/forms/picture_box.h"
#include "platform/forms/testing.h"
#include "platform/forms/text_box.h"

#include <QLineEdit>
#include <gtest/gtest.h>

namespace forms::testing {
namespace {

class ControlsWindow : public Window {
public:
    // The controls are members, so they are already built when this body hooks their events.
    ControlsWindow() : Window("frmControls")
    {
        TrackClick(chkA);
        TrackClick(optA);
        TrackClick(optB);
        TrackClick(optC);
        TrackClick(cboEdit);
        TrackClick(cboList);
        TrackClick(lstItems);
        // The text is read when the event fires, so the log also shows that Text() is already new
        // inside the handler.
        txtName.Change = [this] { events << "txtName.Change:" + txtName.Text(); };
        cboEdit.Change = [this] { events << "cboEdit.Change:" + cboEdit.Text(); };
    }

    TextBox txtName{*this, "txtName"};
    CheckBox chkA{*this, "chkA", "A"};
    OptionButton optA{*this, "optA", "A"};
    OptionButton optB{*this, "optB", "B"};
    Frame fraOther{*this, "fraOther"};
    // Its parent is the frame, not the window, so fraOther must be declared above it. This puts
    // optC in another group than optA and optB.
    OptionButton optC{fraOther, "optC", "C"};
    ComboBox cboEdit{*this, "cboEdit"};
    ComboBox cboList{*this, "cboList", ComboBox::Style::DropdownList};
    ListBox lstItems{*this, "lstItems"};
    PictureBox picPhoto{*this, "picPhoto"};

    QStringList events;

private:
    template <class C>
    void TrackClick(C &c)
    {
        // The handler keeps a reference to the control, which holds because the control is a
        // member of the same window as the log.
        c.Click = [this, &c] { events << c.Name() + ".Click"; };
    }
};

class Controls : public ::testing::Test {
protected:
    void SetUp() override { w.Show(); }

    // Passes only when the action throws a RuntimeError with this number. An action that returns
    // normally reaches ADD_FAILURE, and another type of exception is not caught here.
    void ExpectRuntimeError(long number, const std::function<void()> &action)
    {
        try {
            action();
            ADD_FAILURE() << "no error " << number;
        } catch (const core::RuntimeError &e) {
            EXPECT_EQ(e.Number(), number);
        }
    }

    ControlsWindow w;
};

// A long value put into a narrow box by code shows its start; a box being
// typed in keeps its caret at the typing.
TEST_F(Controls, ALongValueSetByCodeShowsItsStart)
{
    const QString value = QStringLiteral("Kementerian Perdagangan Dalam Negeri dan Hal Ehwal Pengguna");
    w.txtName.Move(0, 0, 900, 300);
    w.cboEdit.Move(0, 400, 900, 300);
    // Gives the third case an entry to pick at index 0.
    w.cboEdit.AddItem(value);
    const struct {
        const char *what;
        Control &box;
        std::function<void()> set;
    } cases[] = {
        {"a text box", w.txtName, [&] { w.txtName.SetText(value); }},
        {"a list's edit line", w.cboEdit, [&] { w.cboEdit.SetText(value); }},
        {"a list's entry picked by code", w.cboEdit, [&] { w.cboEdit.SetListIndex(0); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Takes the focus away first, so that the box counts as set by code and not as being typed
        // in.
        w.chkA.SetFocus();
        c.set();
        // findChild looks below a widget, not at the widget itself. A combo's edit line is found
        // this way; a text box's widget is the QLineEdit, so it needs the cast that follows.
        auto *edit = c.box.widget()->findChild<QLineEdit *>();
        if (!edit)
            edit = qobject_cast<QLineEdit *>(c.box.widget());
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->cursorPosition(), 0);
        // The caret's index alone does not show how far the text is scrolled. A caret drawn in the
        // left quarter of the box shows that the start is in view.
        EXPECT_LT(edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(), edit->width() / 4);
    }
    // A long value typed by the user shows its start once the box is left,
    // by Tab or by a click elsewhere.
    const struct {
        const char *what;
        Control &box;
        std::function<void()> leave;
    } left[] = {
        {"a text box left by Tab", w.txtName, [&] { PressKey(w, Qt::Key_Tab); }},
        {"a list's edit line left by Tab", w.cboEdit, [&] { PressKey(w, Qt::Key_Tab); }},
        {"a text box left for another control", w.txtName, [&] { FocusTo(w.chkA); }},
    };
    for (const auto &c : left) {
        SCOPED_TRACE(c.what);
        c.box.SetFocus();
        Type(c.box, value);
        auto *edit = c.box.widget()->findChild<QLineEdit *>();
        if (!edit)
            edit = qobject_cast<QLineEdit *>(c.box.widget());
        ASSERT_NE(edit, nullptr);
        // The caret must first be at the end, or finding it at 0 after leaving would prove
        // nothing.
        ASSERT_EQ(edit->cursorPosition(), value.size());
        c.leave();
        ASSERT_FALSE(c.box.HasFocus());
        EXPECT_EQ(edit->cursorPosition(), 0);
        EXPECT_LT(edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(), edit->width() / 4);
    }
    // Typing on at the end of a box whose Change rewrites its text.
    w.txtName.SetText(QString());
    // Replaces the logging handler. SetText fires Change again from inside, and the comparison
    // ends that: "a" becomes "A", and the nested call finds nothing to change. The caret must stay
    // at the end after the rewrite, or the "b" would land before the "A".
    w.txtName.Change = [this] {
        if (w.txtName.Text() != w.txtName.Text().toUpper())
            w.txtName.SetText(w.txtName.Text().toUpper());
    };
    Type(w.txtName, QStringLiteral("abc"));
    EXPECT_EQ(w.txtName.Text(), QStringLiteral("ABC"));
}

TEST_F(Controls, ChangeFiresWhenCodeOrTheUserChangesTheText)
{
    w.txtName.SetText("Ann");
    w.txtName.SetText("Ann"); // unchanged: no event
    // The key must land after the text set by code, giving "Anne" and not "eAnn".
    Type(w.txtName, "e");
    w.txtName.SetText("");
    EXPECT_EQ(w.events, QStringList({"txtName.Change:Ann", "txtName.Change:Anne", "txtName.Change:"}));
}

TEST_F(Controls, KeyPressMayChangeOrDropTheKey)
{
    // The handler gets the key by reference: 0 drops it and another value replaces it. Of the six
    // keys in "o'neil" the apostrophe is dropped, so five letters arrive, in capitals.
    w.txtName.KeyPress = [](int &key) {
        if (key == '\'')
            key = 0;
        else
            key = QChar(key).toUpper().unicode();
    };
    Type(w.txtName, "o'neil");
    EXPECT_EQ(w.txtName.Text(), "ONEIL");
    EXPECT_EQ(w.events.size(), 5); // one Change per character that arrived
}

TEST_F(Controls, BackspaceReachesKeyPressAndEditsTheText)
{
    QList<int> seen;
    w.txtName.KeyPress = [&](int &key) { seen << key; };
    Type(w.txtName, "ab");
    // The key goes to the window, so it relies on Type having left the focus in txtName. KeyPress
    // sees it as character 8.
    PressKey(w, Qt::Key_Backspace);
    EXPECT_EQ(seen, QList<int>({'a', 'b', 8}));
    EXPECT_EQ(w.txtName.Text(), "a");
}

TEST_F(Controls, MaxLengthLimitsTypingButNotTextSetByCode)
{
    w.txtName.SetMaxLength(4);
    // The first four letters fit; "e" and "f" are dropped without an error.
    Type(w.txtName, "abcdef");
    EXPECT_EQ(w.txtName.Text(), "abcd");
    w.txtName.SetText("a longer value from the database");
    EXPECT_EQ(w.txtName.Text(), "a longer value from the database");
    PressKey(w, Qt::Key_Backspace); // shortening an over-long text is allowed
    EXPECT_EQ(w.txtName.Text(), "a longer value from the databas");
    // With the 31 characters selected, "x" replaces them and leaves room for three more, so the
    // last "y" of "xyzzy" is dropped.
    w.txtName.SelectAll();
    Type(w.txtName, "xyzzy"); // typing replaces the selection, up to the limit
    EXPECT_EQ(w.txtName.Text(), "xyzz");
    // Zero lifts the limit: the text grows from four characters to seven.
    w.txtName.SetMaxLength(0);
    Type(w.txtName, "abc");
    EXPECT_EQ(w.txtName.Text(), "xyzzabc");
}

TEST_F(Controls, LockedBoxTakesTheFocusButNotTheText)
{
    w.txtName.SetText("kept");
    w.txtName.SetLocked(true);
    Type(w.txtName, "x");
    // The focus check shows that the key had somewhere to go, so the unchanged text is due to the
    // lock.
    EXPECT_TRUE(w.txtName.HasFocus());
    EXPECT_EQ(w.txtName.Text(), "kept");
}

TEST_F(Controls, PasswordCharHidesTheText)
{
    w.txtName.SetPasswordChar("*");
    Type(w.txtName, "secret");
    auto *edit = static_cast<QLineEdit *>(w.txtName.widget());
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    // One mask character stands for each of the six letters, while Text() still gives what was
    // typed.
    EXPECT_EQ(edit->displayText(), "******");
    EXPECT_EQ(w.txtName.Text(), "secret");
}

TEST_F(Controls, SelectionIsReadAndSetInCharacters)
{
    w.txtName.SetText("Invalid");
    // Positions count from 0: in "Invalid" the character at 2 is "v", and three from there are
    // "val". The start is set first, and the length then extends from it.
    w.txtName.SetSelStart(2);
    w.txtName.SetSelLength(3);
    EXPECT_EQ(w.txtName.SelText(), "val");
    EXPECT_EQ(w.txtName.SelStart(), 2);
    EXPECT_EQ(w.txtName.SelLength(), 3);
    w.txtName.SelectAll();
    EXPECT_EQ(w.txtName.SelLength(), 7);
}

TEST_F(Controls, CheckBoxClickFiresWhenCodeChangesTheValue)
{
    w.chkA.SetValue(1);
    // Setting the value it already has fires nothing, so three calls give two Clicks.
    w.chkA.SetValue(1);
    w.chkA.SetValue(0);
    EXPECT_EQ(w.chkA.Value(), 0);
    EXPECT_EQ(w.events, QStringList({"chkA.Click", "chkA.Click"}));
}

TEST_F(Controls, OptionButtonsOfOneContainerExcludeEachOther)
{
    w.optA.SetValue(true);
    w.optC.SetValue(true); // another container: optA stays
    // Selecting optB clears optA without a Click for optA, as the log below shows.
    w.optB.SetValue(true);
    EXPECT_FALSE(w.optA.Value());
    EXPECT_TRUE(w.optC.Value());
    w.optB.SetValue(false); // none selected, and no Click
    EXPECT_FALSE(w.optB.Value());
    EXPECT_EQ(w.events, QStringList({"optA.Click", "optC.Click", "optB.Click"}));
}

TEST_F(Controls, ListIndexStartsAtNoneAndClickFiresOnlyWhenItChanges)
{
    // Both styles must behave alike. Adding entries selects none of them.
    for (ComboBox *combo : {&w.cboEdit, &w.cboList}) {
        combo->AddItem("Visitor");
        combo->AddItem("Contractor");
        EXPECT_EQ(combo->ListIndex(), -1) << combo->Name().toStdString();
        EXPECT_EQ(combo->ListCount(), 2);
        combo->SetListIndex(1);
        EXPECT_EQ(combo->Text(), "Contractor");
        // Clear drops the selected entry but fires no further Click.
        combo->Clear();
        EXPECT_EQ(combo->ListCount(), 0);
    }
    w.lstItems.AddItem("Laptop");
    w.lstItems.AddItem("Camera");
    EXPECT_EQ(w.lstItems.ListIndex(), -1);
    w.lstItems.SetListIndex(0);
    EXPECT_EQ(w.lstItems.Text(), "Laptop");
    // Removes "Camera", which is not the selected entry, so the selection has no reason to change.
    w.lstItems.RemoveItem(1);
    w.lstItems.Clear();
    EXPECT_EQ(w.events, QStringList({"cboEdit.Click", "cboList.Click", "lstItems.Click"}));
}

TEST_F(Controls, ListIndexOutOfRangeRaises380)
{
    w.cboList.AddItem("one");
    w.lstItems.AddItem("one");
    // With one entry, 0 is its only index, so 1 is just past the end. Below, -2 lies under the -1
    // that stands for no selection.
    ExpectRuntimeError(380, [&] { w.cboList.SetListIndex(1); });
    ExpectRuntimeError(380, [&] { w.cboList.SetListIndex(-2); });
    ExpectRuntimeError(380, [&] { w.cboList.RemoveItem(-1); });
    ExpectRuntimeError(380, [&] { w.lstItems.SetListIndex(5); });
    ExpectRuntimeError(380, [&] { w.lstItems.RemoveItem(1); });
    // The refused RemoveItem must leave the list whole.
    EXPECT_EQ(w.cboList.ListCount(), 1);
}

TEST_F(Controls, ComboTextSelectsInADropdownListAndEditsAnEditableCombo)
{
    w.cboList.AddItem("Visitor");
    // The match ignores case: "visitor" selects the entry "Visitor". Text that matches no entry
    // raises 383 and keeps the selection.
    w.cboList.SetText("visitor");
    EXPECT_EQ(w.cboList.ListIndex(), 0);
    ExpectRuntimeError(383, [&] { w.cboList.SetText("Nobody"); });
    EXPECT_EQ(w.cboList.ListIndex(), 0);

    w.cboEdit.AddItem("Visitor");
    // An editable combo takes text that is not in its list, and then has no selected entry.
    w.cboEdit.SetText("Someone");
    EXPECT_EQ(w.cboEdit.Text(), "Someone");
    EXPECT_EQ(w.cboEdit.ListIndex(), -1);
    w.cboEdit.SetListIndex(0);
    // Picking the entry turns "Someone" into "Visitor", yet logs a Click and no Change.
    EXPECT_EQ(w.events, QStringList({"cboList.Click", "cboEdit.Change:Someone", "cboEdit.Click"}));
}

TEST_F(Controls, TypingIntoAnEditableComboFiresKeyPressAndChange)
{
    int keys = 0;
    w.cboEdit.KeyPress = [&](int &) { ++keys; };
    Type(w.cboEdit, "ab");
    EXPECT_EQ(keys, 2);
    EXPECT_EQ(w.cboEdit.Text(), "ab");
    // Only the last event is compared, which holds the text after both letters.
    EXPECT_EQ(w.events.last(), "cboEdit.Change:ab");
}

TEST_F(Controls, PictureBoxShowsAndClearsAPicture)
{
    // Width and height differ, so a mix-up of the two would show. A new QImage has undefined
    // pixels until it is filled.
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::red);
    w.picPhoto.SetPicture(picture);
    EXPECT_EQ(w.picPhoto.Picture().size(), QSize(8, 6));
    // A null image is how code takes the picture away.
    w.picPhoto.SetPicture(QImage());
    EXPECT_TRUE(w.picPhoto.Picture().isNull());
}

} // namespace
} // namespace forms::testing

/*
 * Checks the combo procedures against real controls on a small window. The fixture holds one
 * control of each kind, and each test drives them through the desk functions, then reads the
 * result back from the control. The pick list test goes further and inspects the Qt box behind the
 * combo, since the tips and the placeholder live there.
 */
#include "desk/common/combo_procedures.h"

#include "desk/base/session.h"
#include "desk/testing/desk_test.h"

#include "platform/core/runtime_error.h"
#include "platform/forms/buttons.h"
#include "platform/forms/label.h"
#include "platform/forms/lists.h"
#include "platform/forms/text_box.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>

namespace {

// One control of each kind SetControlValue accepts, plus a button, which it refuses.
class Controls : public forms::Window {
public:
    Controls() : forms::Window("Controls") {}
    forms::ComboBox combo{*this, "combo"};
    forms::TextBox text{*this, "text"};
    forms::Label label{*this, "label"};
    forms::CommandButton button{*this, "button"};
};

class ComboProceduresTest : public desk::testing::DeskTest {
protected:
    ComboProceduresTest() : DeskTest(Start::OpenTables) {}
    Controls window;
};

TEST_F(ComboProceduresTest, ComboContainsIsExact)
{
    EXPECT_FALSE(desk::ComboContains(window.combo, ""));
    window.combo.AddItem("ABC");
    window.combo.AddItem("D E");
    EXPECT_TRUE(desk::ComboContains(window.combo, "ABC"));
    EXPECT_TRUE(desk::ComboContains(window.combo, "D E"));
    // Neither case nor a trailing blank is forgiven.
    EXPECT_FALSE(desk::ComboContains(window.combo, "abc"));
    EXPECT_FALSE(desk::ComboContains(window.combo, "ABC "));
}

TEST_F(ComboProceduresTest, SetControlValueSetsTheDefaultPropertyNullAsEmpty)
{
    desk::SetControlValue(window.text, "Tan");
    EXPECT_EQ(window.text.Text(), "Tan");
    // A default-built Value is Null; the text set before it must be gone.
    desk::SetControlValue(window.text, core::Value());
    EXPECT_EQ(window.text.Text(), "");
    desk::SetControlValue(window.label, 42);
    EXPECT_EQ(window.label.Caption(), "42");
    desk::SetControlValue(window.combo, "x");
    EXPECT_EQ(window.combo.Text(), "x");
    try {
        desk::SetControlValue(window.button, "x");
        // Reached only when no error was raised, which would otherwise let the test pass
        // unnoticed.
        ADD_FAILURE() << "a button has no default property";
    } catch (const core::RuntimeError &e) {
        EXPECT_EQ(e.Number(), 438);
    }
}

} // namespace

// A table of n rows read as a pick list reads it: the list holds the first
// rows, and the box says it is partial only when rows are left out, as its
// tip and, while no text is typed, in the box.
TEST_F(ComboProceduresTest, APickListSaysWhenTheTableHoldsMoreThanItShows)
{
    // The cases stand on both sides of the limit: exactly PickListRows rows is still complete, one
    // more is partial.
    const struct {
        int rows;
        bool partial;
    } cases[] = {{0, false},
                 {1, false},
                 {desk::records::PickListRows, false},
                 {desk::records::PickListRows + 1, true},
                 {3 * desk::records::PickListRows, true}};
    auto *box = qobject_cast<QComboBox *>(window.combo.widget());
    for (const auto &c : cases) {
        // The reader sees the table only through this callback, so it can tell a full list from a
        // cut one only by asking for more than PickListRows values.
        const desk::records::PickList list = desk::records::ReadPickList([&](int count) {
            QStringList values;
            // Values count up from 1000, so the first entry must read "1000" whenever there are
            // rows.
            for (int i = 0; i < std::min(count, c.rows); ++i)
                values << QString::number(1000 + i);
            return values;
        });
        desk::FillPickList(window.combo, list);
        const QString note = c.partial ? desk::PartialPickListNote() : QString();
        EXPECT_EQ(window.combo.ListCount(), std::min(c.rows, desk::records::PickListRows)) << c.rows;
        EXPECT_EQ(window.combo.ListCount() > 0 ? window.combo.List(0) : QString(), c.rows > 0 ? "1000" : "") << c.rows;
        EXPECT_EQ(box->toolTip(), note) << c.rows;
        EXPECT_EQ(box->view()->toolTip(), note) << c.rows;
        EXPECT_EQ(box->lineEdit()->placeholderText(), note) << c.rows;
        EXPECT_EQ(window.combo.Text(), QString()) << c.rows;
    }
}

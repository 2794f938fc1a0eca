#include "desk/common/combo_procedures.h"

#include "desk/base/session.h"
#include "desk/testing/desk_test.h"

#include "platform/core/runtime_error.h"
#include "platform/forms/buttons.h"
#include "platform/forms/label.h"
#include "platform/forms/lists.h"
#include "platform/forms/text_box.h"

namespace {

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
    EXPECT_FALSE(desk::ComboContains(window.combo, "abc"));
    EXPECT_FALSE(desk::ComboContains(window.combo, "ABC "));
}

TEST_F(ComboProceduresTest, SetControlValueSetsTheDefaultPropertyNullAsEmpty)
{
    desk::SetControlValue(window.text, "Tan");
    EXPECT_EQ(window.text.Text(), "Tan");
    desk::SetControlValue(window.text, core::Value());
    EXPECT_EQ(window.text.Text(), "");
    desk::SetControlValue(window.label, 42);
    EXPECT_EQ(window.label.Caption(), "42");
    desk::SetControlValue(window.combo, "x");
    EXPECT_EQ(window.combo.Text(), "x");
    try {
        desk::SetControlValue(window.button, "x");
        ADD_FAILURE() << "a button has no default property";
    } catch (const core::RuntimeError &e) {
        EXPECT_EQ(e.Number(), 438);
    }
}

} // namespace

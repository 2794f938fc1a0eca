#include "platform/forms/msgbox.h"

#include "platform/core/runtime_error.h"
#include "platform/forms/testing.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace forms::testing {
namespace {

TEST(MessageBoxScript, AnswersInOrderAndRecordsWhatWasShown)
{
    ScriptedMessageBoxes boxes{{
        {.text = "Confirm To Save?", .answer = vbYes, .icon = vbQuestion, .buttons = vbYesNo},
        {.text = "Record saved.", .title = ProductTitle},
    }};
    EXPECT_EQ(MsgBox("Confirm To Save?", vbYesNo + vbQuestion), vbYes);
    EXPECT_EQ(MsgBox("Record saved."), vbOK);
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(boxes.Shown()[0].icon, vbQuestion);
    EXPECT_EQ(boxes.Shown()[0].buttons, vbYesNo);
    EXPECT_EQ(boxes.Shown()[1].title, "Calvane - Professional Ver 5.0");
}

TEST(MessageBoxScript, ShownBoxThatDiffersFromTheScriptFails)
{
    struct Case {
        ExpectedBox expected;
        QString shown;
        int flags;
        const char *failure;
    };
    const Case cases[] = {
        {{.text = "Incorrect User Id"}, "Invalid Password!", vbExclamation, "Invalid Password!"},
        {{.text = "Incorrect User Id", .icon = vbExclamation}, "Incorrect User Id", vbCritical, "icon of"},
        {{.text = "Incorrect User Id", .buttons = vbOKOnly}, "Incorrect User Id", vbOKCancel, "buttons of"},
        {{.text = "Incorrect User Id", .title = QString("Calvane 5.0")}, "Incorrect User Id", vbOKOnly, "title of"},
    };
    for (const Case &c : cases) {
        auto show = [&] {
            ScriptedMessageBoxes boxes{{c.expected}};
            MsgBox(c.shown, c.flags);
        };
        EXPECT_NONFATAL_FAILURE(show(), c.failure);
    }
}

TEST(MessageBoxScript, UnexpectedBoxFailsAndIsRefused)
{
    struct Case {
        int flags;
        int answer;
    };
    for (const Case c : {Case{vbYesNo + vbQuestion, vbNo}, Case{vbYesNoCancel, vbCancel}, Case{vbOKCancel, vbCancel},
                         Case{vbOKOnly, vbOK}}) {
        int answer = 0;
        auto show = [&] {
            ScriptedMessageBoxes boxes;
            answer = MsgBox("Confirm To Delete?", c.flags);
        };
        EXPECT_NONFATAL_FAILURE(show(), "unexpected message box: \"Confirm To Delete?\"");
        EXPECT_EQ(answer, c.answer) << "flags " << c.flags;
    }
}

TEST(MessageBoxScript, ExpectedBoxNotShownFailsAtTheEndOfTheScope)
{
    auto expectOnly = [] { ScriptedMessageBoxes boxes{{{.text = "Confirm To Update?"}}}; };
    EXPECT_NONFATAL_FAILURE(expectOnly(), "expected message box not shown: \"Confirm To Update?\"");
}

TEST(MessageBoxScript, AnswerTheBoxDoesNotOfferFails)
{
    auto show = [] {
        ScriptedMessageBoxes boxes{{{.text = "Saved", .answer = vbYes}}};
        EXPECT_EQ(MsgBox("Saved"), vbOK);
    };
    EXPECT_NONFATAL_FAILURE(show(), "does not offer it");
}

TEST(MessageBoxScript, BoxOutsideAnyScopeFails)
{
    EXPECT_NONFATAL_FAILURE(MsgBox("Stray"), "outside a ScriptedMessageBoxes scope: \"Stray\"");
}

TEST(ErrorBox, ShowsNumberAndDescriptionCriticalWithTheProductTitle)
{
    ScriptedMessageBoxes boxes{{
        {.text = "Error No. : -2147217865\nDescription : Table not found",
         .icon = vbCritical,
         .buttons = vbOKOnly,
         .title = QString("Calvane - Professional Ver 5.0")},
        {.text = "Error No. : 5\nDescription : Invalid procedure call or argument", .icon = vbCritical},
    }};
    ShowError(-2147217865, "Table not found");
    ShowError(core::RuntimeError(5, "Invalid procedure call or argument"));
}

} // namespace
} // namespace forms::testing

/*
 * Checks the scripted double that answers message boxes in tests, and the error box built on
 * MsgBox. A ScriptedMessageBoxes scope takes the expected boxes in order; a MsgBox call inside it
 * is compared with the next one and gets its answer. The double reports a mismatch as a non-fatal
 * test failure, so the failing cases run inside EXPECT_NONFATAL_FAILURE, which passes only on
 * exactly one failure containing the given text.
 */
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
        {.text = "Confirm To Save?", .answer = VbYes, .icon = VbQuestion, .buttons = VbYesNo},
        {.text = "Record saved.", .title = ProductTitle},
    }};
    EXPECT_EQ(MsgBox("Confirm To Save?", VbYesNo + VbQuestion), VbYes);
    // The script names no answer for this box, and an OK-only box then returns VbOK.
    EXPECT_EQ(MsgBox("Record saved."), VbOK);
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(boxes.Shown()[0].icon, VbQuestion);
    EXPECT_EQ(boxes.Shown()[0].buttons, VbYesNo);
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
        {{.text = "Incorrect User Id"}, "Invalid Password!", VbExclamation, "Invalid Password!"},
        {{.text = "Incorrect User Id", .icon = VbExclamation}, "Incorrect User Id", VbCritical, "icon of"},
        {{.text = "Incorrect User Id", .buttons = VbOKOnly}, "Incorrect User Id", VbOKCancel, "buttons of"},
        {{.text = "Incorrect User Id", .title = QString("Calvane 5.0")}, "Incorrect User Id", VbOKOnly, "title of"},
    };
    for (const Case &c : cases) {
        // The scope opens and closes inside the lambda, so that failures from its end also fall
        // within the macro that expects them.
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
    // A refused box returns the answer that commits to least: Cancel where it is offered, else No,
    // else OK.
    for (const Case c : {Case{VbYesNo + VbQuestion, VbNo}, Case{VbYesNoCancel, VbCancel}, Case{VbOKCancel, VbCancel},
                         Case{VbOKOnly, VbOK}}) {
        // 0 is none of the answers, so the check below cannot pass on a value that was never
        // assigned.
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
        // An OK-only box has no Yes button; besides failing, the double returns VbOK in place of
        // the scripted answer.
        ScriptedMessageBoxes boxes{{{.text = "Saved", .answer = VbYes}}};
        EXPECT_EQ(MsgBox("Saved"), VbOK);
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
         .icon = VbCritical,
         .buttons = VbOKOnly,
         .title = QString("Calvane - Professional Ver 5.0")},
        {.text = "Error No. : 5\nDescription : Invalid procedure call or argument", .icon = VbCritical},
    }};
    // The two calls cover both overloads; the second takes its number and text from the
    // RuntimeError.
    ShowError(-2147217865, "Table not found");
    ShowError(core::RuntimeError(5, "Invalid procedure call or argument"));
}

} // namespace
} // namespace forms::testing

/*
 * Checks the helpers that windows share: running a handler under an error trap, message boxes and
 * questions, refusing a list value, the right to edit or delete, and the wiring of step and entry
 * buttons. Boxes are announced to the fixture with Expect before the call that shows them, and
 * Shown gives those shown so far. The tests on rights use a fixture started with open tables,
 * because they insert users first; the others use the plain one.
 */
#include "desk/base/pass_over.h"
#include "desk/base/session.h"
#include "desk/common/handler_trap.h"
#include "desk/common/prompts.h"
#include "desk/common/record_buttons.h"
#include "desk/common/rights.h"
#include "desk/testing/desk_test.h"
#include "desk/testing/rows.h"

#include "platform/forms/lists.h"
#include "platform/forms/text_box.h"
#include "platform/forms/window.h"

#include <QStringList>

namespace desk::testing {
namespace {

using forms::testing::ExpectedBox;
using WindowKit = DeskTest;

// The one error thrown throughout, so its number 3021 is what the handlers below have to see.
const core::RuntimeError Failure(3021,
                                 QStringLiteral("Either BOF or EOF is True, or the current record has been deleted."));

TEST_F(WindowKit, ATrappedHandlerShowsTheCommonBoxAndEndsThere)
{
    boxes->Expect(ErrorBox(Failure.Number(), Failure.Description()));
    QStringList done;
    // False reports that the step was cut short. The throw leaves the lambda at once, so \"after\"
    // does not reach the list.
    EXPECT_FALSE(Trapped([&] {
        done << QStringLiteral("first");
        throw Failure;
        done << QStringLiteral("after");
    }));
    EXPECT_EQ(done, QStringList{QStringLiteral("first")});
    EXPECT_TRUE(Trapped([] {}));

    // A step with a value gives its fallback after the box.
    boxes->Expect(ErrorBox(Failure.Number(), Failure.Description()));
    // The return type is written out because a body that only throws would be deduced as void, and
    // the fallback of -1 needs a step that gives an int.
    EXPECT_EQ(Trapped(-1, [&]() -> int { throw Failure; }), -1);
    EXPECT_EQ(Trapped(-1, [] { return 7; }), 7);
}

TEST_F(WindowKit, AStepPassedOverShowsNothingAndTheHandlerGoesOn)
{
    bool after = false;
    PassOver([&] { throw Failure; });
    after = true;
    EXPECT_TRUE(after);
    // A step with a value gives its fallback, silently.
    EXPECT_EQ(PassOver(-1, [&]() -> int { throw Failure; }), -1);
    EXPECT_EQ(PassOver(-1, [] { return 7; }), 7);
    // Covers the whole test: neither the plain step nor the one with a value has shown a box.
    EXPECT_TRUE(boxes->Shown().empty());
}

TEST_F(WindowKit, AHandlerOfItsOwnGetsTheErrorInsteadOfTheBox)
{
    long number = 0;
    // The result is false although the error was handled: it tells whether the step ran through,
    // not whether someone dealt with the error.
    EXPECT_FALSE(OnError([&] { throw Failure; }, [&](const core::RuntimeError &e) { number = e.Number(); }));
    EXPECT_EQ(number, 3021);
    EXPECT_TRUE(boxes->Shown().empty());
    // Without an error the handler is not called.
    EXPECT_TRUE(OnError([] {}, [&](const core::RuntimeError &) { number = 0; }));
    // Still the number of the first error. Had the second handler run, it would have been set to
    // 0.
    EXPECT_EQ(number, 3021);
}

TEST_F(WindowKit, PromptsAreTitledAndAnswerAsTheUserDid)
{
    // The boxes with OK only, each by its icon, titled by default or by the window.
    const struct {
        // A function pointer carries no default argument, so the call with the text alone needs a
        // lambda of its own; without captures it converts to a plain pointer.
        void (*titled)(const QString &, const QString &);
        void (*untitled)(const QString &);
        int icon;
    } oks[] = {
        {Warn, [](const QString &text) { Warn(text); }, forms::VbExclamation},
        {Inform, [](const QString &text) { Inform(text); }, forms::VbInformation},
        {Tell, [](const QString &text) { Tell(text); }, forms::VbOKOnly},
    };
    for (const auto &c : oks) {
        // The untitled call is expected under ProductTitle and the titled one under its own title,
        // with the same icon, so a mix-up of the two shows in the box.
        boxes->Expect(
            ExpectedBox{QStringLiteral("Name is empty."), forms::VbOK, c.icon, forms::VbOKOnly, forms::ProductTitle});
        c.untitled(QStringLiteral("Name is empty."));
        boxes->Expect(
            ExpectedBox{QStringLiteral("Saved."), forms::VbOK, c.icon, forms::VbOKOnly, QStringLiteral("Own")});
        c.titled(QStringLiteral("Saved."), QStringLiteral("Own"));
    }

    for (const int answer : {forms::VbYes, forms::VbNo}) {
        boxes->Expect(
            ExpectedBox{QStringLiteral("Proceed?"), answer, forms::VbQuestion, forms::VbYesNo, forms::ProductTitle});
        EXPECT_EQ(Ask(QStringLiteral("Proceed?")), answer == forms::VbYes);
        // The answer is also left in the session, where it can be read after Ask has reduced it to
        // true or false.
        EXPECT_EQ(CurrentSession().MsgBoxAnswer, answer);
    }
}

// A list box and a box to leave it for.
struct ListWindow : forms::Window {
    // The body runs after the members are made, so both controls exist when the window is shown,
    // and a control can take the focus only in a window that is shown.
    ListWindow() : forms::Window(QStringLiteral("ListWindow")) { show(); }
    forms::ComboBox cboCode{*this, QStringLiteral("cboCode")};
    forms::TextBox txtOther{*this, QStringLiteral("txtOther")};
};

TEST_F(WindowKit, ARefusedListValueIsSaidThenEmptiedThenFocused)
{
    ListWindow window;
    QStringList steps;
    // Records how many boxes had been shown when the text changed, which proves that the message
    // came before the emptying.
    window.cboCode.Change = [&] {
        steps
            << QStringLiteral("emptied after %1 box(es) to '%2'").arg(boxes->Shown().size()).arg(window.cboCode.Text());
    };
    window.cboCode.GotFocus = [&] { steps << QStringLiteral("focus on '%1'").arg(window.cboCode.Text()); };
    // Shown() keeps counting over both passes, so the first expects 1 box at the emptying and the
    // second 2.
    int shown = 0;
    for (const int icon : {forms::VbExclamation, forms::VbInformation}) {
        window.cboCode.SetText(QStringLiteral("X9"));
        // The focus goes elsewhere so that its return to the list fires GotFocus again. Clearing
        // the steps afterwards drops whatever this preparation recorded.
        window.txtOther.SetFocus();
        steps.clear();
        boxes->Expect(ExpectedBox{QStringLiteral("Badge No. X9 is in used."), forms::VbOK, icon, forms::VbOKOnly,
                                  forms::ProductTitle});
        // The first pass leaves the icon out to check that the default is the exclamation mark;
        // the second passes its own.
        if (icon == forms::VbExclamation)
            RefuseClearing(QStringLiteral("Badge No. X9 is in used."), window.cboCode);
        else
            RefuseClearing(QStringLiteral("Badge No. X9 is in used."), window.cboCode, icon);
        ++shown;
        EXPECT_EQ(steps, (QStringList{QStringLiteral("emptied after %1 box(es) to ''").arg(shown),
                                      QStringLiteral("focus on ''")}));
        EXPECT_TRUE(window.cboCode.HasFocus());
    }
}

TEST_F(WindowKit, SavesQuestionFollowsTheEntrysMode)
{
    const struct {
        RecordMode mode;
        const char *question; // null: no question, no save
    } cases[] = {
        {RecordMode::New, "Confirm To Save?"},   {RecordMode::Edit, "Confirm To Update?"},
        {RecordMode::Del, "Confirm To Delete?"}, {RecordMode::Normal, nullptr},
        {RecordMode::Search, nullptr},
    };
    for (const auto &c : cases) {
        // Normal and Search have nothing to save, so Confirm must answer false without a box.
        if (!c.question) {
            EXPECT_FALSE(Confirm(c.mode));
            continue;
        }
        for (const int answer : {forms::VbYes, forms::VbNo}) {
            boxes->Expect(Box(QLatin1String(c.question), forms::VbQuestion, answer));
            EXPECT_EQ(Confirm(c.mode), answer == forms::VbYes) << c.question;
        }
    }
    // Three modes with a question, asked once for Yes and once for No, make 6; a box from Normal
    // or Search would raise the count.
    EXPECT_EQ(boxes->Shown().size(), 6u);
}

class EntryRights : public DeskTest {
protected:
    EntryRights() : DeskTest(Start::OpenTables) {}
};

TEST_F(EntryRights, EditAndDeleteAskTheirRightAndRefuseWithoutIt)
{
    // The two users differ just in the modify and delete rights, so a different answer for the
    // same mode comes from those columns.
    PasswordsRow(QStringLiteral("VIEWER"), 2, core::Value()).Set("usrModify", false).Set("usrDelete", false).Insert();
    PasswordsRow(QStringLiteral("CLERK"), 2, core::Value()).Set("usrModify", true).Set("usrDelete", true).Insert();
    const struct {
        RecordMode mode;
        const char *user;
        const char *refusal; // null: allowed
    } cases[] = {
        {RecordMode::Edit, "VIEWER", "User is not allowed to perform Edit task."},
        {RecordMode::Del, "VIEWER", "User is not allowed to perform Delete task."},
        {RecordMode::New, "VIEWER", nullptr},
        {RecordMode::Edit, "CLERK", nullptr},
        {RecordMode::Del, "CLERK", nullptr},
        {RecordMode::Del, "NOBODY", "User is not allowed to perform Delete task."},
    };
    // VIEWER may start a new entry without either right, while NOBODY, who has no row at all, is
    // refused like a user whose right is off.
    for (const auto &c : cases) {
        if (c.refusal)
            boxes->Expect(Box(QLatin1String(c.refusal), forms::VbExclamation));
        EXPECT_EQ(MayStartEntry(c.mode, QLatin1String(c.user)), !c.refusal) << c.user << ModeWord(c.mode).toStdString();
    }
}

// Four steps and Edit and Delete of a window that names and places them
// its own way, as the kit wires them for it.
struct StepWindow : forms::Window {
    StepWindow() : forms::Window(QStringLiteral("StepWindow")) { show(); }
    forms::CommandButton cmdEditX{*this, QStringLiteral("cmdEditX"), QStringLiteral("Edit")};
    forms::CommandButton cmdDelX{*this, QStringLiteral("cmdDelX"), QStringLiteral("Delete")};
    forms::CommandButton cmdTopX{*this, QStringLiteral("cmdTopX"), QStringLiteral("Top")};
    forms::CommandButton cmdPrevX{*this, QStringLiteral("cmdPrevX"), QStringLiteral("Prev")};
    forms::CommandButton cmdNextX{*this, QStringLiteral("cmdNextX"), QStringLiteral("Next")};
    forms::CommandButton cmdEndX{*this, QStringLiteral("cmdEndX"), QStringLiteral("End")};
    // Builds a new StepButtons over the same four buttons at each call, in the order top,
    // previous, next, end. The test below wires through one such temporary and clicks after it is
    // gone, so the handlers must not depend on it.
    StepButtons Steps() { return {cmdTopX, cmdPrevX, cmdNextX, cmdEndX}; }
};

TEST_F(EntryRights, StepButtonsRunTheirOwnStepAndSwitchTogether)
{
    StepWindow window;
    std::vector<NavigationStep> steps;
    window.Steps().OnClick([&](NavigationStep step) { steps.push_back(step); });
    window.Steps().SetEnabled(true);
    // Clicked in another order than they are listed in Steps(), so a button wired to its
    // neighbour's step would show in the result.
    for (forms::CommandButton *b : {&window.cmdEndX, &window.cmdTopX, &window.cmdNextX, &window.cmdPrevX})
        forms::testing::Click(*b);
    EXPECT_EQ(steps,
              (std::vector{NavigationStep::End, NavigationStep::Top, NavigationStep::Next, NavigationStep::Prev}));
    window.Steps().SetEnabled(false);
    for (forms::CommandButton *b : {&window.cmdTopX, &window.cmdPrevX, &window.cmdNextX, &window.cmdEndX})
        EXPECT_FALSE(b->Enabled()) << b->Name().toStdString();
    // The Edit button is not among the four steps and must keep its state when they are switched
    // off.
    EXPECT_TRUE(window.cmdEditX.Enabled());
}

TEST_F(EntryRights, EditAndDeleteStartOnlyWithTheRightOfTheUserAtTheClick)
{
    PasswordsRow(QStringLiteral("VIEWER"), 2, core::Value()).Set("usrModify", false).Set("usrDelete", false).Insert();
    PasswordsRow(QStringLiteral("CLERK"), 2, core::Value()).Set("usrModify", true).Set("usrDelete", true).Insert();
    StepWindow window;
    QString user = QStringLiteral("CLERK");
    std::vector<RecordMode> started;
    // The user is changed after this wiring. The clicks that follow must be judged by the new
    // value, so the name has to be read at the click and not copied here.
    OnEditAndDelete(window.cmdEditX, window.cmdDelX, user, [&](RecordMode mode) { started.push_back(mode); });
    forms::testing::Click(window.cmdDelX);
    forms::testing::Click(window.cmdEditX);
    EXPECT_EQ(started, (std::vector{RecordMode::Del, RecordMode::Edit}));
    user = QStringLiteral("VIEWER");
    boxes->Expect(Box(QStringLiteral("User is not allowed to perform Edit task."), forms::VbExclamation));
    forms::testing::Click(window.cmdEditX);
    boxes->Expect(Box(QStringLiteral("User is not allowed to perform Delete task."), forms::VbExclamation));
    forms::testing::Click(window.cmdDelX);
    // Still the two starts made as CLERK; the refused clicks showed their box and added none.
    EXPECT_EQ(started.size(), 2u);
}

} // namespace
} // namespace desk::testing

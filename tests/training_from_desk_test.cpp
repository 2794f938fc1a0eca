// The registration desk and the safety-training window together: a visitor
// whose category asks for training is stopped at check-in, gets the training
// line through the desk's "Safety Training" button in the real training
// window, and is then checked in without being asked again.

#include "desk/registration/registration_window_test.h"

#include "desk/visitors/frm_safety_training.h"
#include "desk/visitors/visitor_windows.h"

#include "desk/common/record_mode.h"
#include "desk/testing/rows.h"
#include "platform/forms/testing.h"

namespace desk::testing {
namespace {

using forms::testing::Click;
using forms::testing::Type;

class TrainingFromDeskTest : public RegistrationWindowTest {
protected:
    // The order matters: the base sets up the fakes first, the real window is then registered over
    // its fake, and only after that is the desk opened.
    void SetUp() override
    {
        RegistrationWindowTest::SetUp();
        // The real training window takes the place of the fixture's fake.
        RegisterVisitorWindows();
        Open();
    }
};

TEST_F(TrainingFromDeskTest, TheLineSavedThroughTheDeskLetsTheCheckInThrough)
{
    // The rest depends on this category asking for training; were the flag off in the test data,
    // the second question below would never come.
    ASSERT_TRUE(Scalar(QStringLiteral("SELECT TrainingFlag FROM preVisitorCategory WHERE Visitor_Category = ?"),
                       {QStringLiteral("CONTRACT")})
                    .ToBool());
    StartCheckIn(Card);
    FillVisit(QStringLiteral("V01"), QStringLiteral("CONTRACT"));
    // Answered in this order: Yes to the save, then No to going on without training, which gives
    // up the save.
    boxes->Expect(Box(QStringLiteral("Confirm To Save?"), forms::VbQuestion, forms::VbYes));
    boxes->Expect(Box(QStringLiteral("Safety Training is requested for the CONTRACT. \r\rContinue Saving "
                                     "Registration process? "),
                      forms::VbQuestion, forms::VbNo));
    Click(Reg().CmdSaveReg);
    // The abandoned save leaves the desk in the same new entry with no row stored, so the later
    // save can go on from it.
    EXPECT_EQ(ModeWord(window->RegMode), QStringLiteral("NEW"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM Registration")).ToLong(), 0);
    ASSERT_TRUE(Reg().cmdSTraining.Enabled());

    // Set inside the handler, which runs during the click on cmdSTraining below; it stays false
    // when the window never opens or its save fails.
    bool trained = false;
    windows->On<frmSafetyTraining>([&](frmSafetyTraining &w) {
        EXPECT_EQ(forms::testing::CaptionsThatDoNotFit(w), QStringList());
        EXPECT_EQ(w.Mode(), QStringLiteral("New"));
        EXPECT_EQ(w.cboIdNo.Text(), Card);
        // The card is locked to the visitor at the desk, so the line cannot be stored under
        // another one.
        EXPECT_FALSE(w.cboIdNo.Enabled());
        EXPECT_EQ(w.txtVisitorName.Text(), QStringLiteral("Tan Ah Kow"));
        EXPECT_EQ(w.txtCompany.Text(), QStringLiteral("Acme Works"));
        EXPECT_EQ(w.txtContactNo.Text(), QStringLiteral("555-0101"));
        EXPECT_EQ(w.DTPTraining.Value(), Today);
        Type(w.txtRemarks, QStringLiteral("Site induction"));
        boxes->Expect(Box(QStringLiteral("Confirm To Save?"), forms::VbQuestion, forms::VbYes));
        Click(w.cmdSave);
        // Read before cmdExit closes the window.
        trained = w.Mode() == QStringLiteral("Save");
        Click(w.cmdExit);
    });
    Click(Reg().cmdSTraining);
    EXPECT_EQ(windows->Shown(), QStringList{QStringLiteral("frmSafetyTraining")});
    ASSERT_TRUE(trained);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT STRemarks FROM SafetyTraining WHERE STIdenNo = ? AND STLineNo = 1"), {Card})
                  .ToString(),
              QStringLiteral("Site induction"));
    // One year less a day, counted from the training date left at Today: training on 10 March runs
    // out on 9 March of the next year.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT STExpiryDate FROM SafetyTraining WHERE STIdenNo = ?"), {Card}).ToDate(),
              Today.addYears(1).addDays(-1));

    // Only the confirmation now: the training question would fail the
    // scripted boxes.
    SaveConfirmed();
    EXPECT_EQ(ModeWord(window->RegMode), QStringLiteral("SAVE"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Badge FROM Registration WHERE Id = ?"), {Card}).ToString(),
              QStringLiteral("V01"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT cat FROM Registration WHERE Id = ?"), {Card}).ToString(),
              QStringLiteral("CONTRACT"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Name FROM Master WHERE Id = ?"), {Card}).ToString(),
              QStringLiteral("Tan Ah Kow"));
    // The button was on after the abandoned save and is off again once the check-in is stored.
    EXPECT_FALSE(Reg().cmdSTraining.Enabled());
    EXPECT_EQ(forms::testing::CaptionsThatDoNotFit(*window), QStringList());
}

} // namespace
} // namespace desk::testing

// The Black-Listed tab's camera procedures: the format check asks until the
// camera gives the photos' 320 x 240 frame, and it can always be left.

#include "desk/registration/registration_window_test.h"

#include "platform/capture/choice_dialog.h"
#include "platform/forms/seam.h"

#include <memory>

namespace desk::testing {
namespace {

using forms::testing::Click;
using forms::testing::SelectTab;

forms::testing::ExpectedBox WrongSizeBox()
{
    forms::testing::ExpectedBox box = Box(QStringLiteral("Error Message : Width : 320 And Height : 240 "),
                                          forms::VbExclamation);
    box.title = QStringLiteral("QLP Error Message");
    return box;
}

class BlackListCameraTest : public RegistrationWindowTest {
protected:
    void SetUp() override
    {
        RegistrationWindowTest::SetUp();
        Open();
        SelectTab(window->TABSMSENTRY, 4);
    }
    capture::CaptureBox &Camera() { return window->tabBlack.v_video1; }
    // Answers each format dialog with the next size, or closes it on an empty text.
    void AnswerFormats(QStringList answers)
    {
        // Shared: the script is copied at each showing.
        auto left = std::make_shared<QStringList>(std::move(answers));
        windows->On("VideoFormatDialog", [left](forms::Window &dialog) {
            auto &d = static_cast<capture::ChoiceDialog &>(dialog);
            const QString answer = left->takeFirst();
            if (answer.isEmpty()) {
                Click(d.cmdCancel);
                return;
            }
            for (int i = 0; i < d.cboChoice.ListCount(); ++i)
                if (d.cboChoice.List(i) == answer)
                    d.cboChoice.SetListIndex(i);
            Click(d.cmdOK);
        });
    }
};

TEST_F(BlackListCameraTest, TheFormatCheckAsksUntilTheFrameIs320By240)
{
    Camera().Connect(0);
    AnswerFormats({QStringLiteral("640 x 480"), QStringLiteral("320 x 240")});
    boxes->Expect(WrongSizeBox());
    window->tabBlack.CheckBlackListCameraFormat();
    EXPECT_EQ(Camera().FrameSize(), QSize(320, 240));
    EXPECT_TRUE(Camera().Preview());
    EXPECT_TRUE(Camera().Visible());
}

TEST_F(BlackListCameraTest, ClosingTheDialogOrADialogErrorEndsTheCheck)
{
    Camera().Connect(0);
    AnswerFormats({QStringLiteral("640 x 480"), QString()});
    boxes->Expect(WrongSizeBox());
    window->tabBlack.CheckBlackListCameraFormat();
    EXPECT_EQ(Camera().FrameSize(), QSize(640, 480));
    EXPECT_TRUE(Camera().Preview());

    // Without a device the dialog cannot open: said once, not asked again.
    Camera().Disconnect();
    boxes->Expect(Box(QStringLiteral("Error Message : Format Setting Error - Consult Pelmo"), forms::VbExclamation));
    window->tabBlack.CheckBlackListCameraFormat();
    EXPECT_TRUE(Camera().Visible());
}

} // namespace
} // namespace desk::testing

/*
 * Builds each listed shell window and checks its layout: captions must fit their controls, and
 * controls placed directly on the window must lie inside it. The windows come in as parameters, a
 * name and a factory, so one more Case in the list at the end puts a window under both tests.
 */
#include "desk/shell/frm_about.h"
#include "desk/shell/frm_company.h"
#include "desk/shell/frm_device_setup.h"
#include "desk/shell/frm_images_setting.h"
#include "desk/shell/frm_mail_server.h"
#include "desk/shell/frm_password.h"
#include "desk/shell/frm_show_ic_pic.h"
#include "desk/shell/tarro_menu.h"

#include "platform/forms/testing.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace desk {
namespace {

// Every caption of every shell window fits its control at the desk's face.
struct WindowCase {
    const char *name;
    // A factory and not a window, because the parameters are made and copied before a test runs,
    // and a widget needs the application object to exist first.
    std::function<std::unique_ptr<forms::Window>()> make;
};

template <class W>
WindowCase Case(const char *name)
{
    return {name, [] { return std::make_unique<W>(); }};
}

class CaptionsFit : public ::testing::TestWithParam<WindowCase> {};

TEST_P(CaptionsFit, InEveryControl)
{
    std::unique_ptr<forms::Window> window = GetParam().make();
    EXPECT_EQ(forms::testing::CaptionsThatDoNotFit(*window), QStringList());
}

TEST_P(CaptionsFit, EveryControlStaysInsideTheWindow)
{
    std::unique_ptr<forms::Window> window = GetParam().make();
    const QRect client = window->rect();
    for (const forms::Control *control : window->Controls()) {
        // A control inside a container has its position relative to that container, so comparing
        // it with the window's area would mean nothing.
        if (control->Container())
            continue;
        EXPECT_TRUE(client.contains(control->widget()->geometry())) << control->Name().toStdString();
    }
}

// The last argument names each test after its window, so the names must be unique and fit for a
// test name, without spaces or dashes.
INSTANTIATE_TEST_SUITE_P(ShellWindows, CaptionsFit,
                         ::testing::Values(Case<TarroMenu>("tarroMenu"), Case<FrmCompany>("FrmCompany"),
                                           Case<FrmAbout>("frmAbout"), Case<FrmPassword>("FrmPassword"),
                                           Case<FrmMailServer>("FrmMailServer"), Case<frmDeviceSetup>("frmDeviceSetup"),
                                           Case<FrmImagesSetting>("FrmImagesSetting"),
                                           Case<frmShowICPic>("frmShowICPic")),
                         [](const ::testing::TestParamInfo<WindowCase> &c) { return std::string(c.param.name); });

} // namespace
} // namespace desk

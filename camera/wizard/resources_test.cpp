/*
 * Checks the platform loader against a real module file: the ids the wizard relies on are there,
 * and unknown ids and module names give null.
 */
#include <gtest/gtest.h>

#include "camera/wizard/resources.h"
#include "platform/win32/resource_modules.h"

namespace wizard {
namespace {

// The stand-in resource module the camera's setup stages beside the wizard.
TEST(WizardResources, ThePlatformLoaderReadsTheStagedModule)
{
    // The folder must be known before the loader runs, because the module is asked for by bare
    // file name.
    win32::ResourceModules::AddSearchFolder(RVCAMCF_CRL_FOLDER);
    const auto resources = PlatformResourceLoader()("RvcamCf.crl");
    ASSERT_NE(resources, nullptr);
    for (const int id : {IDD_WIZARD_FRAME, IDD_ANTI_FLICKER, IDD_WAIT_BOX})
        EXPECT_NE(resources->Dialog(id), nullptr) << id;
    const dialogs::DialogTemplate *frame = resources->Dialog(IDD_WIZARD_FRAME);
    ASSERT_NE(frame, nullptr);
    for (const int id : {IDC_CLOSE, IDC_BACK, IDC_NEXT, IDC_PREVIEW, IDC_PAGE_HOST})
        EXPECT_NE(frame->Control(id), nullptr) << id;
    EXPECT_EQ(resources->String(IDS_CAPTION).count(QStringLiteral("%s")), 1);
    EXPECT_FALSE(resources->String(IDS_NO_CAMERA).isEmpty());
    // 999 is none of the wizard's ids.
    EXPECT_EQ(resources->Dialog(999), nullptr);
    EXPECT_EQ(PlatformResourceLoader()("NoSuchModule.crl"), nullptr);
}

} // namespace
} // namespace wizard

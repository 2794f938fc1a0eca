/*
 * Drives the binding with a library that does not exist and one without the card functions, so no
 * card reader is needed.
 */
#include "idcard/automation/krd45_binding.h"

#include "idcard/automation/automation_errors.h"
#include "idcard/automation/quendel_reader.h"
#include "platform/core/testing/error_of.h"

#include <gtest/gtest.h>

namespace lectora {
namespace {

using core::testing::ErrorOf;

TEST(Krd45Binding, MissingLibraryRaisesAtTheCall)
{
    QuendelReader reader(BindKrd45("libKRD45-not-here.so"));
    EXPECT_EQ(ErrorOf([&] { reader.OpenReader(QR_USB); }), core::errors::FileNotFound);
    EXPECT_TRUE(reader.isClosed());
    // Raises again because the failed load was not kept as a result.
    EXPECT_EQ(ErrorOf([&] { reader.isCardReady(); }), core::errors::FileNotFound);
}

TEST(Krd45Binding, MissingExportRaisesAtTheCall)
{
    // A library that loads but exports none of the card functions.
    const auto krd45 = BindKrd45("libm.so.6");
    EXPECT_EQ(ErrorOf([&] { krd45->Init(255, 15); }), DllFunctionNotFound);
    // The library is already loaded by now; only the lookup of this second export fails.
    EXPECT_EQ(ErrorOf([&] { krd45->Close(0); }), DllFunctionNotFound);
}

} // namespace
} // namespace lectora

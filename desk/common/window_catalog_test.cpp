/*
 * Checks the catalog with a fake window that carries one face: made by name, reached through that
 * face, refused through another, and a name that was not registered. The catalog is static, so
 * what one test registers would still be there for the next.
 */
#include "desk/common/window_catalog.h"
#include "desk/common/window_interfaces.h"
#include "desk/testing/desk_test.h"

#include "platform/core/testing/error_of.h"
#include "platform/forms/window.h"

namespace desk::testing {
namespace {

class FakeTraining : public forms::Window, public SafetyTrainingFace {
public:
    FakeTraining() : forms::Window(QStringLiteral("frmSafetyTraining")) {}
    void InitParameter(const QString &id, const QString &, const QString &, const QString &) override { given = id; }
    QString given;
};

class CatalogTest : public DeskTest {
protected:
    void TearDown() override
    {
        ClearWindowCatalog();
        DeskTest::TearDown();
    }
};

TEST_F(CatalogTest, AWindowIsMadeByNameAndReachedThroughItsFace)
{
    RegisterWindow<FakeTraining>(QStringLiteral("frmSafetyTraining"));
    std::unique_ptr<forms::Window> window = MakeWindow(QStringLiteral("frmSafetyTraining"));
    ASSERT_TRUE(window);
    Face<SafetyTrainingFace>(*window).InitParameter(QStringLiteral("800101015555"), {}, {}, {});
    EXPECT_EQ(static_cast<FakeTraining &>(*window).given, QStringLiteral("800101015555"));
    // FakeTraining does not derive from this face, so the cast in Face gives null and error 13 is
    // thrown.
    EXPECT_EQ(core::testing::ErrorOf([&] { Face<PropertyReleaseOutFace>(*window); }), 13);
}

TEST_F(CatalogTest, AWindowThisVersionLacksSaysSoAndGivesNothing)
{
    // One box is expected for two calls, since HasWindow looks the name up without a message.
    boxes->Expect(Box(NotAvailableMessage, forms::VbInformation));
    EXPECT_FALSE(MakeWindow(QStringLiteral("frmItemDeclarationIn")));
    EXPECT_FALSE(HasWindow(QStringLiteral("frmItemDeclarationIn")));
}

} // namespace
} // namespace desk::testing

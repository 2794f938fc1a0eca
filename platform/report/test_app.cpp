#include <QGuiApplication>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Fonts need a GUI application; the report tests start one unless the test
// main already has.
class GuiApplication : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!QCoreApplication::instance())
            app_ = std::make_unique<QGuiApplication>(argc_, argv_);
    }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[16] = "report_test";
    char *argv_[2] = {name_, nullptr};
    std::unique_ptr<QGuiApplication> app_;
};

const auto *const environment = ::testing::AddGlobalTestEnvironment(new GuiApplication);

} // namespace

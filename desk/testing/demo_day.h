#pragma once

// The fixture of the tests that work a whole day on the demonstration rows,
// as a user would: the desk's database with those rows, a fixed clock, the
// default photo, ADMIN signed in and the simulated camera.

#include "desk/testing/desk_test.h"

#include "desk/common/window_catalog.h"
#include "platform/core/clock.h"
#include "platform/forms/window.h"

#include <QDate>
#include <QTime>

#include <memory>

namespace desk::testing {

class DemoDayTest : public DeskTest {
protected:
    // The demonstration rows of day and the clock at that day's time at.
    void StartDemoDay(const QDate &day, const QTime &at);
    // The card library's provisioning, copied owner-only from the file
    // provisioning, its photo file and its log, all in the program folder.
    void ProvisionCardLibrary(const QString &provisioning);
    // Clears the window catalog and what the two steps set; the test drops
    // its windows first.
    void TearDown() override;

    // The window the catalog makes under name, as its own class.
    template <class W>
    static std::unique_ptr<W> MakeWindowAs(const QString &name)
    {
        return std::unique_ptr<W>(static_cast<W *>(MakeWindow(name).release()));
    }

    std::unique_ptr<core::testing::FixedClock> clock_;
};

} // namespace desk::testing

#pragma once

// The fixture of the registration window's tests: a desk with badges,
// departments, categories and a guard who may edit and delete, the
// simulated camera, the fake windows of the other subsystems, a fixed clock,
// and the window itself, shown.

#include "desk/registration/frm_registration.h"
#include "desk/registration/registration_test_support.h"

#include "desk/testing/desk_test.h"
#include "platform/core/clock.h"
#include "platform/forms/testing.h"

#include <memory>

namespace desk::testing {

inline const QDate Today(2026, 3, 5);
inline const QString Card = QStringLiteral("800101015555");

class RegistrationWindowTest : public DeskTest {
protected:
    RegistrationWindowTest() : DeskTest(Start::OpenTables) {}
    void SetUp() override;
    void TearDown() override;

    FrmRegistration &Open();
    registration::RegistrationTab &Reg() { return window->tabReg; }

    // "Reg. In", the number typed and the identity box left for the name:
    // the lookup runs. Boxes the lookup shows must be expected first.
    void StartCheckIn(const QString &id);
    // Fills what a check-in of a known or new visitor still needs.
    void FillVisit(const QString &badge, const QString &category = QStringLiteral("VISITOR"));
    // Save, answering the confirmation Yes.
    void SaveConfirmed(const QString &question = QStringLiteral("Confirm To Save?"));
    // A visit on site of a known visitor, checked in earlier.
    void OnSite(const QString &id, const QString &name, const QString &badge);
    QString Photo(const QString &id) const;
    core::Value Scalar(const QString &sql, const db::Params &params = {});

    std::unique_ptr<core::testing::FixedClock> clock;
    std::unique_ptr<forms::testing::ScriptedWindows> windows;
    std::unique_ptr<FrmRegistration> window;
};

} // namespace desk::testing

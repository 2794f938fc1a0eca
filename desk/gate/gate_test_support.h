#pragma once

// For the gate's window tests: the fixture, modal scripts and the texts of
// combos and lists (the table rows and checks come from the records' kit).

#include "desk/records/testing/records_test_support.h"
#include "desk/testing/desk_test.h"

#include "platform/core/clock.h"
#include "platform/forms/lists.h"
#include "platform/forms/seam.h"
#include "platform/forms/testing.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <typeindex>

namespace desk::testing {

// Runs every modal window shown while it lives by the script set last for
// its class, so that a test can change what the user does at each opening.
class ModalScripts {
public:
    template <class W>
    void On(std::function<void(W &)> script)
    {
        auto [slot, added] = scripts_.try_emplace(std::type_index(typeid(W)));
        if (added)
            windows_.On<W>([this](W &w) {
                const auto current = scripts_.at(std::type_index(typeid(W)));
                current(w);
            });
        slot->second = [script = std::move(script)](forms::Window &w) { script(static_cast<W &>(w)); };
    }
    // The names of the windows shown, in order.
    const QStringList &Shown() const { return windows_.Shown(); }

private:
    forms::testing::ScriptedWindows windows_;
    std::map<std::type_index, std::function<void(forms::Window &)>> scripts_;
};

// The fixture of the gate's window tests: empty tables open, the gate's
// windows in the catalog, the user GUARD (who may delete) logged in with
// blanks around the id, the clock fixed at 2:35 PM on Monday 5 Jan 2026, and
// every modal window run by a script.
class GateWindowTest : public DeskTest {
protected:
    GateWindowTest() : DeskTest(Start::OpenTables) {}
    void SetUp() override;
    void TearDown() override;

    static inline const QDate Monday{2026, 1, 5};
    core::testing::FixedClock clock{QDateTime(Monday, QTime(14, 35))};
    ModalScripts windows;
};

// The entries of a combo's list.
QStringList ComboItems(const forms::ComboBox &combo);

// Every row of the list, its texts joined by '|'.
QStringList ListRows(const forms::ListView &list);

} // namespace desk::testing

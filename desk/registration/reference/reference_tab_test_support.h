#pragma once

// The fixture the reference tabs' tests share (badges, departments, the
// black list): the registration window open on the tab, a confirmed Save and
// a count of rows.

#include "desk/registration/registration_window_test.h"

#include "desk/testing/boxes.h"

namespace desk::testing {

class ReferenceTabTest : public RegistrationWindowTest {
protected:
    // tabIndex: the tab's index on TABSMSENTRY.
    explicit ReferenceTabTest(int tabIndex) : tabIndex_(tabIndex) {}
    void SetUp() override
    {
        RegistrationWindowTest::SetUp();
        Open();
        forms::testing::SelectTab(window->TABSMSENTRY, tabIndex_);
    }
    // The tab's Save, answering its question Yes.
    void SaveWith(forms::CommandButton &save, const QString &question)
    {
        boxes->Expect(Box(question, forms::VbQuestion, forms::VbYes));
        forms::testing::Click(save);
    }
    long Count(const QString &sql, const db::Params &params = {}) { return long(Scalar(sql, params).ToLong()); }

private:
    int tabIndex_;
};

} // namespace desk::testing

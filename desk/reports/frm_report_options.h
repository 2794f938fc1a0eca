#pragma once

#include "desk/reports/option_window_setup.h"

#include "platform/forms/buttons.h"
#include "platform/forms/date_time_picker.h"
#include "platform/forms/frame.h"
#include "platform/forms/label.h"
#include "platform/forms/lists.h"
#include "platform/forms/window.h"
#include "platform/report/design.h"

namespace desk::reports {

// A report option window: a key ("Options:"), "All" or "Range" with From and
// To lists of the key's values (date pickers for a date key), "OK" and
// "Cancel". The registration windows add a day range that always applies
// and a category list; the summary has the day range only. What each of the
// ten windows lists, how and with which design is its setup; the window reads
// the database only.
class FrmReportOptions : public forms::Window {
    Q_OBJECT
public:
    explicit FrmReportOptions(OptionWindowSetup setup);

    const OptionWindowSetup &Setup() const { return setup_; }

    // Hide the range controls, or show those that fit the chosen key.
    void OptionAllChecked();
    void OptionRangeChecked();

private:
    const OptionWindowSetup setup_;

public:
    forms::Frame fraDates; // registration windows: the day range above the frame
    forms::Frame Frame1;
    forms::Label lblDayFrom;
    forms::DatePicker DTPFrom;
    forms::Label lblDayTo;
    forms::DatePicker DTPTo;

    forms::Label lblCategory;
    forms::ComboBox cboCategory;
    forms::Label Label1;
    forms::ComboBox keyCombo;
    forms::OptionButton Option1;
    forms::OptionButton Option2;
    forms::Label lblFrom;
    forms::ComboBox ComboFrom;
    forms::Label lblTo;
    forms::ComboBox ComboTo;
    forms::CommandButton CmdOK;
    forms::CommandButton CmdCancel;

protected:
    void Form_Load() override;

private:
    bool IsRegistration() const { return setup_.checks == Checks::Registration; }
    bool IsSummary() const { return setup_.checks == Checks::DatesOnly; }
    const KeyEntry *ChosenKey() const;
    void LayOut();
    void FillCategories();
    void Option1_Click();
    void Option2_Click();
    void keyCombo_Click();
    void CmdOK_Click();
    void ShowRefusal(const Refusal &refusal);
    void RunListing(const Choices &choices);
    void RunSummary(const Choices &choices);

    // The summary reuses one instance of its design from run to run.
    report::Design summary_;
};

} // namespace desk::reports

#pragma once

#include "platform/forms/buttons.h"
#include "platform/forms/date_time_picker.h"
#include "platform/forms/frame.h"
#include "platform/forms/label.h"
#include "platform/forms/window.h"
#include "platform/report/design.h"

#include <functional>

namespace desk::gate {

// What sets the two goods report windows apart: their names and captions,
// and the design each state of the check box runs (a new instance a run).
struct GoodsReportSetup {
    QString name;
    QString caption;
    QString checkName;
    QString checkCaption;
    std::function<report::Design()> all;      // the check box clear
    std::function<report::Design()> openOnly; // ticked
};

// A goods report option window: a day range, a check box that narrows the
// report to what is still open, OK and Cancel. OK runs the design's command
// of the data environment over the range and previews the design.
class GoodsReportWindow : public forms::Window {
    Q_OBJECT
public:
    explicit GoodsReportWindow(GoodsReportSetup setup);

    forms::Frame Frame1{*this, "Frame1"};
    forms::Label lblRegfrom{Frame1, "lblRegfrom", "Date (From):"};
    forms::DatePicker DTPFrom{Frame1, "DTPFrom"};
    forms::Label lblRegto{Frame1, "lblRegto", "Date (To):"};
    forms::DatePicker DTPTo{Frame1, "DTPTo"};
    forms::CheckBox chkOpenOnly; // chkItemNotOut or chkPropertyNotRtn
    forms::CommandButton cmdOK{Frame1, "cmdOK", "OK"};
    forms::CommandButton cmdCancel{Frame1, "cmdCancel", "Cancel"};

protected:
    void Form_Load() override;

private:
    void cmdOK_Click();
    void RunReport(const QString &from, const QString &to);

    const GoodsReportSetup setup_;
};

class frmReportItemDeclaration : public GoodsReportWindow {
    Q_OBJECT
public:
    frmReportItemDeclaration();
};

class frmReportPropertyRelease : public GoodsReportWindow {
    Q_OBJECT
public:
    frmReportPropertyRelease();
};

// "Invalid Range!" when From lies after To, the focus then on DTPTo; false then.
bool RangeAccepted(forms::DatePicker &from, forms::DatePicker &to);

} // namespace desk::gate

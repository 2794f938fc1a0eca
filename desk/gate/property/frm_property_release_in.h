#pragma once

#include "desk/gate/tick_rule.h"

#include "platform/forms/buttons.h"
#include "platform/forms/frame.h"
#include "platform/forms/label.h"
#include "platform/forms/list_view.h"
#include "platform/forms/lists.h"
#include "platform/forms/text_box.h"
#include "platform/forms/window.h"

namespace desk::records {
struct OpenReleaseChoice;
}

namespace desk::gate {

// "Property Release (Return Tracking)": the returnable lines of one open
// release, ticked as they come back. The release is found by its day, its
// requester, its bearer or through the search dialog; Save writes the return
// of every listed line in one transaction and, once none is left out, empties
// the window so that the release is no longer offered.
class frmPropertyReleaseIn : public forms::Window {
    Q_OBJECT
public:
    frmPropertyReleaseIn();

    // Lists the returnable lines of the release, returned ones ticked.
    void PopulatePropertyReleaseDetails(qint64 releaseId);

    forms::Frame fraMain{*this, QStringLiteral("fraMain")};
    forms::Frame fraSearch{fraMain, QStringLiteral("fraSearch")};
    forms::CommandButton cmdSearch{fraSearch, QStringLiteral("cmdSearch"), QStringLiteral("Search >>")};
    forms::Frame frmBearer{fraMain, QStringLiteral("frmBearer"), QStringLiteral("Bearer")};
    forms::Label lblIdenNo{frmBearer, QStringLiteral("lblIdenNo"), QStringLiteral("Identification #:")};
    forms::ComboBox cboIdenNo{frmBearer, QStringLiteral("cboIdenNo"), forms::ComboBox::Style::DropdownList};
    forms::Label lblName{frmBearer, QStringLiteral("lblName"), QStringLiteral("Name:")};
    forms::TextBox txtName{frmBearer, QStringLiteral("txtName")};
    forms::Label lblCompany{frmBearer, QStringLiteral("lblCompany"), QStringLiteral("Company:")};
    forms::TextBox txtCompany{frmBearer, QStringLiteral("txtCompany")};
    forms::Frame fraRequester{fraMain, QStringLiteral("fraRequester"), QStringLiteral("Requester")};
    forms::Label lblEmpNo{fraRequester, QStringLiteral("lblEmpNo"), QStringLiteral("Employee #:")};
    forms::ComboBox cboEmpNo{fraRequester, QStringLiteral("cboEmpNo"), forms::ComboBox::Style::DropdownList};
    forms::Label lblEmpName{fraRequester, QStringLiteral("lblEmpName"), QStringLiteral("Name:")};
    forms::TextBox txtEmpName{fraRequester, QStringLiteral("txtEmpName")};
    forms::Label lblDept{fraRequester, QStringLiteral("lblDept"), QStringLiteral("Department:")};
    forms::TextBox txtDept{fraRequester, QStringLiteral("txtDept")};
    forms::Label lblDateRelease{fraMain, QStringLiteral("lblDateRelease"), QStringLiteral("Date Release:")};
    forms::ComboBox cboDateRelease{fraMain, QStringLiteral("cboDateRelease"), forms::ComboBox::Style::DropdownList};
    forms::Frame fraPRDetails{*this, QStringLiteral("fraPRDetails"), QStringLiteral(" Property to Return ")};
    forms::ListView lvwPropertyDetail{fraPRDetails, QStringLiteral("lvwPropertyDetail")};
    forms::CommandButton cmdSave{*this, QStringLiteral("cmdSave"), QStringLiteral("Save")};
    forms::CommandButton cmdCancel{*this, QStringLiteral("cmdCancel"), QStringLiteral("Cancel")};

protected:
    void Form_Load() override;

private:
    void LayOut();
    void LoadLists();
    void Choose(forms::ComboBox &box);
    void ShowOpenRelease(const records::OpenReleaseChoice &choice);
    void cmdSearch_Click();
    void cmdSave_Click();
    void ResetReturnWindow();

    bool busy_ = false;
    TickedColumns ticks_;
};

} // namespace desk::gate

#pragma once

#include "desk/common/window_interfaces.h"

#include "platform/forms/buttons.h"
#include "platform/forms/frame.h"
#include "platform/forms/label.h"
#include "platform/forms/list_view.h"
#include "platform/forms/lists.h"
#include "platform/forms/text_box.h"
#include "platform/forms/window.h"

namespace desk::gate {

// "Property Release": company property a bearer takes out for an employee
// (the requester), saved as one release with its lines in one transaction.
// Two ways in, each fixing one side:
// - the bearer way: the registration desk hands the visitor over through
//   InitIDParameter; the user picks the requester;
// - the requester way: the break window sets EmployeeNumber; the user types
//   the bearer.
// The release of the day of that bearer or requester is reopened, so that one
// release collects what the person takes out that day.
class frmPropertyReleaseOut : public forms::Window, public PropertyReleaseOutFace, public PropertyReleaseEmployeeFace {
    Q_OBJECT
public:
    frmPropertyReleaseOut();

    // The bearer way; before the load only.
    void InitIDParameter(const QString &idNumber, const QString &name, const QString &company) override;
    // The requester way; before the load only.
    void SetEmployeeNumber(const QString &employeeNumber) override;

    // Shows the release and its lines (the window's load does this itself).
    void PopulatePropertyReleaseItem(qint64 releaseId);

    forms::Frame fraMain{*this, QStringLiteral("fraMain")};
    forms::Frame frmBearer{fraMain, QStringLiteral("frmBearer"), QStringLiteral("Bearer")};
    forms::Label lblIdentification{frmBearer, QStringLiteral("lblIdentification"), QStringLiteral("Identification #:")};
    forms::TextBox txtIdentification{frmBearer, QStringLiteral("txtIdentification")};
    forms::Label lblName{frmBearer, QStringLiteral("lblName"), QStringLiteral("Name:")};
    forms::TextBox txtName{frmBearer, QStringLiteral("txtName")};
    forms::Label lblCompany{frmBearer, QStringLiteral("lblCompany"), QStringLiteral("Company:")};
    forms::TextBox txtCompany{frmBearer, QStringLiteral("txtCompany")};
    forms::Frame fraRequester{fraMain, QStringLiteral("fraRequester"), QStringLiteral("Requester")};
    forms::Label lblEmpNo{fraRequester, QStringLiteral("lblEmpNo"), QStringLiteral("Employee #:")};
    forms::ComboBox cboEmpNo{fraRequester, QStringLiteral("cboEmpNo")};
    forms::Label lblEmpName{fraRequester, QStringLiteral("lblEmpName"), QStringLiteral("Name:")};
    forms::TextBox txtEmpName{fraRequester, QStringLiteral("txtEmpName")};
    forms::Label lblDept{fraRequester, QStringLiteral("lblDept"), QStringLiteral("Department:")};
    forms::TextBox txtDept{fraRequester, QStringLiteral("txtDept")};
    forms::Frame fraSecurityUse{fraMain, QStringLiteral("fraSecurityUse")};
    forms::Label lblKeyedBy{fraSecurityUse, QStringLiteral("lblKeyedBy"), QStringLiteral("Keyed By:")};
    forms::TextBox txtKeyedBy{fraSecurityUse, QStringLiteral("txtKeyedBy")};
    forms::Label lblDate{fraSecurityUse, QStringLiteral("lblDate"), QStringLiteral("Date:")};
    forms::TextBox txtDate{fraSecurityUse, QStringLiteral("txtDate")};
    forms::Label lblTime{fraSecurityUse, QStringLiteral("lblTime"), QStringLiteral("Time:")};
    forms::TextBox txtTime{fraSecurityUse, QStringLiteral("txtTime")};
    forms::Frame fraPRDetails{*this, QStringLiteral("fraPRDetails"), QStringLiteral(" Property to Release ")};
    forms::ListView lvwPropertyDetail{fraPRDetails, QStringLiteral("lvwPropertyDetail")};
    forms::CommandButton cmdAdd{fraPRDetails, QStringLiteral("cmdAdd"), QStringLiteral("Add Item")};
    forms::CommandButton cmdRemove{fraPRDetails, QStringLiteral("cmdRemove"), QStringLiteral("Remove Item")};
    forms::CommandButton cmdSave{*this, QStringLiteral("cmdSave"), QStringLiteral("Save")};
    forms::CommandButton cmdCancel{*this, QStringLiteral("cmdCancel"), QStringLiteral("Cancel")};

    // The release shown: its PRId, 0 while it is new.
    qint64 CurrentRelease() const { return currentRelease_; }

protected:
    void Form_Load() override;

private:
    enum class WayIn { None, Bearer, Requester };

    void LayOut();
    void LoadEmployeeNumbers();
    void LookupEmployee(const QString &employeeNumber);
    void ChooseRequester();
    void cmdAdd_Click();
    void lvwPropertyDetail_DblClick();
    void cmdRemove_Click();
    bool ValidateRelease();
    bool Refuse(const QString &message, forms::Control *focus);
    void cmdSave_Click();

    WayIn wayIn_ = WayIn::None;
    QString key_;
    QString bearerName_;
    QString bearerCompany_;
    qint64 currentRelease_ = 0;
};

} // namespace desk::gate

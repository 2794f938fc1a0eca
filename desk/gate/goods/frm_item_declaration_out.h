#pragma once

#include "desk/gate/tick_rule.h"

#include "desk/common/window_interfaces.h"

#include "platform/forms/buttons.h"
#include "platform/forms/frame.h"
#include "platform/forms/label.h"
#include "platform/forms/list_view.h"
#include "platform/forms/lists.h"
#include "platform/forms/text_box.h"
#include "platform/forms/window.h"

#include <vector>

namespace desk::gate {

// "Item Declaration [Out]": the declared items a visitor takes out through
// the gate, ticked one by one. Two ways in:
// - the check-out: the registration desk calls InitParameter with the
//   visitor's pending declaration (0 when only items left behind on earlier
//   visits remain); OK records the check-out and the lines;
// - the search: the main menu's "Item Out" opens it with nothing set, to tick
//   out items left behind by visitors already gone; Save records the lines.
// A line ticked keeps the day and time of its tick, not of the save.
class frmItemDeclarationOut : public forms::Window, public ItemDeclarationOutFace {
    Q_OBJECT
public:
    frmItemDeclarationOut();

    // The check-out way; before the load only.
    void InitParameter(int declarationId, const QString &idNumber, const QString &name, const QString &company,
                       const QString &dateIn) override;

    // Lists the lines not taken out of these declarations, in this order.
    void PopulateItemDeclarationOutDetails(const std::vector<qint64> &declarationIds);

    forms::Frame fraItemOut{*this, QStringLiteral("fraItemOut")};
    forms::Label lblIdNo{fraItemOut, QStringLiteral("lblIdNo"), QStringLiteral("Identification #:")};
    forms::ComboBox cboIdNo{fraItemOut, QStringLiteral("cboIdNo"), forms::ComboBox::Style::DropdownList};
    forms::Label lblVisitorName{fraItemOut, QStringLiteral("lblVisitorName"), QStringLiteral("Name:")};
    forms::TextBox txtName{fraItemOut, QStringLiteral("txtName")};
    forms::Label lblCompany{fraItemOut, QStringLiteral("lblCompany"), QStringLiteral("Company:")};
    forms::ComboBox cboCompany{fraItemOut, QStringLiteral("cboCompany")};
    forms::Label lblDateIn{fraItemOut, QStringLiteral("lblDateIn"), QStringLiteral("Date In:")};
    forms::ComboBox cboDateIn{fraItemOut, QStringLiteral("cboDateIn"), forms::ComboBox::Style::DropdownList};
    forms::Frame fraSearch{fraItemOut, QStringLiteral("fraSearch")};
    forms::CommandButton cmdSearch{fraSearch, QStringLiteral("cmdSearch"), QStringLiteral("Search >>")};
    forms::ListView lvwItemDeclaration{fraItemOut, QStringLiteral("lvwItemDeclaration")};
    forms::CommandButton cmdOK{*this, QStringLiteral("cmdOK"), QStringLiteral("Save")};
    forms::CommandButton cmdCancel{*this, QStringLiteral("cmdCancel"), QStringLiteral("Cancel")};

protected:
    void Form_Load() override;

private:
    enum class Key { IdNumber, Company, DateIn };

    void LayOut();
    void LoadLeftBehindIdNumbers();
    void EmptyCompaniesAndDays();
    void Choose(Key key);
    void FilterDeclarations(Key key, qint64 declarationId = 0);
    void cmdSearch_Click();
    void cmdOK_Click();

    bool fromCheckOut_ = false;
    qint64 declarationId_ = 0;
    QString idNumber_;
    QString name_;
    QString company_;
    QString dateIn_;
    bool selectionBusy_ = false;
    TickedColumns ticks_;
};

} // namespace desk::gate

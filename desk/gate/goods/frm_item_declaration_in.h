#pragma once

#include "desk/common/window_interfaces.h"

#include "platform/db/recordset.h"
#include "platform/forms/buttons.h"
#include "platform/forms/frame.h"
#include "platform/forms/label.h"
#include "platform/forms/list_view.h"
#include "platform/forms/text_box.h"
#include "platform/forms/window.h"

#include <memory>

namespace desk::gate {

// "Item Declaration ( Non Company Property )": the goods a visitor brings in,
// listed for the registration desk, which stores them when it saves the
// visit. The window writes nothing: on OK it builds the record of its lines
// and hands it back.
//
// The desk calls, in this order: SetItemDeclarationDetails, SetCurrentKeyId,
// InitParameter, PopulateItemDeclarationInDetails, the modal show, then
// ReturnFlag, ItemDeclarationDetails and IdentificationNumber.
class frmItemDeclarationIn : public forms::Window, public ItemDeclarationInFace {
    Q_OBJECT
public:
    frmItemDeclarationIn();

    void InitParameter(const QString &idNumber, const QString &name, const QString &company, const QString &dateIn,
                       const QString &timeIn) override;
    void SetCurrentKeyId(int id) override { currentKeyId_ = id; }
    void SetItemDeclarationDetails(db::Recordset &lines) override { handedIn_ = &lines; }
    // Loads the window first, then lists the handed-in lines from the first.
    void PopulateItemDeclarationInDetails() override;
    db::Recordset &ItemDeclarationDetails() override { return *built_; }
    bool ReturnFlag() const override { return returnFlag_; }
    QString IdentificationNumber() const override { return idNumber_; }

    forms::Label lblIdentification{*this, QStringLiteral("lblIdentification"), QStringLiteral("Identification #:")};
    forms::TextBox txtIdentification{*this, QStringLiteral("txtIdentification")};
    forms::Label lblName{*this, QStringLiteral("lblName"), QStringLiteral("Name:")};
    forms::TextBox txtName{*this, QStringLiteral("txtName")};
    forms::Label lblCompany{*this, QStringLiteral("lblCompany"), QStringLiteral("Company:")};
    forms::TextBox txtCompany{*this, QStringLiteral("txtCompany")};
    forms::Label lblKeyedBy{*this, QStringLiteral("lblKeyedBy"), QStringLiteral("Keyed By:")};
    forms::TextBox txtKeyedBy{*this, QStringLiteral("txtKeyedBy")};
    forms::Label lblDateIn{*this, QStringLiteral("lblDateIn"), QStringLiteral("Date In:")};
    forms::TextBox txtDateIn{*this, QStringLiteral("txtDateIn")};
    forms::Label lblTimeIn{*this, QStringLiteral("lblTimeIn"), QStringLiteral("Time  In:")};
    forms::TextBox txtTimeIn{*this, QStringLiteral("txtTimeIn")};

    forms::Frame Frame1{*this, QStringLiteral("Frame1"), QStringLiteral(" Item Details ")};
    forms::ListView lvwItemDetail{Frame1, QStringLiteral("lvwItemDetail")};
    forms::CommandButton cmdAdd{Frame1, QStringLiteral("cmdAdd"), QStringLiteral("Add Item")};
    forms::CommandButton cmdRemove{Frame1, QStringLiteral("cmdRemove"), QStringLiteral("Remove Item")};

    forms::CommandButton cmdSave{*this, QStringLiteral("cmdSave"), QStringLiteral("OK")};
    forms::CommandButton cmdCancel{*this, QStringLiteral("cmdCancel"), QStringLiteral("Cancel")};

protected:
    void Form_Load() override;

private:
    void LayOut();
    void RowReaction(int row);
    void cmdAdd_Click();
    void lvwItemDetail_DblClick();
    void cmdRemove_Click();
    void cmdSave_Click();
    void BuildItemDeclarationDetails();
    // Whether the line can be removed here: added in the window or of the
    // pending declaration, not left behind on an earlier visit.
    bool Removable(int row) const;

    QString idNumber_;
    QString name_;
    QString company_;
    QString dateIn_;
    QString timeIn_;
    int currentKeyId_ = 0;
    db::Recordset *handedIn_ = nullptr;
    std::unique_ptr<db::Recordset> built_;
    bool returnFlag_ = false;
};

} // namespace desk::gate

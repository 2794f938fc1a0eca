#pragma once

#include "desk/records/safety_training_records.h"

#include "desk/base/record_navigation.h"
#include "desk/common/record_buttons.h"
#include "desk/common/record_mode.h"
#include "desk/common/window_interfaces.h"

#include "platform/forms/buttons.h"
#include "platform/forms/date_time_picker.h"
#include "platform/forms/frame.h"
#include "platform/forms/label.h"
#include "platform/forms/list_view.h"
#include "platform/forms/lists.h"
#include "platform/forms/text_box.h"
#include "platform/forms/window.h"

namespace desk {

// "Safety Training": the visitors' dated training lines, numbered per
// visitor; the highest line is the visitor's current training. Opened from
// the menu it keeps any visitor's lines (New, Edit and Delete act on the
// highest line; navigation pages through the visitors that have lines).
// Opened by the registration desk through InitParameter it starts on a new
// line for that one visitor, the identity fields locked and the desk's name,
// company and contact taking the place of those on file. A save writes the
// line and the visitor's Master row together or not at all.
class frmSafetyTraining : public forms::Window, public RecordButtonFrame, public SafetyTrainingFace {
    Q_OBJECT
public:
    frmSafetyTraining();

    // Before the window loads: opens it for this visitor.
    void InitParameter(const QString &idNumber, const QString &name, const QString &company,
                       const QString &contact) override;

    // The mode word as this window writes it: "Normal", "New", "Edit",
    // "Del", "Save" or "Cancel".
    QString Mode() const;

    forms::Frame fraDetails{*this, "fraDetails", "Safety Training Details"};
    forms::Label lblIdNo{fraDetails, "lblIdNo", "Identification #:"};
    forms::ComboBox cboIdNo{fraDetails, "cboIdNo"};
    forms::Label lblVisitorName{fraDetails, "lblVisitorName", "Name:"};
    forms::TextBox txtVisitorName{fraDetails, "txtVisitorName"};
    forms::Label lblCompany{fraDetails, "lblCompany", "Company:"};
    forms::TextBox txtCompany{fraDetails, "txtCompany"};
    forms::Label lblContactNo{fraDetails, "lblContactNo", "Contact # :"};
    forms::TextBox txtContactNo{fraDetails, "txtContactNo"};
    forms::Label lblTraining{fraDetails, "lblTraining", "Training Date:"};
    forms::DatePicker DTPTraining{fraDetails, "DTPTraining"};
    forms::Label lblExpiry{fraDetails, "lblExpiry", "Expiry Date:"};
    forms::DatePicker DTPExpiry{fraDetails, "DTPExpiry"};
    forms::Label lblRemarks{fraDetails, "lblRemarks", "Remark/ Title:"};
    forms::TextBox txtRemarks{fraDetails, "txtRemarks"};
    forms::TextBox txtLineNo{fraDetails, "txtLineNo"};

    forms::Frame fraHistory{*this, "fraHistory", "Safety Training History"};
    forms::ListView lvwTrainingInfo{fraHistory, "lvwTrainingInfo"};

protected:
    void Form_Load() override;
    void Form_Unload(int &cancel) override;

private:
    void LayOut();
    void SetTrainingButtons();
    void ClearTrainingFields();
    void FillIdList();
    void ShowTrainingLines(const QString &id, bool showDetails);
    bool LookupTrainingVisitor(const QString &id, bool withLines);
    void EnableTrainingNavigation(bool enable);
    void SelectOffQuietly();
    bool CheckTrainingData();
    records::TrainingEntry TypedEntry() const;

    void cboIdNo_Click();
    void StartEntry(RecordMode mode);
    void cmdCancel_Click();
    void OptionOn_Click();
    void OptionOff_Click();
    void Step(NavigationStep step);
    void cmdSave_Click();
    void Refuse(const QString &message, forms::Control &focus, int icon);
    void ReportSave(records::TrainingSave result);

    records::TrainingNavigation navigation_;
    RecordMode mode_ = RecordMode::Normal;
    QString userId_;
    bool openedForVisitor_ = false;
    records::TrainingEntry given_; // InitParameter's values, trimmed
    bool fillingControls_ = false;
};

} // namespace desk

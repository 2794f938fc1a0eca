#pragma once

#include "desk/records/visitor_category_records.h"

#include "desk/common/record_buttons.h"
#include "desk/common/record_mode.h"

#include "platform/forms/buttons.h"
#include "platform/forms/frame.h"
#include "platform/forms/label.h"
#include "platform/forms/lists.h"
#include "platform/forms/text_box.h"
#include "platform/forms/window.h"

namespace desk {

// "Visitor Category": the category codes that a visit names, each with a
// description and whether its visitors need a current safety training.
// New, Edit and Delete open an entry that Save carries out after its checks;
// navigation "On" pages through the categories in the order they were made.
class FrmPreVisitorCategory : public forms::Window, public RecordButtonFrame {
    Q_OBJECT
public:
    FrmPreVisitorCategory();

    QString Mode() const { return ModeWord(mode_); }

    forms::Label lblCategory{*this, "lblCategory", "Visitor Category :"};
    forms::ComboBox cboCategory{*this, "cboCategory"};
    forms::Label lblCatDesc{*this, "lblCatDesc", "Visitor Desc :"};
    forms::TextBox txtCatDesc{*this, "txtCatDesc"};
    forms::Frame fraSafetyTraining{*this, "fraSafetyTraining", "Safety Training Required:"};
    forms::OptionButton optSTYes{fraSafetyTraining, "optSTYes", " Yes"};
    forms::OptionButton optSTNo{fraSafetyTraining, "optSTNo", " No"};

protected:
    void Form_Load() override;
    void Form_Unload(int &cancel) override;

private:
    void LayOut();
    void OpenCategoryList();
    void ShowCategory();
    void ClearCategoryFields();
    void SetCategoryButtons();
    void DisableCategoryNavigation();
    void SetMode(RecordMode mode);
    void StartEntry(RecordMode mode);

    void cboCategory_Click();
    void cmdCancel_Click();
    void cmdExit_Click();
    void OptionOn_Click();
    void Step(NavigationStep step);
    void cmdSave_Click();
    // The checks and the write of each mode; false when the save stopped.
    bool SaveNew(const QString &code);
    bool SaveEdit(const QString &code);
    bool SaveDelete(const QString &code);
    bool ListNotLoaded();

    records::CategoryList list_;
    RecordMode mode_ = RecordMode::Normal;
    QString userId_;
};

} // namespace desk

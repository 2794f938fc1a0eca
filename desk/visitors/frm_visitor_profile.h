#pragma once

#include "desk/records/visitor_records.h"

#include "desk/common/record_buttons.h"
#include "desk/common/record_mode.h"
#include "platform/capture/capture_box.h"

#include "platform/forms/buttons.h"
#include "platform/forms/frame.h"
#include "platform/forms/image_box.h"
#include "platform/forms/label.h"
#include "platform/forms/lists.h"
#include "platform/forms/text_box.h"
#include "platform/forms/window.h"

namespace desk {

// "Visitor Profile": the visitors' master rows (name, company, contact by
// identity number) with the photo from the images folder. New, Edit and
// Delete open an entry that Save carries out; deleting a visitor deletes the
// photo with the row, and a visitor on site or on the active black list
// cannot be deleted. Navigation "On" pages through the visitors by number.
class FrmVisitorProfile : public forms::Window, public RecordButtonFrame {
    Q_OBJECT
public:
    FrmVisitorProfile();

    QString Mode() const { return ModeWord(mode_); }

    forms::Frame Frame1{*this, "Frame1"};
    forms::Label lblIdNo{Frame1, "lblIdNo", "Identification #:"};
    forms::ComboBox cboIdNo{Frame1, "cboIdNo"};
    forms::Label lblVisitorName{Frame1, "lblVisitorName", "Name:"};
    forms::TextBox txtVisitorName{Frame1, "txtVisitorName"};
    forms::Label lblCompany{Frame1, "lblCompany", "Company:"};
    forms::TextBox txtCompany{Frame1, "txtCompany"};
    forms::Label lblContact{Frame1, "lblContact", "Contact # :"};
    forms::TextBox txtContact{Frame1, "txtContact"};

    forms::Frame Frame2{*this, "Frame2"};
    forms::ImageBox V_Image{Frame2, "V_Image"};
    capture::CaptureBox V_Video{Frame2, "V_Video"};

protected:
    void Form_Load() override;
    void Form_Unload(int &cancel) override;

private:
    void LayOut();
    void navigationDisable();
    void visitorOpen();
    void CmdButton();
    void Initial();
    void SetMode(RecordMode mode);
    void ShowVisitor();
    void displayPhoto();
    // The photo file of the number, or the default picture put into V_Image.
    std::optional<QString> checkPhotoFile(const QString &idNumber);

    void cboIdNo_Click();
    void cmdNew_Click();
    void StartChange(RecordMode mode);
    void cmdCancel_Click();
    void cmdExit_Click();
    void OptionOn_Click();
    void Step(NavigationStep step);

    void cmdSave_Click();
    // The checks and the write of each mode; false when the save stopped.
    bool SaveNew(const records::Visitor &typed);
    bool SaveEdit(const records::Visitor &typed);
    bool SaveDelete(const QString &id);
    // With the records closed, the cancel message through prompt (the kit's
    // Warn or Inform, as each step tells it), "SAVE"; true then.
    bool RecordsNotOpen(void (*prompt)(const QString &text, const QString &title));

    records::VisitorMaster records_;
    RecordMode mode_ = RecordMode::Normal;
    QString imagesPath_;
    QString userId_;
};

} // namespace desk

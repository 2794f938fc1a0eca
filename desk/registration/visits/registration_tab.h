#pragma once

#include "desk/records/visit_save_records.h"
#include "desk/records/visit_values.h"
#include "desk/records/visitor_search_records.h"

#include "desk/base/record_navigation.h"
#include "desk/common/record_buttons.h"
#include "desk/common/record_mode.h"

#include "platform/capture/capture_box.h"
#include "platform/db/recordset.h"
#include "platform/forms/buttons.h"
#include "platform/forms/frame.h"
#include "platform/forms/label.h"
#include "platform/forms/lists.h"
#include "platform/forms/picture_box.h"
#include "platform/forms/tab_strip.h"
#include "platform/forms/text_box.h"

#include <memory>
#include <optional>

namespace desk {
class FrmRegistration;
}

namespace desk::registration {

// Tab 0 of the registration window, "Visitor Registration": visitors are
// checked in ("Reg. In") and out ("Reg.Out"), visits on site corrected
// ("Edit"), removed ("Delete"), browsed and searched. The mode word is the
// window's RegMode; the queries and saves are the records' (visitor lookup,
// visit save, declared item records, ...), the tab holds the controls, the
// handlers and what it shows.
class RegistrationTab {
    FrmRegistration &window_;
    forms::TabPage &page_;

public:
    RegistrationTab(FrmRegistration &window, forms::TabPage &page);

    // Record procedures.
    void Regopen();
    // Shows the current visit; RegRetrieveData reports a failure in the
    // common box, ShowVisit raises it to a save that must stop.
    void RegRetrieveData();
    void ShowVisit();
    records::VisitValues RegAssignData() const;
    void CheckRegData();
    // Modes and buttons.
    void cmdbuttonReg();
    void initialReg();
    void Regnavigationdisable();
    StepButtons Steps() { return {CmdTopReg, CmdPrevReg, CmdNextReg, CmdEndReg}; }
    // Closes the visits on site and forgets a prepared search.
    void CloseRecordsets();
    // Photo.
    void StartPhotoPreview();
    void TakeVisitorPhoto(const QString &idNumber);
    void StopPhotoCapture(const QString &idNumber);
    void LoadDefaultPicture();
    // The training the visit lacks, asked about when ask; answer gets the reply.
    bool CheckSafetyTraining(bool ask, short &answer);

    // Handlers the frame and the tests call by name.
    void ComboReg_Id_LostFocus();
    void ComboReg_Badge_GotFocus();
    void ComboReg_Badge_LostFocus();
    void ComboReg_Dept_GotFocus();
    void CmdSaveReg_Click();

    // The visits on site, as the tab browses, filters and changes them.
    db::Recordset rsReg;
    // The identity number last read from a card, trimmed.
    QString CardIdNumber;
    // The declared lines held for a visit, the number they belong to, and
    // whether the item window handed them back with OK.
    QString ItemDeclarationIdNo;
    std::unique_ptr<db::Recordset> ItemDeclarationLines;
    bool ItemDeclarationChanged = false;
    // The appointment picked in the picker.
    QString AppointmentName, AppointmentCompany, AppointmentContact, AppointmentPurpose;

    forms::Frame fraEntry{page_, "fraEntry", "Visitor/Contractor/Vendor Entry"};
    forms::Label lblRegId{fraEntry, "lblRegId", "Identification#:"};
    forms::ComboBox ComboReg_Id{fraEntry, "ComboReg_Id"};
    forms::CommandButton cmdDeviceReader{fraEntry, "cmdDeviceReader", "Device Reader"};
    forms::Label lblRegName{fraEntry, "lblRegName", "Name:"};
    forms::TextBox TxtReg_Name{fraEntry, "TxtReg_Name"};
    forms::Label lblRegCompany{fraEntry, "lblRegCompany", "Company:"};
    forms::TextBox TxtReg_Company{fraEntry, "TxtReg_Company"};
    forms::Label lblRegContact{fraEntry, "lblRegContact", "Contact #:"};
    forms::TextBox TxtReg_Contact{fraEntry, "TxtReg_Contact"};
    forms::Label lblRegPurpose{fraEntry, "lblRegPurpose", "Purpose Of Visit:"};
    forms::TextBox TxtReg_Purpose{fraEntry, "TxtReg_Purpose"};
    forms::Label lblPerson{fraEntry, "lblPerson", "Person To Visit:"};
    forms::TextBox txtPerson{fraEntry, "txtPerson"};
    forms::Label lblRegCarNo{fraEntry, "lblRegCarNo", "Car #:"};
    forms::TextBox TxtReg_CarNo{fraEntry, "TxtReg_CarNo"};
    forms::Label lblRegCat{fraEntry, "lblRegCat", "Category:"};
    forms::ComboBox ComboReg_Cat{fraEntry, "ComboReg_Cat"};
    forms::Label lblRegDept{fraEntry, "lblRegDept", "Department:"};
    forms::ComboBox ComboReg_Dept{fraEntry, "ComboReg_Dept"};
    forms::Label lblRegBadge{fraEntry, "lblRegBadge", "Badge #:"};
    forms::ComboBox ComboReg_Badge{fraEntry, "ComboReg_Badge"};
    forms::Label lblRegDateIn{fraEntry, "lblRegDateIn", "Date In:"};
    forms::TextBox TxtReg_DateIn{fraEntry, "TxtReg_DateIn"};
    forms::Label lblRegTimeIn{fraEntry, "lblRegTimeIn", "Time In:"};
    forms::TextBox TxtReg_TimeIn{fraEntry, "TxtReg_TimeIn"};
    forms::Label lblRegKeyedBy{fraEntry, "lblRegKeyedBy", "Keyed By:"};
    forms::TextBox TxtReg_KeyedBy{fraEntry, "TxtReg_KeyedBy"};

    forms::Frame fraCamera{page_, "fraCamera"};
    forms::Image V_Image{fraCamera, "V_Image"};
    capture::CaptureBox V_Video{fraCamera, "V_Video"};
    forms::CommandButton CmdRecapture{fraCamera, "CmdRecapture", "Recapture"};

    forms::Frame Frame6{page_, "Frame6", "Searched By:"};
    forms::TextBox TxtReg_SearchType{Frame6, "TxtReg_SearchType"};
    forms::Label Label39{Frame6, "Label39", "[N]ame     [I]dentification#     [C]ompany"};
    forms::ComboBox ComboReg_Search{Frame6, "ComboReg_Search"};
    forms::CommandButton CmdReg_Search{Frame6, "CmdReg_Search", "Search"};

    forms::CommandButton CmdNewReg{page_, "CmdNewReg", "Reg. In"};
    forms::CommandButton CmdEditReg{page_, "CmdEditReg", "Edit"};
    forms::CommandButton CmdDelReg{page_, "CmdDelReg", "Delete"};
    forms::CommandButton CmdNewRegOut{page_, "CmdNewRegOut", "Reg.Out"};
    forms::CommandButton CmdSaveReg{page_, "CmdSaveReg", "Save"};
    forms::CommandButton CmdCancelReg{page_, "CmdCancelReg", "Cancel"};
    forms::CommandButton CmdExitReg{page_, "CmdExitReg", "Exit"};
    forms::CommandButton cmdItemDeclaration{page_, "cmdItemDeclaration", "Item Declaration"};
    forms::CommandButton cmdPropertyRelease{page_, "cmdPropertyRelease", "Property Release"};
    forms::CommandButton cmdSecurityPass{page_, "cmdSecurityPass", "View/Print Security Pass"};
    forms::CommandButton CmdDisplay{page_, "CmdDisplay", "Today's Appointment"};
    forms::CommandButton cmdSTraining{page_, "cmdSTraining", "Safety Training"};

    forms::Frame fraRegNavigation{page_, "fraRegNavigation", "Navigation :"};
    forms::OptionButton RegOptionOn{fraRegNavigation, "RegOptionOn", "On"};
    forms::OptionButton RegOptionOff{fraRegNavigation, "RegOptionOff", "Off"};
    forms::CommandButton CmdTopReg{fraRegNavigation, "CmdTopReg", "Top"};
    forms::CommandButton CmdPrevReg{fraRegNavigation, "CmdPrevReg", "Prev"};
    forms::CommandButton CmdNextReg{fraRegNavigation, "CmdNextReg", "Next"};
    forms::CommandButton CmdEndReg{fraRegNavigation, "CmdEndReg", "End"};

private:
    void LayOut();
    void ConnectHandlers();
    RecordMode &Mode() const;

    // Modes and navigation.
    void CmdNewReg_Click();
    void StartVisitOperation(RecordMode mode);
    void CmdCancelReg_Click();
    void RegOptionOn_Click();
    void ShowRow(NavigationStep step);
    void CmdEndReg_LostFocus();

    // Input boxes.
    void ComboReg_Id_Change();
    void ItemButtonRule();
    void TxtReg_Name_GotFocus();
    void TxtReg_Purpose_GotFocus();
    void ComboReg_Badge_Click();
    void CutTo(forms::ComboBox &box, int length);
    void ComboReg_Cat_Click();
    void FillBadges(const QStringList &badges);

    // Saves.
    bool ValidationChain();
    void SaveCheckIn(const records::VisitValues &visit);
    void SaveEdit(const records::VisitValues &visit);
    void SaveDelete();
    void SaveCheckOut();
    void CmdSaveReg_GotFocus();
    void CancelledOperation();
    void AfterSave();
    bool Refused(const records::SaveResult &result);
    // The held lines when they belong to the visit and came back with OK.
    const db::Recordset *ChangedLines(const QString &idNumber) const;

    // Devices.
    void cmdDeviceReader_Click();
    void CmdRecapture_Click();
    QString GrabCheckInPhoto(const QString &idNumber);
    void PublishCheckInPhoto(const QString &grabbed, const QString &idNumber);

    // Items, property release, training.
    void cmdItemDeclaration_Click();
    void cmdPropertyRelease_Click();
    void cmdSTraining_Click();

    // Search.
    void TxtReg_SearchType_GotFocus();
    void TxtReg_SearchType_KeyPress(int &keyAscii);
    void TxtReg_SearchType_LostFocus();
    void NavigationOff();
    void ComboReg_Search_LostFocus();
    void CmdReg_Search_Click();

    // Appointment picker and security pass.
    void CmdDisplay_Click();
    void cmdSecurityPass_Click();

    // The key of the search the letter box prepared; none until it has.
    std::optional<records::SearchKey> searchKey_;
    // The check-in found no visitor: a photo is to be taken.
    bool newVisitor_ = false;
};

} // namespace desk::registration

#pragma once

#include "desk/records/black_list_records.h"
#include "desk/registration/reference/reference_tab.h"

#include "platform/capture/capture_box.h"
#include "platform/db/keyed_cursor.h"
#include "platform/db/recordset.h"
#include "platform/forms/buttons.h"
#include "platform/forms/frame.h"
#include "platform/forms/label.h"
#include "platform/forms/lists.h"
#include "platform/forms/picture_box.h"
#include "platform/forms/tab_strip.h"
#include "platform/forms/text_box.h"

#include <functional>

namespace desk {
class FrmRegistration;
}

namespace desk::registration {

// Tab 4 of the registration window, "Black-Listed": persons barred from the
// site, each entry with the visitor's Master row and photo. The record tab
// pattern (reference_tab.h) with its own lookup by the 12-character rule, a
// re-check when the Name box is entered, the release with its date, the
// photo of a visitor not yet known taken at Save, a Recapture, and a search
// by name, identity number or company. A save writes the entry and the
// visitor in one transaction and the photo only after it commits.
class BlackListedTab {
    FrmRegistration &window_;
    forms::TabPage &page_;

public:
    BlackListedTab(FrmRegistration &window, forms::TabPage &page);

    // Empties the fields, dates and times the entry now and selects "No".
    void InitialBlack();
    // First locks the recapture button; then sets the fields and buttons
    // from BlackMode ("SEARCH" changes nothing more). Errors show the common box.
    void cmdbuttonBlack();
    void BlackNavigationDisable();
    // Opens the browse of the active entries afresh, standing on the first
    // (not shown), refills the identity list with the first of their numbers,
    // and opens the entries of the number typed (none yet).
    void blackopen();
    // Shows the current active entry (rsBlack's) and its visitor.
    void BlackRetrieveData();
    records::BlackEntry BlackAssignData() const;

    // Handlers the frame and the tests call by name.
    void BlackOptionOn_Click();
    void CmdNewBlack_Click();
    void StartEntry(RecordMode mode);
    void ComboBlack_Id_LostFocus();
    void TxtBlack_Name_GotFocus();
    void CmdSaveBlack_Click();
    void CmdCancelBlack_Click();
    void CmdBlack_capture_Click();
    // Ends what the camera is doing: the photo shown in its place, the live
    // picture stopped and the device let go, Recapture locked.
    void StopCamera();
    // Asks through the camera's format dialog for the 320 x 240 frame the
    // photos are taken at, until the camera gives it; closing the dialog, or
    // an error of the dialog, ends the asking. The live picture is on after.
    void CheckBlackListCameraFormat();
    void ShowBlackVideoSource();

    // The active entries of the number looked up, searched or saved, and the
    // visitors of the current lookup or search list; the frame closes both.
    db::Recordset rsBlack;
    db::Recordset rsBlackLookup;

    forms::Frame fraBlack{page_, "fraBlack", "Black-Listed Entry"};
    forms::Label lblBlackId{fraBlack, "lblBlackId", "Identification#:"};
    forms::ComboBox ComboBlack_Id{fraBlack, "ComboBlack_Id"};
    forms::Label lblBlackName{fraBlack, "lblBlackName", "Name: "};
    forms::TextBox TxtBlack_Name{fraBlack, "TxtBlack_Name"};
    forms::Label lblBlackCompany{fraBlack, "lblBlackCompany", "Company: "};
    forms::TextBox TxtBlack_Company{fraBlack, "TxtBlack_Company"};
    forms::Label lblBlackContact{fraBlack, "lblBlackContact", "Contact #: "};
    forms::TextBox TxtBlack_Contact{fraBlack, "TxtBlack_Contact"};
    forms::Label lblBlackAction{fraBlack, "lblBlackAction", "Action Taken:"};
    forms::TextBox txtBlack_action{fraBlack, "txtBlack_action"};
    forms::Label lblBlackDate{fraBlack, "lblBlackDate", "Date Listed:"};
    forms::TextBox txtBlack_Date{fraBlack, "txtBlack_Date"};
    forms::Label lblBlackTime{fraBlack, "lblBlackTime", "Time:"};
    forms::TextBox txtBlack_time{fraBlack, "txtBlack_time"};
    forms::Label lblBlackKeyedBy{fraBlack, "lblBlackKeyedBy", "Keyed By:"};
    forms::TextBox TXTBLACK_KEYEDBY{fraBlack, "TXTBLACK_KEYEDBY"};
    forms::Frame fraYesNo{fraBlack, "fraYesNo", "Release Listed: "};
    forms::OptionButton optYes{fraYesNo, "optYes", " Yes"};
    forms::OptionButton optNo{fraYesNo, "optNo", " No"};
    forms::Label lblReleaseDate{fraBlack, "lblReleaseDate", "Date Release:"};
    forms::TextBox txtReleaseDate{fraBlack, "txtReleaseDate"};

    forms::Frame fraBlackPhoto{page_, "fraBlackPhoto"};
    forms::Image v_image1{fraBlackPhoto, "v_image1"};
    capture::CaptureBox v_video1{fraBlackPhoto, "v_video1"};
    forms::CommandButton CmdBlack_capture{fraBlackPhoto, "CmdBlack_capture", "Recapture"};

    forms::Frame Frame8{page_, "Frame8", "Searched By:"};
    forms::TextBox TxtBlack_SearchType{Frame8, "TxtBlack_SearchType"};
    forms::Label Label40{Frame8, "Label40", "[N]ame     [I]dentification#     [C]ompany"};
    forms::ComboBox ComboBlack_Search{Frame8, "ComboBlack_Search"};
    forms::CommandButton CmdBlack_Search{Frame8, "CmdBlack_Search", "Search"};

    forms::CommandButton CmdNewBlack{page_, "CmdNewBlack", "New"};
    forms::CommandButton CmdEditBlack{page_, "CmdEditBlack", "Edit"};
    forms::CommandButton CmdDelBlack{page_, "CmdDelBlack", "Delete"};
    forms::CommandButton CmdSaveBlack{page_, "CmdSaveBlack", "Save"};
    forms::CommandButton CmdCancelBlack{page_, "CmdCancelBlack", "Cancel"};
    forms::CommandButton CmdExitBlack{page_, "CmdExitBlack", "Exit"};
    forms::Frame fraBlackNavigation{page_, "fraBlackNavigation", "Navigation :"};
    forms::OptionButton BlackOptionOn{fraBlackNavigation, "BlackOptionOn", "On"};
    forms::OptionButton BlackOptionOff{fraBlackNavigation, "BlackOptionOff", "Off"};
    forms::CommandButton CmdTopBlack{fraBlackNavigation, "CmdTopBlack", "Top"};
    forms::CommandButton CmdPrevBlack{fraBlackNavigation, "CmdPrevBlack", "Prev"};
    forms::CommandButton CmdNextBlack{fraBlackNavigation, "CmdNextBlack", "Next"};
    forms::CommandButton CmdEndBlack{fraBlackNavigation, "CmdEndBlack", "End"};

    // The tab's record sets and its browse, closed where they are open.
    void CloseRecordsets();

private:
    void LayOut();
    void ConnectHandlers();
    RecordMode &Mode() const;
    void LockEntryFields();
    void ShowClosedRecordset(bool plainBox);
    // Shows an entry whose fields field reads, and its visitor.
    void ShowEntry(const std::function<core::Value(const QString &)> &field);
    // Top, Prev, Next or End over the browse, showing the entry landed on.
    void MoveBrowse(NavigationStep step);

    // Photos (black_list_photo.cpp).
    void LoadDefaultPicture();
    void ShowEntryPhoto(const QString &idNumber, const QString &alternative);
    bool StartPreview();
    QString GrabPhoto(const QString &idNumber);
    void PublishPhoto(const QString &grabbed, const QString &idNumber);

    // Saves (black_list_save.cpp).
    void SaveNew(const records::BlackEntry &entry);
    void SaveEdit(const records::BlackEntry &entry);
    void SaveDelete();
    void EndSave();

    // Search (black_list_search.cpp).
    void FillSearchList(QChar letter);
    bool FindListed(QChar letter, const QString &value);

    // The active entries by Id as "On" browses them, read as the tab moves.
    db::KeyedCursor blackRows_;
    // Set when the identity box was left empty: the next entry into the Name
    // box skips its re-check once.
    bool BlackIdLeftEmpty = false;
    // The computed column of the prepared name or company search.
    QString searchColumn_;
    ReferenceTab reference_;
};

// The title of the tab's plain boxes: the program's name.
inline const QString ApplicationTitle = QStringLiteral("Calvane");

} // namespace desk::registration

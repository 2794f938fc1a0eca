/*
 * Runs the tab on which visitors are black-listed, released, deleted from the list, searched for
 * and browsed. The shared steps in reference_ handle the buttons' common course and call back into
 * this class to open data, set controls and show entries. Three sources are kept apart: rsBlack
 * holds the entries for the number in hand, rsBlackLookup the visitor rows, and blackRows_ the
 * browse over the entries in force. The window's BlackMode decides what is enabled. In an entry,
 * leaving the identity box must come first, since it reopens rsBlack for the checks made at the
 * Name box.
 */
#include "desk/registration/reference/black_listed_tab.h"

#include "desk/records/black_list_records.h"
#include "desk/records/record_cursor.h"
#include "desk/records/visitor_lookup_records.h"
#include "desk/registration/frm_registration.h"
#include "desk/registration/tab_layout.h"
#include "desk/registration/tab_support.h"

#include "desk/base/pass_over.h"
#include "desk/base/session.h"
#include "desk/common/combo_procedures.h"
#include "desk/common/handler_trap.h"
#include "desk/common/input_filters.h"
#include "desk/common/prompts.h"
#include "desk/common/record_mode.h"

#include "platform/core/clock.h"
#include "platform/core/datetime_format.h"
#include "platform/core/runtime_error.h"
#include "platform/core/text.h"

namespace desk::registration {

namespace {

// The one flag works both ways: true enables the entry fields with Save and Cancel, false enables
// New, Edit and Delete instead.
struct BlackStates {
    bool entry;
};

// "SEARCH" is in neither group: the fields and buttons stay as they are.
const ModeTable<BlackStates> States{
    {{RecordMode::New, RecordMode::Edit, RecordMode::Del}, {true}},
    {{RecordMode::Cancel, RecordMode::Save, RecordMode::Normal}, {false}},
};

// The identity box is cut to this length on each change, so 18 pasted characters keep their first
// 16.
constexpr int IdBoxLength = 16;

} // namespace

// The lists name the controls which the shared steps work on, and the callbacks give them this
// tab's own data. The callbacks hold this, so they serve this one object.
BlackListedTab::BlackListedTab(FrmRegistration &window, forms::TabPage &page)
    : window_(window),
      page_(page),
      reference_(window, window.BlackMode,
                 {BlackOptionOn, BlackOptionOff, CmdTopBlack, CmdPrevBlack, CmdNextBlack, CmdEndBlack, CmdNewBlack,
                  CmdEditBlack, CmdDelBlack, CmdSaveBlack, CmdCancelBlack, CmdExitBlack, TxtBlack_SearchType,
                  ComboBlack_Search, CmdBlack_Search},
                 {4, QStringLiteral("NIC"),
                  QStringLiteral("Search And Black-Listed Entry cannot be performed at the same time!"),
                  QStringLiteral("Please Enter Value!")},
                 {[this] { blackopen(); }, [this] { CloseRecordsets(); }, [this] { return &rsBlack; },
                  [this] { cmdbuttonBlack(); }, [this] { InitialBlack(); },
                  [this] {
                      // The entry goes first because the photo is looked up by the number that it
                      // puts into the identity box.
                      BlackRetrieveData();
                      ShowEntryPhoto(core::Trim(ComboBlack_Id.Text()), QString());
                  },
                  [this](QChar letter) { FillSearchList(letter); },
                  [this](QChar letter, const QString &value) { return FindListed(letter, value); }})
{
    LayOut();
    ConnectHandlers();
}

void BlackListedTab::LayOut()
{
    fraBlack.Move(120, 480, 7080, 3840);
    StackRows({{lblBlackId, ComboBlack_Id, 2400},
               {lblBlackName, TxtBlack_Name, 4800},
               {lblBlackCompany, TxtBlack_Company, 4800},
               {lblBlackContact, TxtBlack_Contact, 2400},
               {lblBlackAction, txtBlack_action, 5160},
               {lblBlackDate, txtBlack_Date, 1800},
               {lblBlackTime, txtBlack_time, 1800},
               {lblBlackKeyedBy, TXTBLACK_KEYEDBY, 1800}},
              120, 1560, 1740, 300, 420);
    fraYesNo.Move(3720, 2340, 1800, 900);
    optYes.Move(120, 270, 1500, 255);
    optNo.Move(120, 570, 1500, 255);
    lblReleaseDate.Move(3720, 3270, 1320, 255);
    txtReleaseDate.Move(5100, 3240, 1800, RowHeight);
    // Limits in characters: 30 for name and company, 15 for the contact and 40 for the action. The
    // identity box has no part in this and is cut in its Change handler.
    for (auto [box, length] : {std::pair{&TxtBlack_Name, 30}, std::pair{&TxtBlack_Company, 30},
                               std::pair{&TxtBlack_Contact, 15}, std::pair{&txtBlack_action, 40}})
        box->SetMaxLength(length);
    // Dates, times and the keyed-by user only ever show.
    for (forms::TextBox *box : {&txtBlack_Date, &txtBlack_time, &TXTBLACK_KEYEDBY, &txtReleaseDate})
        box->SetEnabled(false);

    Frame8.Move(7320, 480, 4200, 1320);
    TxtBlack_SearchType.Move(120, 300, 480, RowHeight);
    TxtBlack_SearchType.SetMaxLength(1);
    Label40.Move(720, 330, 3360, 255);
    ComboBlack_Search.Move(120, 780, 2640, RowHeight);
    CmdBlack_Search.Move(2880, 750, 1200, ButtonHeight);

    fraBlackPhoto.Move(7320, 1920, 4200, 3360);
    v_image1.Move(120, 240, 3960, 2520);
    v_image1.SetStretch(true);
    // The live picture lies exactly over the still image, so showing one means hiding the other.
    // The tab starts with the still image.
    v_video1.Move(120, 240, 3960, 2520);
    v_video1.SetVisible(false);
    CmdBlack_capture.Move(120, 2880, 1500, ButtonHeight);

    LineUp({&CmdNewBlack, &CmdEditBlack, &CmdDelBlack, &CmdSaveBlack, &CmdCancelBlack, &CmdExitBlack}, 120, 4500, 1200);
    fraBlackNavigation.Move(120, 5040, NavigationWidth, NavigationHeight);
    PlaceNavigation(BlackOptionOn, BlackOptionOff, {CmdTopBlack, CmdPrevBlack, CmdNextBlack, CmdEndBlack});

    // The Tab key follows this list and not the rows on the screen: the action box stands above
    // the date and time but is reached after them.
    SetTabOrder(4, {&ComboBlack_Id,
                    &TxtBlack_Name,
                    &TxtBlack_Company,
                    &TxtBlack_Contact,
                    &txtBlack_Date,
                    &txtBlack_time,
                    &txtBlack_action,
                    &optYes,
                    &optNo,
                    &txtReleaseDate,
                    &TXTBLACK_KEYEDBY,
                    &CmdNewBlack,
                    &CmdEditBlack,
                    &CmdDelBlack,
                    &CmdSaveBlack,
                    &CmdCancelBlack,
                    &CmdExitBlack,
                    &CmdBlack_capture,
                    &BlackOptionOn,
                    &BlackOptionOff,
                    &CmdTopBlack,
                    &CmdPrevBlack,
                    &CmdNextBlack,
                    &CmdEndBlack,
                    &TxtBlack_SearchType,
                    &ComboBlack_Search,
                    &CmdBlack_Search});
}

void BlackListedTab::ConnectHandlers()
{
    // Goes first, so that the assignments below have the last word on any button that both set.
    reference_.Connect();
    // The browse is the tab's cursor, not the recordset the shared steps move.
    StepButtons{CmdTopBlack, CmdPrevBlack, CmdNextBlack, CmdEndBlack}.OnClick(
        [this](NavigationStep step) { MoveBrowse(step); });
    BlackOptionOn.Click = [this] { BlackOptionOn_Click(); };
    CmdNewBlack.Click = [this] { CmdNewBlack_Click(); };
    CmdEditBlack.Click = [this] { StartEntry(RecordMode::Edit); };
    CmdDelBlack.Click = [this] { StartEntry(RecordMode::Del); };
    CmdSaveBlack.Click = [this] { CmdSaveBlack_Click(); };
    // Locks the fields again when a delete reaches Save, so what is confirmed is the entry as it
    // was loaded. The other modes leave the fields open up to the save.
    CmdSaveBlack.GotFocus = [this] {
        if (Mode() == RecordMode::Del)
            PassOver([this] { LockEntryFields(); });
    };
    CmdCancelBlack.Click = [this] { CmdCancelBlack_Click(); };
    CmdBlack_capture.Click = [this] { CmdBlack_capture_Click(); };
    // Leaving the Search button ends a search, so its letter and value are emptied. New takes the
    // focus if it is enabled; during an entry it is not, and the focus goes where the user sent
    // it.
    CmdBlack_Search.LostFocus = [this] {
        TxtBlack_SearchType.SetText(QString());
        ComboBlack_Search.SetText(QString());
        if (CmdNewBlack.Enabled())
            CmdNewBlack.SetFocus();
    };
    ComboBlack_Id.Change = [this] { KeepFirst(ComboBlack_Id, IdBoxLength); };
    ComboBlack_Id.LostFocus = [this] { ComboBlack_Id_LostFocus(); };
    TxtBlack_Name.GotFocus = [this] { TxtBlack_Name_GotFocus(); };
    // The release date follows the option. These handlers also run when code sets the option, so
    // code that shows a stored date has to write it after the option.
    optYes.Click = [this] { txtReleaseDate.SetText(core::FormatDayMonthYear(core::Today())); };
    optNo.Click = [this] { txtReleaseDate.SetText(QString()); };
}

// Returns the window's own mode by reference, so assigning to Mode() changes it for everything
// else that reads BlackMode.
RecordMode &BlackListedTab::Mode() const { return window_.BlackMode; }

void BlackListedTab::CloseRecordsets()
{
    // The check for an open recordset lets this run at any time, also before the first open and
    // twice in a row.
    for (db::Recordset *rs : {&rsBlack, &rsBlackLookup})
        if (rs->IsOpen())
            rs->Close();
    if (blackRows_.IsOpen())
        blackRows_.Close();
}

// Gives the boxes their starting values for a fresh entry. The keyed-by box is left alone, so a
// new entry has to set it itself.
void BlackListedTab::InitialBlack()
{
    ComboBlack_Id.SetText(QString());
    for (forms::TextBox *box :
         {&TxtBlack_Name, &TxtBlack_Company, &TxtBlack_Contact, &txtBlack_action, &TxtBlack_SearchType})
        box->SetText(QString());
    // The clock is read once for both boxes. With two readings around midnight, the date could
    // belong to one day and the time to the next.
    const QDateTime now = core::Now();
    txtBlack_Date.SetText(core::FormatDayMonthYear(now.date()));
    txtBlack_time.SetText(core::FormatHourMinuteAmPm(now.time()));
    optNo.SetValue(true);
}

void BlackListedTab::cmdbuttonBlack()
{
    Trapped([&] {
        // Done ahead of the mode's own states, so it holds in "SEARCH" too. Code that shows an
        // entry which may be recaptured enables the button again afterwards.
        CmdBlack_capture.SetEnabled(false);
        // Find gives null for a mode in neither group, and the method then ends with the other
        // controls untouched.
        const BlackStates *s = States.Find(window_.BlackMode);
        if (!s)
            return;
        const bool entry = s->entry;
        // What stays enabled first, then the focus, then what is locked: a
        // button disabled under the focus would send it on by itself.
        SetEnabledStates({{&ComboBlack_Id, entry},
                          {&TxtBlack_Name, entry},
                          {&TxtBlack_Company, entry},
                          {&TxtBlack_Contact, entry},
                          {&fraYesNo, entry},
                          {&txtBlack_action, entry},
                          {&CmdSaveBlack, entry},
                          {&CmdCancelBlack, entry},
                          {&CmdNewBlack, !entry},
                          {&CmdEditBlack, !entry},
                          {&CmdDelBlack, !entry}},
                         entry ? &ComboBlack_Id : nullptr);
        // An entry starts from empty boxes with today's date and the current time. Any values of
        // its own must be filled in after this has run.
        if (entry) {
            txtBlack_Date.SetEnabled(false);
            txtBlack_time.SetEnabled(false);
            InitialBlack();
        }
    });
}

void BlackListedTab::BlackNavigationDisable() { reference_.NavigationDisable(); }

// The entry to delete is shown read-only.
void BlackListedTab::LockEntryFields()
{
    // Save and Cancel are left out, so the delete can still be confirmed or given up. No control
    // is named to take the focus.
    SetEnabledStates({{&ComboBlack_Id, false},
                      {&TxtBlack_Name, false},
                      {&TxtBlack_Company, false},
                      {&TxtBlack_Contact, false},
                      {&fraYesNo, false},
                      {&txtBlack_action, false},
                      {&txtBlack_Date, false},
                      {&txtBlack_time, false}},
                     nullptr);
}

void BlackListedTab::blackopen()
{
    // Opening again starts from closed recordsets, so this serves both the first open and a later
    // refresh.
    CloseRecordsets();
    records::OpenActiveEntryBrowse(blackRows_, DbConnection());
    // The numbers are read through the browse cursor itself, which is why MoveFirst comes after
    // the list is filled and not before. ReadPickList passes in how many to read.
    FillPickList(ComboBlack_Id, records::ReadPickList([&](int count) {
                     QStringList ids;
                     for (const core::Value &id : blackRows_.FirstValues(QStringLiteral("Id"), count))
                         ids << id.ToString();
                     return ids;
                 }));
    // On the first entry, not shown: Next goes on to the second.
    blackRows_.MoveFirst();
    // No number typed yet: the identity lookup reopens it on the number.
    records::OpenActiveEntries(rsBlack, DbConnection(), QString());
}

void BlackListedTab::BlackRetrieveData()
{
    // The same display serves two sources, so ShowEntry is handed a function that reads a field by
    // name: here from rsBlack, in MoveBrowse from blackRows_.
    ShowEntry([this](const QString &name) { return rsBlack.Field(name); });
}

void BlackListedTab::ShowEntry(const std::function<core::Value(const QString &)> &field)
{
    // The number has to be in the box before the visitor lookup further down, which reads it from
    // there.
    ComboBlack_Id.SetText(field(QStringLiteral("Id")).ToString());
    // "Y" alone counts as released; a Null or other value shows as No.
    if (field(QStringLiteral("PURGE")).ToString() == QStringLiteral("Y"))
        optYes.SetValue(true);
    else
        optNo.SetValue(true);
    // Written after the option, whose handler has just put in today's date for Yes or emptied the
    // box for No. An entry released last week would otherwise show today.
    txtReleaseDate.SetText(DayText(field(QStringLiteral("DateRelease"))));
    txtBlack_action.SetText(field(QStringLiteral("Action")).ToString());
    txtBlack_Date.SetText(DayText(field(QStringLiteral("dateblk"))));
    txtBlack_time.SetText(TimeText(field(QStringLiteral("TIMEBLK"))));
    TXTBLACK_KEYEDBY.SetText(field(QStringLiteral("KeyedBy")).ToString());
    // The entry row holds no name, company or contact, so they come from the visitor's row. This
    // replaces whatever rsBlackLookup held, including a list opened for a search.
    records::OpenVisitorRows(rsBlackLookup, DbConnection(), core::Trim(ComboBlack_Id.Text()), false);
    if (rsBlackLookup.Eof())
        return;
    TxtBlack_Name.SetText(rsBlackLookup.Field(QStringLiteral("Name")).ToString());
    TxtBlack_Company.SetText(rsBlackLookup.Field(QStringLiteral("Company")).ToString());
    TxtBlack_Contact.SetText(rsBlackLookup.Field(QStringLiteral("contact")).ToString());
}

void BlackListedTab::MoveBrowse(NavigationStep step)
{
    PassOver([&] {
        // Before the browse is opened, or when Navigate reports no entry to show, the screen keeps
        // what it has and no message appears.
        if (!blackRows_.IsOpen() || !Navigate(blackRows_, step))
            return;
        ShowEntry([this](const QString &name) { return blackRows_.Field(name); });
        ShowEntryPhoto(core::Trim(ComboBlack_Id.Text()), QString());
    });
}

// Collects the entry from the boxes as they stand, including those that are disabled. The number
// is passed on untrimmed.
records::BlackEntry BlackListedTab::BlackAssignData() const
{
    records::BlackEntry e;
    e.id = ComboBlack_Id.Text();
    e.name = TxtBlack_Name.Text();
    e.company = TxtBlack_Company.Text();
    e.contact = TxtBlack_Contact.Text();
    e.released = optYes.Value();
    // Dates and times are parsed back from the form in which the boxes show them: "05 Mar 2026"
    // gives that date and "02:30 PM" gives 14:30.
    e.listed = core::ParseDayMonthYear(txtBlack_Date.Text());
    e.releasedOn = core::ParseDayMonthYear(txtReleaseDate.Text());
    e.listedAt = core::ParseHourMinuteAmPm(txtBlack_time.Text());
    e.keyedBy = TXTBLACK_KEYEDBY.Text();
    e.action = txtBlack_action.Text();
    return e;
}

// --- navigation switch and entries ---------------------------------------------

void BlackListedTab::BlackOptionOn_Click()
{
    // A false result means that browsing was not switched on, so the boxes, the camera and the
    // picture stay as they are.
    if (!reference_.OptionOn())
        return;
    Trapped([&] {
        // The boxes are emptied although the browse already stands on its first entry. With
        // entries A and B, the screen is blank and the first Next shows B.
        InitialBlack();
        StopCamera();
        LoadDefaultPicture();
    });
}

void BlackListedTab::CmdNewBlack_Click()
{
    Trapped([&] {
        // When the shared step declines to start the entry, nothing below may run, or it would
        // overwrite the boxes on the screen.
        if (!reference_.BeginEntry(RecordMode::New))
            return;
        const QDateTime now = core::Now();
        txtBlack_Date.SetText(core::FormatDayMonthYear(now.date()));
        txtBlack_time.SetText(core::FormatHourMinuteAmPm(now.time()));
        // InitialBlack does not touch this box, so without this line a new entry would carry the
        // user of the entry last shown.
        TXTBLACK_KEYEDBY.SetText(CurrentSession().CurrentUserId);
        LoadDefaultPicture();
        // A new entry's number is typed, not picked.
        ComboBlack_Id.Clear();
    });
}

void BlackListedTab::StartEntry(RecordMode mode)
{
    Trapped([&] {
        // The check runs inside BeginEntry, and returning false keeps the entry from starting, so
        // the mode stays as it was.
        reference_.BeginEntry(mode, [this, mode] {
            // Asks the database and not the filled list, so an entry made at another desk since
            // then counts as well.
            if (!records::AnyActiveEntry(DbConnection())) {
                Warn(mode == RecordMode::Edit ? QStringLiteral("No record(s) can be found for EDIT")
                                              : QStringLiteral("No record(s) can be found for DELETE"));
                return false;
            }
            LoadDefaultPicture();
            return true;
        });
    });
}

// Ends the running entry when its recordset is closed. The flag chooses between the plain box with
// the application's title and the warning box.
void BlackListedTab::ShowClosedRecordset(bool plainBox)
{
    if (plainBox)
        Tell(CancelledOperationMessage, ApplicationTitle);
    else
        Warn(CancelledOperationMessage);
    // The mode is set before cmdbuttonBlack, which reads it: SAVE disables the entry fields and
    // enables New, Edit and Delete again.
    Mode() = RecordMode::Save;
    StopCamera();
    cmdbuttonBlack();
}

void BlackListedTab::ComboBlack_Id_LostFocus()
{
    // Left outside an entry only as the entry ends (the box is disabled under
    // the focus): there is nothing to look up.
    if (!IsEntry(Mode()))
        return;
    Trapped([&] {
        const QString id = core::Trim(ComboBlack_Id.Text());
        // A number of blanks alone counts as empty too, since it was trimmed first. The flag tells
        // the Name box, which may get the focus next, to skip its checks once.
        if (id.isEmpty()) {
            BlackIdLeftEmpty = true;
            InitialBlack();
            CmdBlack_capture.SetEnabled(false);
            return LoadDefaultPicture();
        }
        // Refused before any lookup is made, and the identity box is handed over as the control to
        // correct.
        if (ContainsText(id, QStringLiteral("'")))
            return Refuse(QStringLiteral("System will not allow ' in the Identification Number!"), ComboBlack_Id);
        if (!rsBlack.IsOpen())
            return ShowClosedRecordset(false);
        // Reopened on the number's entries alone: the checks that follow
        // look among them.
        records::OpenActiveEntries(rsBlack, DbConnection(), id, ComboBlack_Id.Text());
        // A new entry looks for the visitor, not for an existing entry. That the number is listed
        // already is found when the Name box gets the focus.
        if (Mode() == RecordMode::New) {
            records::OpenVisitorRows(rsBlackLookup, DbConnection(), id, true);
            if (rsBlackLookup.Eof()) {
                // Nobody is known by this number, so texts left from a number typed earlier are
                // removed; they would otherwise be saved under the new one.
                for (forms::TextBox *box : {&TxtBlack_Name, &TxtBlack_Company, &TxtBlack_Contact, &txtBlack_action})
                    box->SetText(QString());
                return LoadDefaultPicture();
            }
            TxtBlack_Name.SetText(rsBlackLookup.Field(QStringLiteral("Name")).ToString());
            TxtBlack_Company.SetText(rsBlackLookup.Field(QStringLiteral("Company")).ToString());
            TxtBlack_Contact.SetText(rsBlackLookup.Field(QStringLiteral("contact")).ToString());
            // Copied out before the filter is cleared, because the row that is current afterwards
            // need not be the one found.
            const QString stored = rsBlackLookup.Field(QStringLiteral("Id")).ToString();
            rsBlackLookup.ClearFilter();
            // A card number found under its longer stored form takes that form.
            if (core::Trim(stored) != id)
                ComboBlack_Id.SetText(stored);
            // id still holds what was typed. With 12 characters typed and 16 stored, the box now
            // shows the 16 while the photo lookup is given both forms.
            return ShowEntryPhoto(id, stored);
        }
        // When no entry is found nothing is loaded and no message appears here; the Name box
        // reports it when it gets the focus.
        if ((Mode() == RecordMode::Edit || Mode() == RecordMode::Del) && !rsBlack.Eof()) {
            BlackRetrieveData();
            ShowEntryPhoto(core::Trim(ComboBlack_Id.Text()), QString());
            // The photo can be retaken while editing, but not for an entry about to be deleted.
            CmdBlack_capture.SetEnabled(Mode() == RecordMode::Edit);
        }
    });
}

void BlackListedTab::TxtBlack_Name_GotFocus()
{
    // The flag holds for one visit. It is cleared here, so the next time the Name box gets the
    // focus the checks run again.
    if (BlackIdLeftEmpty) {
        BlackIdLeftEmpty = false;
        return;
    }
    Trapped([&] {
        if (ContainsText(ComboBlack_Id.Text(), QStringLiteral("'"))) {
            Tell(QStringLiteral("System will not allow ' in the Identification Number!"), ApplicationTitle);
            return ComboBlack_Id.SetFocus();
        }
        // rsBlack already holds just the entries opened for this number. The filter then asks for
        // the exact text now in the box, which may be the longer stored form that replaced a typed
        // card number.
        FilterOn(rsBlack, QStringLiteral("Id"), ComboBlack_Id.Text());
        // For a new entry a row is the error, while for an edit or delete the lack of one is. Both
        // refusals point back to the identity box.
        if (Mode() == RecordMode::New && !rsBlack.Eof())
            return Refuse(QStringLiteral("Record already Exist."), ComboBlack_Id);
        if (Mode() != RecordMode::Edit && Mode() != RecordMode::Del)
            return;
        if (rsBlack.Eof())
            return Refuse(QStringLiteral("Record does not Exist."), ComboBlack_Id);
        // Locking waits until the entry is known to exist, because a refused number has to be
        // typed again and needs the box enabled.
        if (Mode() == RecordMode::Del)
            LockEntryFields();
    });
}

void BlackListedTab::CmdCancelBlack_Click()
{
    // The shared cancel ends the entry first; then the default picture replaces the visitor's and
    // a camera still running for the entry is stopped.
    reference_.Cancel();
    Trapped([&] {
        LoadDefaultPicture();
        StopCamera();
    });
}

} // namespace desk::registration

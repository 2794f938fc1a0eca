/*
 * Runs the visitor registration tab: it places the controls, wires their events and moves the tab
 * between its entry, idle and browsing modes. The mode lives in the window and is shared state: a
 * handler sets it and then calls cmdbuttonReg, which looks it up in a table and switches the
 * controls. Regopen loads the visits into rsReg, the step buttons move through them, and ShowVisit
 * copies the current one into the boxes; RegAssignData goes the other way, from the boxes to a
 * value. Entry modes clear the boxes inside cmdbuttonReg, so any text a mode needs must be written
 * after that call.
 */
#include "desk/registration/visits/registration_tab.h"

#include "desk/records/visit_records.h"
#include "desk/records/visitor_records.h"
#include "desk/registration/frm_registration.h"
#include "desk/registration/tab_layout.h"
#include "desk/registration/tab_support.h"

#include "desk/base/pass_over.h"
#include "desk/base/record_navigation.h"
#include "desk/base/session.h"
#include "desk/common/handler_trap.h"
#include "desk/common/pending_entry.h"
#include "desk/common/photo_files.h"
#include "desk/common/prompts.h"
#include "desk/common/rights.h"
#include "desk/common/window_layout.h"

#include "platform/core/clock.h"
#include "platform/core/datetime_format.h"
#include "platform/core/runtime_error.h"
#include "platform/core/text.h"
#include "platform/imaging/image_file.h"

namespace desk::registration {

namespace {

// What the button states of the tab set, mode by mode. Unset optionals leave
// their control as it is.
struct RegStates {
    std::optional<bool> display; // Today's Appointment
    bool id;                     // the identity box
    bool fields;                 // name to department
    // Kept apart from fields because RegOut opens the badge box while name to department stay
    // locked.
    bool badge;
    // The opposite of idle in each row of the table: an entry can be saved or cancelled, and no
    // other one can be started meanwhile.
    bool saveCancel;
    bool idle; // Reg. In, Edit, Delete, Exit, Reg.Out
    // Only the idle row sets this, to false; ShowVisit turns the button on once a visit is shown
    // in RegOut mode.
    std::optional<bool> propertyRelease;
    bool reader; // Device Reader, when the reader is active
    // Whether initialReg runs after the switch. The idle row leaves it false so that a record on
    // show survives; callers that want empty boxes there call initialReg themselves.
    bool clear;
};

// The rows are filled by position, so a field added to or moved in RegStates must be changed in
// each row too. Read across, RegOut leaves Today's Appointment alone, locks the identity box and
// the fields, opens the badge box and Save/Cancel, locks the idle buttons, leaves Property Release
// alone, keeps the reader off and clears the boxes.
const ModeTable<RegStates> States{
    {{RecordMode::New}, {true, true, true, true, true, false, std::nullopt, true, true}},
    {{RecordMode::Edit, RecordMode::Del}, {false, true, true, true, true, false, std::nullopt, true, true}},
    {{RecordMode::Cancel, RecordMode::Save, RecordMode::Normal, RecordMode::Search},
     {false, false, false, false, false, true, false, false, false}},
    {{RecordMode::RegOut}, {std::nullopt, false, false, true, true, false, std::nullopt, false, true}},
};

// The default picture of the images folder, else the program's.
void LoadFolderDefaultPicture(forms::Image &image, const QString &folder)
{
    // The picture is loaded before SetPicture is called, so a failed load leaves the old picture
    // in place until the fallback replaces it.
    OnError([&] { image.SetPicture(imaging::LoadPicture(folder + QStringLiteral("/Pelmo.jpg"))); },
            [&](const core::RuntimeError &) {
                PassOver([&] { image.SetPicture(imaging::LoadPicture(DefaultPhotoPath())); });
            });
}

} // namespace

// The controls are member initializers that take page_ or a frame as parent, so page_ and the
// frames must stay declared ahead of them. LayOut runs before ConnectHandlers, so nothing it
// changes can reach a handler of the tab.
RegistrationTab::RegistrationTab(FrmRegistration &window, forms::TabPage &page) : window_(window), page_(page)
{
    LayOut();
    ConnectHandlers();
}

// Gives a writable reference to the window's own mode, even from a const method. Assigning to it
// changes no control; cmdbuttonReg has to follow.
RecordMode &RegistrationTab::Mode() const { return window_.RegMode; }

void RegistrationTab::LayOut()
{
    // The two columns end level: this frame reaches 480 + 5280 = 5760, and the search frame on the
    // right 4440 + 1320 = 5760. The main buttons start below that, at 5880.
    fraEntry.Move(120, 480, 6720, 5280);
    StackRows({{lblRegId, ComboReg_Id, 2400},
               {lblRegName, TxtReg_Name, 4800},
               {lblRegCompany, TxtReg_Company, 4800},
               {lblRegContact, TxtReg_Contact, 2400},
               {lblRegPurpose, TxtReg_Purpose, 4800},
               {lblPerson, txtPerson, 4800},
               {lblRegCarNo, TxtReg_CarNo, 1800},
               {lblRegCat, ComboReg_Cat, 2400},
               {lblRegDept, ComboReg_Dept, 2400},
               {lblRegBadge, ComboReg_Badge, 2400},
               {lblRegDateIn, TxtReg_DateIn, 1800},
               {lblRegTimeIn, TxtReg_TimeIn, 1800},
               {lblRegKeyedBy, TxtReg_KeyedBy, 1800}},
              120, 1560, 1740, 300, 375);
    cmdDeviceReader.Move(4260, 270, 1440, ButtonHeight);

    fraCamera.Move(6960, 480, 4680, 3840);
    V_Image.Move(120, 240, 4440, 3000);
    V_Image.SetStretch(true);
    // The live picture takes the same rectangle as the still one, so only one of them should be
    // visible at a time; the still picture is the one shown at the start.
    V_Video.Move(120, 240, 4440, 3000);
    V_Video.SetVisible(false);
    CmdRecapture.Move(120, 3360, 1500, ButtonHeight);

    Frame6.Move(6960, 4440, 4680, 1320);
    TxtReg_SearchType.Move(120, 300, 480, RowHeight);
    TxtReg_SearchType.SetMaxLength(1);
    Label39.Move(720, 330, 3840, 255);
    ComboReg_Search.Move(120, 780, 3120, RowHeight);
    CmdReg_Search.Move(3360, 750, 1200, ButtonHeight);

    LineUp({&CmdNewReg, &CmdEditReg, &CmdDelReg, &CmdNewRegOut, &CmdSaveReg, &CmdCancelReg, &CmdExitReg}, 120, 5880,
           1200);
    // Each button in this row starts 120 after the end of the one before: 120 + 1560 + 120 = 1800,
    // then 1800 + 1560 + 120 = 3480. A changed width moves all those to its right.
    cmdItemDeclaration.Move(120, 6330, 1560, ButtonHeight);
    cmdPropertyRelease.Move(1800, 6330, 1560, ButtonHeight);
    cmdSecurityPass.Move(3480, 6330, 2280, ButtonHeight);
    CmdDisplay.Move(5880, 6330, 1920, ButtonHeight);
    cmdSTraining.Move(7920, 6330, 1560, ButtonHeight);
    fraRegNavigation.Move(120, 6780, NavigationWidth, NavigationHeight);
    PlaceNavigation(RegOptionOn, RegOptionOff, Steps());

    // The date, time and keyed-by boxes only ever show.
    for (forms::TextBox *box : {&TxtReg_DateIn, &TxtReg_TimeIn, &TxtReg_KeyedBy})
        box->SetEnabled(false);

    // The date, time and keyed-by boxes are left out because they are never enabled.
    desk::SetTabOrder({&ComboReg_Id,     &cmdDeviceReader, &TxtReg_Name,  &TxtReg_Company,     &TxtReg_Contact,
                       &TxtReg_Purpose,  &txtPerson,       &TxtReg_CarNo, &ComboReg_Cat,       &ComboReg_Dept,
                       &ComboReg_Badge,  &CmdNewReg,       &CmdEditReg,   &CmdDelReg,          &CmdNewRegOut,
                       &CmdSaveReg,      &CmdCancelReg,    &CmdExitReg,   &cmdItemDeclaration, &cmdPropertyRelease,
                       &cmdSecurityPass, &CmdDisplay,      &cmdSTraining, &CmdRecapture,       &TxtReg_SearchType,
                       &ComboReg_Search, &CmdReg_Search,   &RegOptionOn,  &RegOptionOff,       &CmdTopReg,
                       &CmdPrevReg,      &CmdNextReg,      &CmdEndReg});
}

// The handlers hold a pointer to this tab, so it must stay at its address and outlive any event
// its controls can raise.
void RegistrationTab::ConnectHandlers()
{
    CmdNewReg.Click = [this] { CmdNewReg_Click(); };
    CmdEditReg.Click = [this] { StartVisitOperation(RecordMode::Edit); };
    CmdDelReg.Click = [this] { StartVisitOperation(RecordMode::Del); };
    CmdNewRegOut.Click = [this] { StartVisitOperation(RecordMode::RegOut); };
    CmdCancelReg.Click = [this] { CmdCancelReg_Click(); };
    CmdSaveReg.Click = [this] { CmdSaveReg_Click(); };
    CmdSaveReg.GotFocus = [this] { CmdSaveReg_GotFocus(); };
    RegOptionOn.Click = [this] { RegOptionOn_Click(); };
    // Switching browsing off only disables the step buttons; the visits stay open and the mode
    // stays as it is.
    RegOptionOff.Click = [this] { Regnavigationdisable(); };
    Steps().OnClick([this](NavigationStep step) { ShowRow(step); });
    CmdEndReg.LostFocus = [this] { CmdEndReg_LostFocus(); };

    ComboReg_Id.LostFocus = [this] { ComboReg_Id_LostFocus(); };
    ComboReg_Id.Change = [this] { ComboReg_Id_Change(); };
    TxtReg_Name.Change = [this] { ItemButtonRule(); };
    TxtReg_Company.Change = [this] { ItemButtonRule(); };
    TxtReg_Name.GotFocus = [this] { TxtReg_Name_GotFocus(); };
    TxtReg_Purpose.GotFocus = [this] { TxtReg_Purpose_GotFocus(); };
    ComboReg_Badge.GotFocus = [this] { ComboReg_Badge_GotFocus(); };
    ComboReg_Badge.Click = [this] { ComboReg_Badge_Click(); };
    ComboReg_Badge.LostFocus = [this] { ComboReg_Badge_LostFocus(); };
    ComboReg_Badge.Change = [this] { CutTo(ComboReg_Badge, 10); };
    ComboReg_Dept.GotFocus = [this] { ComboReg_Dept_GotFocus(); };
    ComboReg_Dept.Change = [this] { CutTo(ComboReg_Dept, 10); };
    ComboReg_Cat.Click = [this] { ComboReg_Cat_Click(); };

    cmdDeviceReader.Click = [this] { cmdDeviceReader_Click(); };
    CmdRecapture.Click = [this] { CmdRecapture_Click(); };
    cmdItemDeclaration.Click = [this] { cmdItemDeclaration_Click(); };
    cmdPropertyRelease.Click = [this] { cmdPropertyRelease_Click(); };
    cmdSTraining.Click = [this] { cmdSTraining_Click(); };

    TxtReg_SearchType.GotFocus = [this] { TxtReg_SearchType_GotFocus(); };
    TxtReg_SearchType.KeyPress = [this](int &key) { TxtReg_SearchType_KeyPress(key); };
    // Turns a typed n into N. The comparison keeps SetText from being called on text that is
    // already upper case, so a Change raised by SetText itself ends there.
    TxtReg_SearchType.Change = [this] {
        const QString upper = TxtReg_SearchType.Text().toUpper();
        if (upper != TxtReg_SearchType.Text())
            TxtReg_SearchType.SetText(upper);
    };
    TxtReg_SearchType.LostFocus = [this] { TxtReg_SearchType_LostFocus(); };
    ComboReg_Search.GotFocus = [this] { NavigationOff(); };
    ComboReg_Search.LostFocus = [this] { ComboReg_Search_LostFocus(); };
    CmdReg_Search.Click = [this] { CmdReg_Search_Click(); };

    CmdDisplay.Click = [this] { CmdDisplay_Click(); };
    cmdSecurityPass.Click = [this] { cmdSecurityPass_Click(); };
}

// --- record procedures --------------------------------------------------------

void RegistrationTab::Regopen()
{
    Trapped([&] {
        CloseRecordsets();
        records::OpenRegistrations(rsReg, DbConnection());
        ComboReg_Id.Clear();
        const int id = rsReg.FieldIndex(QStringLiteral("Id"));
        // Adds one entry per visit, with no check for duplicates: two rows with the same number
        // give two entries.
        for (long row = 0; row < rsReg.RecordCount(); ++row)
            ComboReg_Id.AddItem(rsReg.ValueAt(row, id).ToString());
        // Read before the list is cleared, so a failing query leaves the old categories in place.
        const QStringList categories = records::VisitorCategories(DbConnection());
        ComboReg_Cat.Clear();
        for (const QString &category : categories)
            ComboReg_Cat.AddItem(category);
    });
}

void RegistrationTab::RegRetrieveData()
{
    Trapped([&] { ShowVisit(); });
}

void RegistrationTab::ShowVisit()
{
    auto field = [this](const char *name) { return rsReg.Field(QLatin1String(name)); };
    // Must come before the visitor lookup below, which takes its key from this box and not from
    // the row.
    ComboReg_Id.SetText(field("Id").ToString());
    TxtReg_Purpose.SetText(field("Purpose").ToString());
    txtPerson.SetText(field("Person").ToString());
    TxtReg_CarNo.SetText(field("Carno").ToString());
    ComboReg_Dept.SetText(field("Dept").ToString());
    ComboReg_Badge.SetText(field("Badge").ToString());
    ComboReg_Cat.SetText(field("cat").ToString());
    short unused = 0;
    // Called without asking, so the reply is thrown away and only the result decides whether the
    // training button is enabled.
    cmdSTraining.SetEnabled(CheckSafetyTraining(false, unused));
    const core::Value day = field("DATEIN");
    TxtReg_DateIn.SetText(day.IsNull() ? QString() : core::FormatDayMonthYear(day.ToDate()));
    const core::Value time = field("timein");
    TxtReg_TimeIn.SetText(time.IsNull() ? QString() : core::FormatHourMinuteAmPm(time.ToTime()));
    TxtReg_KeyedBy.SetText(field("KeyedBy").ToString());
    // Name, company and contact come from the stored visitor, not from the visit row.
    if (const std::optional<records::Visitor> visitor = records::StoredVisitor(DbConnection(), ComboReg_Id.Text())) {
        TxtReg_Name.SetText(visitor->name);
        TxtReg_Company.SetText(visitor->company);
        TxtReg_Contact.SetText(visitor->contact);
    }
    // The mode table leaves this button alone in RegOut, so it opens only when there is a visit to
    // release property for.
    if (Mode() == RecordMode::RegOut)
        cmdPropertyRelease.SetEnabled(true);
}

// Collects the boxes as they stand and does not check for required entries; that is CheckRegData's
// part. Identity, name, company, purpose and person are trimmed, the others are taken as typed. It
// does not trap its error, so the caller has to handle it.
records::VisitValues RegistrationTab::RegAssignData() const
{
    records::VisitValues v;
    v.idNumber = core::Trim(ComboReg_Id.Text());
    v.name = core::Trim(TxtReg_Name.Text());
    v.company = core::Trim(TxtReg_Company.Text());
    v.contact = TxtReg_Contact.Text();
    v.purpose = core::Trim(TxtReg_Purpose.Text());
    v.person = core::Trim(txtPerson.Text());
    v.carNo = TxtReg_CarNo.Text();
    v.category = ComboReg_Cat.Text();
    v.department = ComboReg_Dept.Text();
    v.badge = ComboReg_Badge.Text();
    v.dateIn = TxtReg_DateIn.Text();
    v.timeIn = core::ParseHourMinuteAmPm(TxtReg_TimeIn.Text());
    // The date is passed on as text, but the time is parsed, and a text that does not parse raises
    // an error here instead of handing an invalid time to a save.
    if (!v.timeIn.isValid())
        throw core::RuntimeError(core::errors::TypeMismatch, QStringLiteral("Type mismatch"));
    v.keyedBy = TxtReg_KeyedBy.Text();
    return v;
}

// Checks the boxes in list order and stops at the first blank one, so the user gets one message at
// a time. With both identity and badge empty, only the identity message appears. Purpose, person,
// car number and category may stay blank.
void RegistrationTab::CheckRegData()
{
    Trapped([&] {
        const struct {
            QString text;
            forms::Control &field;
            const char *message;
        } required[] = {
            {ComboReg_Id.Text(), ComboReg_Id, "Identification Number Cannot Be Blank!"},
            {TxtReg_Name.Text(), TxtReg_Name, "Name Cannot Be Blank!"},
            {TxtReg_Company.Text(), TxtReg_Company, "Company Cannot Be Blank!"},
            {TxtReg_Contact.Text(), TxtReg_Contact, "Contact Number Cannot Be Blank!"},
            {ComboReg_Badge.Text(), ComboReg_Badge, "Badge Number Cannot Be Blank!"},
            {ComboReg_Dept.Text(), ComboReg_Dept, "Department Code Cannot Be Blank!"},
        };
        for (const auto &r : required)
            if (core::Trim(r.text).isEmpty())
                return Refuse(QLatin1String(r.message), r.field);
    });
}

// --- modes and buttons --------------------------------------------------------

void RegistrationTab::cmdbuttonReg()
{
    Trapped([&] {
        // These three go off before the table is consulted, so they are off even in a mode that
        // has no row. Only the reader can come back on below.
        cmdDeviceReader.SetEnabled(false);
        CmdRecapture.SetEnabled(false);
        cmdItemDeclaration.SetEnabled(false);
        const RegStates *s = States.Find(Mode());
        if (!s)
            return;
        if (s->display)
            CmdDisplay.SetEnabled(*s->display);
        if (s->propertyRelease)
            cmdPropertyRelease.SetEnabled(*s->propertyRelease);
        // New, Edit and Del start in the identity box; RegOut has that box locked and starts in
        // the badge box; the idle modes move no focus.
        forms::Control *focus = s->id ? &ComboReg_Id : Mode() == RecordMode::RegOut ? &ComboReg_Badge : nullptr;
        SetEnabledStates({{&ComboReg_Id, s->id},        {&TxtReg_Name, s->fields},    {&TxtReg_Company, s->fields},
                          {&TxtReg_Contact, s->fields}, {&TxtReg_Purpose, s->fields}, {&txtPerson, s->fields},
                          {&TxtReg_CarNo, s->fields},   {&ComboReg_Cat, s->fields},   {&ComboReg_Dept, s->fields},
                          {&ComboReg_Badge, s->badge},  {&TxtReg_DateIn, false},      {&TxtReg_TimeIn, false},
                          {&TxtReg_KeyedBy, false},     {&CmdSaveReg, s->saveCancel}, {&CmdCancelReg, s->saveCancel},
                          {&CmdNewReg, s->idle},        {&CmdEditReg, s->idle},       {&CmdDelReg, s->idle},
                          {&CmdExitReg, s->idle},       {&CmdNewRegOut, s->idle}},
                         focus);
        // The mode alone is not enough: the window must also have an active reader.
        if (s->reader && window_.ReaderActive)
            cmdDeviceReader.SetEnabled(true);
        if (s->clear)
            initialReg();
    });
}

// Empties the entry for a fresh start, but puts the current date and time in their boxes. The
// keyed-by box ends up blank, so a caller that wants the user's name there must write it
// afterwards.
void RegistrationTab::initialReg()
{
    ComboReg_Id.SetText(QString());
    for (forms::TextBox *box :
         {&TxtReg_Name, &TxtReg_Company, &TxtReg_Contact, &TxtReg_Purpose, &txtPerson, &TxtReg_CarNo})
        box->SetText(QString());
    for (forms::ComboBox *box : {&ComboReg_Cat, &ComboReg_Dept, &ComboReg_Badge})
        box->SetText(QString());
    const QDateTime now = core::Now();
    TxtReg_DateIn.SetText(core::FormatDayMonthYear(now.date()));
    TxtReg_TimeIn.SetText(core::FormatHourMinuteAmPm(now.time()));
    TxtReg_KeyedBy.SetText(QString());
    TxtReg_SearchType.SetText(QString());
    cmdSTraining.SetEnabled(false);
    // Only the number is cleared here; the held lines and their changed flag keep their values.
    ItemDeclarationIdNo.clear();
    cmdSecurityPass.SetEnabled(false);
}

void RegistrationTab::Regnavigationdisable() { Steps().SetEnabled(false); }

void RegistrationTab::CloseRecordsets()
{
    if (rsReg.IsOpen())
        rsReg.Close();
    // A prepared key belongs to the visits being closed, so it goes with them, even when the
    // recordset was already closed.
    searchKey_.reset();
}

// A failed load is not handled here, unlike in LoadFolderDefaultPicture, so callers wrap the call
// themselves.
void RegistrationTab::LoadDefaultPicture() { V_Image.SetPicture(imaging::LoadPicture(DefaultPhotoPath())); }

void RegistrationTab::CmdNewReg_Click()
{
    Trapped([&] {
        // Uses the program's picture and never asks for the images folder, so a check-in can start
        // without one, while Edit, Delete and Reg.Out cannot.
        LoadDefaultPicture();
        TxtReg_SearchType.SetText(QString());
        ComboReg_Search.SetText(QString());
        ComboReg_Search.Clear();
        RegOptionOff.SetValue(true);
        Regopen();
        Mode() = RecordMode::New;
        cmdbuttonReg();
        const QDateTime now = core::Now();
        TxtReg_DateIn.SetText(core::FormatDayMonthYear(now.date()));
        TxtReg_TimeIn.SetText(core::FormatHourMinuteAmPm(now.time()));
        // Written last because cmdbuttonReg has just blanked it through initialReg.
        TxtReg_KeyedBy.SetText(CurrentSession().CurrentUserId);
    });
}

// Shared start of Edit, Delete and Reg.Out. The permission, the presence of visits and the images
// folder are all checked before any box, picture or mode changes, so a refusal leaves the tab as
// it was.
void RegistrationTab::StartVisitOperation(RecordMode mode)
{
    struct Variant {
        RecordMode mode;
        const char *noRecords;
    };
    static const Variant variants[] = {
        {RecordMode::Edit, "No records available for Edit."},
        {RecordMode::Del, "No records available for Delete."},
        {RecordMode::RegOut, "No records available for Register Out."},
    };
    // The result is used without a test for the end, so mode must be one of the three in the list;
    // a new operation needs its entry there first.
    const Variant &v = *std::find_if(std::begin(variants), std::end(variants),
                                     [mode](const Variant &x) { return x.mode == mode; });
    if (!MayStartEntry(mode, window_.RegUserId))
        return;
    QString folder;
    // False is the result when the checks themselves fail, so an error stops the start just as a
    // refusal does. The folder is filled in here and used after the checks.
    const bool ready = Trapped(false, [&] {
        if (!records::AnyVisitOnSite(DbConnection())) {
            Inform(QLatin1String(v.noRecords));
            return false;
        }
        if (!ReadImagesFolder(folder)) {
            Warn(NoImagesFolderMessage);
            return false;
        }
        return true;
    });
    if (!ready)
        return;
    LoadFolderDefaultPicture(V_Image, folder);
    PassOver([&] {
        TxtReg_SearchType.SetText(QString());
        ComboReg_Search.SetText(QString());
        ComboReg_Search.Clear();
    });
    PassOver([&] { RegOptionOff.SetValue(true); });
    Regopen();
    // The mode has to be set before cmdbuttonReg, which reads it to choose the row.
    Mode() = mode;
    cmdbuttonReg();
    // Only a check-out records the current user here; for Edit and Delete the box is filled from
    // the visit when one is shown.
    if (mode == RecordMode::RegOut)
        TxtReg_KeyedBy.SetText(CurrentSession().CurrentUserId);
}

void RegistrationTab::CmdCancelReg_Click()
{
    // Dropped before the folder check, so the picked appointment is forgotten even when the cancel
    // goes no further.
    window_.AppointmentId = 0;
    QString folder;
    if (!ReadImagesFolder(folder))
        return Warn(NoImagesFolderMessage);
    const bool cancelled = Trapped([&] {
        Mode() = RecordMode::Cancel;
        cmdbuttonReg();
        // The Cancel row does not clear the boxes, so it is done here.
        initialReg();
        CloseRecordsets();
    });
    // After a failure the picture and the video box are left as they are.
    if (!cancelled)
        return;
    LoadFolderDefaultPicture(V_Image, folder);
    V_Image.SetVisible(true);
    V_Video.SetVisible(false);
}

void RegistrationTab::RegOptionOn_Click()
{
    Trapped([&] {
        // Save is enabled only during an entry, which reopening the visits and clearing the boxes
        // would wipe out. A true answer therefore leaves mode, visits and boxes alone.
        if (KeepEntryFromBrowsing(CmdSaveReg, RegOptionOff))
            return;
        Regopen();
        Steps().SetEnabled(true);
        Mode() = RecordMode::Normal;
        // Normal mode does not clear the boxes by itself. They stay empty until a step button
        // shows a visit.
        initialReg();
        LoadDefaultPicture();
        cmdbuttonReg();
    });
}

void RegistrationTab::ShowRow(NavigationStep step)
{
    // A step off either end shows nothing; the next one back shows that end.
    PassOver([&] {
        if (!Navigate(rsReg, step))
            return;
        RegRetrieveData();
        // Must follow RegRetrieveData, which puts the visit's number into the identity box that
        // names the photo.
        ShowPhoto(V_Image, V_Video, ComboReg_Id.Text(), QString());
    });
}

void RegistrationTab::CmdEndReg_LostFocus()
{
    // Focus leaving End goes back to Top, so tabbing circles through the step buttons while
    // browsing is on. With the buttons disabled, focus moves on as usual.
    if (CmdTopReg.Enabled())
        PassOver([this] { CmdTopReg.SetFocus(); });
}

} // namespace desk::registration

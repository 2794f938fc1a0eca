/*
 * Runs the safety training window as a set of modes: an action sets mode_, and SetTrainingButtons
 * turns the mode into enabled controls through one of two tables, for the menu or for a given
 * visitor. An entry runs from StartEntry through the lookup in cboIdNo_Click to cmdSave_Click, and
 * ReportSave closes it when the records layer reports success. Browsing uses the cursor in
 * navigation_, which is closed when Navigation goes Off or the window unloads. While
 * fillingControls_ is set, the handlers that test it hold back, because the code itself is
 * changing the controls.
 */
#include "desk/visitors/frm_safety_training.h"

#include "desk/visitors/record_window_support.h"

#include "desk/base/record_navigation.h"
#include "desk/base/session.h"
#include "desk/common/combo_procedures.h"
#include "desk/common/field_rows.h"
#include "desk/common/handler_trap.h"
#include "desk/common/list_columns.h"
#include "desk/common/prompts.h"
#include "desk/common/rights.h"
#include "desk/common/window_layout.h"
#include "desk/records/visitor_records.h"

#include "platform/core/clock.h"
#include "platform/core/datetime_format.h"
#include "platform/core/runtime_error.h"
#include "platform/core/text.h"
#include "platform/forms/msgbox.h"

namespace desk {

namespace {

// The controls each mode enables, for a window opened from the menu and for
// one opened for a visitor.
struct ButtonStates {
    bool idBox;
    bool visitorBoxes; // name, company, contact
    bool lineFields;   // remark and the two dates
    bool save;
    bool cancel;
    bool newEditDelete;
    bool exitOn; // Exit enabled; otherwise left as it is
    // Set only in rows that also set idBox, since a disabled box cannot take the focus.
    bool focusId;
};

// The values follow the field order of ButtonStates, so a field added or moved there shifts each
// row here. Del opens the number box but leaves the other fields locked, as the line is only shown
// before it is removed.
const ModeTable<ButtonStates> MenuStates{
    {{RecordMode::New, RecordMode::Edit}, {true, true, true, true, true, false, false, true}},
    {{RecordMode::Del}, {true, false, false, true, true, false, false, true}},
    {{RecordMode::Save, RecordMode::Cancel, RecordMode::Normal},
     {false, false, false, false, false, true, true, false}},
};

// The number and the visitor's boxes stay locked in each row. Cancel is off even during an entry,
// and exitOn is false there, so Exit keeps the state it had.
const ModeTable<ButtonStates> VisitorStates{
    {{RecordMode::New, RecordMode::Edit, RecordMode::Del}, {false, false, true, true, false, false, false, false}},
    {{RecordMode::Save, RecordMode::Cancel, RecordMode::Normal},
     {false, false, false, false, false, true, true, false}},
};

// Sets a flag for the life of the scope and clears it on every way out.
class Filling {
public:
    explicit Filling(bool &flag) : flag_(flag) { flag_ = true; }
    // Clears the flag rather than restoring its earlier value, so two of these on the same flag
    // must not be nested: the inner one would end the outer one's protection.
    ~Filling() { flag_ = false; }
    // A copy's destructor would clear the flag while the first object still needs it.
    Filling(const Filling &) = delete;
    Filling &operator=(const Filling &) = delete;

private:
    bool &flag_;
};

} // namespace

frmSafetyTraining::frmSafetyTraining()
    : forms::Window(QStringLiteral("frmSafetyTraining")),
      RecordButtonFrame(*this, QString(), QStringLiteral("lblNavigation"), QStringLiteral("Navigation:"))
{
    SetCaption(QStringLiteral("Safety Training"));
    LayOut();
    cboIdNo.Click = [this] { cboIdNo_Click(); };
    // The same handler as for a pick, so a number typed in full is looked up when the box is left.
    cboIdNo.LostFocus = [this] { cboIdNo_Click(); };
    cmdNew.Click = [this] { StartEntry(RecordMode::New); };
    OnEditAndDelete(userId_, [this](RecordMode mode) { StartEntry(mode); });
    cmdSave.Click = [this] { cmdSave_Click(); };
    cmdCancel.Click = [this] { cmdCancel_Click(); };
    cmdExit.Click = [this] { Unload(); };
    OptionOn.Click = [this] { OptionOn_Click(); };
    OptionOff.Click = [this] { OptionOff_Click(); };
    Steps().OnClick([this](NavigationStep step) { Step(step); });
}

void frmSafetyTraining::LayOut()
{
    SetClientSize(9000, 7020);
    fraTopButton.Move(120, 60, 8760, 1215);
    LayOutRecordButtons({240, 1095, 1170, 2820, 975, 1050});

    fraDetails.Move(120, 1380, 8760, 3255);
    StackRows({{lblIdNo, cboIdNo, 2895},
               {lblVisitorName, txtVisitorName, 4095},
               {lblCompany, txtCompany, 4095},
               {lblContactNo, txtContactNo, 2295}},
              120, 1455, 1680, 300, 480, 60);
    StackRows({{lblTraining, DTPTraining, 1695}, {lblExpiry, DTPExpiry, 1695}}, 4500, 1455, 6000, 1740, 480, 60);
    StackRows({{lblRemarks, txtRemarks, 6855}}, 120, 1455, 1680, 2700, 0, 60);
    txtLineNo.Move(7860, 300, 615, 315);
    // The hidden box carries the number of the line on screen from ShowTrainingLines to
    // cmdSave_Click.
    txtLineNo.SetVisible(false);
    txtVisitorName.SetMaxLength(30);
    txtCompany.SetMaxLength(30);
    txtContactNo.SetMaxLength(15);
    txtRemarks.SetMaxLength(60);

    fraHistory.Move(120, 4740, 8760, 2175);
    lvwTrainingInfo.Move(120, 300, 8520, 1755);
    AddColumns(lvwTrainingInfo, {{"No.", 600}, {"Training Date", 1500}, {"Expiry Date", 1500}, {"Remark/Title", 4600}});

    SetTabOrder({&cboIdNo,   &txtVisitorName, &txtCompany,  &txtContactNo, &DTPTraining, &DTPExpiry,      &txtRemarks,
                 &cmdNew,    &cmdEdit,        &cmdDelete,   &cmdSave,      &cmdCancel,   &cmdExit,        &OptionOn,
                 &OptionOff, &cmdTop,         &cmdPrevious, &cmdNext,      &cmdEnd,      &lvwTrainingInfo});
}

// Only stores the values; Form_Load puts them on screen. The flag is kept apart from the number,
// so even an empty number opens the window in its visitor form.
void frmSafetyTraining::InitParameter(const QString &idNumber, const QString &name, const QString &company,
                                      const QString &contact)
{
    given_.id = core::Trim(idNumber);
    given_.visitor = {core::Trim(name), core::Trim(company), core::Trim(contact)};
    openedForVisitor_ = true;
}

// Keeps the first letter and lowers the rest, so "NORMAL" becomes "Normal". An empty word stays
// empty.
QString frmSafetyTraining::Mode() const
{
    const QString word = ModeWord(mode_);
    return word.left(1) + word.mid(1).toLower();
}

void frmSafetyTraining::Form_Load()
{
    userId_ = visitors::LoggedInUser();
    Trapped([&] {
        if (!openedForVisitor_) {
            OptionOn.SetEnabled(true);
            OptionOff.SetEnabled(true);
            // Set before the two calls below, because the list and the buttons both depend on the
            // mode.
            mode_ = RecordMode::Normal;
            FillIdList();
            SetTrainingButtons();
            ClearTrainingFields();
            OptionOff.SetValue(true);
            return;
        }
        // Has to come before the given values are filled in, because starting an entry clears the
        // fields.
        StartEntry(RecordMode::New);
        // Paging would put other visitors in place of the one this window was opened for.
        OptionOn.SetEnabled(false);
        OptionOff.SetEnabled(false);
        cboIdNo.SetText(given_.id);
        // Passing false to ShowTrainingLines fills the history alone, so the remark and dates stay
        // at the defaults for a new line.
        if (LookupTrainingVisitor(given_.id, false))
            ShowTrainingLines(given_.id, false);
        // The desk's values are the visitor's as of now.
        txtVisitorName.SetText(given_.visitor.name);
        txtCompany.SetText(given_.visitor.company);
        txtContactNo.SetText(given_.visitor.contact);
    });
}

void frmSafetyTraining::Form_Unload(int &) { navigation_.Close(); }

// A mode missing from the table leaves the controls as they are. Focus is set last, after the
// number box has been enabled.
void frmSafetyTraining::SetTrainingButtons()
{
    const ButtonStates *s = (openedForVisitor_ ? VisitorStates : MenuStates).Find(mode_);
    if (!s)
        return;
    cboIdNo.SetEnabled(s->idBox);
    for (forms::Control *c : std::initializer_list<forms::Control *>{&txtVisitorName, &txtCompany, &txtContactNo})
        c->SetEnabled(s->visitorBoxes);
    for (forms::Control *c : std::initializer_list<forms::Control *>{&txtRemarks, &DTPTraining, &DTPExpiry})
        c->SetEnabled(s->lineFields);
    ShowButtonStates(s->save, s->cancel, s->newEditDelete, s->exitOn);
    if (s->focusId)
        cboIdNo.SetFocus();
}

// Emptying txtLineNo matters beyond the display: without a number there, saving an edit or a
// delete changes nothing.
void frmSafetyTraining::ClearTrainingFields()
{
    for (forms::TextBox *box : {&txtVisitorName, &txtCompany, &txtContactNo, &txtRemarks, &txtLineNo})
        box->SetText(QString());
    cboIdNo.SetText(QString());
    // Read once, so both dates start from the same day. On 5 January 2026 the training date is
    // that day and the expiry 4 January 2027. On 1 March 2024 the step back gives 29 February, and
    // a year later is 28 February 2025.
    const QDate today = core::Today();
    DTPTraining.SetValue(today);
    // A year's validity that ends the day before the anniversary.
    DTPExpiry.SetValue(today.addDays(-1).addYears(1));
    lvwTrainingInfo.Clear();
}

void frmSafetyTraining::FillIdList()
{
    // Keeps cboIdNo_Click from starting a lookup while the list is being filled.
    const Filling filling(fillingControls_);
    // The first numbers: any other is found as typed, when the box is left.
    const bool any = mode_ == RecordMode::New;
    // New offers visitors from the general list, while the other modes, the idle one at load
    // included, offer those with training.
    FillPickList(cboIdNo, records::ReadPickList([&](int count) {
                     return any ? records::VisitorIds(DbConnection(), count)
                                : records::TrainedVisitorIds(DbConnection(), count);
                 }));
}

// Fills the history, and with showDetails also loads the highest line into the fields. A visitor
// without lines gets an empty history, and the fields keep what they had.
void frmSafetyTraining::ShowTrainingLines(const QString &id, bool showDetails)
{
    // Setting the number below must not run cboIdNo_Click, which would look up the same visitor
    // again.
    const Filling filling(fillingControls_);
    lvwTrainingInfo.Clear();
    const std::vector<records::TrainingLine> lines = records::TrainingLines(DbConnection(), id);
    if (lines.empty())
        return;
    for (const records::TrainingLine &line : lines)
        lvwTrainingInfo.AddItem({QString::number(line.lineNo), core::FormatDayMonthYear(line.date),
                                 core::FormatDayMonthYear(line.expiry), line.remarks});
    if (!showDetails)
        return;
    // Taking the last line as the highest relies on TrainingLines returning them in ascending line
    // number.
    const records::TrainingLine &highest = lines.back();
    cboIdNo.SetText(id);
    // The number that an update or a delete will act on.
    txtLineNo.SetText(QString::number(highest.lineNo));
    // While paging, the visitor comes from the cursor's row. In an entry the cursor is closed, and
    // LookupTrainingVisitor has already filled these boxes.
    if (navigation_.IsOpen()) {
        const records::TrainingVisitor visitor = navigation_.CurrentVisitor();
        txtVisitorName.SetText(visitor.name);
        txtCompany.SetText(visitor.company);
        txtContactNo.SetText(visitor.contact);
    }
    txtRemarks.SetText(highest.remarks);
    DTPTraining.SetValue(highest.date);
    DTPExpiry.SetValue(highest.expiry);
}

bool frmSafetyTraining::LookupTrainingVisitor(const QString &id, bool withLines)
{
    const std::optional<records::TrainingVisitor> visitor = records::FindTrainingVisitor(DbConnection(), id, withLines);
    if (!visitor) {
        // In a window opened for a visitor the boxes hold the desk's values, which a failed lookup
        // must not wipe.
        if (!openedForVisitor_)
            for (forms::TextBox *box : {&txtVisitorName, &txtCompany, &txtContactNo})
                box->SetText(QString());
        return false;
    }
    txtVisitorName.SetText(visitor->name);
    txtCompany.SetText(visitor->company);
    txtContactNo.SetText(visitor->contact);
    return true;
}

void frmSafetyTraining::EnableTrainingNavigation(bool enable) { Steps().SetEnabled(enable); }

// OptionOff_Click still closes the cursor and disables the step buttons, but with the flag set it
// leaves the fields alone.
void frmSafetyTraining::SelectOffQuietly()
{
    const Filling filling(fillingControls_);
    OptionOff.SetValue(true);
}

void frmSafetyTraining::cboIdNo_Click()
{
    if (fillingControls_)
        return;
    Trapped([&] {
        const QString id = core::Trim(cboIdNo.Text());
        // An empty number clears the visitor without a warning, so the user can leave the box on
        // the way to another button.
        if (id.isEmpty()) {
            for (forms::TextBox *box : {&txtVisitorName, &txtCompany, &txtContactNo})
                box->SetText(QString());
            return;
        }
        // A number not on file is no error here, as a new line may be for a new visitor. A known
        // one brings its details and history.
        if (mode_ == RecordMode::New) {
            if (LookupTrainingVisitor(id, false))
                ShowTrainingLines(id, false);
        } else if (mode_ == RecordMode::Edit || mode_ == RecordMode::Del) {
            // Edit and Del need an existing line, so an unknown number is reported, the fields are
            // cleared and the focus goes back to the number box.
            if (!LookupTrainingVisitor(id, true)) {
                Warn(QStringLiteral("Record is not found!"));
                ClearTrainingFields();
                cboIdNo.SetFocus();
                return;
            }
            ShowTrainingLines(id, true);
        }
    });
}

void frmSafetyTraining::StartEntry(RecordMode mode)
{
    Trapped([&] {
        // Ends any browsing first. The Off handler closes the cursor, so ShowTrainingLines will
        // not take the visitor from a row left over from paging.
        if (!OptionOff.Value())
            OptionOff.SetValue(true);
        // Has to precede the next two calls, which read it to choose the numbers offered and the
        // controls enabled.
        mode_ = mode;
        FillIdList();
        SetTrainingButtons();
        ClearTrainingFields();
    });
}

// Drops the entry without asking or writing. Cancel shares its row of button states with Save and
// Normal, so the window is idle again.
void frmSafetyTraining::cmdCancel_Click()
{
    Trapped([&] {
        mode_ = RecordMode::Cancel;
        SetTrainingButtons();
        ClearTrainingFields();
    });
}

void frmSafetyTraining::OptionOn_Click()
{
    // An enabled Save button is the sign of an open entry.
    if (cmdSave.Enabled()) {
        Warn(QStringLiteral("Please complete your entry!"));
        // The quiet way back to Off, so that what the user has typed is kept.
        SelectOffQuietly();
        cmdSave.SetFocus();
        return;
    }
    const bool browsing = Trapped(false, [&] {
        if (!navigation_.Open(DbConnection())) {
            Warn(QStringLiteral("No Record found!"));
            return false;
        }
        EnableTrainingNavigation(true);
        mode_ = RecordMode::Normal;
        SetTrainingButtons();
        return true;
    });
    // With no rows to show the option returns to Off, so On does not stay selected without an open
    // cursor.
    if (!browsing)
        SelectOffQuietly();
}

void frmSafetyTraining::OptionOff_Click()
{
    navigation_.Close();
    EnableTrainingNavigation(false);
    // Skipped when SelectOffQuietly made the change, since an open entry may still be on screen.
    if (!fillingControls_)
        ClearTrainingFields();
}

void frmSafetyTraining::Step(NavigationStep step)
{
    if (!navigation_.IsOpen())
        return;
    db::KeyedCursor &rows = navigation_.Rows();
    // At the end the list stands at, a step does nothing, and nothing is shown.
    const bool blocked = (step == NavigationStep::Top || step == NavigationStep::Prev) ? rows.Bof() : rows.Eof();
    if (blocked)
        return;
    Navigate(rows, step);
    // Stepping off an end moves the cursor but keeps the last visitor on screen. Next on the last
    // row reaches Eof, and a second Next is then stopped by the check above.
    if (rows.Bof() || rows.Eof())
        return;
    Trapped([&] { ShowTrainingLines(navigation_.CurrentId(), true); });
}

void frmSafetyTraining::Refuse(const QString &message, forms::Control &focus, int icon)
{
    forms::MsgBox(message, icon);
    // A window opened for a visitor keeps its identity fields locked.
    if (focus.CanFocus())
        focus.SetFocus();
}

// Goes through the fields from top to bottom and stops at the first blank one, so the user gets
// one message at a time with the focus on the field it names.
bool frmSafetyTraining::CheckTrainingData()
{
    struct Check {
        QString text;
        forms::Control &box;
        const char *message;
    };
    const Check checks[] = {
        {cboIdNo.Text(), cboIdNo, "Identification Number cannot be blank!"},
        {core::Trim(txtVisitorName.Text()), txtVisitorName, "Name cannot be blank!"},
        {core::Trim(txtCompany.Text()), txtCompany, "Company cannot be blank!"},
        {core::Trim(txtContactNo.Text()), txtContactNo, "Contact Number cannot be blank!"},
    };
    for (const Check &check : checks) {
        if (check.text.isEmpty()) {
            Refuse(QString::fromLatin1(check.message), check.box, forms::VbExclamation);
            return false;
        }
    }
    return true;
}

// The values are given by position, so they must follow the field order of TrainingEntry. Texts
// are trimmed here, and the records functions get them without outer blanks.
records::TrainingEntry frmSafetyTraining::TypedEntry() const
{
    return {core::Trim(cboIdNo.Text()),
            {core::Trim(txtVisitorName.Text()), core::Trim(txtCompany.Text()), core::Trim(txtContactNo.Text())},
            DTPTraining.Value(),
            DTPExpiry.Value(),
            core::Trim(txtRemarks.Text())};
}

// Only a successful save ends the entry. The other results leave the mode and the fields as they
// are, so the user can correct the entry or cancel it.
void frmSafetyTraining::ReportSave(records::TrainingSave result)
{
    switch (result) {
    case records::TrainingSave::Saved:
        mode_ = RecordMode::Save;
        SetTrainingButtons();
        ClearTrainingFields();
        break;
    case records::TrainingSave::LineNotFound: Warn(QStringLiteral("Record is not found!")); break;
    case records::TrainingSave::NoLineNumberLeft:
        Warn(QStringLiteral("No more training lines can be numbered for this visitor."));
        break;
    }
}

void frmSafetyTraining::cmdSave_Click()
{
    // The save's transaction has been rolled back by now.
    Trapped([&] {
        // Taken before the question is asked, so the values written are those on screen when Save
        // was clicked.
        const records::TrainingEntry entry = TypedEntry();
        bool ok = false;
        // An empty box makes ok false. That is the case in Edit or Del when no line has been
        // loaded since the fields were last cleared.
        const int lineNo = txtLineNo.Text().toInt(&ok);
        switch (mode_) {
        case RecordMode::New:
        case RecordMode::Edit: {
            if (!CheckTrainingData())
                return;
            // Equal dates pass: training on 5 January 2026 may expire that same day, but not on 4
            // January.
            if (entry.expiry < entry.date)
                return Refuse(QStringLiteral("Expiry Date cannot be earlier than Training Date!"), DTPExpiry,
                              forms::VbExclamation);
            const bool adding = mode_ == RecordMode::New;
            // Asked once the checks have passed, so a confirmed entry is complete. Any answer but
            // yes leaves the entry open.
            if (!Ask(adding ? QStringLiteral("Confirm To Save?") : QStringLiteral("Confirm To Update?")))
                return;
            // The hidden line number is not passed on for a new line; numbering is left to
            // SaveNewLine, which can report that no number is left.
            if (adding)
                return ReportSave(records::SaveNewLine(DbConnection(), entry));
            // No line shown is no line to change.
            return ReportSave(ok ? records::UpdateLine(DbConnection(), entry, lineNo)
                                 : records::TrainingSave::LineNotFound);
        }
        case RecordMode::Del:
            // The other fields are not checked, because a delete uses just the visitor's number
            // and the line number.
            if (cboIdNo.Text().isEmpty())
                return Refuse(QStringLiteral("Please select an Identification Number to delete."), cboIdNo,
                              forms::VbInformation);
            if (!Ask(QStringLiteral("Confirm To Delete?")))
                return;
            // The same guard as for an update: without a loaded line DeleteLine is not called, and
            // the user is told that the record is not found.
            return ReportSave(ok ? records::DeleteLine(DbConnection(), entry.id, lineNo)
                                 : records::TrainingSave::LineNotFound);
        default: return;
        }
    });
}

} // namespace desk

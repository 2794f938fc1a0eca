/*
 * Drives the report option windows: one class is shaped by an OptionWindowSetup into a listing,
 * registration or summary window. Choosing a key fills the value lists or readies the date
 * pickers, and the two options show or hide that range. OK gathers the controls into a Choices,
 * lets CheckChoices refuse it, and otherwise hands it to RunListing or RunSummary. Both give
 * ShowPreview a callback that opens the recordsets, which are local to the run.
 */
#include "desk/reports/frm_report_options.h"

#include "desk/records/visit_records.h"
#include "desk/reports/designs.h"
#include "desk/reports/summary.h"

#include "desk/base/session.h"
#include "desk/common/handler_trap.h"
#include "desk/common/prompts.h"

#include "platform/core/clock.h"
#include "platform/core/datetime_format.h"
#include "platform/core/runtime_error.h"
#include "platform/core/text.h"
#include "platform/db/recordset.h"
#include "platform/forms/msgbox.h"
#include "platform/report/preview.h"
#include "platform/report/recordset_source.h"

namespace desk::reports {

namespace {

const QString SelectOption = QStringLiteral("Please Select your option!");

// The registration windows keep their day range in a frame of its own, apart from the key and its
// range; elsewhere the pickers share Frame1 with the lists.
forms::ControlParent DatesParent(forms::Frame &dates, forms::Frame &frame, Checks checks)
{
    return checks == Checks::Registration ? forms::ControlParent(dates) : forms::ControlParent(frame);
}

QString LabelName(const QString &name, const char *fallback) { return name.isEmpty() ? QLatin1String(fallback) : name; }

} // namespace

// Members are built in the order the class declares them, not in the order written here, so setup_
// and the two frames must be declared ahead of the controls that read them. The base class takes
// setup.name before setup is moved from.
FrmReportOptions::FrmReportOptions(OptionWindowSetup setup)
    : forms::Window(setup.name),
      setup_(std::move(setup)),
      fraDates(*this, QStringLiteral("fraDates")),
      Frame1(*this, QStringLiteral("Frame1")),
      lblDayFrom(DatesParent(fraDates, Frame1, setup_.checks), LabelName(setup_.names.dayFromLabel, "lblDayFrom"),
                 setup_.checks == Checks::DatesOnly ? QStringLiteral("Date (From):") : QStringLiteral("Date From :")),
      DTPFrom(DatesParent(fraDates, Frame1, setup_.checks), QStringLiteral("DTPFrom")),
      lblDayTo(DatesParent(fraDates, Frame1, setup_.checks), LabelName(setup_.names.dayToLabel, "lblDayTo"),
               setup_.checks == Checks::DatesOnly ? QStringLiteral("Date (To):") : QStringLiteral("Date To:")),
      DTPTo(DatesParent(fraDates, Frame1, setup_.checks), QStringLiteral("DTPTo")),
      lblCategory(Frame1, QStringLiteral("lblCategory"), QStringLiteral("Category :")),
      cboCategory(Frame1, QStringLiteral("cboCategory"), forms::ComboBox::Style::DropdownList),
      Label1(Frame1, QStringLiteral("Label1"), QStringLiteral("Options:")),
      keyCombo(Frame1, LabelName(setup_.names.keyCombo, "keyCombo"), forms::ComboBox::Style::DropdownList),
      Option1(Frame1, QStringLiteral("Option1"), QStringLiteral("All")),
      Option2(Frame1, QStringLiteral("Option2"), QStringLiteral("Range")),
      lblFrom(Frame1, LabelName(setup_.names.fromLabel, "lblFrom"), QStringLiteral("From:")),
      ComboFrom(Frame1, LabelName(setup_.names.fromCombo, "ComboFrom"), forms::ComboBox::Style::DropdownList),
      lblTo(Frame1, LabelName(setup_.names.toLabel, "lblTo"), QStringLiteral("To:")),
      ComboTo(Frame1, LabelName(setup_.names.toCombo, "ComboTo"), forms::ComboBox::Style::DropdownList),
      CmdOK(Frame1, QStringLiteral("CmdOK"), QStringLiteral("OK")),
      CmdCancel(Frame1, LabelName(setup_.names.cancel, "CmdCancel"), QStringLiteral("Cancel")),
      summary_(IsSummary() ? SummaryDesign() : report::Design(QString()))
{
    SetCaption(setup_.caption);
    LayOut();
    // Enter runs the report, Escape closes the window, wherever the focus.
    SetDefaultButton(&CmdOK);
    SetCancelButton(&CmdCancel);
    Option1.SetValue(true); // as the window is designed: no Click
    // The handlers are attached after the value is set: Option1_Click with no key chosen would
    // otherwise greet the user with a refusal in the listing windows.
    Option1.Click = [this] { Option1_Click(); };
    Option2.Click = [this] { Option2_Click(); };
    keyCombo.Click = [this] { keyCombo_Click(); };
    CmdOK.Click = [this] { CmdOK_Click(); };
    CmdCancel.Click = [this] { Unload(); };
}

// Places the controls for the three shapes of window: the summary returns early with its two dates
// and buttons, while the others share one run of rows that starts lower when a category comes
// first. What shows later on is changed by OptionAllChecked and OptionRangeChecked.
void FrmReportOptions::LayOut()
{
    const bool dateKey = setup_.checks == Checks::KeyOrDate;
    const bool registration = IsRegistration();
    const bool summary = IsSummary();
    fraDates.SetVisible(registration);
    for (forms::Control *c : std::initializer_list<forms::Control *>{&lblCategory, &cboCategory})
        c->SetVisible(registration);
    for (forms::Control *c : std::initializer_list<forms::Control *>{&Label1, &keyCombo, &Option1, &Option2, &lblFrom,
                                                                     &ComboFrom, &lblTo, &ComboTo})
        c->SetVisible(!summary);
    lblDayFrom.SetVisible(registration || summary);
    lblDayTo.SetVisible(registration || summary);
    // The day range's two lines, the "To:" line pitch below the "From:" one.
    const auto placeDayRange = [this](int labelWidth, int boxLeft, int boxWidth, int top, int pitch) {
        // A label is 255 high and a box 315, so the offset of (315 - 255) / 2 = 30 sets the label
        // at mid-height.
        lblDayFrom.Move(240, top + 30, labelWidth, 255);
        DTPFrom.Move(boxLeft, top, boxWidth, 315);
        lblDayTo.Move(240, top + pitch + 30, labelWidth, 255);
        DTPTo.Move(boxLeft, top + pitch, boxWidth, 315);
    };
    const auto placeButtons = [this](int top) {
        CmdOK.Move(2160, top, 975, 400);
        CmdCancel.Move(3240, top, 975, 400);
    };

    if (summary) {
        SetClientSize(4695, 2175);
        Frame1.Move(120, 0, 4455, 2055);
        placeDayRange(1335, 1620, 2595, 360, 480);
        placeButtons(1440);
        return;
    }
    // The frame's rows, from the top; the registration windows put the
    // category first and their day range above the frame.
    int row = 360;
    int frameTop = 0;
    if (registration) {
        SetClientSize(4695, 4935);
        fraDates.Move(120, 0, 4455, 1215);
        placeDayRange(1095, 1440, 2775, 300, 420);
        frameTop = 1320;
        lblCategory.Move(180, row + 30, 1005, 255);
        cboCategory.Move(1200, row, 3015, 315);
        // row is now 840, which puts the lists at 1800 and 2280, the buttons at 3000 and the
        // frame's height at 3615. With frameTop 1320 the frame ends at 4935, just the client
        // height set above.
        row += 480;
    } else {
        SetClientSize(4695, 3255);
    }
    Label1.Move(240, row + 30, 960, 255);
    keyCombo.Move(1200, row, 3015, 315);
    Option1.Move(1200, row + 480, 1215, 255);
    Option2.Move(2760, row + 480, 1215, 255);
    lblFrom.Move(240, row + 990, 960, 255);
    ComboFrom.Move(1200, row + 960, 3015, 315);
    lblTo.Move(240, row + 1470, 960, 255);
    ComboTo.Move(1200, row + 1440, 3015, 315);
    if (dateKey) {
        // The pickers lie exactly on the places of the lists.
        DTPFrom.Move(1200, row + 960, 3015, 315);
        DTPTo.Move(1200, row + 1440, 3015, 315);
    } else if (!registration) {
        DTPFrom.SetVisible(false);
        DTPTo.SetVisible(false);
    }
    placeButtons(row + 2160);
    Frame1.Move(120, frameTop, 4455, row + 2775);
}

void FrmReportOptions::Form_Load()
{
    for (const KeyEntry &key : setup_.keys)
        keyCombo.AddItem(key.text);
    OptionAllChecked();
    DTPTo.SetMinDate(setup_.earliestTo);
    DTPFrom.SetMinDate(setup_.earliestFrom);
    DTPTo.SetValue(core::Today());
    DTPFrom.SetValue(core::Today());
    if (IsRegistration())
        FillCategories();
}

void FrmReportOptions::FillCategories()
{
    // "All" goes in before the query, so index 0 exists even when the query fails, and RunListing
    // can take index 0 as no category.
    cboCategory.Clear();
    cboCategory.AddItem(QStringLiteral("All"));
    Trapped([&] {
        db::Recordset rs;
        records::OpenVisitorCategories(rs, DbConnection());
        for (const QString &category : ValueListEntries(rs))
            cboCategory.AddItem(category);
    });
    cboCategory.SetListIndex(0);
}

// Finds the entry by its displayed text, so texts must differ within a setup; a duplicate would
// yield the first. The pointer leads into setup_.keys and is null while nothing is chosen.
const KeyEntry *FrmReportOptions::ChosenKey() const
{
    const QString text = keyCombo.Text();
    for (const KeyEntry &key : setup_.keys) {
        if (key.text == text)
            return &key;
    }
    return nullptr;
}

// Also called on load and on a change of key. The summary's pickers stay visible, since they are
// its only input.
void FrmReportOptions::OptionAllChecked()
{
    for (forms::Control *c : std::initializer_list<forms::Control *>{&lblFrom, &lblTo, &ComboFrom, &ComboTo})
        c->SetVisible(false);
    // The registration windows' pickers are their day range, always shown.
    if (!IsRegistration()) {
        DTPFrom.SetVisible(IsSummary());
        DTPTo.SetVisible(IsSummary());
    }
}

void FrmReportOptions::OptionRangeChecked()
{
    const KeyEntry *key = ChosenKey();
    // Without a key the lists are shown; outside the registration windows a date key swaps them
    // for the pickers that LayOut put in the same place.
    const bool pickers = key && key->dateKey;
    lblFrom.SetVisible(true);
    lblTo.SetVisible(true);
    ComboFrom.SetVisible(!pickers);
    ComboTo.SetVisible(!pickers);
    if (!IsRegistration()) {
        DTPFrom.SetVisible(pickers);
        DTPTo.SetVisible(pickers);
    }
}

void FrmReportOptions::ShowRefusal(const Refusal &refusal)
{
    Warn(refusal.message);
    forms::Control *focus = nullptr;
    switch (refusal.focus) {
    case Focus::KeyCombo: focus = &keyCombo; break;
    case Focus::DateFrom: focus = &DTPFrom; break;
    case Focus::DateTo: focus = &DTPTo; break;
    case Focus::ValueFrom: focus = &ComboFrom; break;
    case Focus::ValueTo: focus = &ComboTo; break;
    }
    // The control may be hidden at the moment, as ComboFrom is under "All", so it is asked before
    // it is given the focus.
    if (focus->CanFocus())
        focus->SetFocus();
}

void FrmReportOptions::Option1_Click()
{
    // A registration window may run without a key, so "All" brings no refusal here and does
    // nothing when the key is already clear.
    if (IsRegistration()) {
        // "All" clears the key: the listing goes back to the date order.
        if (!keyCombo.Text().isEmpty()) {
            OptionAllChecked();
            keyCombo.SetListIndex(-1);
        }
        return;
    }
    if (keyCombo.Text().isEmpty())
        ShowRefusal({SelectOption, Focus::KeyCombo});
    else
        OptionAllChecked();
}

void FrmReportOptions::Option2_Click()
{
    if (keyCombo.Text().isEmpty())
        ShowRefusal({SelectOption, Focus::KeyCombo});
    else
        OptionRangeChecked();
}

void FrmReportOptions::keyCombo_Click()
{
    if (Option2.Value())
        OptionRangeChecked();
    else
        OptionAllChecked();
    // Emptied before the early return, so values of the former key cannot remain when the new key
    // is a date or the query fails.
    ComboFrom.Clear();
    ComboTo.Clear();
    const KeyEntry *key = ChosenKey();
    if (!key || key->dateKey)
        return;
    Trapped([&] {
        db::Recordset rs;
        OpenKeyValues(rs, DbConnection(), setup_, *key);
        for (const QString &value : ValueListEntries(rs)) {
            ComboFrom.AddItem(value);
            ComboTo.AddItem(value);
        }
    });
}

void FrmReportOptions::CmdOK_Click()
{
    const KeyEntry *key = ChosenKey();
    Choices choices;
    choices.key = key ? key->text : QString();
    choices.dateKey = key && key->dateKey;
    choices.range = Option2.Value();
    choices.dayFrom = DTPFrom.Value();
    choices.dayTo = DTPTo.Value();
    choices.valueFrom = ComboFrom.Text();
    choices.valueTo = ComboTo.Text();
    if (const std::optional<Refusal> refusal = CheckChoices(setup_.checks, choices)) {
        ShowRefusal(*refusal);
        return;
    }
    Trapped([&] {
        if (IsSummary())
            RunSummary(choices);
        else
            RunListing(choices);
    });
    // The run's rows are gone with it.
    report::GiveBackFreedMemory();
}

// The preview opens at once and reads the rows apart once it is shown, so
// that the run shows from Enter on, and a Close while the rows are read
// cancels the query: the window then goes on as after a cancel.
void FrmReportOptions::RunListing(const Choices &choices)
{
    const KeyEntry *key = ChosenKey();
    // Index 0 is "All" and -1 is no selection, as in windows where FillCategories is not run; both
    // pass an empty category.
    const QString category = cboCategory.ListIndex() > 0 ? core::Trim(cboCategory.Text()) : QString();
    // Without a key noKey is dereferenced, so a setup whose checks accept an empty key must supply
    // one.
    report::Design design = MakeDesign(key ? key->design : setup_.noKey->design);
    if (setup_.exceptionalText)
        design.Sections(QStringLiteral("section2"))
            .Controls(QStringLiteral("lblexceptional"))
            .SetCaption(*setup_.exceptionalText);
    // A year's rows are many: they wait in a file, not in memory, while the report is laid out.
    db::Recordset rs;
    rs.SetSpooled(true);
    report::RecordsetSource source(rs);
    design.SetDataSource(&source);
    report::Section &details = design.Sections(QStringLiteral("Details"));
    // Box lookups throw for a missing name, so bindings absent from the date-key designs are
    // skipped by this test before the lookup.
    for (const Binding &b : setup_.bindings) {
        if (b.dateKeyToo || !choices.dateKey)
            details.Controls(b.box).SetDataField(b.column);
    }
    // Captures by reference, so ShowPreview has to be done with the callback, and with source and
    // rs, before this method returns.
    const auto read = [&](db::Connection &connection) {
        OpenReportRows(rs, connection, setup_, key, choices, category);
    };
    report::ShowPreview(design, DbConnection(), read, setup_.previewOwned ? this : nullptr);
}

// Fills the labels of summary_, a member design that is used again at the next run, so each run
// writes its labels afresh.
void FrmReportOptions::RunSummary(const Choices &choices)
{
    db::Recordset open, done;
    open.SetSpooled(true);
    done.SetSpooled(true);
    report::RecordsetSource openRows(open), doneRows(done);
    const auto read = [&](db::Connection &connection) {
        records::OpenVisitsBetween(open, connection, false, choices.dayFrom, choices.dayTo);
        records::OpenVisitsBetween(done, connection, true, choices.dayFrom, choices.dayTo);
        // Bof and Eof are both true on an empty recordset, so finished means at least one row.
        const bool finished = !(done.Bof() && done.Eof());
        // The layout starts once the rows are read, on the finished visits when there are any.
        summary_.SetDataSource(finished ? &doneRows : &openRows);
        SummaryCounts counts;
        CountBands(open, QStringLiteral("timein"), counts.open);
        if (finished)
            CountBands(done, QStringLiteral("TimeOut"), counts.done);
        report::Section &s = summary_.Sections(QStringLiteral("Details"));
        const auto set = [&](const QString &label, const QString &text) { s.Controls(label).SetCaption(text); };
        set(QStringLiteral("txtdatefrom"), core::FormatDayMonthYear(choices.dayFrom));
        set(QStringLiteral("txtdateto"), core::FormatDayMonthYear(choices.dayTo));
        set(QStringLiteral("txt_countin"), QString::number(counts.OpenTotal()));
        set(QStringLiteral("txt_countout"), QString::number(counts.DoneTotal()));
        // openLabel and doneLabel of a band take the counts at the same index, so Bands() and the
        // count arrays must keep one order.
        for (int band = 0; band < BandCount; ++band)
            set(Bands()[size_t(band)].openLabel, QString::number(counts.open[size_t(band)]));
        for (int band = 0; band < BandCount; ++band)
            set(Bands()[size_t(band)].doneLabel, QString::number(counts.done[size_t(band)]));
        set(QStringLiteral("txt_counttotal"), QString::number(counts.Total()));
    };
    // summary_ outlives the local sources. Unless it is detached both on the normal way out and on
    // a throw, it would keep a pointer to a destroyed object until the next run.
    try {
        report::ShowPreview(summary_, DbConnection(), read, this);
    } catch (...) {
        summary_.SetDataSource(nullptr);
        throw;
    }
    summary_.SetDataSource(nullptr);
}

} // namespace desk::reports

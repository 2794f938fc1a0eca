/*
 * Carries the parts of a code tab that do not depend on which table it shows: layout and event
 * wiring, the control states of each mode, and finding, showing, storing and deleting a code row.
 * The functions keep no state of their own; a tab passes in its recordset, its CodeTable and its
 * boxes. An entry runs from StartCodeEntry through the lookup of the code to StoreCode or
 * DeleteCode. The find functions leave their filter on the recordset and the later steps work on
 * its current row, so a save needs a find or an AddNew before it.
 */
#include "desk/registration/reference/code_tab_states.h"

#include "desk/registration/tab_layout.h"
#include "desk/registration/tab_support.h"

#include "desk/base/session.h"
#include "desk/common/combo_procedures.h"
#include "desk/common/handler_trap.h"

#include "platform/core/clock.h"
#include "platform/core/datetime_format.h"
#include "platform/core/runtime_error.h"
#include "platform/core/text.h"
#include "platform/db/recordset.h"
#include "platform/forms/buttons.h"
#include "platform/forms/control.h"
#include "platform/forms/frame.h"
#include "platform/forms/label.h"
#include "platform/forms/lists.h"
#include "platform/forms/msgbox.h"
#include "platform/forms/text_box.h"

namespace desk::registration {

namespace {

constexpr int CodeLength = 10;
constexpr int DescriptionLength = 30;

// entry: the fields, Save and Cancel are open while New, Edit and Delete are locked, or the
// reverse when false. clear: the boxes are emptied once the states are set.
struct CodeTabStates {
    bool entry;
    bool clear;
};

// Search differs from the other idle modes only in clear: it locks the same controls but leaves
// what the boxes show.
const ModeTable<CodeTabStates> States{
    {{RecordMode::New, RecordMode::Edit, RecordMode::Del}, {true, true}},
    {{RecordMode::Cancel, RecordMode::Save, RecordMode::Normal}, {false, true}},
    {{RecordMode::Search}, {false, false}},
};

void LayOutCodeTab(int tabIndex, const CodeTabFrames &frames, const CodeBoxes &boxes, const ReferenceTab::Controls &c)
{
    frames.entry.Move(120, 480, 7000, 1620);
    StackRows({{frames.codeLabel, boxes.code, 2000},
               {frames.descriptionLabel, boxes.description, 4000},
               {frames.dateLabel, boxes.date, 1800}},
              120, 1560, 1740, 300, 420);
    boxes.description.SetMaxLength(DescriptionLength);
    frames.search.Move(7320, 480, 4200, 1320);
    c.searchType.Move(120, 300, 480, RowHeight);
    c.searchType.SetMaxLength(1);
    frames.letters.Move(720, 330, 3360, 255);
    c.searchList.Move(120, 780, 2640, RowHeight);
    c.search.Move(2880, 750, 1200, ButtonHeight);
    LineUp({&c.add, &c.edit, &c.remove, &c.save, &c.cancel, &c.exit}, 120, 2340, 1200);
    frames.navigation.Move(120, 2880, NavigationWidth, NavigationHeight);
    PlaceNavigation(c.on, c.off, c.Steps());

    SetTabOrder(tabIndex,
                {&boxes.code, &boxes.description, &boxes.date, &c.add, &c.edit, &c.remove, &c.save, &c.cancel, &c.exit,
                 &c.on, &c.off, &c.top, &c.prev, &c.next, &c.end, &c.searchType, &c.searchList, &c.search});
}

} // namespace

void SetUpCodeTab(ReferenceTab &reference, int tabIndex, const CodeTabFrames &frames, const CodeBoxes &boxes,
                  const ReferenceTab::Controls &c, const std::function<void(RecordMode)> &startEntry)
{
    LayOutCodeTab(tabIndex, frames, boxes, c);
    reference.Connect();
    // boxes is only a bundle of references, so the handlers capture the controls behind it and not
    // the bundle, which may be gone by the time an event comes.
    forms::ComboBox &code = boxes.code;
    forms::TextBox &description = boxes.description;
    const RecordMode &mode = reference.Mode();
    // In a deletion a disabled description means that the code has been looked up; until then the
    // code stays open here. DeleteCode opens the box again wherever the entry goes on.
    c.save.GotFocus = [&code, &description, &mode] {
        if (mode == RecordMode::Del && !description.Enabled())
            code.SetEnabled(false);
    };
    c.edit.Click = [startEntry] { startEntry(RecordMode::Edit); };
    c.remove.Click = [startEntry] { startEntry(RecordMode::Del); };
    // The limit is applied to the text after a change: of 12 characters the first 10 stay.
    code.Change = [&code] { KeepFirst(code, CodeLength); };
    c.on.Click = [&reference] { reference.OptionOn(); };
    c.add.Click = [startEntry] { startEntry(RecordMode::New); };
}

ReferenceTab::Steps CodeTabSteps(const CodeTabOwnSteps &own, const records::CodeTable &t, const CodeBoxes &boxes,
                                 forms::ComboBox &searchList)
{
    // Copied out of own because the steps are called after this function has returned. t and boxes
    // are captured by value for the same reason; the copied boxes still refer to the tab's own
    // controls.
    const std::function<db::Recordset *()> records = own.records;
    const std::function<db::Recordset &()> searched = own.searched;
    return {own.open,
            own.close,
            records,
            own.buttonStates,
            own.clear,
            [records, t, boxes] { ShowCode(*records(), t, boxes); },
            [searched, t, &searchList](QChar letter) { OpenCodeSearch(searched(), t, letter == u'D', searchList); },
            [records, t, boxes](QChar letter, const QString &value) {
                db::Recordset *rs = records();
                if (!rs || !FindCode(*rs, t, letter == u'D', value))
                    return false;
                ShowCode(*rs, t, boxes);
                return true;
            }};
}

void ApplyCodeTabMode(RecordMode mode, const CodeBoxes &boxes, const ReferenceTab::Controls &c, bool lockExitInEntry,
                      const std::function<void()> &clear)
{
    const CodeTabStates *s = States.Find(mode);
    if (!s)
        return;
    boxes.code.SetEnabled(s->entry);
    boxes.description.SetEnabled(s->entry);
    boxes.date.SetEnabled(false);
    c.save.SetEnabled(s->entry);
    c.cancel.SetEnabled(s->entry);
    for (forms::Control *b : {&c.add, &c.edit, &c.remove})
        b->SetEnabled(!s->entry);
    // An idle mode opens Exit whatever the flag says. In an entry Exit is locked with the flag set
    // and otherwise left as it was.
    if (!s->entry || lockExitInEntry)
        c.exit.SetEnabled(!s->entry);
    // Must follow the enabling above, as a disabled control cannot take the focus.
    if (s->entry)
        boxes.code.SetFocus();
    if (s->clear)
        clear();
}

void StartCodeEntry(ReferenceTab &reference, RecordMode mode, const CodeBoxes &boxes)
{
    Trapped([&] {
        reference.BeginEntry(mode);
        if (mode != RecordMode::New)
            return;
        // ApplyCodeTabMode empties the boxes when it sets an entry's states, so today's date goes
        // in after BeginEntry. The day box is locked in the modes of the table, so StoreCode later
        // reads back this text.
        boxes.date.SetText(core::FormatDayMonthYear(core::Today()));
        boxes.code.Clear();
    });
}

void OpenCodeTable(db::Recordset &rs, const records::CodeTable &t, forms::ComboBox &codes)
{
    if (rs.IsOpen())
        rs.Close();
    records::OpenCodeRows(rs, DbConnection(), t);
    FillList(codes, rs, t.code);
}

void OpenCodeSearch(db::Recordset &rs, const records::CodeTable &t, bool byDescription, forms::ComboBox &list)
{
    if (rs.IsOpen())
        rs.Close();
    records::OpenCodeSearchRows(rs, DbConnection(), t, byDescription);
    FillList(list, rs, byDescription ? t.listed : t.code);
}

bool FindCode(db::Recordset &rs, const records::CodeTable &t, bool byDescription, const QString &value)
{
    if (!rs.IsOpen())
        RaiseClosed();
    // With byDescription false the code column is compared. With it true, "Stores" is looked for
    // in the description and "Stores (12)", ending in ")", in the computed column.
    FilterOn(rs, !byDescription ? t.code : MatchesListedForm(value) ? t.listed : t.description, value);
    return !rs.Eof();
}

bool NarrowToCode(db::Recordset &rs, const records::CodeTable &t, const QString &code)
{
    if (!rs.IsOpen())
        RaiseClosed();
    // The filter stays on after the return, so on true the current row is the one that
    // ShowCodeDetails, StoreCode and DeleteCodeRow go on to use.
    FilterOn(rs, t.code, code);
    return !rs.Eof();
}

void ShowCodeDetails(const db::Recordset &rs, const records::CodeTable &t, const CodeBoxes &boxes)
{
    boxes.description.SetText(rs.Field(t.description).ToString());
    boxes.date.SetText(DayText(rs.Field(t.date)));
}

void ShowCode(const db::Recordset &rs, const records::CodeTable &t, const CodeBoxes &boxes)
{
    boxes.code.SetText(rs.Field(t.code).ToString());
    ShowCodeDetails(rs, t, boxes);
}

bool StoreCode(db::Recordset &rs, const records::CodeTable &t, const CodeBoxes &boxes)
{
    const QDate day = core::ParseDayMonthYear(boxes.date.Text()); // invalid: Null
    rs.SetField(t.code, boxes.code.Text());
    rs.SetField(t.description, boxes.description.Text());
    rs.SetField(t.date, day);
    return StoreRow(rs, [&] { records::StoreCodeRow(rs, DbConnection(), t); });
}

void ShowLookedUpCode(RecordMode mode, bool found, const db::Recordset &rs, const records::CodeTable &t,
                      const CodeBoxes &boxes)
{
    if (found && (mode == RecordMode::Edit || mode == RecordMode::Del))
        ShowCodeDetails(rs, t, boxes);
    // Locks whether or not the code was found; a missing one is refused by DeleteCode at Save. The
    // disabled description is also the sign that Save's GotFocus waits for before it locks the
    // code.
    if (mode == RecordMode::Del) {
        boxes.description.SetEnabled(false);
        boxes.date.SetEnabled(false);
    }
}

void RefuseCodeInUse(forms::ComboBox &code, const QString &text)
{
    code.SetEnabled(true);
    Refuse(text, code);
}

void DeleteCode(ReferenceTab &reference, db::Recordset *rs, const records::CodeTable &t, forms::ComboBox &code,
                CodeInUse inUse, const QString &inUseText)
{
    if (!rs)
        return reference.CancelledOperation();
    // Save's GotFocus may have locked the code box, so each way out that keeps the deletion going
    // enables it first; otherwise the user could not type another code.
    if (!NarrowToCode(*rs, t, code.Text())) {
        code.SetEnabled(true);
        return Refuse(QStringLiteral("Record does not Exist."), code);
    }
    if (inUse(DbConnection(), core::Trim(code.Text())))
        return RefuseCodeInUse(code, inUseText);
    if (!Confirm(reference.Mode())) {
        code.SetEnabled(true);
        return;
    }
    // Deletes the row NarrowToCode left current. If this raises an error, Finish is not reached
    // and the entry stays open.
    records::DeleteCodeRow(*rs, DbConnection(), t);
    reference.Finish();
}

} // namespace desk::registration

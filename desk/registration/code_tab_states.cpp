/*
 * Holds the logic that code tabs share: control states by mode, and the reading, searching and
 * storing of one code table. The caller owns the recordset and passes the same one through the
 * calls. OpenCodeTable or OpenCodeSearch must come first, as FindCode and NarrowToCode raise an
 * error on a closed recordset. The show and store functions then work on whatever row is current.
 */
#include "code_tab_states.h"

#include "reference_tab.h"
#include "tab_support.h"

#include "common/session.h"

#include "core/datetime_format.h"
#include "db/recordset.h"
#include "forms/control.h"
#include "forms/lists.h"
#include "forms/text_box.h"

namespace desk::registration {

namespace {

// Two flags, because Search needs what neither other group gives: locked fields whose contents
// stay.
struct CodeTabStates {
    bool entry;
    bool clear;
};

const ModeTable<CodeTabStates> States{
    {{RecordMode::New, RecordMode::Edit, RecordMode::Del}, {true, true}},
    {{RecordMode::Cancel, RecordMode::Save, RecordMode::Normal}, {false, true}},
    {{RecordMode::Search}, {false, false}},
};

// Reads by row number through a const recordset, so filling the list does not move the current
// row.
void FillList(const db::Recordset &rs, const QString &column, forms::ComboBox &list)
{
    list.Clear();
    const int field = rs.FieldIndex(column);
    for (qint64 row = 0; row < rs.RecordCount(); ++row)
        list.AddItem(rs.ValueAt(row, field).toString());
}

} // namespace

void ApplyCodeTabMode(RecordMode mode, const CodeTabControls &c, bool lockExitInEntry,
                      const std::function<void()> &clear)
{
    const CodeTabStates *s = States.Find(mode);
    if (!s)
        return;
    c.code.SetEnabled(s->entry);
    c.description.SetEnabled(s->entry);
    c.date.SetEnabled(false);
    c.save.SetEnabled(s->entry);
    c.cancel.SetEnabled(s->entry);
    for (forms::Control *b : {&c.add, &c.edit, &c.remove})
        b->SetEnabled(!s->entry);
    // An idle mode always opens Exit. An entry locks it only when lockExitInEntry is true;
    // otherwise Exit keeps the state it had.
    if (!s->entry || lockExitInEntry)
        c.exit.SetEnabled(!s->entry);
    if (s->entry)
        c.code.SetFocus();
    // Runs last and for Edit and Del as well, so a record to be shown has to be filled in after
    // ApplyCodeTabMode returns.
    if (s->clear)
        clear();
}

void OpenCodeTable(db::Recordset &rs, const CodeTable &t, forms::ComboBox &codes)
{
    if (rs.IsOpen())
        rs.Close();
    // Table and column names cannot be bound as parameters, so they go into the text; they must
    // come from constants, never from what a user typed.
    rs.Open(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(t.table, t.code), DbConnection());
    FillList(rs, t.code, codes);
}

void OpenCodeSearch(db::Recordset &rs, const CodeTable &t, bool byDescription, forms::ComboBox &list)
{
    if (rs.IsOpen())
        rs.Close();
    // A description "Stores" with code "S1" is listed as "Stores(S1)". The five texts are put in
    // by one arg call, so a percent sign inside one of them is not replaced again.
    rs.Open(QStringLiteral("SELECT %1.*, %2 || '(' || %3 || ')' AS %4 FROM %1 ORDER BY %5")
                .arg(t.table, t.description, t.code, t.listed, byDescription ? t.description : t.code),
            DbConnection());
    FillList(rs, byDescription ? t.listed : t.code, list);
}

bool FindCode(db::Recordset &rs, const CodeTable &t, bool byDescription, const QString &value)
{
    if (!rs.IsOpen())
        RaiseClosed();
    // By description, "Stores(S1)" is compared with the computed column and "Stores" with the
    // description itself. The computed column exists only in the query of OpenCodeSearch.
    FilterOn(rs, !byDescription ? t.code : MatchesListedForm(value) ? t.listed : t.description, value);
    return !rs.Eof();
}

bool NarrowToCode(db::Recordset &rs, const CodeTable &t, const QString &code)
{
    if (!rs.IsOpen())
        RaiseClosed();
    FilterOn(rs, t.code, code);
    return !rs.Eof();
}

// Needs a current row, so call it after a search that returned true.
void ShowCodeDetails(const db::Recordset &rs, const CodeTable &t, const CodeBoxes &boxes)
{
    boxes.description.SetText(rs.Field(t.description).toString());
    boxes.date.SetText(DayText(rs.Field(t.date)));
}

void ShowCode(const db::Recordset &rs, const CodeTable &t, const CodeBoxes &boxes)
{
    boxes.code.SetText(rs.Field(t.code).toString());
    ShowCodeDetails(rs, t, boxes);
}

bool StoreCode(db::Recordset &rs, const CodeTable &t, const CodeBoxes &boxes)
{
    const QDate day = core::ParseDayMonthYear(boxes.date.Text()); // invalid: Null
    // Writes to the current row: for a new code the caller must have added the row already, or the
    // row it stands on is overwritten.
    rs.SetField(t.code, boxes.code.Text());
    rs.SetField(t.description, boxes.description.Text());
    rs.SetField(t.date, day);
    return StoreRow(rs);
}

} // namespace desk::registration

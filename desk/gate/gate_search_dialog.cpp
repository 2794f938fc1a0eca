/*
 * Takes the user from a search field to one chosen row, with fields, statements and columns all
 * supplied by setup_. Picking a field empties both lists and decides whether a word, a day or
 * nothing more is asked for. The search then reads the rows on offer, narrows them in memory and
 * lists them. Selecting a result reads its lines into the lower list, using the key held in the
 * row's own text. Choosing a row stores that key and sets itemSelected_ before the window unloads,
 * so the caller can ask for both afterwards.
 */
#include "desk/gate/gate_search_dialog.h"

#include "desk/gate/gate_text.h"
#include "desk/gate/handler_guards.h"

#include "desk/base/session.h"

#include "platform/core/clock.h"
#include "platform/core/text.h"
#include "platform/db/recordset.h"

#include <QSet>

namespace desk::gate {

namespace {

QString RecordFound(int count) { return QStringLiteral("Record Found: %1").arg(count); }

void AddColumns(forms::ListView &list, const std::vector<ListColumn> &columns)
{
    for (const ListColumn &c : columns)
        list.AddColumn(c.header, c.width, c.alignment);
}

// Fills the list from the recordset, its rows from the current one on; the
// status bar ends with the number listed.
void FillList(forms::ListView &list, forms::StatusBar &bar, db::Recordset &rs, const std::vector<ListColumn> &columns)
{
    // Field positions are looked up once, before the loop; fields[i] belongs to columns[i], so the
    // two must keep the same order and length.
    std::vector<int> fields;
    for (const ListColumn &c : columns)
        fields.push_back(rs.FieldIndex(c.field));
    QList<QStringList> rows;
    for (; !rs.Eof(); rs.MoveNext()) {
        QStringList texts;
        for (size_t i = 0; i < columns.size(); ++i) {
            const core::Value &value = rs.Field(fields[i]);
            switch (columns[i].shown) {
            case ListColumn::Shown::Day: texts << ShownDay(value); break;
            case ListColumn::Shown::Time: texts << ShownTime(value); break;
            case ListColumn::Shown::Text: texts << core::Trim(value.ToString()); break;
            }
        }
        rows << texts;
    }
    list.AddItems(rows);
    bar.SetPanelText(0, RecordFound(int(rows.size())));
}

} // namespace

// The base window and lvwLines still read the setup parameter, which works because setup_ is
// declared after the controls and so takes the contents over last. Moving setup_ ahead of lvwLines
// in the class would hand the list an emptied name.
GateSearchDialog::GateSearchDialog(SearchSetup setup)
    : forms::Window(setup.windowName), lvwLines(fraDetails, setup.linesListName), setup_(std::move(setup))
{
    SetCaption(setup_.caption);
    fraDetails.SetCaption(setup_.detailCaption);
    LayOut();
    cboSearchBy.Click = [this] { Trapped([this] { cboSearchBy_Click(); }); };
    cboSearchWord.Change = [this] { cboSearchWord_Change(); };
    cboSearchWord.Click = [this] { cboSearchWord_Click(); };
    cmdSearch.Click = [this] { Trapped([this] { cmdSearch_Click(); }); };
    // The lines follow the selected row, whether a click or an arrow key moved it.
    lvwSearchResult.ItemClick = [this](int) { Trapped([this] { ShowLinesOfSelected(); }); };
    lvwSearchResult.DblClick = [this] {
        if (lvwSearchResult.ListCount() > 0)
            Choose();
    };
    // With nothing listed, OK closes the window as Cancel does, while a double-click does nothing.
    cmdOK.Click = [this] {
        if (lvwSearchResult.ListCount() > 0)
            Choose();
        else {
            itemSelected_ = false;
            Unload();
        }
    };
    cmdCancel.Click = [this] {
        itemSelected_ = false;
        Unload();
    };
}

void GateSearchDialog::LayOut()
{
    SetClientSize(15480, 9540);
    fraMain.Move(120, 60, 15240, 5160);
    lblSearchBy.Move(240, 300, 1200, 255);
    cboSearchBy.Move(1440, 240, 4200, 315);
    lblSearchWord.Move(5880, 300, 3600, 255);
    cboSearchWord.Move(9540, 240, 4440, 315);
    // The date picker takes the same place as the word combo; cboSearchBy_Click shows one and
    // hides the other.
    DTPOut.Move(9540, 240, 2400, 315);
    cmdSearch.Move(14100, 225, 900, 345);
    cmdSearch.widget()->setToolTip(QStringLiteral("Search"));
    lvwSearchResult.Move(120, 720, 15000, 3960);
    AddColumns(lvwSearchResult, setup_.resultColumns);
    // Creates panel 0, the one later counts are written to.
    stbRecFound.AddPanel(RecordFound(0));
    fraDetails.Move(120, 5280, 15240, 3660);
    lvwLines.Move(120, 300, 15000, 2940);
    AddColumns(lvwLines, setup_.lineColumns);
    stbTotRec.AddPanel(RecordFound(0));
    cmdOK.Move(12360, 9060, 1455, 375);
    cmdCancel.Move(13920, 9060, 1455, 375);
    SetCancelButton(&cmdCancel);
}

void GateSearchDialog::Form_Load()
{
    // Cleared at each load, so that an earlier choice is not reported for this one.
    itemSelected_ = false;
    cboSearchBy.Clear();
    for (const SearchField &f : setup_.fields)
        cboSearchBy.AddItem(f.entry);
    DTPOut.SetValue(core::Today());
    DTPOut.SetVisible(false);
    cmdSearch.SetEnabled(false);
    cmdOK.SetEnabled(false);
}

// Compares exactly, and the callers pass trimmed text, so an entry set up with blanks around it
// would not be found. The pointer leads into setup_.fields; nullptr means no such entry.
const SearchField *GateSearchDialog::Field(const QString &entry) const
{
    for (const SearchField &f : setup_.fields)
        if (f.entry == entry)
            return &f;
    return nullptr;
}

void GateSearchDialog::cboSearchBy_Click()
{
    const QString chosen = core::Trim(cboSearchBy.Text());
    // Picking the current field again keeps the word and the results already there.
    if (chosen == field_)
        return;
    field_ = chosen;
    cboSearchWord.Clear();
    lvwSearchResult.Clear();
    lvwLines.Clear();
    DTPOut.SetVisible(false);
    cboSearchWord.SetEnabled(true);
    cboSearchWord.SetVisible(true);
    lblSearchWord.SetEnabled(true);
    // Stays off for a Word field until a word is entered; the Day and All cases below turn it on
    // at once.
    cmdSearch.SetEnabled(false);
    cmdOK.SetEnabled(false);
    stbRecFound.SetPanelText(0, RecordFound(0));
    const SearchField *field = Field(chosen);
    if (!field)
        return;
    switch (field->kind) {
    case SearchField::Kind::Word: {
        db::Recordset words;
        setup_.openWords(words, DbConnection(), field->column);
        // Values that differ only in blanks around them or in letter case are
        // one word, as the database compares them; listed in that order too.
        QStringList list;
        QSet<QString> listed;
        for (; !words.Eof(); words.MoveNext()) {
            const QString word = core::Trim(words.Field(0).ToString());
            // The set holds the case-folded form and the list the first spelling read: "Acme"
            // followed by "ACME " lists only "Acme". Empty values are left out.
            if (!word.isEmpty() && !listed.contains(word.toCaseFolded())) {
                listed.insert(word.toCaseFolded());
                list << word;
            }
        }
        list.sort(Qt::CaseInsensitive);
        for (const QString &word : list)
            cboSearchWord.AddItem(word);
        break;
    }
    case SearchField::Kind::Day:
        DTPOut.SetVisible(true);
        cboSearchWord.SetVisible(false);
        // Emptied before the button is enabled: should this raise Change, that handler turns the
        // button off for an empty text.
        cboSearchWord.SetText(QString());
        cmdSearch.SetEnabled(true);
        break;
    case SearchField::Kind::All:
        lblSearchWord.SetEnabled(false);
        cboSearchWord.SetEnabled(false);
        cmdSearch.SetEnabled(true);
        break;
    }
}

void GateSearchDialog::cboSearchWord_Change()
{
    // Blanks alone enable the button too; cmdSearch_Click trims them and returns without
    // searching.
    cmdSearch.SetEnabled(!cboSearchBy.Text().isEmpty() && !cboSearchWord.Text().isEmpty());
}

void GateSearchDialog::cboSearchWord_Click()
{
    // Only ever enables; turning the button off is left to the Change handler and to a change of
    // field.
    if (!core::Trim(cboSearchWord.Text()).isEmpty())
        cmdSearch.SetEnabled(true);
}

void GateSearchDialog::cmdSearch_Click()
{
    const SearchField *field = Field(core::Trim(cboSearchBy.Text()));
    if (!field)
        return;
    QString word;
    if (field->kind == SearchField::Kind::Word) {
        word = core::Trim(cboSearchWord.Text());
        if (word.isEmpty())
            return;
    }
    const QDate day = DTPOut.Value();
    db::Recordset rows;
    setup_.openRows(rows, DbConnection());
    // Narrowed here, on what was read: the word is plain text, matched
    // anywhere in the value, in any letter case.
    switch (field->kind) {
    case SearchField::Kind::Word:
        // The filters hold word, day and field by reference, so the rows must be read before this
        // call returns, as PopulateSearchResult does. The match is on any part of the value: "car"
        // finds "Oscar".
        rows.SetFilter([&](const db::Recordset::Row &row) {
            return row[field->column].ToString().contains(word, Qt::CaseInsensitive);
        });
        break;
    case SearchField::Kind::Day:
        rows.SetFilter([&](const db::Recordset::Row &row) {
            // Null is tested before the conversion, so a row without a day never matches.
            return !row[field->column].IsNull() && row[field->column].ToDate() == day;
        });
        break;
    case SearchField::Kind::All: break;
    }
    PopulateSearchResult(rows);
}

void GateSearchDialog::PopulateSearchResult(db::Recordset &rows)
{
    lvwSearchResult.Clear();
    // An empty result also empties the lower list and its count, which would otherwise still show
    // the lines of an earlier result.
    if (rows.RecordCount() == 0) {
        cmdOK.SetEnabled(false);
        stbRecFound.SetPanelText(0, RecordFound(0));
        lvwLines.Clear();
        stbTotRec.SetPanelText(0, RecordFound(0));
        return;
    }
    cmdOK.SetEnabled(true);
    FillList(lvwSearchResult, stbRecFound, rows, setup_.resultColumns);
    lvwSearchResult.SetSelectedIndex(0); // shows its lines
    lvwSearchResult.SetFocus();
}

// Column 0 holds the key as text, so it is turned back into a number here. With no row selected
// the lines stay as they are.
void GateSearchDialog::ShowLinesOfSelected()
{
    const int row = lvwSearchResult.SelectedIndex();
    if (row >= 0)
        PopulateLines(core::Value(lvwSearchResult.ItemText(row)).ToLong());
}

// The new lines are opened before the old ones are cleared, so if opening throws, the list keeps
// what it showed.
void GateSearchDialog::PopulateLines(qint64 id)
{
    db::Recordset lines;
    setup_.openLines(lines, DbConnection(), id);
    lvwLines.Clear();
    FillList(lvwLines, stbTotRec, lines, setup_.lineColumns);
}

// The key is read from the list before Unload. Without a selected row nothing is stored and the
// window stays open.
void GateSearchDialog::Choose()
{
    const int row = lvwSearchResult.SelectedIndex();
    if (row < 0)
        return;
    itemSelected_ = true;
    selectedId_ = core::Value(lvwSearchResult.ItemText(row)).ToLong();
    Unload();
}

} // namespace desk::gate

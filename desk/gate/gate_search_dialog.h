#pragma once

// The search dialog of the gate, one class for both of its uses: a table of
// search fields, the statement of the rows on offer and the statement of the
// lines of one row, and the columns each list shows. The user picks a field,
// picks or types a word (or picks a day), lists the matching rows, looks at
// the lines of each and chooses one.

#include "platform/forms/buttons.h"
#include "platform/forms/date_time_picker.h"
#include "platform/forms/frame.h"
#include "platform/forms/label.h"
#include "platform/forms/list_view.h"
#include "platform/forms/lists.h"
#include "platform/forms/status_bar.h"
#include "platform/forms/window.h"

#include <vector>

namespace db {
class Connection;
class Recordset;
} // namespace db

namespace desk::gate {

struct SearchField {
    enum class Kind { Word, Day, All };
    QString entry;  // as the field list shows it
    QString column; // the master column searched (Word, Day)
    Kind kind;
};

struct ListColumn {
    enum class Shown { Text, Day, Time };
    QString header;
    int width;     // twips; 0 hides the column
    QString field; // the recordset field shown, trimmed
    Shown shown = Shown::Text;
    forms::Alignment alignment = forms::Alignment::Left;
};

struct SearchSetup {
    QString windowName;
    QString caption;
    QString detailCaption;
    QString linesListName;
    std::vector<SearchField> fields; // in list order
    // Opens the rows on offer, with every master column the lists show and
    // the fields search.
    void (*openRows)(db::Recordset &rows, db::Connection &connection);
    // Opens the distinct values of a word field's column over those rows:
    // the word list.
    void (*openWords)(db::Recordset &words, db::Connection &connection, const QString &column);
    // Opens every column of the lines of one row, by the row's key.
    void (*openLines)(db::Recordset &lines, db::Connection &connection, qint64 key);
    // The first column of each list is the rows' own text: the key, hidden.
    std::vector<ListColumn> resultColumns;
    std::vector<ListColumn> lineColumns;
};

class GateSearchDialog : public forms::Window {
    Q_OBJECT
public:
    explicit GateSearchDialog(SearchSetup setup);

    // Whether the user chose a row: OK with rows listed, or a double-click
    // on one.
    bool ItemSelected() const { return itemSelected_; }
    // The chosen row's key; meaningful only when ItemSelected().
    qint64 SelectedId() const { return selectedId_; }

    // Lists the lines of the row with this key.
    void PopulateLines(qint64 id);

    forms::Frame fraMain{*this, QStringLiteral("fraMain")};
    forms::Label lblSearchBy{fraMain, QStringLiteral("lblSearchBy"), QStringLiteral(" Search By: ")};
    forms::ComboBox cboSearchBy{fraMain, QStringLiteral("cboSearchBy"), forms::ComboBox::Style::DropdownList};
    forms::Label lblSearchWord{fraMain, QStringLiteral("lblSearchWord"),
                               QStringLiteral("Select/Type in the word(s) to search for:")};
    forms::ComboBox cboSearchWord{fraMain, QStringLiteral("cboSearchWord")};
    forms::DatePicker DTPOut{fraMain, QStringLiteral("DTPOut")};
    forms::CommandButton cmdSearch{fraMain, QStringLiteral("cmdSearch"), QStringLiteral(" >>")};
    forms::ListView lvwSearchResult{fraMain, QStringLiteral("lvwSearchResult")};
    forms::StatusBar stbRecFound{fraMain, QStringLiteral("stbRecFound")};
    forms::Frame fraDetails{*this, QStringLiteral("fraDetails")};
    forms::ListView lvwLines;
    forms::StatusBar stbTotRec{fraDetails, QStringLiteral("stbTotRec")};
    forms::CommandButton cmdOK{*this, QStringLiteral("cmdOK"), QStringLiteral("OK")};
    forms::CommandButton cmdCancel{*this, QStringLiteral("cmdCancel"), QStringLiteral("Cancel")};

protected:
    void Form_Load() override;

private:
    void LayOut();
    const SearchField *Field(const QString &entry) const;
    void cboSearchBy_Click();
    void cboSearchWord_Change();
    void cboSearchWord_Click();
    void cmdSearch_Click();
    void PopulateSearchResult(db::Recordset &rows);
    void ShowLinesOfSelected();
    void Choose();

    SearchSetup setup_;
    QString field_; // the field last chosen
    bool itemSelected_ = false;
    qint64 selectedId_ = 0;
};

} // namespace desk::gate

// The Black-Listed tab's search: by name, identity number or company, over
// the visitors with an active entry.

#include "desk/registration/reference/black_listed_tab.h"

#include "desk/records/id_rule.h"
#include "desk/registration/tab_support.h"

#include "desk/base/session.h"
#include "desk/common/combo_procedures.h"

#include "platform/core/text.h"
#include "platform/db/recordset.h"

namespace desk::registration {

void BlackListedTab::FillSearchList(QChar letter)
{
    if (letter == u'I') {
        records::OpenActiveEntries(rsBlack, DbConnection());
        return FillList(ComboBlack_Search, rsBlack, QStringLiteral("Id"));
    }
    // The name and company lists hold no entry: the entries open are the
    // number's in the identity box, what a save of it looks among, and a
    // search reopens them on the visitor found.
    records::OpenActiveEntries(rsBlack, DbConnection(), core::Trim(ComboBlack_Id.Text()), ComboBlack_Id.Text());
    searchColumn_ = records::OpenListedVisitors(rsBlackLookup, DbConnection(), letter);
    FillList(ComboBlack_Search, rsBlackLookup, searchColumn_);
}

bool BlackListedTab::FindListed(QChar letter, const QString &value)
{
    if (!rsBlack.IsOpen())
        RaiseClosed();
    if (letter == u'I') {
        // The number as listed, else by the 12-character rule: a card number
        // finds its longer stored form and a longer form its card number.
        const QString id = core::Trim(value);
        records::OpenActiveEntries(rsBlack, DbConnection(), id);
        FilterOn(rsBlack, QStringLiteral("Id"), id);
        if (rsBlack.Eof())
            rsBlack.ClearFilter();
    } else {
        if (!rsBlackLookup.IsOpen())
            RaiseClosed();
        const std::optional<QString> listed = records::ListedVisitorOf(DbConnection(), letter, value);
        if (!listed)
            return false;
        const QString id = *listed;
        records::OpenActiveEntries(rsBlack, DbConnection(), id);
        FilterOn(rsBlack, QStringLiteral("Id"), id);
    }
    // An entry released at another desk since the list was filled is gone.
    if (rsBlack.Eof())
        return false;
    BlackRetrieveData();
    ShowEntryPhoto(core::Trim(ComboBlack_Id.Text()), QString());
    CmdBlack_capture.SetEnabled(true);
    return true;
}

} // namespace desk::registration

#include "desk/gate/goods/frm_item_declared_search.h"

#include "desk/records/declaration_records.h"

namespace desk::gate {

namespace {

SearchSetup DeclaredItems()
{
    using Kind = SearchField::Kind;
    using Shown = ListColumn::Shown;
    return {QStringLiteral("frmItemDeclaredSearch"),
            QStringLiteral("Item Declared Not Taken Out (Search)"),
            QStringLiteral("Item Declaration Detail"),
            QStringLiteral("lvwItemDeclaration"),
            {{QStringLiteral("Identification Number"), QStringLiteral("IDNo"), Kind::Word},
             {QStringLiteral("Name"), QStringLiteral("Name"), Kind::Word},
             {QStringLiteral("Company"), QStringLiteral("Company"), Kind::Word},
             {QStringLiteral("Date In"), QStringLiteral("DateIn"), Kind::Day},
             {QStringLiteral("All (Item Declared NOT Taken Out)"), QString(), Kind::All}},
            records::OpenDeclarationsWithItemsLeftBehind,
            records::OpenWordsOfDeclarationsWithItemsLeftBehind,
            records::OpenLinesOfDeclaration,
            {{QStringLiteral("Key ID"), 0, QStringLiteral("IDId")},
             {QStringLiteral("Identification #"), 2469, QStringLiteral("IDNo")},
             {QStringLiteral("Name"), 3704, QStringLiteral("Name")},
             {QStringLiteral("Company"), 4233, QStringLiteral("Company")},
             {QStringLiteral("Date In"), 2117, QStringLiteral("DateIn"), Shown::Day},
             {QStringLiteral("Time In"), 1940, QStringLiteral("TimeIn"), Shown::Time}},
            {{QStringLiteral("Line No."), 0, QStringLiteral("LineNo")},
             {QStringLiteral("Model/Serial No."), 2646, QStringLiteral("Model")},
             {QStringLiteral("Item Description"), 3528, QStringLiteral("Description")},
             {QStringLiteral("Qty."), 847, QStringLiteral("Qty"), Shown::Text, forms::Alignment::Right},
             {QStringLiteral("Remarks"), 3528, QStringLiteral("Remarks")},
             {QStringLiteral("Date Out"), 1940, QStringLiteral("ItemDateOut"), Shown::Day},
             {QStringLiteral("Time Out"), 1587, QStringLiteral("ItemTimeOut"), Shown::Time}}};
}

} // namespace

frmItemDeclaredSearch::frmItemDeclaredSearch() : GateSearchDialog(DeclaredItems()) {}

} // namespace desk::gate

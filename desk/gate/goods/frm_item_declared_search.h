#pragma once

#include "desk/gate/gate_search_dialog.h"

namespace desk::gate {

// "Item Declared Not Taken Out (Search)": finds a declaration with items left
// behind, for the out window's search way.
class frmItemDeclaredSearch : public GateSearchDialog {
    Q_OBJECT
public:
    frmItemDeclaredSearch();

    // The IDId of the declaration chosen; meaningful only when ItemSelected().
    qint64 ItemDeclarationID() const { return SelectedId(); }
};

} // namespace desk::gate

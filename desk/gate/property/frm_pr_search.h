#pragma once

#include "desk/gate/gate_search_dialog.h"

namespace desk::gate {

// "Property Release to be Returned (Search)": finds an open release, for the
// return window.
class frmPRSearch : public GateSearchDialog {
    Q_OBJECT
public:
    frmPRSearch();

    // The PRId of the release chosen; meaningful only when ItemSelected().
    qint64 PropertyReleaseID() const { return SelectedId(); }
    // Lists the returnable lines of the release.
    void PopulatePropertyReleaseDetails(qint64 releaseId) { PopulateLines(releaseId); }
};

} // namespace desk::gate

/*
 * Prepares and clears the surroundings of the gate's window tests, and turns combos and lists into
 * strings a test can compare.
 */
#include "desk/gate/gate_test_support.h"

#include "desk/gate/gate_windows.h"
#include "desk/testing/rows.h"

#include "desk/base/session.h"
#include "desk/common/window_catalog.h"
#include "platform/forms/list_view.h"
#include "platform/forms/lists.h"

namespace desk::testing {

void GateWindowTest::SetUp()
{
    // Comes first, as the row inserted below needs the tables it opens.
    DeskTest::SetUp();
    RegisterGateWindows();
    PasswordsRow(QStringLiteral("GUARD"), 2, QString()).Insert();
    CurrentSession().CurrentUserId = QStringLiteral(" GUARD ");
}

void GateWindowTest::TearDown()
{
    ClearWindowCatalog();
    DeskTest::TearDown();
}

QStringList ComboItems(const forms::ComboBox &combo)
{
    QStringList items;
    for (int i = 0; i < combo.ListCount(); ++i)
        items << combo.List(i);
    return items;
}

QStringList ListRows(const forms::ListView &list)
{
    QStringList rows;
    for (int row = 0; row < list.ListCount(); ++row) {
        // The item's own text is column 0, so sub-items start at 1; hidden columns are included,
        // giving for example "7|Box|2".
        QStringList texts{list.ItemText(row)};
        for (int column = 1; column < list.ColumnCount(); ++column)
            texts << list.SubItem(row, column);
        rows << texts.join(u'|');
    }
    return rows;
}

} // namespace desk::testing

/*
 * Fake windows that record their input and answer as a test scripts them. RegisterFakeWindows puts
 * them in the catalog; the code under test then opens one by name, hands over its parameters and
 * reads the result back. For the item declaration, lines arrive through givenLines and leave
 * through result, with returnFlag telling whether OK was chosen.
 */
#include "desk/testing/fake_windows.h"

#include "desk/common/window_catalog.h"

#include "platform/core/text.h"
#include "platform/forms/msgbox.h"

namespace desk::testing {

// Builds result as a recordset from fields defined here, without a query; the fields are appended
// before Open, and both OK methods fill them by these names.
FakeItemDeclarationIn::FakeItemDeclarationIn() : forms::Window(QStringLiteral("frmItemDeclarationIn"))
{
    result.AppendField(QStringLiteral("LineNo"), db::FieldType::Long);
    result.AppendField(QStringLiteral("Model"), db::FieldType::Text);
    result.AppendField(QStringLiteral("Description"), db::FieldType::Text);
    result.AppendField(QStringLiteral("Qty"), db::FieldType::Long);
    result.AppendField(QStringLiteral("Remarks"), db::FieldType::Text);
    result.AppendField(QStringLiteral("IDId"), db::FieldType::Double);
    result.Open();
}

void FakeItemDeclarationIn::InitParameter(const QString &idNumber, const QString &name, const QString &company,
                                          const QString &dateIn, const QString &timeIn)
{
    // Cleared first so that a second call does not append: IdentificationNumber reads index 0 and
    // relies on the ID number standing there.
    given.clear();
    for (const QString &text : {idNumber, name, company, dateIn, timeIn})
        given << core::Trim(text);
}

void FakeItemDeclarationIn::PopulateItemDeclarationInDetails()
{
    shownLines.clear();
    // Without a recordset from SetItemDeclarationDetails the list stays empty.
    if (!givenLines)
        return;
    const int description = givenLines->FieldIndex(QStringLiteral("Description"));
    for (long row = 0; row < givenLines->RecordCount(); ++row)
        shownLines << givenLines->ValueAt(row, description).ToString();
}

// Lines are numbered from 1 in list order: "Laptop" and "Cable" become LineNo 1 and 2, both with
// Qty 1. Earlier rows in result are kept, so a second call would number from 1 again behind them.
void FakeItemDeclarationIn::OkWith(const QStringList &descriptions)
{
    int line = 0;
    for (const QString &text : descriptions) {
        result.AddNew();
        result.SetField(QStringLiteral("LineNo"), ++line);
        result.SetField(QStringLiteral("Model"), QStringLiteral("M"));
        result.SetField(QStringLiteral("Description"), text);
        result.SetField(QStringLiteral("Qty"), 1);
        result.SetField(QStringLiteral("Remarks"), QStringLiteral("-"));
        result.SetField(QStringLiteral("IDId"), 0.0);
        result.Update();
    }
    // Set before Unload, so code that runs on closing already finds the OK.
    returnFlag = true;
    Unload();
}

void FakeItemDeclarationIn::OkWithLinesGiven()
{
    // The null test sits in the loop condition, so with no lines given this is an OK with nothing
    // added. Otherwise the six fields are copied as they are, IDId included.
    for (long row = 0; givenLines && row < givenLines->RecordCount(); ++row) {
        result.AddNew();
        for (const char *field : {"LineNo", "Model", "Description", "Qty", "Remarks", "IDId"})
            result.SetField(QLatin1String(field),
                            givenLines->ValueAt(row, givenLines->FieldIndex(QLatin1String(field))));
        result.Update();
    }
    returnFlag = true;
    Unload();
}

void FakeIcPhoto::Form_Load()
{
    // failsToShow is static because the catalog creates the window and the test has no instance to
    // set beforehand; it keeps its value across tests until set back.
    if (failsToShow) {
        forms::ShowError(481, QStringLiteral("Invalid picture"));
        Unload();
    }
}

void RegisterFakeWindows()
{
    RegisterWindow<FakeSafetyTraining>(QStringLiteral("frmSafetyTraining"));
    RegisterWindow<FakeItemDeclarationIn>(QStringLiteral("frmItemDeclarationIn"));
    RegisterWindow<FakeItemDeclarationOut>(QStringLiteral("frmItemDeclarationOut"));
    RegisterWindow<FakePropertyReleaseOut>(QStringLiteral("frmPropertyReleaseOut"));
    RegisterWindow<FakeIcPhoto>(QStringLiteral("frmShowICPic"));
}

} // namespace desk::testing

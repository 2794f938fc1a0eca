/*
 * Checks the named report commands against stored rows: which masters a date range chooses, which
 * lines each keeps, and which errors bad names or values raise. Tests add declarations or releases
 * through helpers, run a command with Run and compare the text that Groups makes of its two
 * levels. The commands live in the program's static environment, so TearDown closes them between
 * tests.
 */
#include "desk/gate/gate_report_data.h"

#include "desk/gate/gate_test_support.h"

#include "platform/core/runtime_error.h"
#include "platform/core/testing/error_of.h"
#include "platform/db/errors.h"

namespace desk::gate {
namespace {

using core::testing::ErrorOf;
using desk::testing::AddDeclaration;
using desk::testing::AddDeclaredLine;
using desk::testing::AddRelease;
using desk::testing::AddReleasedLine;

const QDate Sunday(2026, 1, 4), Monday(2026, 1, 5), Tuesday(2026, 1, 6);

// Each master as "<key column>:<line models>", the lines joined by ','.
QStringList Groups(const ShapedCommand &command, const QString &keyColumn)
{
    const report::DataSource &rows = command.Rows();
    QStringList groups;
    for (int r = 0; r < rows.RowCount(); ++r) {
        // A master without lines still has a child source, one with no rows, which gives the text
        // "NOLINES:".
        const report::DataSource *lines = rows.Child(r, command.ChildName());
        QStringList models;
        for (int l = 0; l < lines->RowCount(); ++l)
            models << lines->ValueAt(l, lines->ColumnIndex("Model")).ToString();
        groups << rows.ValueAt(r, rows.ColumnIndex(keyColumn)).ToString() + ":" + models.join(u',');
    }
    return groups;
}

class DataEnvironmentTest : public desk::testing::GateWindowTest {
protected:
    ShapedCommand &Run(const QString &name, const core::Value &from, const core::Value &to)
    {
        ShapedCommand &command = GateDataEnvironment().Commands(name);
        // Parameters outlive a run, so both are set each time; the spelling "Dateto" also
        // exercises the comparison of names in any letter case.
        command.SetParameter("DateFrom", from);
        command.SetParameter("Dateto", to);
        command.Execute();
        return command;
    }
    void TearDown() override
    {
        // Results are dropped before the base teardown, so no recordset stays open in the static
        // environment.
        for (const char *name : {"ItemMaster", "ItemNotTakenOut", "PropertryMaster", "PropertyNotReturn"})
            GateDataEnvironment().Commands(name).Close();
        GateWindowTest::TearDown();
    }
};

TEST_F(DataEnvironmentTest, ItemCommandsChooseTheRangesDeclarationsWithTheirLines)
{
    const qint64 allOut = AddDeclaration("ALLOUT", true, Monday);
    AddDeclaredLine(allOut, 1, true);
    AddDeclaredLine(allOut, 2, true);
    const qint64 twoInside = AddDeclaration("TWOIN", true, Monday); // left behind
    AddDeclaredLine(twoInside, 1);
    AddDeclaredLine(twoInside, 2, true);
    AddDeclaredLine(twoInside, 3);
    const qint64 onSite = AddDeclaration("ONSITE", false, Monday); // visitor still on site
    AddDeclaredLine(onSite, 1);
    AddDeclaredLine(AddDeclaration("SUNDAY", false, Sunday), 1);
    AddDeclaredLine(AddDeclaration("TUESDAY", false, Tuesday), 1);
    AddDeclaration("NOLINES", false, Monday);

    // Both ends of the range are the Monday, so the Sunday and Tuesday declarations drop out,
    // while one without lines still counts.
    EXPECT_EQ(Groups(Run("ItemMaster", "05 Jan 2026", "05 Jan 2026"), "IDNo"),
              QStringList({"ALLOUT:M1,M2", "TWOIN:M1,M2,M3", "ONSITE:M1", "NOLINES:"}));
    // ALLOUT has no line left inside and NOLINES has none at all, so both masters go; TWOIN loses
    // just its second line, which was taken out.
    EXPECT_EQ(Groups(Run("itemnottakenout", "05 Jan 2026", "05 Jan 2026"), "IDNo"),
              QStringList({"TWOIN:M1,M3", "ONSITE:M1"}));
    // Four on Monday plus one on each neighbouring day makes six, so the first and last day are
    // included.
    EXPECT_EQ(Groups(Run("ItemMaster", Sunday, Tuesday), "IDNo").size(), 6);
    EXPECT_EQ(Groups(Run("ItemMaster", "07 Jan 2026", "31 Jan 2026"), "IDNo"), QStringList());
}

TEST_F(DataEnvironmentTest, PropertyCommandsChooseOnlyUnreturnedReturnableLinesWhenNarrowed)
{
    const qint64 keepsAll = AddRelease("B1", "E1", Monday);
    AddReleasedLine(keepsAll, 1, false);
    AddReleasedLine(keepsAll, 2, false);
    const qint64 halfBack = AddRelease("B2", "E2", Monday);
    AddReleasedLine(halfBack, 1, true, true);
    AddReleasedLine(halfBack, 2, true);
    AddReleasedLine(halfBack, 3, false);
    AddReleasedLine(AddRelease("B3", "E3", Tuesday), 1, true);

    EXPECT_EQ(Groups(Run("PropertryMaster", "05 Jan 2026", "05 Jan 2026"), "BearerIDNo"),
              QStringList({"B1:M1,M2", "B2:M1,M2,M3"}));
    // B1 has no returnable line and drops out. Of B2's lines the first is back and the third is
    // not returnable, which leaves M2.
    EXPECT_EQ(Groups(Run("PropertyNotReturn", "05 Jan 2026", "06 Jan 2026"), "BearerIDNo"),
              QStringList({"B2:M2", "B3:M1"}));
}

TEST_F(DataEnvironmentTest, NamesAndValuesThatAreNotTheCommandsRaise)
{
    ShapedCommand &command = GateDataEnvironment().Commands("ITEMMASTER");
    const struct {
        const char *what;
        std::function<void()> call;
        long error;
    } cases[] = {
        {"unknown command", [] { GateDataEnvironment().Commands("ItemDetail"); }, db::errors::ItemNotFound},
        {"unknown parameter", [&] { command.SetParameter("DateIn", Monday); }, db::errors::ItemNotFound},
        {"text that is no day",
         [&] {
             // SetParameter stores a bad day without complaint; the error comes from Execute, so
             // the case has to run the command.
             command.SetParameter("DATEFROM", "31 Feb 2026");
             command.SetParameter("dateto", "05 Jan 2026");
             command.Execute();
         },
         core::errors::TypeMismatch},
        {"a day pasted into the text",
         [&] {
             command.SetParameter("DateFrom", "05 Jan 2026' OR '1'='1");
             command.Execute();
         },
         core::errors::TypeMismatch},
        {"rows before a run", [&] { command.Rows(); }, db::errors::ObjectClosed},
    };
    // The cases share one command and run in order: both failed runs closed any earlier result, so
    // the last case finds no rows.
    for (const auto &c : cases)
        EXPECT_EQ(ErrorOf(c.call), c.error) << c.what;
}

} // namespace
} // namespace desk::gate

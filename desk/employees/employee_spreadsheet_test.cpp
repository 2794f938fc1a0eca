/*
 * Drives the export and import through the profile window's buttons, with every expected message
 * box scripted in order, and then compares the files and the Employee table with what they should
 * hold. Exports are read back by the program's own reader and, where the office suite is
 * installed, by that suite as well. Imports start from a renamed export or from a workbook the
 * suite made out of CSV lines. Tests that need the suite skip the rest when it is absent, so the
 * checks that do without it stand first.
 */
#include "desk/employees/employee_spreadsheet.h"
#include "desk/employees/employee_test_rows.h"
#include "desk/employees/frm_employee_profile.h"

#include "desk/base/session.h"
#include "desk/testing/desk_test.h"
#include "desk/testing/rows.h"
#include "platform/spreadsheet/testing/office.h"
#include "platform/spreadsheet/workbook.h"

#include "platform/core/codepage.h"
#include "platform/core/runtime_error.h"
#include "platform/db/connection.h"
#include "platform/db/fault.h"
#include "platform/db/recordset.h"
#include "platform/forms/testing.h"

#include <QFile>

namespace desk::testing {
namespace {

using forms::testing::Click;
using forms::testing::ExpectedBox;
using forms::testing::ScriptedMessageBoxes;

// Button runs one click in a window of its own, and Export and Import add the confirmation boxes
// around it. What a test checks afterwards is therefore in the file or the table, not in a window.
class EmployeeSpreadsheetTest : public DeskTest {
protected:
    EmployeeSpreadsheetTest() : DeskTest(Start::OpenTables) {}
    void SetUp() override
    {
        DeskTest::SetUp();
        PasswordsRow(QStringLiteral("ADMIN"), 1, core::Value()).Insert();
        // VIEWER lacks the right to modify, which the import has to respect; the other steps run
        // as ADMIN.
        PasswordsRow(QStringLiteral("VIEWER"), 2, core::Value()).Set("usrModify", false).Insert();
        CurrentSession().CurrentUserId = QStringLiteral("ADMIN");
    }
    // Two employees chosen for their edge cases: leading zeros in number, badge and telephone,
    // blanks around a name and a badge, a number that ends in a blank, a letter outside ASCII, and
    // columns left Null.
    void AddStaff()
    {
        EmployeeRow(QStringLiteral("00123"), QStringLiteral(" Ann Lee "))
            .Set("empBadge", " 0042 ")
            .Set("empHP", "0123456789")
            .Set("empPhone", "03-555")
            .Set("empEmail", "ann@site.test")
            .Set("empVehicleNo", "1234")
            .Insert();
        EmployeeRow(QStringLiteral("E2 "), QStringLiteral("Zoë Tan"), QStringLiteral("ENG")).Insert(); // the rest Null
    }
    static QStringList Employees() { return EmployeeTableRows(); }
    // The button is given as a member pointer because the window exists only inside this call. The
    // script stands before the click, since the boxes come up while the click runs.
    void Button(forms::CommandButton FrmEmployeeProfile::*button, std::vector<ExpectedBox> expected)
    {
        FrmEmployeeProfile window;
        window.Show();
        ScriptedMessageBoxes script(std::move(expected));
        Click(window.*button);
    }
    void Export()
    {
        Button(&FrmEmployeeProfile::cmdExport,
               {Box(QStringLiteral("Are you sure you want export employee data to excel file?"), forms::VbQuestion,
                    forms::VbYes),
                Done(QStringLiteral("Exporting Process Completed!"))});
    }
    // Takes only the boxes that follow the question, which is answered Yes here. An import refused
    // before the question has to go through Button instead.
    void Import(std::vector<ExpectedBox> after)
    {
        std::vector<ExpectedBox> expected{
            Box(QStringLiteral("Are you sure you want import employee data from excel file?"), forms::VbQuestion,
                forms::VbYes)};
        expected.insert(expected.end(), after.begin(), after.end());
        Button(&FrmEmployeeProfile::cmdImport, std::move(expected));
    }
    // The title is emptied because these boxes carry the program's own title, unlike those Box
    // describes by itself.
    static ExpectedBox Done(const QString &text)
    {
        ExpectedBox box = Box(text, forms::VbInformation);
        box.title = QString();
        return box;
    }
    static ExpectedBox Loaded() { return Box(QStringLiteral("Loading Process Completed!"), forms::VbExclamation); }
    // An employee.xls as the office suite saves it, from CSV lines; the
    // number and telephone columns as text.
    bool OfficeWorkbook(const QByteArray &csv, const char *textColumns = "1/2/3/2/6/2/7/2")
    {
        // textColumns lists pairs of a column, counted from 1, and the 2 that makes it text. The
        // default marks columns 1, 3, 6 and 7: badgeNo, empNo, empHP and empPhone. A sheet with
        // another column order has to pass its own list, or a number such as 007 may lose its
        // zeros.
        QFile file(File(QStringLiteral("employee.csv")));
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(csv);
        // Closed before the conversion, so that the suite finds all the lines on disk.
        file.close();
        return !spreadsheet::testing::Convert(file.fileName(), QStringLiteral("xls"), Folder(),
                                              QStringLiteral("CSV:44,34,76,1,") + QLatin1String(textColumns))
                    .isEmpty();
    }
};

TEST_F(EmployeeSpreadsheetTest, TheExportIsReadBackWithTheSameCellsByUsAndByTheOfficeSuite)
{
    // With an empty table the user is still asked first, then told that there is no data, and no
    // file appears.
    Button(&FrmEmployeeProfile::cmdExport,
           {Box(QStringLiteral("Are you sure you want export employee data to excel file?"), forms::VbQuestion,
                forms::VbYes),
            Box(QStringLiteral("There is no data in Employee table"), forms::VbExclamation)});
    EXPECT_FALSE(QFile::exists(ExportFilePath()));
    AddStaff();
    Export();
    // The sheet goes by the name of the file, without its extension.
    const spreadsheet::Table table = spreadsheet::ReadSheet(ExportFilePath(), QStringLiteral("employeeExport"));
    EXPECT_EQ(table.columns,
              QStringList({"badgeNo", "empName", "empNo", "empDept", "empEmail", "empHP", "empPhone", "empVehicleNo"}));
    ASSERT_EQ(table.rows.size(), 2u);
    QStringList cells;
    for (const auto &row : table.rows)
        for (const core::Value &v : row)
            cells << v.ToString();
    // The badge " 0042 " comes out trimmed, while the name " Ann Lee " and the number "E2 " keep
    // their blanks. Columns that are Null in the table are empty texts in the file.
    EXPECT_EQ(cells, QStringList({"0042", " Ann Lee ", "00123", "ADM", "ann@site.test", "0123456789", "03-555", "1234",
                                  "", "Zoë Tan", "E2 ", "ENG", "", "", "", ""}));
    // The vehicle column is written by value, so the text "1234" becomes a number, whereas the
    // badge, a text column, keeps its zeros.
    EXPECT_EQ(table.rows[0][7], core::Value(qint64(1234))); // by value: a number

    if (!spreadsheet::testing::OfficeAvailable())
        GTEST_SKIP() << "the office suite is not installed";
    const QString csv = spreadsheet::testing::Convert(ExportFilePath(), QStringLiteral("csv"), Folder());
    ASSERT_FALSE(csv.isEmpty());
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Its text comes in the Windows-1252 code page.
    EXPECT_EQ(core::FromAnsi(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
              QStringList({"badgeNo,empName,empNo,empDept,empEmail,empHP,empPhone,empVehicleNo",
                           "0042, Ann Lee ,00123,ADM,ann@site.test,0123456789,03-555,1234", ",Zoë Tan,E2 ,ENG,,,,"}));
}

TEST_F(EmployeeSpreadsheetTest, TheRenamedExportLoadsBackIntoAnEmptyTable)
{
    AddStaff();
    Export();
    // Emptied first, so that the rows found afterwards can come only from the file.
    DbConnection().Execute(QStringLiteral("DELETE FROM Employee"));
    // Copying is enough to make an export importable: the same file read as employeeExport above
    // is now found to hold the sheet "employee".
    ASSERT_TRUE(QFile::copy(ExportFilePath(), ImportFilePath()));
    Import({Loaded()});
    // Both employees are new to the table, so the name loses its blanks. The number keeps its own,
    // and the former Nulls are now empty texts.
    EXPECT_EQ(Employees(),
              QStringList({"00123|Ann Lee|0042|ADM|ann@site.test|0123456789|03-555|1234", "E2 |Zoë Tan||ENG||||"}));
    // Loaded again over the same table, the number as stored finds each one.
    Import({Loaded()});
    // Still two rows: "E2 " was found with its blank and updated. Had the number been trimmed on
    // the way, a further employee could have been added.
    EXPECT_EQ(Employees().size(), 2);
}

// An employee with a value the file cannot hold is left out and named; the
// others are exported whole, as another reader finds them.
TEST_F(EmployeeSpreadsheetTest, AValueTheFileCannotHoldLeavesOutThatEmployeeAloneAndNamesIt)
{
    AddStaff();
    // One case for each limit: a letter the code page lacks, and a text of 248 characters, one
    // more than a cell holds.
    const struct {
        const char *number;
        const char *column;
        QString value;
        QString why;
    } cases[] = {
        {"P1", "empName", QStringLiteral("Łukasz Żółć"),
         QStringLiteral("Overflow: \"Ł\" is not a character of the Windows-1252 code page")},
        {"P2", "empVehicleNo", QString(248, 'V'),
         QStringLiteral("Overflow: a text of 248 characters, where a cell holds 247")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.number);
        // Set comes after the default name, so in the first case the unfit value replaces it.
        EmployeeRow(QLatin1String(c.number), QStringLiteral("Name")).Set(c.column, c.value).Insert();
        Button(&FrmEmployeeProfile::cmdExport,
               {Box(QStringLiteral("Are you sure you want export employee data to excel file?"), forms::VbQuestion,
                    forms::VbYes),
                Done(QStringLiteral("Exporting Process Completed!")),
                Box(QStringLiteral("These employees were not exported: the file cannot hold one of their values.\n"
                                   "%1, column %2: %3")
                        .arg(QLatin1String(c.number), QLatin1String(c.column), c.why),
                    forms::VbExclamation)});
        const spreadsheet::Table table = spreadsheet::ReadSheet(ExportFilePath(), QStringLiteral("employeeExport"));
        // The two good employees are there and the unfit one has no row, not even a partly filled
        // one.
        ASSERT_EQ(table.rows.size(), 2u);
        const int number = table.Column(QStringLiteral("empNo"));
        EXPECT_EQ(table.rows[0][size_t(number)].ToString(), QStringLiteral("00123"));
        EXPECT_EQ(table.rows[1][size_t(number)].ToString(), QStringLiteral("E2 "));
        if (spreadsheet::testing::OfficeAvailable()) {
            const QString csv = spreadsheet::testing::Convert(ExportFilePath(), QStringLiteral("csv"), Folder());
            QFile read(csv);
            ASSERT_TRUE(read.open(QIODevice::ReadOnly));
            EXPECT_EQ(
                core::FromAnsi(read.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                QStringList({"badgeNo,empName,empNo,empDept,empEmail,empHP,empPhone,empVehicleNo",
                             "0042, Ann Lee ,00123,ADM,ann@site.test,0123456789,03-555,1234", ",Zoë Tan,E2 ,ENG,,,,"}));
        }
        // Removed again, so that the next export has just one unfit employee to name.
        DbConnection().Execute(QStringLiteral("DELETE FROM Employee WHERE empNo = ?"), {QString::fromLatin1(c.number)});
    }
}

// A workbook of another code page: the rows whose letters every typed box
// refuses, and a number Employee Profile refuses, are not taken and are
// named, the rest are; the export then goes for everyone.
TEST_F(EmployeeSpreadsheetTest, TheImportTakesWhatTheDeskCanKeepAndNamesEachRowItLeft)
{
    if (!spreadsheet::testing::OfficeAvailable())
        GTEST_SKIP() << "the office suite is not installed";
    // P01 is on row 2, below the header. P02 and P06 are the rows to be taken, as ë belongs to
    // Windows-1252.
    ASSERT_TRUE(OfficeWorkbook("badgeNo,empName,empNo,empDept,empEmail,empHP,empPhone,empVehicleNo\n"
                               "B1,Łukasz Nowak,P01,ENG,,,,\n"
                               "B2,Zoë Tan,P02,ENG,,,,\n"
                               "B3,Ewa Dąbrowska,P03,ADM,,,,\n"
                               "B4,Tomáš Černý,P04,ADM,,,,\n"
                               "B5,Jiří Novák,P05,STO,,,,\n"
                               "B6,Ann Lee,P06,STO,,,,\n"
                               "B7,Piotr,P07,Dział Ś,,,,\n"
                               "B8,Ola,P'08,STO,,,,\n"));
    const auto refused = [](int row, const char *number, const char *column, const char *letter) {
        return QStringLiteral("row %1 (employee %2, column %3): ")
                   .arg(row)
                   .arg(QLatin1String(number), QLatin1String(column)) +
               core::NotInAnsiMessage(QString::fromUtf8(letter));
    };
    const auto numbered = [](int row, const char *number, const char *why) {
        return QStringLiteral("row %1 (employee %2, column empNo): %3").arg(row).arg(QLatin1String(number), why);
    };
    // Each row is named by its first unfit letter, not by its first accented one. In "Tomáš Černý"
    // á and š belong to the code page, so Č is reported; in "Jiří Novák" it is ř, and in "Dział Ś"
    // the ł before the Ś. P'08 has storable letters throughout and fails on the apostrophe alone.
    Import({Loaded(),
            Box(QStringLiteral("These rows of employee.xls were not taken:\n") +
                    QStringList{refused(2, "P01", "empName", "Ł"), refused(4, "P03", "empName", "ą"),
                                refused(5, "P04", "empName", "Č"), refused(6, "P05", "empName", "ř"),
                                refused(8, "P07", "empDept", "ł"), numbered(9, "P'08", "Invalid character detected!")}
                        .join(QLatin1Char('\n')),
                forms::VbExclamation)});
    EXPECT_EQ(Employees(), QStringList({"P02|Zoë Tan|B2|ENG||||", "P06|Ann Lee|B6|STO||||"}));
    // Export scripts no box about employees left out, so each one the import took must fit the
    // file.
    Export();
}

TEST_F(EmployeeSpreadsheetTest, AnOfficeWorkbookAddsNewEmployeesAndUpdatesKnownOnes)
{
    if (!spreadsheet::testing::OfficeAvailable())
        GTEST_SKIP() << "the office suite is not installed";
    // Starts with a mail address, to show that an empty cell in the sheet overwrites a stored
    // value.
    EmployeeRow(QStringLiteral("E1"), QStringLiteral("Old Name"), QStringLiteral("OLD"))
        .Set("empEmail", "old@x")
        .Insert();
    // The columns stand in another order, EMPNO is in capitals and Extra is unknown to the import.
    // The row "Nobody" has no number and is passed over without a word.
    ASSERT_TRUE(OfficeWorkbook("empName,EMPNO,empDept,empEmail,badgeNo,empHP,empPhone,empVehicleNo,Extra\n"
                               "\" New Name \",E1,\" ENG \",,B1,011,,\" V 1 \",x\n"
                               "Nobody,,ADM,,,,,,\n"
                               "\" Cy \",007,STO,cy@x,,,,,\n",
                               "2/2/5/2/6/2/7/2"));
    Import({Loaded()});
    // E1 was updated and keeps the blanks of its name, while 007 was inserted and lost them.
    // Department and vehicle are trimmed either way, and old@x is gone.
    EXPECT_EQ(Employees(), QStringList({"007|Cy||STO|cy@x|||", "E1| New Name |B1|ENG||011||V 1"}));
}

TEST_F(EmployeeSpreadsheetTest, AWorkbookThatCannotBeLoadedLeavesTheTableAsItWas)
{
    EmployeeRow(QStringLiteral("E1"), QStringLiteral("Kept")).Insert();
    const QString missing = QStringLiteral(
        "Please make sure the source file named employee.xls is stored under the application folder!");
    Import({Box(missing, forms::VbExclamation)});
    // A plain text under the workbook's name: the file exists, so the message is about its format,
    // not about its absence.
    QFile text(ImportFilePath());
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("empNo,empName\nE9,Nine\n");
    text.close();
    Import({Box(QStringLiteral("Wrong Excel file version detected."), forms::VbExclamation)});
    // A dash marks a column that was never set, so this also shows that no failed import turned a
    // Null into an empty text.
    EXPECT_EQ(Employees(), QStringList({"E1|Kept|-|ADM|-|-|-|-"}));
    CurrentSession().CurrentUserId = QStringLiteral("VIEWER");
    // The right is checked before the question, hence Button with the refusal as its only box.
    Button(&FrmEmployeeProfile::cmdImport,
           {Box(QStringLiteral("User is not allowed to perform Edit task."), forms::VbExclamation)});
    CurrentSession().CurrentUserId = QStringLiteral("ADMIN");

    if (!spreadsheet::testing::OfficeAvailable())
        GTEST_SKIP() << "the office suite is not installed";
    // The text file has to go, so that the next import can read only the new workbook.
    ASSERT_TRUE(QFile::remove(ImportFilePath()));
    // The header lacks empEmail and there is a row below it, so the import stops before it writes
    // anything.
    ASSERT_TRUE(OfficeWorkbook("badgeNo,empName,empNo,empDept,empHP,empPhone,empVehicleNo\nB,New,E5,ADM,,,\n"));
    Import({ErrorBox(3265, QStringLiteral("Item cannot be found in the collection corresponding to the requested "
                                          "name or ordinal. (empEmail)"))});
    EXPECT_EQ(Employees(), QStringList({"E1|Kept|-|ADM|-|-|-|-"}));
    // A row that the database refuses undoes the rows before it.
    ASSERT_TRUE(QFile::remove(ImportFilePath()));
    ASSERT_TRUE(OfficeWorkbook("badgeNo,empName,empNo,empDept,empEmail,empHP,empPhone,empVehicleNo\n"
                               "B,New,E5,ADM,,,,\nB,Six,E6,ADM,,,,\n"));
    {
        // The lookup and insert of E5 and the lookup of E6 run before this call. A database call
        // added on the way shifts the count and needs a new number here.
        db::testing::FailNthCall fail(5); // the second insert
        Import({InjectedFailureBox()});
        // Without this check an import that never reached the failing call could go unnoticed.
        EXPECT_TRUE(fail.Fired());
    }
    // E5 had been inserted without error and is gone again, together with E6.
    EXPECT_EQ(Employees(), QStringList({"E1|Kept|-|ADM|-|-|-|-"}));
}

} // namespace
} // namespace desk::testing

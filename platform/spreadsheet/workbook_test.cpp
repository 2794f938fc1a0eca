/*
 * Checks ReadSheet and Table::Column from files on disk to typed cells. The Biff2 builder chains
 * records into a byte stream, WorkbookTest::Write puts the stream into a temporary folder, and the
 * tests read it back by path and sheet name. Since a BIFF2 sheet goes by its file's stem, the file
 * name a test picks also decides the sheet name it must ask for. Errors are compared by number,
 * and in one test by description as well. Checks that need the office suite are skipped where it
 * is not installed.
 */
#include "platform/spreadsheet/workbook.h"

#include "platform/spreadsheet/testing/office.h"

#include "platform/core/runtime_error.h"
#include "platform/core/testing/error_of.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>

namespace spreadsheet {
namespace {

using core::testing::ErrorOf;

// BIFF2 records built by hand, as a worksheet file holds them.
class Biff2 {
public:
    // Starts the stream with the record that IsBiff2 looks for. The explicit size keeps the zero
    // bytes, at which a plain literal would be cut off.
    Biff2() { Record(0x0009, QByteArray("\x02\x00\x10\x00", 4)); }
    Biff2 &Text(int row, int column, const QByteArray &ansi)
    {
        // The length goes into a single byte before the text, so ansi may hold at most 255 bytes.
        return Record(0x0004, Cell(row, column) + char(ansi.size()) + ansi);
    }
    Biff2 &Integer(int row, int column, quint16 value) { return Record(0x0002, Cell(row, column) + Word(value)); }
    Biff2 &Number(int row, int column, double value)
    {
        QByteArray bytes(8, '\0');
        // Goes through the bit pattern, so that the bytes come out in little-endian order, as the
        // reader expects them, on a host of either byte order.
        quint64 bits;
        std::memcpy(&bits, &value, 8);
        qToLittleEndian(bits, bytes.data());
        return Record(0x0003, Cell(row, column) + bytes);
    }
    // Gives the reader a cell that exists but is Null, which is how a test gets a row with entries
    // and no values.
    Biff2 &Blank(int row, int column) { return Record(0x0001, Cell(row, column)); }
    Biff2 &CodePage(quint16 page) { return Record(0x0042, Word(page)); }
    // Appends bytes without adding an id or a length, so a test can plant a record whose length is
    // wrong for its kind.
    Biff2 &Raw(const QByteArray &bytes)
    {
        bytes_ += bytes;
        return *this;
    }
    // Returns a copy with the end-of-file record added; the builder itself stays unended.
    QByteArray end() const { return bytes_ + QByteArray("\x0A\x00\x00\x00", 4); }
    const QByteArray &Unended() const { return bytes_; }

private:
    // Low byte first: 300 is 0x012C and becomes 2C 01.
    static QByteArray Word(quint16 v) { return QByteArray(1, char(v & 0xFF)) + char(v >> 8); }
    static QByteArray Cell(int row, int column)
    {
        // Two bytes of row, two of column and three of attributes make the seven bytes the reader
        // skips to reach the value.
        return Word(quint16(row)) + Word(quint16(column)) + QByteArray(3, '\0');
    }
    Biff2 &Record(quint16 id, const QByteArray &body)
    {
        // The length counts the body alone, without these four leading bytes, because the reader
        // steps over them before it applies the length.
        bytes_ += Word(id) + Word(quint16(body.size())) + body;
        return *this;
    }
    QByteArray bytes_;
};

// GoogleTest builds a new fixture for each test, so files of the same name in two tests do not
// meet.
class WorkbookTest : public ::testing::Test {
protected:
    QString Write(const QString &name, const QByteArray &bytes)
    {
        // Opening for writing truncates, so a loop can reuse one name. The file is flushed and
        // closed as the function returns, before ReadSheet opens it.
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(WorkbookTest, ABiff2SheetIsNamedAfterItsFileAndReadsItsKindsOfCell)
{
    // Row 2 holds just a blank cell and is dropped, so sheet row 3 comes back as rows[1]. The
    // header ends at column 2, so the text in column 7 is ignored. There is no CODEPAGE record, so
    // E9 and 80 are read as é and € of Windows-1252.
    const QString path = Write(QStringLiteral("Employee.xls"), Biff2()
                                                                   .Text(0, 0, "empNo")
                                                                   .Text(0, 1, "empName")
                                                                   .Text(0, 2, "Qty")
                                                                   .Text(1, 0, "00123")
                                                                   .Text(1, 1, "Ren\xE9 \x80")
                                                                   .Number(1, 2, 123.0)
                                                                   .Blank(2, 0) // a row of empty cells is no row
                                                                   .Integer(3, 0, 300)
                                                                   .Number(3, 2, -4.5)
                                                                   .Text(3, 7, "beyond the header")
                                                                   .end());
    const Table table = ReadSheet(path, QStringLiteral("EMPLOYEE"));
    EXPECT_EQ(table.columns, QStringList({"empNo", "empName", "Qty"}));
    ASSERT_EQ(table.rows.size(), 2u);
    EXPECT_EQ(table.rows[0][0], core::Value(QStringLiteral("00123")));
    EXPECT_EQ(table.rows[0][1], core::Value(QStringLiteral("René €")));
    // Stored as the double 123.0, but a whole number, so it comes back as qint64.
    EXPECT_EQ(table.rows[0][2], core::Value(qint64(123)));
    EXPECT_EQ(table.rows[0][2].ToString(), QStringLiteral("123"));
    EXPECT_EQ(table.rows[1][0], core::Value(qint64(300)));
    // The sheet has no record for this cell; the row still has a value for it, which is Null.
    EXPECT_TRUE(table.rows[1][1].IsNull());
    EXPECT_EQ(table.rows[1][2], core::Value(-4.5));
    EXPECT_EQ(table.Column(QStringLiteral("EMPNAME")), 1);
    EXPECT_EQ(table.Column(QStringLiteral("badgeNo")), -1);
}

// A sheet's texts are read in the code page its CODEPAGE record declares.
TEST_F(WorkbookTest, ABiff2SheetIsReadInTheCodePageItDeclares)
{
    // The bytes mean something else in Windows-1252, where B3 is ³ and not ł, so ignoring the
    // declared page would fail the Central European and Cyrillic cases. The literal "A\xAA" "B" is
    // split because a B right after the escape would be taken as another hex digit.
    const struct {
        const char *name;
        quint16 page;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"CentralEuropean", 1250, "\xA3ukasz \xAF\xF3\xB3\xE6", QStringLiteral("Łukasz Żółć")},
        {"Cyrillic", 1251, "\xC8\xE2\xE0\xED", QStringLiteral("Иван")},
        {"WesternAsBiff2WritesIt", 0x8001, "Ren\xE9 \x80", QStringLiteral("René €")},
        {"AByteThePageLacks", 1253,
         "A\xAA"
         "B",
         QStringLiteral("A\uFFFDB")},
    };
    for (const auto &c : cases) {
        // The CODEPAGE record comes before the texts because the reader applies it to the labels
        // that follow it.
        const QString path = Write(QStringLiteral("employee.xls"),
                                   Biff2().CodePage(c.page).Text(0, 0, "empName").Text(1, 0, c.bytes).end());
        const Table table = ReadSheet(path, QStringLiteral("employee"));
        ASSERT_EQ(table.rows.size(), 1u) << c.name;
        EXPECT_EQ(table.rows[0][0], core::Value(c.text)) << c.name;
    }
    // One the reader cannot decode is not read as another.
    const QString unknown = Write(QStringLiteral("employee.xls"), Biff2().CodePage(1200).Text(0, 0, "empName").end());
    // The reader has no one-byte codec for 1200 and gives up on the whole stream, which ReadSheet
    // reports as a file that is not a workbook.
    EXPECT_EQ(ErrorOf([&] { ReadSheet(unknown, QStringLiteral("employee")); }), core::errors::Unspecified);

    // The office suite reads the declared page the same way.
    if (!testing::OfficeAvailable())
        GTEST_SKIP() << "the office suite is not installed";
    const QString path = Write(QStringLiteral("polish.xls"),
                               Biff2().CodePage(1250).Text(0, 0, "empName").Text(1, 0, cases[0].bytes).end());
    // Convert takes the part before the first colon as the extension, so the result is polish.csv
    // beside the input.
    const QString csv = testing::Convert(path, QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), dir.path());
    ASSERT_FALSE(csv.isEmpty());
    QFile text(csv);
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    // Trimming drops the line end after the last row, which is not part of the cell.
    EXPECT_EQ(QString::fromUtf8(text.readAll()).trimmed(), QStringLiteral("empName\nŁukasz Żółć"));
}

// Whole numbers read back without a fraction or an exponent, up to the
// largest a double holds as a whole number of 64 bits.
TEST_F(WorkbookTest, WholeNumbersReadAsIntegersWithoutAnExponent)
{
    const QString path = Write(QStringLiteral("employee.xls"), Biff2()
                                                                   .Text(0, 0, "n")
                                                                   .Number(1, 0, 1e15)
                                                                   .Number(2, 0, 123456789012345678.0)
                                                                   .Number(3, 0, -9.2e18)
                                                                   .Number(4, 0, 1e19)
                                                                   .Number(5, 0, 2.5)
                                                                   .end());
    const Table table = ReadSheet(path, QStringLiteral("employee"));
    QStringList read;
    // Row 0 of the sheet is the header, so the value written at sheet row 1 is the first one here.
    for (const auto &row : table.rows)
        read << row[0].ToString();
    // Doubles near 1.2e17 are 16 apart, so 123456789012345678 is held as 123456789012345680, and
    // that is the value to expect. -9.2e18 still lies within 2^63, about 9.22e18, and so reads as
    // an integer.
    EXPECT_EQ(read.mid(0, 3), QStringList({"1000000000000000", "123456789012345680", "-9200000000000000000"}));
    // 1e19 is above 2^63, so NumberCell keeps it as a double; the type is checked here and not the
    // text.
    EXPECT_FALSE(std::holds_alternative<qint64>(table.rows[3][0].storage())); // beyond 64 bits
    EXPECT_EQ(table.rows[4][0], core::Value(2.5));
}

TEST_F(WorkbookTest, TellsAMissingSheetFromAFileThatIsNoWorkbook)
{
    const QByteArray sheet = Biff2().Text(0, 0, "empNo").end();
    // Losing six bytes takes the four of the end record and two of the label, whose length says 13
    // bytes where 11 are left. In short.xls a label has a body of three bytes, less than the seven
    // of a cell header. In label.xls the header fits, but the text claims five bytes and none
    // follow.
    struct Case {
        const char *name;
        QByteArray bytes; // null: no file at all
        long error;
    } cases[] = {
        {"other.xls", sheet, core::errors::ErrorsOccurred},
        {"missing.xls", QByteArray(), core::errors::ErrorsOccurred},
        {"notes.xls", "empNo,empName\n00123,Tan\n", core::errors::Unspecified},
        {"cut.xls", sheet.left(sheet.size() - 6), core::errors::Unspecified},
        {"short.xls", Biff2().Raw(QByteArray("\x04\x00\x03\x00\x00\x00\x00", 7)).end(), core::errors::Unspecified},
        {"label.xls", Biff2().Raw(QByteArray("\x04\x00\x08\x00\x00\x00\x00\x00\x00\x00\x00\x05", 12)).end(),
         core::errors::Unspecified},
        {"empty.xls", QByteArray(""), core::errors::Unspecified},
    };
    for (const Case &c : cases) {
        // QByteArray() is null and leaves the file unwritten, while QByteArray("") is empty but
        // not null and makes a file of no bytes.
        const QString path = c.bytes.isNull() ? dir.filePath(QLatin1String(c.name))
                                              : Write(QLatin1String(c.name), c.bytes);
        const QString stem = QString::fromLatin1(c.name).section(QLatin1Char('.'), 0, 0);
        // Except for other.xls the sheet asked for matches the file's stem, so a wrong name cannot
        // be the cause of the error.
        const QString sheetName = stem == QLatin1String("other") ? QStringLiteral("employee") : stem;
        EXPECT_EQ(ErrorOf([&] { ReadSheet(path, sheetName); }), c.error) << c.name;
    }
}

// The error for a workbook that is not there names the file, not a sheet.
TEST_F(WorkbookTest, AMissingWorkbookOrAFolderInItsPlaceIsNamed)
{
    const QString missing = dir.filePath(QStringLiteral("employee.xls"));
    const QString folder = dir.filePath(QStringLiteral("folder.xls"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.xls")));
    const struct {
        QString path;
        QString description;
    } cases[] = {
        {missing, QStringLiteral("The workbook file '%1' does not exist.").arg(missing)},
        {folder, QStringLiteral("'%1' is a folder, not a workbook file.").arg(folder)},
    };
    for (const auto &c : cases) {
        // Caught by hand because the description is compared as well: a missing file and a missing
        // sheet share one error number, and the text tells them apart.
        try {
            ReadSheet(c.path, QStringLiteral("employee"));
            ADD_FAILURE() << "no error";
        } catch (const core::RuntimeError &e) {
            EXPECT_EQ(e.Number(), core::errors::ErrorsOccurred);
            EXPECT_EQ(e.Description(), c.description);
        }
    }
}

TEST_F(WorkbookTest, AnUnendedBiff2StreamStillGivesItsCells)
{
    // The last record is whole and just the end record is absent, unlike cut.xls above, where a
    // record is broken off. The reader's loop stops once fewer than four bytes remain.
    const QString path = Write(QStringLiteral("employee.xls"), Biff2().Text(0, 0, "empNo").Text(1, 0, "7").Unended());
    const Table table = ReadSheet(path, QStringLiteral("employee"));
    ASSERT_EQ(table.rows.size(), 1u);
    // Written as a label, the digit stays text and does not become a number.
    EXPECT_EQ(table.rows[0][0], core::Value(QStringLiteral("7")));
}

TEST_F(WorkbookTest, AnOfficeWorkbookIsReadByItsSheetName)
{
    if (!testing::OfficeAvailable())
        GTEST_SKIP() << "the office suite is not installed";
    QFile csv(dir.filePath(QStringLiteral("Staff.csv")));
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write("empNo,empName,Qty\n00123,Zoë Tan,42\n,,4.5\n,,1000000000000000\n");
    // Closing flushes the text to disk; the office process started next would otherwise find the
    // file incomplete.
    csv.close();
    // Column 1 as text, so that its leading zeros stay.
    const QString made = testing::Convert(csv.fileName(), QStringLiteral("xls"), dir.path(),
                                          QStringLiteral("CSV:44,34,76,1,1/2"));
    ASSERT_FALSE(made.isEmpty());

    // The sheet is found as Staff, the stem of the CSV file, in any letter case.
    const Table table = ReadSheet(made, QStringLiteral("staff"));
    EXPECT_EQ(table.columns, QStringList({"empNo", "empName", "Qty"}));
    ASSERT_EQ(table.rows.size(), 3u);
    EXPECT_EQ(table.rows[0][0], core::Value(QStringLiteral("00123")));
    EXPECT_EQ(table.rows[0][1], core::Value(QStringLiteral("Zoë Tan")));
    // The result is a qint64 whether FreeXL reports the cell as an integer or as a double, since
    // NumberCell turns whole doubles into integers.
    EXPECT_EQ(table.rows[0][2], core::Value(qint64(42)));
    // An empty CSV field reads as Null and not as empty text; the row is kept because it has a
    // Qty.
    EXPECT_TRUE(table.rows[1][0].IsNull());
    EXPECT_EQ(table.rows[1][2], core::Value(4.5));
    EXPECT_EQ(table.rows[2][2].ToString(), QStringLiteral("1000000000000000"));
    // The same file under a wrong sheet name shows that the FreeXL route also reports a missing
    // sheet, not a bad file.
    EXPECT_EQ(ErrorOf([&] { ReadSheet(made, QStringLiteral("employee")); }), core::errors::ErrorsOccurred);
}

} // namespace
} // namespace spreadsheet

/*
 * Checks the spreadsheet writer byte by byte against records spelled out in hex, then its errors
 * and its handling of the file on disk. The cell tests go through Cells, which runs a write on a
 * fresh ExcelFile and looks at the bytes in memory without closing it. The tests that call
 * CloseFile look at the disk instead: the content, the size and the mode of the target.
 */
#include "desk/employees/excel_file.h"

#include "desk/testing/desk_test.h"
#include "platform/core/fault.h"
#include "platform/core/runtime_error.h"
#include "platform/core/testing/error_of.h"

#include <QFile>

#include <sys/stat.h>

namespace desk::testing {
namespace {

using core::testing::ErrorOf;

// fromHex skips characters that are not hex digits, so the blanks in the expected strings can mark
// off the fields of a record.
QByteArray Hex(const char *hex) { return QByteArray::fromHex(hex); }

class ExcelFileTest : public DeskTest {
protected:
    // Leaves out CloseFile, so the result holds cell records with no end record after them.
    QByteArray Cells(const std::function<void(ExcelFile &)> &write)
    {
        ExcelFile file;
        file.OpenFile(File(QStringLiteral("out.xls")));
        write(file);
        return file.Bytes().mid(8); // after the start record
    }
};

TEST_F(ExcelFileTest, AnEmptyFileIsTheStartAndTheEndRecord)
{
    ExcelFile file;
    file.OpenFile(File(QStringLiteral("out.xls")));
    file.CloseFile();
    QFile written(File(QStringLiteral("out.xls")));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The start record takes 8 bytes (type 9, length 4, four bytes of data) and the end record 4
    // (type 10, length 0).
    EXPECT_EQ(written.readAll(), Hex("090004000200 0A000A000000"));
}

TEST_F(ExcelFileTest, EachCellIsOneRecordOfItsKind)
{
    // Length 0D is 13: the 8 fixed bytes and the 5 letters. The 05 before the text is its own
    // length.
    EXPECT_EQ(Cells([](ExcelFile &f) { f.EWriteString(1, 1, QStringLiteral("empNo")); }),
              Hex("04000D00 0000 0000 000000 05") + "empNo");
    // Row 2 and column 3 are stored from 0, as 1 and 2; 300 is 0x012C, so the low byte 2C comes
    // first.
    EXPECT_EQ(Cells([](ExcelFile &f) { f.EWriteInteger(2, 3, 300); }), Hex("02000900 0100 0200 000000 2C01"));
    EXPECT_EQ(Cells([](ExcelFile &f) { f.EWriteNumber(1, 2, 123.0); }),
              Hex("03000F00 0000 0100 000000 0000000000C05E40"));
    // In Windows-1252 "é" is E9 and "€" is 80, one byte each. The real "?" must pass, although the
    // same sign would stand in for a letter the code page lacks.
    EXPECT_EQ(Cells([](ExcelFile &f) { f.EWriteString(1, 1, QStringLiteral("é€?")); }),
              Hex("04000B00 0000 0000 000000 03 E9803F"));
}

TEST_F(ExcelFileTest, AddRowWritesNumbersDatesAndTextsByWhatTheyReadAs)
{
    // The same "00123" goes in twice: ByValue turns it into the number 123 in column 1, Text keeps
    // its zeros in column 4.
    const std::vector<ExcelFile::Kind> kinds{ExcelFile::Kind::ByValue, ExcelFile::Kind::ByValue,
                                             ExcelFile::Kind::ByValue, ExcelFile::Kind::Text};
    const QByteArray bytes = Cells([&](ExcelFile &f) {
        f.AddRow({QStringLiteral("00123"), QStringLiteral("X99"), QString(), QStringLiteral("00123")}, kinds);
    });
    // The third record is the empty string: a text cell of length 8 with a 00 length byte and no
    // letters, not a skipped column.
    EXPECT_EQ(bytes, Hex("03000F00 0000 0000 000000 0000000000C05E40") + Hex("04000B00 0000 0100 000000 03") + "X99" +
                         Hex("04000800 0000 0200 000000 00") + Hex("04000D00 0000 0300 000000 05") + "00123");
    // "1,00" fails for its short group after the comma; "." and "" fail for want of a digit.
    const struct {
        QString text;
        std::optional<double> number;
    } numbers[] = {{"-4.5", -4.5},         {" 1,000 ", 1000},   {".5", 0.5},           {"1e3", 1000},
                   {"1,00", std::nullopt}, {".", std::nullopt}, {"12a", std::nullopt}, {"", std::nullopt}};
    for (const auto &n : numbers)
        EXPECT_EQ(NumberOf(n.text), n.number) << n.text.toStdString();
    // One minute decides the day: 11:59 stays on 46373 and 12:00 on the same date goes to 46374.
    // On 18 December noon stays on 46374, the even neighbour, and 12:01 goes up to 46375. A day
    // the calendar lacks, 31 February, gives no serial.
    const struct {
        QString text;
        std::optional<qint64> serial;
    } dates[] = {{"17/12/2026", 46373},       {"17 Dec 2026", 46373},      {"2026-12-17", 46373},
                 {"17/12/2026 11:59", 46373}, {"17/12/2026 12:00", 46374}, // half: to the even day
                 {"18/12/2026 12:00", 46374}, {"18/12/2026 12:01", 46375}, {"31/02/2026", std::nullopt}};
    for (const auto &d : dates)
        EXPECT_EQ(DaySerialOf(d.text), d.serial) << d.text.toStdString();
}

TEST_F(ExcelFileTest, ValuesThatDoNotFitRaiseOverflowAndWriteNothingOfTheCell)
{
    // The longest text that fits: 4 bytes of type and length, 8 fixed bytes, then 247 letters.
    EXPECT_EQ(Cells([](ExcelFile &f) { f.EWriteString(1, 1, QString(247, 'a')); }).size(), 12 + 247);
    // Each case is refused by one check, and the description is compared as well, since the plain
    // "Overflow" of a bad number or row differs from the texts that name the length or the letter.
    const struct {
        const char *what;
        std::function<void(ExcelFile &)> write;
        long error;
        QString description;
    } cases[] = {
        {"248 characters", [](ExcelFile &f) { f.EWriteString(1, 1, QString(248, 'a')); }, core::errors::Overflow,
         "Overflow: a text of 248 characters, where a cell holds 247"},
        // A letter the code page lacks is not silently written as "?".
        {"a letter outside the code page", [](ExcelFile &f) { f.EWriteString(1, 1, QStringLiteral("Żółć")); },
         core::errors::Overflow, "Overflow: \"Ż\" is not a character of the Windows-1252 code page"},
        {"a character beyond the plane", [](ExcelFile &f) { f.EWriteString(1, 1, QStringLiteral("é😀")); },
         core::errors::Overflow, "Overflow: \"😀\" is not a character of the Windows-1252 code page"},
        {"integer 65536", [](ExcelFile &f) { f.EWriteInteger(1, 1, 65536); }, core::errors::Overflow, "Overflow"},
        {"integer -1", [](ExcelFile &f) { f.EWriteInteger(1, 1, -1); }, core::errors::Overflow, "Overflow"},
        {"row 32768", [](ExcelFile &f) { f.EWriteNumber(32768, 1, 1); }, core::errors::Overflow, "Overflow"},
        {"Null", [](ExcelFile &f) { f.AddRow({core::Value()}); }, core::errors::InvalidUseOfNull,
         "Invalid use of Null"},
    };
    for (const auto &c : cases) {
        ExcelFile file;
        file.OpenFile(File(QStringLiteral("out.xls")));
        try {
            c.write(file);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const core::RuntimeError &e) {
            EXPECT_EQ(e.Number(), c.error) << c.what;
            EXPECT_EQ(e.Description(), c.description) << c.what;
        }
        // Just the 8 bytes of the start record are left, so the refused write put down no part of
        // its header either.
        EXPECT_EQ(file.Bytes().size(), 8) << c.what;
    }
    // A cell of a row says which column it is.
    ExcelFile file;
    file.OpenFile(File(QStringLiteral("out.xls")));
    try {
        // "fine" is already in the buffer when the second value fails on its first letter, so the
        // rollback has a written cell to remove.
        file.AddRow({QStringLiteral("fine"), QStringLiteral("Łukasz")});
        ADD_FAILURE() << "no error";
    } catch (const ExcelFile::CellError &e) {
        EXPECT_EQ(e.column, 2);
        EXPECT_EQ(e.Number(), core::errors::Overflow);
    }
    // Nothing of that row stays, and the next row takes its place.
    file.AddRow({QStringLiteral("next")});
    // Comparing with a file that holds "next" alone proves both halves of the rollback: no bytes
    // left over, and the row counter back, since the row number is part of the record.
    EXPECT_EQ(file.Bytes(), [&] {
        ExcelFile alone;
        alone.OpenFile(File(QStringLiteral("alone.xls")));
        alone.AddRow({QStringLiteral("next")});
        return alone.Bytes();
    }());
}

TEST_F(ExcelFileTest, TheTargetIsReplacedOnlyByAWholeFile)
{
    QFile old(File(QStringLiteral("out.xls")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older, longer file than the new one");
    old.close();
    ExcelFile file;
    file.OpenFile(old.fileName());
    file.EWriteString(1, 1, QStringLiteral("x"));
    {
        // The failure is set up for this block alone; the later CloseFile has to succeed.
        core::testing::FailNthFileStep fail(1);
        EXPECT_EQ(ErrorOf([&] { file.CloseFile(); }), core::errors::PathFileAccess);
    }
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("an older, longer file than the new one"));
    old.close();
    ExcelFile again;
    again.OpenFile(old.fileName());
    again.CloseFile();
    // 12 bytes is the length of an empty sheet, so nothing of the longer old text is left at the
    // end.
    EXPECT_EQ(QFile(old.fileName()).size(), 12);
}

// The file holds every employee's contacts: owner-only, whatever the umask
// and whatever the mode of the file it replaces.
TEST_F(ExcelFileTest, TheFileIsOwnerOnlyWhateverTheUmask)
{
    const QString path = File(QStringLiteral("out.xls"));
    // With a umask of 0 the system takes no permission bits away, so the mode found below is the
    // one the writer asked for. The old mask is kept because it belongs to the whole process.
    const mode_t before = ::umask(0);
    // The order matters: the first pass creates the file that the second pass opens up to 0666 and
    // then replaces.
    for (bool replacing : {false, true}) {
        if (replacing) {
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0);
        }
        ExcelFile file;
        file.OpenFile(path);
        file.CloseFile();
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        // The mask drops the file type bits that st_mode also carries.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << (replacing ? "replacing" : "new");
    }
    ::umask(before);
}

} // namespace
} // namespace desk::testing

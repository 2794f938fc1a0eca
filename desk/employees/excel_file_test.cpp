#include "excel_file.h"

#include "core/fault.h"
#include "core/runtime_error.h"
#include "core/testing/error_of.h"
#include "testing/desk_test.h"

#include <QFile>

namespace desk::testing {
namespace {

using core::testing::ErrorOf;

QByteArray Hex(const char *hex) { return QByteArray::fromHex(hex); }

class ExcelFileTest : public DeskTest {
protected:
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
    EXPECT_EQ(written.readAll(), Hex("090004000200 0A000A000000"));
}

TEST_F(ExcelFileTest, EachCellIsOneRecordOfItsKind)
{
    EXPECT_EQ(Cells([](ExcelFile &f) { f.EWriteString(1, 1, QStringLiteral("empNo")); }),
              Hex("04000D00 0000 0000 000000 05") + "empNo");
    EXPECT_EQ(Cells([](ExcelFile &f) { f.EWriteInteger(2, 3, 300); }), Hex("02000900 0100 0200 000000 2C01"));
    EXPECT_EQ(Cells([](ExcelFile &f) { f.EWriteNumber(1, 2, 123.0); }),
              Hex("03000F00 0000 0100 000000 0000000000C05E40"));
    // Characters the code page lacks become "?".
    EXPECT_EQ(Cells([](ExcelFile &f) { f.EWriteString(1, 1, QStringLiteral("é€語")); }),
              Hex("04000B00 0000 0000 000000 03 E9803F"));
}

TEST_F(ExcelFileTest, AddRowWritesNumbersDatesAndTextsByWhatTheyReadAs)
{
    const std::vector<ExcelFile::Kind> kinds{ExcelFile::Kind::ByValue, ExcelFile::Kind::ByValue,
                                             ExcelFile::Kind::ByValue, ExcelFile::Kind::Text};
    const QByteArray bytes = Cells([&](ExcelFile &f) {
        f.AddRow({QStringLiteral("00123"), QStringLiteral("X99"), QString(), QStringLiteral("00123")}, kinds);
    });
    EXPECT_EQ(bytes, Hex("03000F00 0000 0000 000000 0000000000C05E40") + Hex("04000B00 0000 0100 000000 03") + "X99" +
                         Hex("04000800 0000 0200 000000 00") + Hex("04000D00 0000 0300 000000 05") + "00123");
    const struct {
        QString text;
        std::optional<double> number;
    } numbers[] = {{"-4.5", -4.5},         {" 1,000 ", 1000},   {".5", 0.5},           {"1e3", 1000},
                   {"1,00", std::nullopt}, {".", std::nullopt}, {"12a", std::nullopt}, {"", std::nullopt}};
    for (const auto &n : numbers)
        EXPECT_EQ(NumberOf(n.text), n.number) << n.text.toStdString();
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
    EXPECT_EQ(Cells([](ExcelFile &f) { f.EWriteString(1, 1, QString(247, 'a')); }).size(), 12 + 247);
    const struct {
        const char *what;
        std::function<void(ExcelFile &)> write;
        long error;
    } cases[] = {
        {"248 characters", [](ExcelFile &f) { f.EWriteString(1, 1, QString(248, 'a')); }, core::errors::Overflow},
        {"integer 65536", [](ExcelFile &f) { f.EWriteInteger(1, 1, 65536); }, core::errors::Overflow},
        {"integer -1", [](ExcelFile &f) { f.EWriteInteger(1, 1, -1); }, core::errors::Overflow},
        {"row 32768", [](ExcelFile &f) { f.EWriteNumber(32768, 1, 1); }, core::errors::Overflow},
        {"Null", [](ExcelFile &f) { f.AddRow({core::Value()}); }, core::errors::InvalidUseOfNull},
    };
    for (const auto &c : cases) {
        ExcelFile file;
        file.OpenFile(File(QStringLiteral("out.xls")));
        EXPECT_EQ(ErrorOf([&] { c.write(file); }), c.error) << c.what;
        EXPECT_EQ(file.Bytes().size(), 8) << c.what;
    }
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
        core::testing::FailNthFileStep fail(1);
        EXPECT_EQ(ErrorOf([&] { file.CloseFile(); }), core::errors::PathFileAccess);
    }
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("an older, longer file than the new one"));
    old.close();
    ExcelFile again;
    again.OpenFile(old.fileName());
    again.CloseFile();
    EXPECT_EQ(QFile(old.fileName()).size(), 12);
}

} // namespace
} // namespace desk::testing

/*
 * Tests the time clock's layout reader together with the parsers that use its result. The fixture
 * writes small settings files and loads a layout from them, and the tests then cut sample records
 * by it. Tables of cases cover the date and time parsers and the refusal messages.
 */
#include "desk/employees/clock_format.h"

#include "desk/testing/desk_test.h"

#include <QFile>

namespace desk::testing {
namespace {

class ClockFormatTest : public DeskTest {
protected:
    // Opening for writing only truncates, so reusing a name replaces the earlier text. The file
    // closes on return, before the path is read.
    QString Write(const QString &name, const QByteArray &text)
    {
        QFile file(File(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return file.fileName();
    }
    // By default port 1 is active, so the layout must stand in section Format1.
    ClockFormat Format(const QByteArray &formatIni, const QByteArray &commIni = "[COM1]\nActive=1\n")
    {
        return getFileFormat(Write(QStringLiteral("comm.ini"), commIni),
                             Write(QStringLiteral("format.ini"), formatIni));
    }
};

// The widths are 8, 4, 6 and 1, which makes a record of 19 characters.
const QByteArray Layout = "[Format1]\nSaveFormat=DATE:TIME:STAFFNO:MODE\nDateFmt=ddmmyyyy\nTimeFmt=hhnn\n"
                          "StaffNoPrefix=\nStaffNoSuffix=\nStaffNoLen=6\nStaffNoPadding=0\nModeLen=1\n";

TEST_F(ClockFormatTest, ARecordIsCutByTheLayoutOfTheActivePort)
{
    const ClockFormat format = Format(Layout);
    ASSERT_EQ(format.error, QString());
    // Cut as 17122026, 0930, 000123 and 1. The padding 0 is then taken off the staff number,
    // leaving 123.
    const ClockRecord r = ParseClockRecord(QStringLiteral("1712202609300001231"), format.fields);
    EXPECT_EQ(r.date, QDate(2026, 12, 17));
    EXPECT_EQ(r.time, QStringLiteral("9:30:00 AM"));
    EXPECT_EQ(r.staffNo, QStringLiteral("123"));
    EXPECT_EQ(r.mode, QStringLiteral("1"));
    // The layout has no READERNO, so the value is absent rather than empty.
    EXPECT_FALSE(r.readerNo);

    // The first active port wins; without one, section Format15.
    EXPECT_EQ(ActivePort(Write(QStringLiteral("c.ini"), "[COM3]\nActive=1\n[COM1]\nActive=1\n")), 1);
    EXPECT_EQ(ActivePort(Write(QStringLiteral("c.ini"), "[COM2]\nActive=0\n[COM14]\nActive=1\n")), 14);
    // COM15 is outside the ports searched, so this 15 means that none was found, not that the
    // section matched.
    EXPECT_EQ(ActivePort(Write(QStringLiteral("c.ini"), "[COM15]\nActive=1\n")), 15);
}

TEST_F(ClockFormatTest, TokensTakeTheirWidthsButOnlyExactNamesKeepValues)
{
    const ClockFormat format = Format(
        "[Format1]\nSaveFormat=Mode:NUM2:NUMBER:OTHER:SPACE:CARDNO:STAFFNO:READERNO:MODE\n"
        "StaffNoPrefix=AB\nStaffNoLen=5\nStaffNoPadding=0\nModeLen=2\n"
        "ReaderNoPreffix=R\nReaderNoSuffix=#\nReaderNoLen=2\n");
    ASSERT_EQ(format.error, QString());
    std::vector<short> widths;
    for (const TimeField &f : format.fields)
        widths.push_back(f.Length);
    // NUM2 and NUMBER are both one wide, as only the first three letters count. OTHER is unknown
    // and gets 0, STAFFNO is 5 + 2 = 7, and READERNO is 2 + 1 + 1 = 4.
    EXPECT_EQ(widths, (std::vector<short>{2, 1, 1, 0, 1, 6, 7, 4, 2}));
    // Cut as "xx", "-", "-", "", " ", "999999", "AB00123", "R07#" and "2". The last field is two
    // wide but only one character is left, and that is still taken.
    const ClockRecord r = ParseClockRecord(QStringLiteral("xx-- 999999AB00123R07#2"), format.fields);
    EXPECT_EQ(r.staffNo, QStringLiteral("123"));
    // The reader number keeps its prefix and suffix, while the staff number loses them.
    EXPECT_EQ(r.readerNo, QStringLiteral("R07#"));
    EXPECT_EQ(r.mode, QStringLiteral("2")); // the exact token's value, not "xx"
    // Without a padding character the leading zeros stay.
    EXPECT_EQ(StripStaffNo(QStringLiteral("AB00123"), QStringLiteral("AB"), {}, {}), QStringLiteral("00123"));
    // A number made only of padding keeps one character instead of becoming empty.
    EXPECT_EQ(StripStaffNo(QStringLiteral("0000"), {}, {}, QStringLiteral("0")), QStringLiteral("0"));
    // One character cannot hold a prefix and suffix of two each, so the result is empty.
    EXPECT_EQ(StripStaffNo(QStringLiteral("1"), QStringLiteral("AB"), QStringLiteral("CD"), {}), QString());
}

TEST_F(ClockFormatTest, DatesAndTimesReadOnlyWhatTheirDigitsForm)
{
    // Two-digit years turn between 29 and 30: 29 is read as 2029 and 30 as 1930. The invalid
    // results come from 31 February, a letter among the digits and a text shorter than its
    // pattern.
    const struct {
        const char *text, *pattern;
        QDate date;
    } dates[] = {
        {"17/12/2026", "dd/mm/yyyy", QDate(2026, 12, 17)},
        {"171229", "DDMMYY", QDate(2029, 12, 17)},
        {"171230", "ddmmyy", QDate(1930, 12, 17)},
        {"310226", "ddmmyy", QDate()},
        {"1x1226", "ddmmyy", QDate()},
        {"17", "ddmmyy", QDate()},
    };
    for (const auto &d : dates)
        EXPECT_EQ(ParseDateByFormat(QLatin1String(d.text), QLatin1String(d.pattern)), d.date) << d.text;
    // Hour 0 prints as 12 AM and hour 12 as 12 PM. Hour 24, minute 60, a short text and a letter
    // all give an empty text.
    const struct {
        const char *text, *pattern, *time;
    } times[] = {
        {"00:15:00", "hh:nn:ss", "12:15:00 AM"},
        {"12:15:00", "hh:nn:ss", "12:15:00 PM"},
        {"1305", "hhnn", "1:05:00 PM"},
        {"2400", "hhnn", ""},
        {"0960", "hhnn", ""},
        {"09", "hhnn", ""},
        {"0a15", "hhnn", ""},
    };
    for (const auto &t : times)
        EXPECT_EQ(ParseTimeByFormat(QLatin1String(t.text), QLatin1String(t.pattern)), QLatin1String(t.time)) << t.text;
}

TEST_F(ClockFormatTest, UnusableLayoutsAreRefusedWithOneMessageEach)
{
    // The first case has a good layout but no active port, so Format15 is looked up. The value -1
    // is a whole number but below the range. In the last case 32767 passes as a width and fails
    // once the prefix makes it 32768.
    const struct {
        QByteArray format;
        QByteArray comm;
        const char *message;
    } cases[] = {
        {Layout, "[COM1]\nActive=0\n", "The time clock's format file has no SaveFormat in section Format15."},
        {"[Format1]\nSaveFormat=\n", "[COM1]\nActive=1\n",
         "The time clock's format file has no SaveFormat in section Format1."},
        {"[Format1]\nSaveFormat=STAFFNO\nStaffNoLen=six\n", "[COM1]\nActive=1\n",
         "The time clock's format file gives StaffNoLen as \"six\", which is not a width."},
        {"[Format1]\nSaveFormat=MODE\nModeLen=-1\n", "[COM1]\nActive=1\n",
         "The time clock's format file gives ModeLen as \"-1\", which is not a width."},
        {"[Format1]\nSaveFormat=MODE:DATE:MODE\nModeLen=1\nDateFmt=dd\n", "[COM1]\nActive=1\n",
         "The time clock's format file names the field MODE twice."},
        {"[Format1]\nSaveFormat=STAFFNO\nStaffNoLen=32767\nStaffNoPrefix=A\n", "[COM1]\nActive=1\n",
         "The time clock's format file makes the field STAFFNO too wide."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Format(c.format, c.comm).error, QLatin1String(c.message));
    // A field named in another case takes its width and keeps nothing, so it
    // may stand beside the exact one.
    EXPECT_EQ(Format("[Format1]\nSaveFormat=Mode:MODE\nModeLen=1\n").error, QString());
}

} // namespace
} // namespace desk::testing

/*
 * Drives the clock import against files in the program folder and the test database, some tests
 * through ClockImport::RunPass and others through the window that runs the passes. The fixture
 * writes the record layout and the employees; a test then appends punches, runs passes and
 * compares the EmpRegistration rows, the reject file and which files are left. An ordinary import
 * takes two passes, one that applies the lines and one that finds the work file unchanged and
 * deletes it, so several tests run one pass more than the booking needs. What a pass remembers
 * lives in the ClockImport object, so tests of consecutive passes keep one object throughout.
 */
#include "desk/employees/clock_import.h"
#include "desk/employees/frm_break_time_registration_auto.h"

#include "desk/base/session.h"
#include "desk/common/settings_file.h"
#include "desk/testing/desk_test.h"
#include "desk/testing/rows.h"

#include "platform/core/clock.h"
#include "platform/core/fault.h"
#include "platform/core/program_folder.h"
#include "platform/core/runtime_error.h"
#include "platform/db/connection.h"
#include "platform/db/fault.h"
#include "platform/db/recordset.h"
#include "platform/forms/testing.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <sys/stat.h>

namespace desk::testing {
namespace {

using forms::testing::ExpectedBox;

// The punches, the fixed clock and the date handed to RunPass must agree on this day, since a
// punch of another day is rejected.
const QDate Today(2026, 12, 17);

// A punch as the clock writes it: DATE (ddmmyyyy), TIME (hhnn), STAFFNO (6,
// filler 0), MODE.
QByteArray Punch(const char *staff, const char *hhnn, char mode, const QDate &day = Today)
{
    // Punch("123", "0900", '1') gives "1712202609000001231": 8 characters of date, 4 of time, 6 of
    // staff number, 1 of mode. A staff number longer than 6 is not cut by rightJustified and would
    // push the mode out of its place.
    return day.toString(QStringLiteral("ddMMyyyy")).toLatin1() + hhnn + QByteArray(staff).rightJustified(6, '0') + mode;
}

class ClockImportTest : public DeskTest {
protected:
    ClockImportTest() : DeskTest(Start::OpenTables) {}
    void SetUp() override
    {
        DeskTest::SetUp();
        // Passes run by the window are given no user by the tests, so the GUARD expected in their
        // closed rows comes from here; the direct passes name it themselves.
        CurrentSession().CurrentUserId = QStringLiteral("GUARD");
        // Numbers 5, 6, 9 and 999999 are left out on purpose: the tests use them for punches that
        // must not be booked.
        for (const char *number : {"1", "2", "3", "77", "123"})
            EmployeeRow(QLatin1String(number), QStringLiteral("Someone")).Insert();
        WriteLayout();
    }
    // Also called in the middle of a test to mend a layout it has spoilt, which works because
    // WriteFile replaces the whole file.
    void WriteLayout()
    {
        WriteFile(QStringLiteral("comm.ini"), "[COM2]\nActive=1\n");
        // The widths have to add up to what Punch writes: 8 and 4 for the two patterns, then 6 and
        // 1, 19 characters in all. The filler 0 is the one Punch pads with.
        WriteFile(QStringLiteral("format.ini"), "[Format2]\nSaveFormat=DATE:TIME:STAFFNO:MODE\nDateFmt=ddmmyyyy\n"
                                                "TimeFmt=hhnn\nStaffNoLen=6\nStaffNoPadding=0\nModeLen=1\n");
        ASSERT_TRUE(WriteIniValue("ClockSetting", "CommLocation", File("comm.ini")));
        ASSERT_TRUE(WriteIniValue("ClockSetting", "FileLocation", File("format.ini")));
        ASSERT_TRUE(WriteIniValue("ClockSetting", "TransLogLocation", Transactions()));
    }
    static QString Transactions() { return QStringLiteral("%1/attlog.txt").arg(core::ProgramFolder()); }
    // A failed ASSERT in a helper leaves only the helper, not the test that called it.
    void WriteFile(const QString &name, const QByteArray &bytes)
    {
        QFile file(File(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Opening for append creates the file when it is missing, so after a pass has renamed the
    // transaction file this starts a new one, as the clock would.
    void Append(const QList<QByteArray> &lines, const QString &path = Transactions())
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::Append));
        for (const QByteArray &line : lines)
            file.write(line + "\r\n");
    }
    // A missing file reads as empty, so comparing with an empty array does not tell the two apart;
    // tests that care ask QFile::exists.
    QByteArray Read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Every row of the day as "number code out-in late keyedby", in ERID order.
    QStringList Rows()
    {
        db::Recordset rs;
        // The text keeps null and empty apart for the lateness. An open row ends in "10:00- null
        // null", while a closed exit permit has an empty lateness and so shows two spaces, as in
        // "09:58-10:01  GUARD".
        rs.Open(QStringLiteral("SELECT empNo, trackingCode, timeOUT, timein, timelate, KeyedBy FROM EmpRegistration "
                               "ORDER BY ERID"),
                {}, DbConnection());
        QStringList rows;
        for (; !rs.Eof(); rs.MoveNext())
            rows << QStringLiteral("%1 %2 %3-%4 %5 %6")
                        .arg(rs.Field(0).ToString(), rs.Field(1).ToString(),
                             rs.Field(2).ToTime().toString(QStringLiteral("HH:mm")),
                             rs.Field(3).IsNull() ? QString() : rs.Field(3).ToTime().toString(QStringLiteral("HH:mm")),
                             rs.Field(4).IsNull() ? QStringLiteral("null") : rs.Field(4).ToString(),
                             rs.Field(5).IsNull() ? QStringLiteral("null") : rs.Field(5).ToString());
        return rows;
    }

    // Time stands still at 09:30 until a test advances it, which also lets the window's timer
    // passes run without waiting for them.
    core::testing::FixedClock clock{QDateTime(Today, QTime(9, 30))};
};

TEST_F(ClockImportTest, APassBooksTodaysPunchesByTheClockRulesAndShowsThem)
{
    // Eleven lines: five are booked, five rejected, and the blank one counts as neither. There is
    // no employee 5, yet his lines are rejected for their day and their mode, so those reasons
    // come before the one about an unknown number.
    Append({Punch("123", "0900", '1'), Punch("123", "0904", '1'), "", Punch("77", "0958", '2'),
            Punch("77", "1001", '1'), Punch("123", "0906", '1'), Punch("123", "0930", '1'), Punch("123", "1000", '2'),
            Punch("5", "0800", '1', Today.addDays(-1)), Punch("5", "0810", '3'), "garbage \xff\x01 line"});
    FrmBreakTimeRegistrationAuto window;
    window.Load();
    window.getFile();
    // Five punches make three rows. 09:06 closes the break opened at 09:00, because the rejected
    // 09:04 does not count, and is 1 minute over the five allowed. The exit permit of 77 is closed
    // after 3 minutes by a punch of mode 1: the five-minute rule does not hold it back, and the
    // row keeps the code it was opened with.
    EXPECT_EQ(Rows(), QStringList({"123 1 09:00-09:06 0 hr 01 min GUARD", "77 2 09:58-10:01  GUARD",
                                   "123 2 10:00- null null"}));
    // The first pass has only renamed and applied the file; the work file must outlast it, because
    // a clock still holding it open may add lines.
    EXPECT_FALSE(QFile::exists(Transactions()));
    EXPECT_TRUE(QFile::exists(WorkFileOf(Transactions())));
    clock.Advance(std::chrono::seconds(20)); // the next pass finds it still, and done
    EXPECT_EQ(Rows().size(), 3);
    EXPECT_FALSE(QFile::exists(WorkFileOf(Transactions())));
    // What was not booked is kept: the punch within five minutes, the second
    // break, yesterday, an unknown mode, a line that is no record.
    // Each line says why.
    EXPECT_EQ(Read(RejectFileOf(Transactions())),
              Punch("123", "0904", '1') + "\ta second punch within five minutes of the one at 09:00\r\n" +
                  Punch("123", "0930", '1') + "\temployee 123 has had the break of today\r\n" +
                  Punch("5", "0800", '1', Today.addDays(-1)) + "\ta punch of 16/12/2026, not of today\r\n" +
                  Punch("5", "0810", '3') +
                  "\tthe mode \"3\" is neither a break (1) nor an exit permit (2)\r\n"
                  "garbage \xff\x01 line\tno date in the date's place\r\n");
    // The clock has moved on 20 seconds and another pass has run, but the caption still tells of
    // the pass at 9:30:00, the one that booked something.
    EXPECT_EQ(window.lblPass.Caption(),
              QStringLiteral("Read at 9:30:00 AM: 5 booked, 5 rejected (why: %1)").arg(RejectFileOf(Transactions())));
    ASSERT_EQ(window.grdEmpRegistration.Rows(), 3);
    EXPECT_EQ(window.grdEmpRegistration.TextMatrix(0, 1), QStringLiteral("123"));
    EXPECT_EQ(window.grdEmpRegistration.TextMatrix(2, 2), QStringLiteral("10:00:00 AM"));
    EXPECT_EQ(forms::testing::CaptionsThatDoNotFit(window), QStringList());
}

// One punch and its outcome: exactly one of booked and why is filled in.
struct StaffCase {
    const char *name;
    std::vector<const char *> employees; // besides the fixture's
    const char *staff;                   // as the clock writes it, padded with 0 to 6
    const char *booked;                  // the number booked; "" for the reject file
    const char *why = "";                // the reject line's reason
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// StaffCase; without it a failure would print the parameter as raw bytes.
void PrintTo(const StaffCase &c, std::ostream *os) { *os << c.name; }

class StaffNumberCases : public ClockImportTest, public ::testing::WithParamInterface<StaffCase> {};

// A punch is booked under the stored number of the employee whose number
// it is once the clock's filler is off both; a number that names nobody,
// or two employees, goes to the reject file.
TEST_P(StaffNumberCases, APunchIsBookedUnderTheEmployeeItNamesOrRejected)
{
    const StaffCase &c = GetParam();
    for (const char *number : c.employees)
        EmployeeRow(QLatin1String(number), QStringLiteral("Someone")).Insert();
    const QByteArray punch = Punch(c.staff, "0900", '1');
    Append({punch});
    ClockImport import;
    import.RunPass(DbConnection(), "GUARD", Today);
    // Looks at the first character only, so the number "0" counts as booked and just the empty
    // string means rejected.
    if (*c.booked) {
        EXPECT_EQ(Rows(), QStringList({QStringLiteral("%1 1 09:00- null null").arg(QLatin1String(c.booked))}));
        EXPECT_EQ(Read(RejectFileOf(Transactions())), QByteArray());
    } else {
        EXPECT_EQ(Rows(), QStringList());
        EXPECT_EQ(Read(RejectFileOf(Transactions())), punch + '\t' + c.why + "\r\n");
    }
}

// Both sides lose the filler before they are compared, and the row gets the stored form: 000102
// and 0102 both become 102, and 0102 is booked. 000000 keeps one filler and becomes 0, which 000
// does too. 007 and 7 both become 7, so neither may be chosen. The case names become parts of test
// names and must be unique, with letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(
    Numbers, StaffNumberCases,
    ::testing::Values(
        StaffCase{"Plain", {}, "000123", "123"}, StaffCase{"StoredWithZeros", {"00101"}, "000101", "00101"},
        StaffCase{"StoredWithOtherZeros", {"0102"}, "00102", "0102"}, StaffCase{"AnyCase", {"ab12"}, "00AB12", "ab12"},
        StaffCase{"NobodysNumber", {}, "999999", "", "no employee has the number 999999"},
        StaffCase{"TwoEmployeesOneNumber", {"007", "7"}, "000007", "", "employees 007, 7 all have the number 7"},
        StaffCase{"OnlyFiller", {"0"}, "000000", "0"}, StaffCase{"OnlyFillerStoredLonger", {"000"}, "000000", "000"},
        StaffCase{"OnlyFillerTwoWays", {"0", "00"}, "000000", "", "employees 0, 00 all have the number 0"}),
    [](const auto &param) { return std::string(param.param.name); });

// A break opened at the desk under a number with leading zeros is closed by
// that employee's punch, and the punches of two such employees stay apart.
TEST_F(ClockImportTest, PunchesOfNumbersWithLeadingZerosCloseTheirOwnBreaks)
{
    for (const char *number : {"00101", "00102"})
        EmployeeRow(QLatin1String(number), QStringLiteral("Someone")).Insert();
    // Keyed by DESK, so that the GUARD expected below shows that the closing punch overwrites who
    // keyed the row.
    DbConnection().Execute(QStringLiteral("INSERT INTO EmpRegistration (empNo, Date, timeOUT, trackingCode, KeyedBy) "
                                          "VALUES (?, ?, ?, ?, ?)"),
                           {QStringLiteral("00102"), Today, QTime(8, 30), QStringLiteral("1"), QStringLiteral("DESK")});
    // Both employees punch at the same minute, so only their numbers can keep the rows apart; the
    // unknown number after them must not undo their bookings.
    Append({Punch("00101", "0900", '1'), Punch("00102", "0900", '1'), Punch("999999", "0901", '1')});
    ClockImport import;
    const ClockPass pass = import.RunPass(DbConnection(), "GUARD", Today);
    EXPECT_EQ(pass.registered, 2);
    EXPECT_EQ(pass.rejected, 1);
    // The desk's row comes first because it was inserted first. 08:30 to 09:00 is 30 minutes, 25
    // over the five allowed.
    EXPECT_EQ(Rows(), QStringList({"00102 1 08:30-09:00 0 hr 25 min GUARD", "00101 1 09:00- null null"}));
    EXPECT_EQ(Read(RejectFileOf(Transactions())),
              Punch("999999", "0901", '1') + "\tno employee has the number 999999\r\n");
}

TEST_F(ClockImportTest, TheWindowRunsAPassWhenItBecomesActive)
{
    Append({Punch("123", "0900", '1')});
    FrmBreakTimeRegistrationAuto window;
    window.Show();
    window.activateWindow();
    // The activation arrives through the event loop, so events are run until the row appears; the
    // limit of 50 rounds turns a missing pass into a failed comparison instead of an endless loop.
    for (int i = 0; i < 50 && Rows().isEmpty(); ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(Rows(), QStringList({"123 1 09:00- null null"}));
    EXPECT_EQ(window.grdEmpRegistration.Rows(), 1);
}

TEST_F(ClockImportTest, AMissingFileIsSaidOnceAndABadLayoutOnEveryPassWithoutLosingPunches)
{
    FrmBreakTimeRegistrationAuto window;
    window.Load();
    {
        // One box is scripted for three passes, the direct one and two by the 20-second timer: the
        // message is not repeated while the file stays missing.
        forms::testing::ScriptedMessageBoxes expected(
            {Box(QStringLiteral("Attendance file is not found. Check your file path setting."), forms::VbExclamation)});
        window.getFile();
        clock.Advance(std::chrono::seconds(40)); // two more passes by the timer
    }
    WriteFile(QStringLiteral("format.ini"), "[Format2]\nSaveFormat=DATE:TIME:STAFFNO:MODE\nStaffNoLen=x\n");
    Append({Punch("123", "0900", '1')});
    const QString bad = QStringLiteral("The time clock's format file gives StaffNoLen as \"x\", which is not a width.");
    {
        // Two passes, two boxes: unlike the missing file, a layout that cannot be used is reported
        // each time.
        forms::testing::ScriptedMessageBoxes expected({Box(bad, forms::VbExclamation), Box(bad, forms::VbExclamation)});
        clock.Advance(std::chrono::seconds(40));
    }
    // The file is still under its own name with its line intact, so the layout is checked before
    // the file is taken over.
    EXPECT_EQ(Read(Transactions()), Punch("123", "0900", '1') + "\r\n");
    WriteLayout(); // mended
    clock.Advance(std::chrono::seconds(20));
    EXPECT_EQ(Rows(), QStringList({"123 1 09:00- null null"}));
    {
        // The first of these two passes deletes the work file and the second finds nothing. The
        // message appears again because a file had been found since it was last shown.
        forms::testing::ScriptedMessageBoxes expected(
            {Box(QStringLiteral("Attendance file is not found. Check your file path setting."), forms::VbExclamation)});
        clock.Advance(std::chrono::seconds(40)); // the work file goes, then the file is missing again
    }
}

// One ClockImport serves all passes, since the offset already applied and the state of the work
// file are kept in it.
TEST_F(ClockImportTest, PunchesWrittenDuringTheHandOverLandOnce)
{
    ClockImport import;
    Append({Punch("1", "0900", '1')});
    // The clock holds the file open: what it writes after the rename goes to
    // the work file, and is read by the next pass.
    QFile clockFile(Transactions());
    // Opened before the pass: on POSIX systems an open handle follows the file through a rename,
    // so later writes through it land in the work file.
    ASSERT_TRUE(clockFile.open(QIODevice::Append));
    EXPECT_EQ(import.RunPass(DbConnection(), "GUARD", Today).registered, 1);
    EXPECT_FALSE(QFile::exists(Transactions()));
    EXPECT_TRUE(QFile::exists(WorkFileOf(Transactions())));
    clockFile.write(Punch("2", "0901", '1') + "\r\n" + Punch("3", "0902", '1')); // the last line not ended yet
    clockFile.flush();
    // Only the punch of employee 2 counts. The file has grown since the previous pass, so its
    // unended last line could still be half written and has to wait.
    EXPECT_EQ(import.RunPass(DbConnection(), "GUARD", Today).registered, 1); // the work file again
    EXPECT_TRUE(QFile::exists(WorkFileOf(Transactions())));
    // Nothing has changed since the last pass, so the unended line is taken as whole, and the same
    // pass deletes the file.
    EXPECT_EQ(import.RunPass(DbConnection(), "GUARD", Today).registered, 1); // still: its last line too
    EXPECT_FALSE(QFile::exists(WorkFileOf(Transactions())));
    clockFile.close();
    // The transaction file's name has been free since the rename, so this makes a new file. Its
    // punch closes the first one's break: 20 minutes, 15 over.
    Append({Punch("1", "0920", '1')});
    EXPECT_EQ(import.RunPass(DbConnection(), "GUARD", Today).registered, 1);
    EXPECT_EQ(Rows(),
              QStringList({"1 1 09:00-09:20 0 hr 15 min GUARD", "2 1 09:01- null null", "3 1 09:02- null null"}));
}

// The clock's software may rewrite the work file shorter than what a pass
// applied: the next pass reads it from its start, and the import goes on
// with the transaction file after it.
TEST_F(ClockImportTest, AWorkFileCutShorterIsReadAgainAndTheImportGoesOn)
{
    ClockImport import;
    Append({Punch("1", "0900", '1'), Punch("2", "0901", '1'), Punch("3", "0902", '1')});
    QFile clockFile(Transactions());
    ASSERT_TRUE(clockFile.open(QIODevice::Append)); // the clock still writes to it after the rename
    // Three lines of 19 characters with CR LF make 63 bytes applied.
    EXPECT_EQ(import.RunPass(DbConnection(), "GUARD", Today).registered, 3);
    clockFile.close();
    QFile rewritten(WorkFileOf(Transactions()));
    // Truncating keeps the inode, so only the size, 21 bytes against the 63 applied, shows that
    // the file was rewritten. Reading on from offset 63 would miss the new punch.
    ASSERT_TRUE(rewritten.open(QIODevice::WriteOnly | QIODevice::Truncate)); // the same file, shorter
    rewritten.write(Punch("1", "0920", '1') + "\r\n");
    rewritten.close();
    EXPECT_EQ(import.RunPass(DbConnection(), "GUARD", Today).registered, 1);
    EXPECT_EQ(import.RunPass(DbConnection(), "GUARD", Today).registered, 0); // still: it goes
    EXPECT_FALSE(QFile::exists(WorkFileOf(Transactions())));
    // The new transaction file is again shorter than what was once applied; it is booked only if
    // the old offset was dropped with the old work file.
    Append({Punch("2", "0930", '1')});
    EXPECT_EQ(import.RunPass(DbConnection(), "GUARD", Today).registered, 1);
    EXPECT_EQ(Rows(), QStringList({"1 1 09:00-09:20 0 hr 15 min GUARD", "2 1 09:01-09:30 0 hr 24 min GUARD",
                                   "3 1 09:02- null null"}));
}

// Rejected lines are added to the end of the reject file, which keeps what
// it held (the same file, not a copy rewritten), owner-only when made.
TEST_F(ClockImportTest, RejectedLinesAreAppendedToTheOneRejectFile)
{
    // With no umask, the mode found on the reject file is the one the import asked for, not one
    // the environment narrowed.
    const mode_t before = ::umask(0);
    ClockImport import;
    Append({Punch("5", "0800", '3')});
    import.RunPass(DbConnection(), "GUARD", Today);
    ::umask(before);
    const QByteArray path = QFile::encodeName(RejectFileOf(Transactions()));
    struct stat first {};
    ASSERT_EQ(::stat(path.constData(), &first), 0);
    EXPECT_EQ(first.st_mode & 0777, 0600u);
    import.RunPass(DbConnection(), "GUARD", Today); // the work file goes
    Append({Punch("6", "0810", '3')});
    EXPECT_EQ(import.RunPass(DbConnection(), "GUARD", Today).rejected, 1);
    struct stat second {};
    ASSERT_EQ(::stat(path.constData(), &second), 0);
    // The same inode means the lines were appended to the existing file and not written to a new
    // one put in its place.
    EXPECT_EQ(second.st_ino, first.st_ino);
    const QByteArray mode = "\tthe mode \"3\" is neither a break (1) nor an exit permit (2)\r\n";
    EXPECT_EQ(Read(RejectFileOf(Transactions())), Punch("5", "0800", '3') + mode + Punch("6", "0810", '3') + mode);
}

// A reject file that others could read loses their bits at the next line;
// a pipe in its place stops the pass at once, saying so, instead of holding
// the window until someone reads it.
TEST_F(ClockImportTest, TheRejectFileIsTheOwnersPlainFile)
{
    const QByteArray path = QFile::encodeName(RejectFileOf(Transactions()));
    {
        QFile open(RejectFileOf(Transactions()));
        ASSERT_TRUE(open.open(QIODevice::WriteOnly));
    }
    // Set with chmod, since the mode of a newly created file depends on the umask.
    ASSERT_EQ(::chmod(path.constData(), 0666), 0);
    Append({Punch("5", "0800", '3')});
    EXPECT_EQ(ClockImport().RunPass(DbConnection(), "GUARD", Today).rejected, 1);
    struct stat st {};
    ASSERT_EQ(::stat(path.constData(), &st), 0);
    // Only the bits for others go; the group keeps its read and write.
    EXPECT_EQ(st.st_mode & 0777, 0660u);

    ASSERT_TRUE(QFile::remove(RejectFileOf(Transactions())));
    // The pass above was the only one of its object, so its work file is still there and would be
    // read before the new punch.
    QFile::remove(WorkFileOf(Transactions()));
    // Nobody reads this pipe, and a plain open for writing would block until someone did.
    ASSERT_EQ(::mkfifo(path.constData(), 0600), 0);
    Append({Punch("6", "0810", '3')});
    QElapsedTimer took;
    took.start();
    try {
        ClockImport().RunPass(DbConnection(), "GUARD", Today);
        ADD_FAILURE() << "a pipe took the reject lines";
    } catch (const core::RuntimeError &e) {
        EXPECT_EQ(e.Description(), "The time clock's reject file cannot be written: is a device or a pipe, not a file");
    }
    EXPECT_LT(took.elapsed(), 2000);
    ASSERT_TRUE(QFile::remove(RejectFileOf(Transactions())));
}

TEST_F(ClockImportTest, AFailureAtAnyStepLosesNothingAndBooksNothingTwice)
{
    EmployeeRow(QStringLiteral("00101"), QStringLiteral("Someone")).Insert();
    const QList<QByteArray> punches{Punch("1", "0900", '1'), Punch("2", "0905", '2'),      Punch("1", "0915", '1'),
                                    Punch("9", "0900", '3'), Punch("999999", "0900", '1'), Punch("101", "0910", '1')};
    const QStringList expected{"1 1 09:00-09:15 0 hr 10 min GUARD", "2 2 09:05- null null", "00101 1 09:10- null null"};
    // First every database call in turn is made to fail, then every file step. The loop has no
    // fixed count: n grows until a pass ends without reaching the nth step, so steps added to the
    // import are covered too.
    for (const bool files : {false, true}) {
        for (int n = 1;; ++n) {
            // Each round starts from an empty table and no files, so leftovers of the round before
            // cannot hide a loss or a double booking.
            DbConnection().Execute(QStringLiteral("DELETE FROM EmpRegistration"));
            QFile::remove(WorkFileOf(Transactions()));
            QFile::remove(RejectFileOf(Transactions()));
            Append(punches);
            ClockImport import;
            bool fired;
            {
                // The block ends the injected failure before the repeat passes, which must run
                // undisturbed; Fired is read while the object still exists.
                std::unique_ptr<core::testing::FailNth> fail;
                if (files)
                    fail = std::make_unique<core::testing::FailNthFileStep>(n);
                else
                    fail = std::make_unique<db::testing::FailNthCall>(n);
                try {
                    import.RunPass(DbConnection(), "GUARD", Today);
                } catch (const core::RuntimeError &) {
                }
                fired = fail->Fired();
            }
            // The same object goes on after the failure, as the window would: one pass to apply
            // what is left, one to delete the work file, and one more that must change nothing.
            for (int pass = 0; pass < 3; ++pass)
                import.RunPass(DbConnection(), "GUARD", Today);
            EXPECT_EQ(Rows(), expected) << (files ? "file step " : "database call ") << n;
            EXPECT_FALSE(QFile::exists(Transactions()) || QFile::exists(WorkFileOf(Transactions()))) << n;
            // Looks for the line instead of comparing the whole file, because a repeated pass may
            // write its rejected lines twice.
            EXPECT_TRUE(Read(RejectFileOf(Transactions())).contains(Punch("9", "0900", '3'))) << n;
            EXPECT_TRUE(Read(RejectFileOf(Transactions())).contains(Punch("999999", "0900", '1'))) << n;
            if (!fired)
                break;
        }
    }
}

} // namespace
} // namespace desk::testing

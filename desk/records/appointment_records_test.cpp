// The appointment lists and the search rules over the Appointment table.
#include "desk/records/appointment_records.h"

#include "desk/base/session.h"
#include "desk/testing/desk_test.h"
#include "desk/testing/rows.h"

#include "platform/db/connection.h"
#include "platform/db/recordset.h"

namespace desk::testing {
namespace {

using records::EntryForm;

// Day and month are both below 13 and differ, so an entry with the two swapped would read
// 03/06/2026 and fail.
const QDate Day(2026, 3, 6);

// Gives each test two pending appointments and one checked in. Evan Demo is inserted before Ada
// Lim, so name order differs from insertion order, and the companies sort the other way round from
// the names.
class AppointmentRecordsTest : public DeskTest {
protected:
    AppointmentRecordsTest() : DeskTest(Start::OpenTables) {}
    void SetUp() override
    {
        // The base set-up comes first because the inserts below need the tables open.
        DeskTest::SetUp();
        AppointmentRow(QStringLiteral("Evan Demo"), QStringLiteral("Demo Supplies"), Day, QTime(10, 30)).Insert();
        AppointmentRow(QStringLiteral("Ada Lim"), QStringLiteral("Zeta Corp"), Day, QTime(9, 0)).Insert();
        // Acme would head the list by company, so a query that let a checked-in row through would
        // show at once.
        AppointmentRow(QStringLiteral("Checked In"), QStringLiteral("Acme"), Day, QTime(8, 0))
            .Set(QStringLiteral("Flag"), QStringLiteral("T"))
            .Insert();
    }
    static QStringList Texts(const std::vector<records::AppointmentEntry> &entries)
    {
        QStringList texts;
        for (const auto &e : entries)
            texts << e.text;
        return texts;
    }
};

TEST_F(AppointmentRecordsTest, ListsHoldPendingAppointmentsWithTheirIds)
{
    db::Recordset rs;
    records::OpenPendingAppointments(rs);
    const auto byName = records::EntriesOf(rs, records::EntryForm::ByName);
    EXPECT_EQ(Texts(byName), (QStringList{QStringLiteral("Ada Lim(Zeta Corp)(06/03/2026)(09:00 AM)"),
                                          QStringLiteral("Evan Demo(Demo Supplies)(06/03/2026)(10:30 AM)")}));
    // EntriesOf must leave rs before its first row, not on the last one it read.
    EXPECT_TRUE(rs.Bof());
    // Entry 1 is Evan Demo, second by name though inserted first, so this also shows that each ID
    // stayed with its own text.
    ASSERT_TRUE(records::FilterOnId(rs, byName[1].id));
    EXPECT_EQ(rs.Field(QStringLiteral("Name")).ToString(), QStringLiteral("Evan Demo"));

    // Reuses rs while it is open and still narrowed to one row; both appointments must be back,
    // now in company order.
    records::OpenAppointmentSearch(rs, u'C');
    EXPECT_EQ(Texts(records::EntriesOf(rs, records::EntryForm::ByCompany)),
              (QStringList{QStringLiteral("Demo Supplies(Evan Demo)(06/03/2026)(10:30 AM)"),
                           QStringLiteral("Zeta Corp(Ada Lim)(06/03/2026)(09:00 AM)")}));
}

// The lists read only what an entry shows; a pick fetches the whole row by ID.
TEST_F(AppointmentRecordsTest, ListsReadTheEntryColumnsAndAPickTheWholeRow)
{
    // PostgreSQL names the columns in lower case.
    const auto columns = [](const db::Recordset &rs) { return rs.FieldNames().join(u',').toLower(); };
    const QString entryColumns = QStringLiteral("id,name,company,datein,timein");
    db::Recordset list, row;
    records::OpenPendingAppointments(list);
    EXPECT_EQ(columns(list), entryColumns);
    const auto entries = records::EntriesOf(list, records::EntryForm::ByName);
    // The list stays open while the pick goes to a second recordset, as the two read different
    // columns.
    ASSERT_TRUE(records::OpenAppointmentRow(row, entries[1].id));
    EXPECT_EQ(row.RecordCount(), 1);
    EXPECT_EQ(row.Field(QStringLiteral("Name")).ToString(), QStringLiteral("Evan Demo"));
    // Flag is not among the list's columns, so it can be read here because the whole row was
    // fetched.
    EXPECT_EQ(row.Field(QStringLiteral("Flag")).ToString(), QStringLiteral("F"));

    records::OpenAppointmentSearch(list, u'N');
    EXPECT_EQ(columns(list), entryColumns);

    // Deleted by another desk after the list was read.
    DbConnection().Execute(QStringLiteral("DELETE FROM Appointment WHERE ID = ?"), {entries[1].id});
    // The entry still carries the ID, but the row is gone: the result is false, although row held
    // that appointment a moment ago.
    EXPECT_FALSE(records::OpenAppointmentRow(row, entries[1].id));
}

// One search: the letter picks the column and the entry form, and value is what the user picked or
// typed.
struct SearchCase {
    const char *name;
    QChar letter;
    QString value;
    QString found; // the name found; empty for none
};

// GoogleTest finds this by the argument's type and prints the case's name in a failure instead of
// the raw bytes of the struct.
void PrintTo(const SearchCase &c, std::ostream *os) { *os << c.name; }

class SearchRuleTest : public AppointmentRecordsTest, public ::testing::WithParamInterface<SearchCase> {};

// Follows the order a search needs: open the list for the letter, build its entries, then look the
// value up among both.
TEST_P(SearchRuleTest, FindsOrNot)
{
    const SearchCase &c = GetParam();
    db::Recordset rs;
    records::OpenAppointmentSearch(rs, c.letter);
    // The form has to follow the letter, because an entry picked by company begins with the
    // company and would not equal a text built by name.
    const auto entries = records::EntriesOf(rs, c.letter == u'N' ? records::EntryForm::ByName
                                                                 : records::EntryForm::ByCompany);
    const bool found = records::FindAppointment(rs, c.letter, entries, c.value);
    EXPECT_EQ(found, !c.found.isEmpty());
    // Without a match there is no current row, so the name is read after a hit alone.
    if (found) {
        EXPECT_EQ(rs.Field(QStringLiteral("Name")).ToString(), c.found);
    }
}

// The hits cover a picked entry and a typed value for each letter, one typed in another case. The
// misses are a part of a name, a name sought among companies, a checked-in visitor whom the search
// list leaves out, and a text ending in ")" that equals no entry.
INSTANTIATE_TEST_SUITE_P(
    Cases, SearchRuleTest,
    ::testing::Values(SearchCase{"nameEntry", u'N', QStringLiteral("Evan Demo(Demo Supplies)(06/03/2026)(10:30 AM)"),
                                 QStringLiteral("Evan Demo")},
                      SearchCase{"nameTyped", u'N', QStringLiteral("ada lim"), QStringLiteral("Ada Lim")},
                      SearchCase{"companyTyped", u'C', QStringLiteral("Zeta Corp"), QStringLiteral("Ada Lim")},
                      SearchCase{"companyEntry", u'C', QStringLiteral("Zeta Corp(Ada Lim)(06/03/2026)(09:00 AM)"),
                                 QStringLiteral("Ada Lim")},
                      SearchCase{"partOfAName", u'N', QStringLiteral("Evan"), {}},
                      SearchCase{"nameUnderCompany", u'C', QStringLiteral("Evan Demo"), {}},
                      SearchCase{"checkedIn", u'N', QStringLiteral("Checked In"), {}},
                      SearchCase{"entryNotListed", u'N', QStringLiteral("Nobody(X)(06/03/2026)(09:00 AM)"), {}}),
    [](const auto &c) { return std::string(c.param.name); });

// Puts each case to both forms of the rule, the query on the table and the filter on an open list,
// which must agree.
TEST_F(AppointmentRecordsTest, ThePendingDuplicateRule)
{
    // The first case differs from its row in letter case alone and counts as a duplicate; the
    // second is one minute later, 10:31 against 10:30, and does not.
    const struct {
        QString name, company;
        QTime time;
        bool exists;
    } cases[] = {
        {QStringLiteral("EVAN DEMO"), QStringLiteral("demo supplies"), QTime(10, 30), true},
        {QStringLiteral("Evan Demo"), QStringLiteral("Demo Supplies"), QTime(10, 31), false},
        // A checked-in appointment does not count.
        {QStringLiteral("Checked In"), QStringLiteral("Acme"), QTime(8, 0), false},
    };
    db::Recordset rs;
    // Opened once for all cases: each FilterOnVisit call sets its own filter on the same rows.
    records::OpenPendingAppointments(rs);
    for (const auto &c : cases) {
        EXPECT_EQ(records::PendingAppointmentExists(c.name, c.company, Day, c.time), c.exists) << c.name.toStdString();
        EXPECT_EQ(records::FilterOnVisit(rs, c.name, c.company, Day, c.time), c.exists) << c.name.toStdString();
    }
}

} // namespace
} // namespace desk::testing

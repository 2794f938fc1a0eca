// The entries of a number under the 12-character rule, read by statement;
// and two desks listing one visitor at the same moment: exactly one entry in
// force is stored, and the other desk is told it exists.

#include "desk/records/black_list_records.h"

#include "desk/base/session.h"
#include "desk/testing/desk_test.h"
#include "desk/testing/rows.h"
#include "platform/core/runtime_error.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"

#include <barrier>
#include <thread>

namespace desk::testing {
namespace {

using namespace desk::records;

class BlackListRaceTest : public DeskTest {
protected:
    BlackListRaceTest() : DeskTest(Start::OpenTables) {}
};

records::BlackEntry Entry(const QString &id, const QString &name)
{
    records::BlackEntry e;
    e.id = id;
    e.name = name;
    e.company = QStringLiteral("Shady Co");
    e.listed = QDate(2026, 3, 5);
    e.listedAt = QTime(14, 30);
    e.keyedBy = QStringLiteral("GUARD");
    return e;
}

TEST_F(BlackListRaceTest, TwoDesksListingOneNumberStoreOneEntry)
{
    const QString link = DbConnection().ConnectionString();
    const QString id = QStringLiteral("900303037777");
    constexpr int Desks = 2;
    std::vector<records::BlackSaveOutcome> outcomes(Desks);
    std::vector<QString> errors(Desks);
    std::barrier start(Desks);
    std::vector<std::thread> desks;
    for (int i = 0; i < Desks; ++i) {
        desks.emplace_back([&, i] {
            db::Connection desk;
            try {
                desk.Open(link);
                start.arrive_and_wait();
                outcomes[size_t(i)] = SaveNewEntry(desk, Entry(id, QStringLiteral("Desk %1").arg(i)));
            } catch (const core::RuntimeError &e) {
                errors[size_t(i)] = e.Description();
            }
        });
    }
    for (std::thread &desk : desks)
        desk.join();
    for (const QString &e : errors)
        EXPECT_EQ(e, QString());
    EXPECT_EQ(std::count(outcomes.begin(), outcomes.end(), records::BlackSaveOutcome::Saved), 1);
    EXPECT_EQ(std::count(outcomes.begin(), outcomes.end(), records::BlackSaveOutcome::AlreadyListed), 1);
    EXPECT_EQ(
        DbConnection().ExecuteScalar(QStringLiteral("SELECT count(*) FROM BlackListed WHERE PURGE = 'N'")).ToLong(), 1);
    EXPECT_EQ(DbConnection().ExecuteScalar(QStringLiteral("SELECT count(*) FROM Master")).ToLong(), 1);
}

// A released entry does not count: the visitor can be listed again beside it.
TEST_F(BlackListRaceTest, AReleasedEntryLeavesRoomForANewOne)
{
    records::BlackEntry released = Entry(QStringLiteral("A1"), QStringLiteral("Ali"));
    released.released = true;
    EXPECT_EQ(SaveNewEntry(DbConnection(), released), records::BlackSaveOutcome::Saved);
    EXPECT_EQ(SaveNewEntry(DbConnection(), Entry(QStringLiteral("A1"), QStringLiteral("Ali"))),
              records::BlackSaveOutcome::Saved);
    EXPECT_EQ(SaveNewEntry(DbConnection(), Entry(QStringLiteral("a1"), QStringLiteral("Ali"))),
              records::BlackSaveOutcome::AlreadyListed);
    EXPECT_EQ(DbConnection().ExecuteScalar(QStringLiteral("SELECT count(*) FROM BlackListed")).ToLong(), 2);
}

TEST_F(BlackListRaceTest, TheEntriesOfANumberAreThoseInForceUnderTheRule)
{
    for (const char *id : {"A1234567", "800101015555", "8001010155551234", "80010101555", "ABC "})
        BlackListedRow(QLatin1String(id)).Insert();
    BlackListedRow(QStringLiteral("800101015555AB")).Set(QStringLiteral("PURGE"), QStringLiteral("Y")).Insert();
    BlackListedRow(QStringLiteral("900101015555")).Insert();
    struct Case {
        const char *number, *asTyped;
        QStringList found;
    } cases[] = {
        // Shorter than a card number: the number itself, in any letter case.
        {"A1234567", nullptr, {"A1234567"}},
        {"a1234567", nullptr, {"A1234567"}},
        {"80010101555", nullptr, {"80010101555"}},
        // A card number and its longer forms find each other; released
        // entries stay out.
        {"800101015555", nullptr, {"800101015555", "8001010155551234"}},
        {"8001010155559999", nullptr, {"800101015555", "8001010155551234"}},
        // The box's text before trimming adds what is stored as it stands.
        {"ABC", nullptr, {}},
        {"ABC", "ABC ", {"ABC "}},
        {"A1234567", "A1234567", {"A1234567"}},
        {"Z9", nullptr, {}},
    };
    for (const Case &c : cases) {
        db::Recordset rs;
        records::OpenActiveEntries(rs, DbConnection(), QLatin1String(c.number),
                                   c.asTyped ? QLatin1String(c.asTyped) : QString());
        QStringList found;
        for (; !rs.Eof(); rs.MoveNext())
            found << rs.Field(QStringLiteral("Id")).ToString();
        EXPECT_EQ(found, c.found) << c.number;
    }
}

// The search by name or company finds the visitor whose list text was
// picked, in the list's order, whatever "(" the name or company holds.
TEST_F(BlackListRaceTest, ThePickedTextFindsItsListedVisitor)
{
    struct Visitor {
        const char *id, *name, *company;
        bool active;
    } visitors[] = {
        {"800101015001", "Ann", "Acme", true},      {"800101015002", "Ann(Jr", "Acme)", true},
        {"800101015003", "Bob", "Ann(Acme)", true}, {"800101015004", "Cy", "Zed", false},
        {"800101015005", "Dee", nullptr, true},
    };
    for (const Visitor &v : visitors) {
        MasterRow(QLatin1String(v.id), QLatin1String(v.name))
            .Set(QStringLiteral("Company"), v.company ? core::Value(QLatin1String(v.company)) : core::Value())
            .Insert();
        BlackListedRow(QLatin1String(v.id))
            .Set(QStringLiteral("PURGE"), v.active ? QStringLiteral("N") : QStringLiteral("Y"))
            .Insert();
    }
    struct Case {
        char letter;
        const char *text;
        const char *found; // nullptr: none
    } cases[] = {
        {'N', "Ann(Acme)", "800101015001"},
        {'N', "ann(ACME)", "800101015001"},
        {'N', "Ann(Jr(Acme))", "800101015002"},
        {'N', "Bob(Ann(Acme))", "800101015003"},
        {'C', "Ann(Acme)(Bob)", "800101015003"},
        {'C', "Acme(Ann)", "800101015001"},
        {'N', "Cy(Zed)", nullptr}, // released
        {'N', "Ann", nullptr},
        {'N', "Ann(Acm", nullptr},
        {'N', "", "800101015005"}, // no company: listed as ""
    };
    for (const Case &c : cases) {
        const std::optional<QString> found = records::ListedVisitorOf(DbConnection(), QChar(c.letter),
                                                                      QLatin1String(c.text));
        EXPECT_EQ(found, c.found ? std::optional<QString>(QLatin1String(c.found)) : std::nullopt)
            << c.letter << " " << c.text;
    }
}

// The entries are read through an index, never by a pass over the list.
TEST_F(BlackListRaceTest, TheEntriesOfANumberAreReadThroughAnIndex)
{
    if (DbConnection().engine() != db::Engine::SQLite)
        GTEST_SKIP() << "reads the plan of SQLite";
    for (const auto &[number, asTyped] : {std::pair{"A1234567", ""}, std::pair{"800101015555", ""},
                                          std::pair{"8001010155551234", ""}, std::pair{"ABC", "ABC "}}) {
        const Statement s = records::ActiveEntriesOf(QLatin1String(number),
                                                     asTyped[0] ? QLatin1String(asTyped) : QString());
        db::Recordset plan;
        plan.Open(QStringLiteral("EXPLAIN QUERY PLAN ") + s.sql, s.params, DbConnection());
        for (; !plan.Eof(); plan.MoveNext()) {
            const QString line = plan.Field(QStringLiteral("detail")).ToString();
            EXPECT_FALSE(line.startsWith(QStringLiteral("SCAN BlackListed"), Qt::CaseInsensitive))
                << number << ": " << line.toStdString();
        }
    }
}

// The search by name reads the visitors of that name and company through the
// index on Master (Name, Company), never by a pass over the black list.
TEST_F(BlackListRaceTest, ThePickedTextIsReadThroughTheNameIndex)
{
    if (DbConnection().engine() != db::Engine::SQLite)
        GTEST_SKIP() << "reads the plan of SQLite";
    for (const QChar letter : {u'N', u'C'}) {
        const std::optional<Statement> s = records::ListedVisitorQuery(letter, QStringLiteral("Ann(Jr(Acme))"));
        ASSERT_TRUE(s);
        db::Recordset plan;
        plan.Open(QStringLiteral("EXPLAIN QUERY PLAN ") + s->sql, s->params, DbConnection());
        for (; !plan.Eof(); plan.MoveNext()) {
            const QString line = plan.Field(QStringLiteral("detail")).ToString();
            EXPECT_FALSE(line.startsWith(QStringLiteral("SCAN"), Qt::CaseInsensitive)) << line.toStdString();
        }
    }
}

} // namespace
} // namespace desk::testing

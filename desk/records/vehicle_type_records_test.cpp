/*
 * Checks the vehicle type reads and writes against three seeded rows, one of them padded with
 * trailing blanks. The reads must trim where they return values and leave the browsing recordset
 * as stored; the writes are judged by listing the whole table afterwards, so a change to a
 * neighbouring row would show.
 */
#include "desk/records/testing/records_test_support.h"
#include "desk/records/vehicle_type_records.h"

#include "desk/base/session.h"
#include "desk/testing/rows.h"
#include "platform/core/testing/error_of.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"

namespace desk::testing {
namespace {

using namespace desk::records;

class VehicleTypeRecordsTest : public DeskTest {
protected:
    VehicleTypeRecordsTest() : DeskTest(Start::OpenTables) {}

    // The rows go in as VAN, CAR, LORRY, out of code order, so the sorted lists expected below can
    // only come from the ORDER BY.
    void SetUp() override
    {
        DeskTest::SetUp();
        // Stored padded, as older desks left them.
        for (const auto &[code, desc] : std::vector<std::pair<QString, QString>>{
                 {"VAN ", "Delivery van "}, {"CAR", "Saloon car"}, {"LORRY", "Heavy lorry"}})
            Row("preVehicleType").Set("VehicleType", code).Set("VehicleDesc", desc).Insert();
    }
    // Reads the columns untrimmed, so the padding of "VAN " stays visible and a write that touched
    // that row would be noticed.
    QStringList Table()
    {
        return Column("SELECT VehicleType || '|' || VehicleDesc FROM preVehicleType ORDER BY VehicleType");
    }
};

TEST_F(VehicleTypeRecordsTest, ReadsTheTypesTrimmedInCodeOrder)
{
    EXPECT_EQ(records::VehicleTypes(DbConnection()), (QStringList{"CAR", "LORRY", "VAN"}));
    db::Recordset rs;
    records::OpenVehicleTypeRows(rs, DbConnection());
    QStringList browsed;
    for (; !rs.Eof(); rs.MoveNext())
        browsed << rs.Field(QStringLiteral("VehicleType")).ToString();
    // Browsing keeps the blank in "VAN ", unlike VehicleTypes above, which trims it.
    EXPECT_EQ(browsed, (QStringList{"CAR", "LORRY", "VAN "}));

    const std::optional<records::VehicleType> van = records::FindVehicleType(DbConnection(), QStringLiteral("VAN "));
    // ASSERT ends the test here if nothing was found, because the next lines dereference the
    // optional.
    ASSERT_TRUE(van);
    EXPECT_EQ(van->code, "VAN");
    EXPECT_EQ(van->description, "Delivery van");
    EXPECT_FALSE(records::FindVehicleType(DbConnection(), QStringLiteral("BUS")));
}

TEST_F(VehicleTypeRecordsTest, WritesTouchOnlyTheNamedType)
{
    // Each write names a different code, and VAN is named by none, so the list below must still
    // show its row with the padding.
    records::AddVehicleType(DbConnection(), QStringLiteral("BUS"), QStringLiteral("Coach"));
    records::UpdateVehicleType(DbConnection(), QStringLiteral("CAR"), QStringLiteral("Estate car"));
    records::DeleteVehicleType(DbConnection(), QStringLiteral("LORRY"));
    EXPECT_EQ(Table(), (QStringList{"BUS|Coach", "CAR|Estate car", "VAN |Delivery van "}));
    // The key refuses a code stored already, and the table stays as it was.
    EXPECT_NE(core::testing::ErrorOf([] { records::AddVehicleType(DbConnection(), "BUS", "Another"); }), 0);
    EXPECT_EQ(Table(), (QStringList{"BUS|Coach", "CAR|Estate car", "VAN |Delivery van "}));
}

} // namespace
} // namespace desk::testing

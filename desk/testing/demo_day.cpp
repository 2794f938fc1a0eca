/*
 * Sets up a working day on the demonstration rows and takes it down again. StartDemoDay builds on
 * the base fixture's folder, so it needs SetUp first; ProvisionCardLibrary is a separate step that
 * passes paths through process-wide environment variables.
 */
#include "desk/testing/demo_day.h"

#include "db/demo_rows.h"
#include "desk/base/session.h"
#include "idcard/contracts/krd45_settings.h"

#include <QFile>

namespace desk::testing {

void DemoDayTest::StartDemoDay(const QDate &day, const QTime &at)
{
    clock_ = std::make_unique<core::testing::FixedClock>(QDateTime(day, at));
    // MakeDatabase writes the zw.udl that OpenConnection reads, and the demo rows go in through
    // that session connection, so these steps keep their order.
    MakeDatabase();
    OpenConnection();
    schema::InsertDemoRows(DbConnection(), day);
    UseImagesFolder();
    MakeJpeg(File(QStringLiteral("Pelmo.jpg")), Qt::blue);
    CurrentSession().CurrentUserId = QStringLiteral("ADMIN");
    qputenv("CALVANE_CAPTURE_DEVICES", "simulated");
}

void DemoDayTest::ProvisionCardLibrary(const QString &provisioning)
{
    const QString copy = File(QStringLiteral("demo.provisioning"));
    ASSERT_TRUE(QFile::copy(provisioning, copy));
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    qputenv(krd45::settings::Provisioning, copy.toLocal8Bit());
    qputenv(krd45::settings::PhotoPath, File(QStringLiteral("Photo.jpg")).toLocal8Bit());
    qputenv(krd45::settings::LogFolder, Folder().toLocal8Bit());
}

void DemoDayTest::TearDown()
{
    ClearWindowCatalog();
    // The environment outlives the test, so a variable left set would reach the next test in the
    // same process.
    for (const char *name : {krd45::settings::Provisioning, krd45::settings::PhotoPath, krd45::settings::LogFolder,
                             "CALVANE_CAPTURE_DEVICES"})
        qunsetenv(name);
    clock_.reset();
    DeskTest::TearDown();
}

} // namespace desk::testing

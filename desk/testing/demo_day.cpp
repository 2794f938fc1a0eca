#include "desk/testing/demo_day.h"

#include "db/demo_rows.h"
#include "desk/base/session.h"

#include <QFile>

namespace desk::testing {

void DemoDayTest::StartDemoDay(const QDate &day, const QTime &at)
{
    clock_ = std::make_unique<core::testing::FixedClock>(QDateTime(day, at));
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
    qputenv("KRD45_PROVISIONING", copy.toLocal8Bit());
    qputenv("KRD45_PHOTO_PATH", File(QStringLiteral("Photo.jpg")).toLocal8Bit());
    qputenv("KRD45_LOG_DIR", Folder().toLocal8Bit());
}

void DemoDayTest::TearDown()
{
    ClearWindowCatalog();
    for (const char *name : {"KRD45_PROVISIONING", "KRD45_PHOTO_PATH", "KRD45_LOG_DIR", "CALVANE_CAPTURE_DEVICES"})
        qunsetenv(name);
    clock_.reset();
    DeskTest::TearDown();
}

} // namespace desk::testing

/*
 * Gives a test its own program folder, database and session connection. SetUp makes the folder and
 * message boxes, and for OpenTables also runs MakeDatabase and OpenConnection, which meet in
 * zw.udl: the first writes it, the second opens through it. TearDown lets go of the session before
 * the database under it, and resets the program folder last.
 */
#include "desk/testing/desk_test.h"

#include "desk/base/session.h"
#include "desk/common/settings_file.h"

#include "db/create_database.h"
#include "platform/core/program_folder.h"
#include "platform/db/connection.h"
#include "platform/db/datalink.h"
#include "platform/imaging/image_file.h"

#include <QDate>
#include <QDir>
#include <QImage>

namespace desk::testing {

void DeskTest::SetUp()
{
    ASSERT_TRUE(folder_.isValid());
    core::SetProgramFolder(folder_.path());
    ASSERT_TRUE(QDir(folder_.path()).mkdir(QStringLiteral("images")));
    boxes = std::make_unique<forms::testing::ScriptedMessageBoxes>();
    if (start_ == Start::OpenTables) {
        MakeDatabase(Rows::None);
        OpenConnection();
    }
}

void DeskTest::TearDown()
{
    boxes.reset();
    CurrentSession().End();
    // Destroying the ScratchDatabase drops a PostgreSQL database, so this waits until the session
    // has ended.
    database_.reset();
    core::SetProgramFolder(QString());
}

void DeskTest::UseImagesFolder()
{
    ASSERT_TRUE(WriteIniValue(QStringLiteral("Images Folder"), QStringLiteral("Path"), ImagesFolder()));
}

void DeskTest::MakeDatabase(Rows rows)
{
    database_ = ScratchDatabase::Make(EngineOfThisRun(), QStringLiteral("TarroDatabase.db"));
    // ASSERT_TRUE leaves only this function; a caller such as SetUp still goes on to its next
    // line.
    ASSERT_TRUE(database_) << "no PostgreSQL test cluster runs; ctest starts one";
    db::WriteDataLinkFile(File(QStringLiteral("zw.udl")), database_->Link());

    // A connection of its own creates the schema and is closed again; the session's connection
    // stays untouched until OpenConnection.
    db::Connection connection;
    connection.Open(QStringLiteral("File Name=") + File(QStringLiteral("zw.udl")), db::OpenMode::Create);
    if (rows == Rows::Delivered)
        schema::CreateDatabase(connection, {AdminPassword, false, QDate::currentDate()});
    else
        schema::CreateTables(connection);
    connection.Close();
}

void DeskTest::OpenConnection() { DbConnection().Open(QStringLiteral("File Name=") + File(QStringLiteral("zw.udl"))); }

void DeskTest::WriteCompanyName(const QString &name)
{
    ASSERT_TRUE(WriteIniValue(QStringLiteral("Company"), QStringLiteral("CompanyName"), name));
}

void DeskTest::MakeJpeg(const QString &path, Qt::GlobalColor colour)
{
    QImage image(8, 8, QImage::Format_RGB32);
    // A new QImage has uninitialised pixels, so the fill decides the whole picture.
    image.fill(colour);
    imaging::SaveJpeg(image, path);
}

} // namespace desk::testing

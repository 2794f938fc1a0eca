/*
 * Gives each test a temporary program folder and fills it on request with settings, a data link
 * file and a database. The order of calls matters: SetUp points the program at the folder,
 * MakeDatabase creates the files, OpenConnection opens the global connection, and only then can
 * AddAccount and AddVisit insert rows through it.
 */
#include "shell_fixture.h"

#include "global.h"
#include "settings_file.h"

#include "core/program_folder.h"
#include "db/connection.h"
#include "db/datalink.h"
#include "db/create_database.h"

namespace desk::testing {

void ShellFixture::SetUp()
{
    ASSERT_TRUE(dir_.isValid());
    core::SetProgramFolder(dir_.path());
}

void ShellFixture::TearDown()
{
    // The connection and the session values are global and outlive the fixture, so they are reset
    // here, before the temporary folder goes away with the fixture object.
    global::ReleaseConnection();
    global::CurrentUserId.clear();
    global::CurrentUserLevel.clear();
    core::SetProgramFolder(QString());
}

void ShellFixture::MakeDatabase()
{
    db::DataLink link;
    link.engine = db::Engine::SQLite;
    link.dataSource = QStringLiteral("TarroDatabase.db");
    db::writeDataLinkFile(dir_.filePath(QStringLiteral("zw.udl")), link);

    // A local connection creates the database, so the global one is left alone until
    // OpenConnection. Create mode is asked for only here.
    db::Connection connection;
    connection.Open(QStringLiteral("file Name=") + dir_.filePath(QStringLiteral("zw.udl")), db::OpenMode::Create);
    schema::CreateDatabase(connection, {AdminPassword, false, QDate::currentDate()});
}

void ShellFixture::OpenConnection()
{
    global::DbConnection().Open(QStringLiteral("file Name=") + dir_.filePath(QStringLiteral("zw.udl")));
}

void ShellFixture::WriteCompanyName(const QString &name)
{
    ASSERT_TRUE(WriteIniValue(QStringLiteral("Company"), QStringLiteral("CompanyName"), name));
}

// The password goes into the table exactly as given, so the caller must pass its stored form, not
// the text a user types.
void ShellFixture::AddAccount(const QString &id, const QString &name, int level, const core::Value &storedPassword,
                              bool modify, bool del)
{
    global::DbConnection().Execute(
        QStringLiteral("INSERT INTO Passwords (user_id, user_name, user_Password, user_level, usrModify, usrDelete) "
                       "VALUES (?, ?, ?, ?, ?, ?)"),
        {id, name, storedPassword, level, modify, del});
}

// Pass withMaster as false for a further visit by an id already in Master, so that the visitor is
// not inserted twice.
void ShellFixture::AddVisit(const QString &id, const QString &name, const QString &badge, const QDate &day,
                            const QTime &time, bool withMaster)
{
    auto &c = global::DbConnection();
    if (withMaster)
        c.Execute(QStringLiteral("INSERT INTO Master (Id, Name, Company, contact) VALUES (?, ?, ?, ?)"),
                  {id, name, QStringLiteral("Acme Works"), QStringLiteral("0123")});
    c.Execute(QStringLiteral("INSERT INTO Registration (Id, Purpose, Person, Carno, cat, Dept, Badge, DATEIN, timein, KeyedBy) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
              {id, QStringLiteral("Meeting"), QStringLiteral("Host"), QString(), QStringLiteral("VISITOR"),
               QStringLiteral("ADM"), badge, day, time, QStringLiteral("ADMIN")});
}

} // namespace desk::testing

// Every door that sets a password (calvane-db by its variable and by its
// file, the staging of a program folder, the accounts window) holds it to the
// one limit and names the limit when it refuses; the login box takes every
// password a door took, whole, as typed.
#include "desk/base/session.h"
#include "desk/shell/frm_password.h"
#include "desk/shell/tarro_menu.h"
#include "desk/testing/desk_test.h"
#include "desk/testing/rows.h"

#include "platform/core/clock.h"
#include "platform/crypto/password_hash.h"
#include "platform/crypto/password_limit.h"
#include "platform/db/connection.h"

#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace desk::testing {
namespace {

using forms::testing::ScriptedMessageBoxes;

const QString LimitText = QStringLiteral("A password has at most 10 characters.");

struct Outcome {
    int exitCode;
    QString err;
};

Outcome RunWith(const QString &program, const QStringList &arguments, const QString &password)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CALVANE_ADMIN_PASSWORD"), password);
    p.setProcessEnvironment(env);
    p.start(program, arguments);
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardError())};
}

// ADMIN's stored password in a SQLite database that a door made; empty when
// there is none.
QString StoredAdminPassword(const QString &file)
{
    QString stored;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("door"));
        db.setDatabaseName(file);
        if (QFile::exists(file) && db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT user_Password FROM Passwords WHERE user_id = 'ADMIN'")) && q.next())
                stored = q.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("door"));
    return stored;
}

class PasswordLimitTest : public DeskTest {
protected:
    void SetUp() override
    {
        DeskTest::SetUp();
        WriteCompanyName(QStringLiteral("Orchid Labs"));
        MakeDatabase();
        menu.Show();
    }

    QString Doors(const QString &name) const { return File(QStringLiteral("doors/") + name); }

    // calvane-db create with the password in its variable; what it stored.
    QString ByVariable(const QString &password, Outcome &run)
    {
        run = RunWith(QStringLiteral(CALVANE_DB_PROGRAM), {"create", "--sqlite", Doors("variable.db")}, password);
        return StoredAdminPassword(Doors("variable.db"));
    }

    QString ByFile(const QString &password, Outcome &run)
    {
        QFile file(Doors("password.txt"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(password.toUtf8() + "\n");
        file.close();
        run = RunWith(QStringLiteral(CALVANE_DB_PROGRAM),
                      {"create", "--sqlite", Doors("file.db"), "--admin-password-file", Doors("password.txt")}, {});
        return StoredAdminPassword(Doors("file.db"));
    }

    // The first staging of a program folder, with an installer that sets up
    // an empty machine: the database is what matters here.
    QString ByStaging(const QString &password, Outcome &run)
    {
        const QString folder = Doors("program");
        EXPECT_TRUE(QDir().mkpath(folder));
        QFile installer(folder + QStringLiteral("/RvDrvIns"));
        EXPECT_TRUE(installer.open(QIODevice::WriteOnly));
        installer.write("#!/bin/sh\nmkdir -p \"$CALVANE_MACHINE_FOLDER\"\n");
        installer.close();
        installer.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        run = RunWith(QStringLiteral("bash"), {QStringLiteral(CALVANE_STAGE_SCRIPT), folder, CALVANE_DB_PROGRAM},
                      password);
        return StoredAdminPassword(folder + QStringLiteral("/TarroDatabase.db"));
    }

    // A new account made in the accounts window; whether it was saved.
    bool ByAccountsWindow(const QString &id, const QString &password, bool taken)
    {
        ScriptedMessageBoxes expected(
            {taken ? Box(QStringLiteral("Confirm To Save?"), forms::VbQuestion, forms::VbYes)
                   : Box(QStringLiteral("Your password is too large to decode. ") + LimitText, forms::VbExclamation)});
        FrmPassword accounts;
        accounts.Show();
        forms::testing::Click(accounts.CmdNewPass);
        forms::testing::Type(accounts.comboUser_Id, id);
        forms::testing::Type(accounts.txtuser_name, QStringLiteral("Door Test"));
        forms::testing::Type(accounts.txtuser_Password, password);
        forms::testing::Type(accounts.txtuser_retypepass, password);
        accounts.cboSecurityLevel.SetListIndex(0);
        forms::testing::Click(accounts.CmdSavePass);
        forms::testing::Click(accounts.CmdExitPass);
        return !DbConnection()
                    .ExecuteScalar(QStringLiteral("SELECT user_Password FROM Passwords WHERE user_id = ?"), {id})
                    .IsNull();
    }

    // Types the password at the login key by key; whether the login box
    // held it whole and it logged in (and then logs out).
    bool LogsIn(const QString &id, const QString &password)
    {
        menu.txtUser_ID.SetText({});
        menu.txtuser_Password.SetText({});
        forms::testing::Type(menu.txtUser_ID, id);
        forms::testing::FocusTo(menu.txtuser_Password);
        forms::testing::Type(menu.txtuser_Password, password);
        EXPECT_EQ(menu.txtuser_Password.Text(), password) << "the login box cut the password";
        forms::testing::Click(menu.ButtLogin);
        const bool in = menu.ButtLogin.Caption() == QStringLiteral("&Login As Different User");
        if (in)
            forms::testing::Click(menu.ButtLogin);
        return in;
    }

    core::testing::FixedClock clock{QDateTime(QDate(2026, 12, 18), QTime(9, 30))};
    TarroMenu menu;
};

TEST_F(PasswordLimitTest, EveryDoorHoldsThePasswordToOneLimitAndTheLoginTakesIt)
{
    ASSERT_EQ(crypto::LongestPassword, 10);
    struct Case {
        const char *name;
        QString password;
        bool taken;
    };
    const Case cases[] = {
        {"OneCharacter", QStringLiteral("x"), true},
        {"TheLimit", QStringLiteral("Pass-wd-10"), true},
        {"TheLimitInAccentedLetters", QStringLiteral("Ünïcödé-pw"), true},
        {"OneOverTheLimit", QStringLiteral("Pass-wd-011"), false},
        {"FarOverTheLimit", QStringLiteral("a-password-of-23-letter"), false},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir(Doors({})).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(Doors({})));
        struct Door {
            const char *name;
            QString stored;
            Outcome run;
        };
        Door doors[] = {
            {"calvane-db by its variable", {}, {}}, {"calvane-db by its file", {}, {}}, {"the first staging", {}, {}}};
        doors[0].stored = ByVariable(c.password, doors[0].run);
        doors[1].stored = ByFile(c.password, doors[1].run);
        doors[2].stored = ByStaging(c.password, doors[2].run);
        for (const Door &d : doors) {
            SCOPED_TRACE(d.name);
            if (c.taken) {
                EXPECT_EQ(d.run.exitCode, 0) << d.run.err.toStdString();
                EXPECT_TRUE(crypto::VerifyPassword(c.password, d.stored));
            } else {
                EXPECT_NE(d.run.exitCode, 0);
                EXPECT_TRUE(d.run.err.contains(LimitText)) << d.run.err.toStdString();
                EXPECT_EQ(d.stored, QString());
            }
        }

        const QString windowId = QStringLiteral("DOOR%1").arg(++n);
        EXPECT_EQ(ByAccountsWindow(windowId, c.password, c.taken), c.taken) << "the accounts window";
        if (!c.taken)
            continue;
        // What each door stored logs in, typed whole.
        EXPECT_TRUE(LogsIn(windowId, c.password)) << "the account the window made";
        for (const Door &d : doors) {
            ASSERT_EQ(DbConnection().Execute(
                          QStringLiteral("UPDATE Passwords SET user_Password = ? WHERE user_id = 'ADMIN'"), {d.stored}),
                      1);
            EXPECT_TRUE(LogsIn(QStringLiteral("ADMIN"), c.password)) << d.name;
        }
        // One character more is typed whole too, and is not the password.
        ScriptedMessageBoxes wrong({Box(QStringLiteral("Invalid Password!"), forms::VbExclamation)});
        EXPECT_FALSE(LogsIn(QStringLiteral("ADMIN"), c.password + QLatin1Char('x')));
    }
}

} // namespace
} // namespace desk::testing

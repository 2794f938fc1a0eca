// Kills a desk at random points while it saves check-ins and black-list
// entries of new visitors, each with a photo, then starts again: every
// stored row has its photo, a visitor's earlier photo is there unless a
// stored save replaced it, and no frame or other file of an unfinished save
// is left. The desk that is killed is this program itself, run again as a
// child on the same program folder and database.

#include "desk/registration/registration_window_test.h"

#include "desk/base/session.h"
#include "desk/common/photo_capture.h"
#include "desk/common/photo_files.h"
#include "desk/common/window_catalog.h"
#include "desk/testing/boxes.h"
#include "desk/testing/fake_windows.h"
#include "desk/testing/rows.h"
#include "platform/core/program_folder.h"
#include "platform/db/connection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <cstdio>

namespace desk::testing {
namespace {

using forms::testing::Click;
using forms::testing::FocusTo;
using forms::testing::SelectTab;
using forms::testing::Type;

// What the child saves: "checkin" or "blacklist", and from which number on.
const char *const KindVariable = "CALVANE_KILLED_SAVES";
const char *const FolderVariable = "CALVANE_KILLED_FOLDER";
const char *const FirstVariable = "CALVANE_KILLED_FIRST";

constexpr int SavesARun = 100;
constexpr int Runs = 60;
// strace kills the child at the call chosen (its fault injection).
const QString Strace = QStringLiteral("/usr/bin/strace");

QString Number(int first, int i) { return u'7' + QString::number(first + i).rightJustified(11, u'0'); }

// The child: the desk that saves until it is killed.
class KilledDesk : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = qEnvironmentVariable(FolderVariable);
        if (folder.isEmpty())
            GTEST_SKIP() << "run by KillTest as its child";
        core::SetProgramFolder(folder);
        clock = std::make_unique<core::testing::FixedClock>(QDateTime(Today, QTime(14, 30, 15)));
        qputenv("CALVANE_CAPTURE_DEVICES", "simulated");
        CurrentSession().CurrentUserId = QStringLiteral("GUARD");
        DbConnection().Open(QStringLiteral("File Name=") + folder + QStringLiteral("/zw.udl"));
        RegisterFakeWindows();
        windows = std::make_unique<forms::testing::ScriptedWindows>();
    }

    QString folder;
    std::unique_ptr<core::testing::FixedClock> clock;
    std::unique_ptr<forms::testing::ScriptedWindows> windows;
    YesToEverything answers;
};

TEST_F(KilledDesk, SavesUntilKilled)
{
    const QString kind = qEnvironmentVariable(KindVariable);
    const int first = qEnvironmentVariableIntValue(FirstVariable);
    FrmRegistration window;
    window.Show();
    window.activateWindow();
    const bool black = kind == QLatin1String("blacklist");
    if (black)
        SelectTab(window.TABSMSENTRY, 4);
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    for (int i = 0; i < SavesARun; ++i) {
        const QString id = Number(first, i);
        if (black) {
            registration::BlackListedTab &tab = window.tabBlack;
            Click(tab.CmdNewBlack);
            Type(tab.ComboBlack_Id, id);
            FocusTo(tab.TxtBlack_Name);
            tab.TxtBlack_Name.SetText(QStringLiteral("Lim Bad"));
            tab.TxtBlack_Company.SetText(QStringLiteral("Shady Co"));
            tab.txtBlack_action.SetText(QStringLiteral("Barred from site"));
            Click(tab.CmdSaveBlack);
            continue;
        }
        registration::RegistrationTab &reg = window.tabReg;
        Click(reg.CmdNewReg);
        Type(reg.ComboReg_Id, id);
        FocusTo(reg.TxtReg_Name);
        reg.TxtReg_Name.SetText(QStringLiteral("Tan Ah Kow"));
        reg.TxtReg_Company.SetText(QStringLiteral("Acme Works"));
        reg.TxtReg_Contact.SetText(QStringLiteral("555-0101"));
        reg.TxtReg_Purpose.SetText(QStringLiteral("Meeting"));
        reg.ComboReg_Cat.SetText(QStringLiteral("VISITOR"));
        reg.ComboReg_Dept.SetText(QStringLiteral("ADM"));
        reg.ComboReg_Badge.SetText(QStringLiteral("V01"));
        Click(reg.CmdSaveReg);
        // The badge is free again for the next visitor.
        DbConnection().Execute(QStringLiteral("DELETE FROM Registration"));
    }
}

class KillTest : public RegistrationWindowTest {
protected:
    // Runs the child on this folder and kills it at a random point of its
    // saves, then starts again as the desk's start-up does. At a random
    // moment; or, through strace, as it makes the Kth call of one kind that
    // changes files (a rename, sync, unlink, link or write), so that every
    // step boundary of a save gets its kills.
    void KillARun(const char *kind, int first, bool atACall)
    {
        struct Calls {
            const char *names;
            int most; // K is drawn from 1..most: the calls of a few saves
        };
        static const Calls calls[] = {
            {"rename,renameat,renameat2", 12},
            {"fsync,fdatasync", 40},
            {"unlink,unlinkat", 15},
            {"link,linkat", 6},
            {"pwrite64,write", 60},
        };
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QLatin1String(KindVariable), QLatin1String(kind));
        environment.insert(QLatin1String(FolderVariable), Folder());
        environment.insert(QLatin1String(FirstVariable), QString::number(first));
        child.setProcessEnvironment(environment);
        const QStringList test = {QCoreApplication::applicationFilePath(),
                                  QStringLiteral("--gtest_filter=KilledDesk.*")};
        if (atACall) {
            const Calls &c = calls[QRandomGenerator::global()->bounded(int(std::size(calls)))];
            const int k = 1 + QRandomGenerator::global()->bounded(c.most);
            trace = QStringLiteral("killed at call %1 of %2").arg(k).arg(QLatin1String(c.names));
            child.start(Strace, QStringList{QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"),
                                            QStringLiteral("/dev/null"), QStringLiteral("-e"),
                                            QStringLiteral("trace=") + QLatin1String(c.names), QStringLiteral("-e"),
                                            QStringLiteral("inject=%1:signal=KILL:when=%2").arg(c.names).arg(k)} +
                                    test);
            ASSERT_TRUE(child.waitForStarted());
            ASSERT_TRUE(child.waitForFinished(120000));
        } else {
            child.start(test.front(), test.mid(1));
            ASSERT_TRUE(child.waitForStarted());
            // The test framework's own lines come first.
            for (bool ready = false; !ready;) {
                while (!child.canReadLine())
                    ASSERT_TRUE(child.waitForReadyRead(30000)) << child.readAllStandardError().toStdString();
                ready = child.readLine() == "ready\n";
            }
            const int ms = QRandomGenerator::global()->bounded(400);
            trace = QStringLiteral("killed after %1 ms").arg(ms);
            QThread::msleep(ms);
            child.kill();
            ASSERT_TRUE(child.waitForFinished());
        }
        for (const QString &name : QDir(ImagesFolder()).entryList(QDir::Files | QDir::Hidden))
            unfinished += name.contains(QLatin1String("..")) || name.startsWith(u'.');
        SettlePendingPhotos([](const QString &number) { return VisitorStored(DbConnection(), number); });
    }

    QString trace;
    int unfinished = 0; // files of unfinished saves the kills left

    QByteArray Bytes(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QStringList Column(const QString &sql)
    {
        QStringList values;
        db::Recordset rs;
        rs.Open(sql, DbConnection());
        for (; !rs.Eof(); rs.MoveNext())
            values << rs.Field(0).ToString();
        return values;
    }

    // The kills of one kind of save; each run's numbers are new visitors,
    // every third with an earlier photo of its own.
    void KillRuns(const char *kind, const QString &table)
    {
        ASSERT_TRUE(QFile::exists(Strace)) << "the kills at a chosen call need strace";
        std::map<QString, QByteArray> earlier;
        for (int run = 0; run < Runs; ++run) {
            SCOPED_TRACE(::testing::Message() << kind << ", run " << run);
            const int first = run * 1000;
            for (int i = 0; i < SavesARun; i += 3) {
                const QString id = Number(first, i);
                MakeJpeg(Photo(id), Qt::red);
                earlier[id] = Bytes(Photo(id));
            }
            // A third at random moments, the rest at random calls.
            ASSERT_NO_FATAL_FAILURE(KillARun(kind, first, run % 3 != 0));
            SCOPED_TRACE(trace.toStdString());

            const QStringList stored = Column(QStringLiteral("SELECT Id FROM Master"));
            for (const QString &id : Column(QStringLiteral("SELECT Id FROM ") + table))
                EXPECT_TRUE(stored.contains(id)) << id.toStdString();
            QStringList expected;
            for (int i = 0; i < SavesARun; ++i) {
                const QString id = Number(first, i);
                const bool hadOne = earlier.count(id) > 0;
                if (stored.contains(id)) {
                    // The stored save's own photo, the camera's.
                    EXPECT_FALSE(QImage(Photo(id)).isNull()) << id.toStdString();
                    if (hadOne) {
                        EXPECT_NE(Bytes(Photo(id)), earlier[id]) << id.toStdString();
                    }
                } else if (hadOne) {
                    EXPECT_EQ(Bytes(Photo(id)), earlier[id]) << id.toStdString();
                } else {
                    EXPECT_FALSE(QFile::exists(Photo(id))) << id.toStdString();
                }
            }
            for (const QString &id : stored)
                expected << id + QStringLiteral(".jpg");
            for (const auto &[id, bytes] : earlier) {
                if (!stored.contains(id))
                    expected << id + QStringLiteral(".jpg");
            }
            expected.sort();
            // Nothing else: no frame, kept photo or temporary file.
            EXPECT_EQ(QDir(ImagesFolder()).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
            if (::testing::Test::HasFailure())
                return;
        }
        // The kills did land inside saves.
        EXPECT_GT(unfinished, 0);
    }
};

TEST_F(KillTest, CheckInsOfNewVisitors) { KillRuns("checkin", QStringLiteral("Registration")); }

TEST_F(KillTest, BlackListEntriesOfNewVisitors) { KillRuns("blacklist", QStringLiteral("BlackListed")); }

} // namespace
} // namespace desk::testing

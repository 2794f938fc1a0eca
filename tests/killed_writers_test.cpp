// Every job that writes a file through the file helpers, killed (SIGKILL)
// in the middle: what it leaves under a temporary name goes at the job's
// next run. (The backup and restore of the desk have their own, in
// desk/reports/backup_test.cpp.)

#include "desk/employees/excel_file.h"

#include "platform/core/files.h"
#include "platform/core/profile.h"
#include "platform/crypto/machine_key.h"
#include "platform/db/datalink.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Job {
    const char *name;
    const char *file; // what the job writes, in the folder
    std::function<void(const QString &path)> run;
};

const Job Jobs[] = {
    {"settings write", "calvane.ini",
     [](const QString &path) {
         // Large, so that a kill lands inside a write often.
         // Killed in the middle, its result never comes.
         static_cast<void>(core::WriteProfileString(path, "Images Folder", "Path", QString(600'000, u'x')));
     }},
    {"employee export", "employeeExport.xls",
     [](const QString &path) {
         desk::ExcelFile file;
         file.OpenFile(path);
         for (int row = 0; row < 5'000; ++row)
             file.AddRow({QStringLiteral("E%1").arg(row), QString(200, u'n')});
         file.CloseFile();
     }},
    {"data link write", "zw.udl",
     [](const QString &path) {
         db::DataLink link;
         link.dataSource = QString(20'000, u'd');
         db::WriteDataLinkFile(path, link);
     }},
    {"machine key", "calvane.key",
     [](const QString &path) {
         // Made only where there is none, as at a first start.
         qputenv("CALVANE_MACHINE_KEY", QFile::encodeName(path));
         static_cast<void>(core::RemoveFile(path));
         const crypto::MachineKey key;
     }},
};

QStringList Temporaries(const QString &folder)
{
    QStringList found;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        if (!core::TemporaryTarget(name).isEmpty())
            found << name;
    return found;
}

TEST(KilledWriters, TheNextRunTakesAwayWhatAKilledOneLeft)
{
    std::mt19937 random(36);
    for (const Job &job : Jobs) {
        SCOPED_TRACE(job.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(job.file);
        // Kill a child that runs the job over and over until one kill leaves
        // a temporary behind, at a moment within a few runs of the job as
        // long as this build takes for them (a sanitizer build takes far
        // longer).
        QElapsedTimer once;
        once.start();
        job.run(path);
        const auto runMicroseconds = std::max<qint64>(2 * (once.nsecsElapsed() / 1000), 150'000);
        for (int kill = 0; kill < 400 && Temporaries(dir.path()).isEmpty(); ++kill) {
            const pid_t child = ::fork();
            if (child == 0) {
                for (;;)
                    job.run(path);
            }
            // Killed as soon as its temporary is seen, where a write is on
            // its way (a slow build's write is a small part of its run), or
            // else at the random moment.
            QElapsedTimer alive;
            alive.start();
            const qint64 moment = 1000 + qint64(random() % runMicroseconds);
            while (alive.nsecsElapsed() / 1000 < moment && Temporaries(dir.path()).isEmpty())
                ::usleep(100);
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
        ASSERT_FALSE(Temporaries(dir.path()).isEmpty()) << "no kill landed inside a write";
        job.run(path);
        EXPECT_EQ(Temporaries(dir.path()).join(u' ').toStdString(), "");
    }
}

} // namespace

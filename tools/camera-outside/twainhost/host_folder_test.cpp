// The TWAIN host program makes its machine's disk in a new folder of its
// own under an absolute temporary folder and removes only that: a TMPDIR that
// is missing or relative, or an earlier host's folder, loses nothing.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

void WriteSentinel(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("keep");
}

TEST(TwainHostFolder, TheHostRemovesNoFolderItDidNotMake)
{
    QTemporaryDir top;
    ASSERT_TRUE(top.isValid());
    const QString work = top.filePath(QStringLiteral("work"));
    const QString temporary = top.filePath(QStringLiteral("tmp"));
    // What the old host took for its own: the folder under TMPDIR, and the
    // relative one in the folder it was started from.
    const QStringList sentinels = {temporary + QStringLiteral("/rvcam-twain-host/keep.txt"),
                                   work + QStringLiteral("/rvcam-twain-host/keep.txt"),
                                   work + QStringLiteral("/keep.txt")};
    for (const QString &s : sentinels)
        WriteSentinel(s);
    const struct {
        const char *name;
        QString tmpdir;
    } cases[] = {
        {"an existing folder", temporary},
        {"a missing folder", top.filePath(QStringLiteral("missing"))},
        {"a relative path", QStringLiteral("rvcam-twain-host")},
        {"an empty one", QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), c.tmpdir);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(work);
        const QString picture = top.filePath(QStringLiteral("still.bmp"));
        QFile::remove(picture);
        p.start(QStringLiteral(TWAIN_HOST), {QStringLiteral("--uiless"), picture});
        ASSERT_TRUE(p.waitForFinished(90000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        EXPECT_TRUE(QFile::exists(picture)) << "the host ran";
        for (const QString &s : sentinels)
            EXPECT_TRUE(QFile::exists(s)) << s.toStdString();
        EXPECT_TRUE(QFile::exists(QStringLiteral(TWAIN_HOST)));
        EXPECT_EQ(QDir(temporary).entryList({QStringLiteral("rvcam-twain-host-*")}, QDir::AllEntries), QStringList())
            << "the capture's own disk is gone";
    }
}

} // namespace

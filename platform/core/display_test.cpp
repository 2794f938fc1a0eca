// Every window program of the build, started where there is no display,
// ends with its own sentence through the one display check instead of Qt's
// plug-in text and abort; a program that draws off any screen by itself
// just runs. The programs are the build's executables that load Qt Widgets
// (tests, benchmarks and fuzzers aside), so a new one is checked by being
// built.

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

bool LoadsQtWidgets(const QString &file)
{
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), file});
    readelf.waitForFinished();
    return QString::fromUtf8(readelf.readAllStandardOutput()).contains(QStringLiteral("libQt6Widgets"));
}

QStringList WindowPrograms()
{
    QStringList programs;
    QDirIterator it(QStringLiteral(BUILD_FOLDER), QDir::Files | QDir::Executable, QDirIterator::Subdirectories);
    const QRegularExpression aside(QStringLiteral("(_test|_bench|_fuzz|\\.so.*)$"));
    while (it.hasNext()) {
        const QString file = it.next();
        if (file.contains(QStringLiteral("/CMakeFiles/")) || aside.match(QFileInfo(file).fileName()).hasMatch())
            continue;
        QFile f(file);
        if (f.open(QIODevice::ReadOnly) &&
            f.read(4) == QByteArray("\x7f"
                                    "ELF") &&
            LoadsQtWidgets(file))
            programs << file;
    }
    return programs;
}

TEST(WindowPrograms, WithoutADisplayEachSaysSoInItsOwnSentence)
{
    const QStringList programs = WindowPrograms();
    ASSERT_FALSE(programs.isEmpty());
    // No display at all, or a platform asked for whose server is not named.
    for (const char *platform : {"", "xcb", "wayland"})
        for (const QString &program : programs) {
            SCOPED_TRACE(program.toStdString() + " QT_QPA_PLATFORM=" + platform);
            QTemporaryDir folder;
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            for (const char *variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
                env.remove(QLatin1String(variable));
            if (*platform)
                env.insert(QStringLiteral("QT_QPA_PLATFORM"), QLatin1String(platform));
            env.insert(QStringLiteral("CALVANE_MACHINE_FOLDER"), folder.filePath(QStringLiteral("machine")));
            p.setProcessEnvironment(env);
            p.setWorkingDirectory(folder.path());
            p.start(program, {});
            if (!p.waitForFinished(30000)) {
                p.kill();
                p.waitForFinished();
                ADD_FAILURE() << "did not end";
                continue;
            }
            const QString err = QString::fromUtf8(p.readAllStandardError());
            ASSERT_EQ(p.exitStatus(), QProcess::NormalExit) << err.toStdString();
            EXPECT_FALSE(err.contains(QStringLiteral("qt.qpa")) || err.contains(QStringLiteral("platform plugin")))
                << err.toStdString();
            const QString name = QFileInfo(program).fileName();
            if (err.contains(QStringLiteral("no display"))) {
                EXPECT_EQ(p.exitCode(), 1);
                EXPECT_TRUE(err == name + QStringLiteral(": no display to show its windows on: set DISPLAY (or run it "
                                                         "under xvfb-run).\n") ||
                            err == name + QStringLiteral(": no display to show its window on: set DISPLAY (or run it "
                                                         "under xvfb-run).\n"))
                    << err.toStdString();
            }
        }
}

} // namespace

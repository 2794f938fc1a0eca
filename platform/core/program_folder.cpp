/*
 * Gives the running program's folder, or the folder set in its place, kept under one mutex;
 * setting an empty one restores the program's own.
 */
#include "platform/core/program_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <mutex>

namespace core {

namespace {

std::mutex overrideMutex;
QString overrideFolder;

QString RunningProgramFolder()
{
    // applicationDirPath needs the application object; before there is one, Linux's link to the
    // running executable gives the folder.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath();
}

} // namespace

QString ProgramFolder()
{
    {
        const std::lock_guard lock(overrideMutex);
        if (!overrideFolder.isEmpty())
            return overrideFolder;
    }
    return RunningProgramFolder();
}

void SetProgramFolder(const QString &folder)
{
    const std::lock_guard lock(overrideMutex);
    overrideFolder = folder;
}

QString ProgramFile(const QString &name) { return QDir(ProgramFolder()).filePath(name); }

} // namespace core

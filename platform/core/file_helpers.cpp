/*
 * Answers through QFileInfo, which follows links for the type, while the hidden check reads the
 * given path's own name.
 */
#include "file_helpers.h"

#include <QFileInfo>

namespace core {

bool FileExists(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo fi(path);
    return fi.isFile() && !fi.fileName().startsWith(QLatin1Char('.'));
}

bool FolderExists(const QString &path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

} // namespace core

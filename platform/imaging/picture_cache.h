#pragma once

#include <QImage>
#include <QString>

namespace imaging {

// LoadPicture for pictures shown again and again (a visitor's photo at each
// lookup, the default picture): a file is decoded once and its picture kept
// while the file keeps its path, identity (inode), size and modification
// time. A file changed within the last seconds is decoded at every load, as
// its time may not yet tell one write from the next. Raises what LoadPicture
// raises; a failed load keeps nothing. Holds the last few pictures only.
QImage LoadCachedPicture(const QString &path);

} // namespace imaging

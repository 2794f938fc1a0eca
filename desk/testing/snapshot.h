#pragma once

// What a test compares before and after an action that must change all or
// nothing: the rows of tables and the files of a folder.

#include <QString>
#include <QStringList>

namespace desk::testing {

// Every row of each table, one line a row ("table: v1 | v2 | ..."), sorted,
// read through the session's connection.
QStringList TableContents(const QStringList &tables);

// Every file of the folder with its size and a digest of its bytes, sorted.
QStringList FolderContents(const QString &folder);

} // namespace desk::testing

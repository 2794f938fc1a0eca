/*
 * Turns table rows and folder files into sorted text lines, so that two snapshots can be compared
 * as plain lists. Both functions only read and keep nothing between calls.
 */
#include "desk/testing/snapshot.h"

#include "desk/base/session.h"

#include "platform/db/recordset.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

namespace desk::testing {

QStringList TableContents(const QStringList &tables)
{
    QStringList lines;
    for (const QString &table : tables) {
        db::Recordset rs;
        // Table names come from the tests themselves.
        rs.Open(QStringLiteral("SELECT * FROM %1").arg(table), {}, DbConnection());
        for (long row = 0; row < rs.RecordCount(); ++row) {
            QStringList values;
            for (int column = 0; column < rs.FieldCount(); ++column) {
                const core::Value v = rs.ValueAt(row, column);
                // A null gets a mark of its own, so a change from null to an empty text still
                // shows.
                values << (v.IsNull() ? QStringLiteral("<Null>") : v.ToString());
            }
            lines << table + QStringLiteral(": ") + values.join(QStringLiteral(" | "));
        }
    }
    // The query asks for no order. Equal rows stay as separate lines, so a lost duplicate shows
    // too.
    lines.sort();
    return lines;
}

QStringList FolderContents(const QString &folder)
{
    QStringList files;
    for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
        QFile file(info.filePath());
        // A file that cannot be opened still gives a line, with its name and size.
        const QByteArray digest = file.open(QIODevice::ReadOnly)
                                      ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex()
                                      : QByteArray("unreadable");
        files << QStringLiteral("%1 %2 %3").arg(info.fileName()).arg(info.size()).arg(QLatin1String(digest.left(16)));
    }
    files.sort();
    return files;
}

} // namespace desk::testing

#include "platform/db/dump_listing.h"

namespace db {

QStringList ListedTables(const QByteArray &listing)
{
    // Entries read "<id>; <oid> <oid> TABLE <schema> <name> <owner>"; other
    // kinds ("TABLE DATA", "INDEX", ...) and comments are passed over.
    QStringList tables;
    for (const QByteArray &raw : listing.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
        if (words.size() >= 6 && words[0].endsWith(u';') && words[3] == QLatin1String("TABLE") &&
            words[4] != QLatin1String("DATA"))
            tables << words[5].toLower();
    }
    return tables;
}

} // namespace db

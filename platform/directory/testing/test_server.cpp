/*
 * Looks up the test directory server's numbers by key in a text file of key=value lines, read anew
 * on each call; a missing file or key gives 0.
 */
#include "platform/directory/testing/test_server.h"

#include <QFile>
#include <QString>

namespace directory::testing {

namespace {

int InfoValue(const char *key)
{
    QFile info(QStringLiteral(CALVANE_SLAPD_INFO));
    if (!info.open(QIODevice::ReadOnly))
        return 0;
    // The '=' belongs to the prefix so that a longer key beginning with this one does not match.
    const QByteArray prefix = QByteArray(key) + '=';
    while (!info.atEnd()) {
        const QByteArray line = info.readLine().trimmed();
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).toInt();
    }
    return 0;
}

} // namespace

int TestServerPort() { return InfoValue("port"); }

int TestServerEntries() { return InfoValue("entries"); }

} // namespace directory::testing

// The settings-file reader and writer over any file contents: the first two
// bytes pick a section and a key from the file's own lines, the rest is the
// file. Whatever a read finds, a key the writer stores reads back as stored.
#include "platform/core/codepage.h"
#include "platform/core/profile.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

namespace {

QString NameFrom(const QByteArray &line)
{
    QString text = core::FromAnsi(line).trimmed();
    if (text.startsWith(u'['))
        text = text.mid(1, text.indexOf(u']') - 1);
    return text.left(text.indexOf(u'=')).trimmed();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("calvane.ini"));
    if (size < 2)
        return 0;
    const QByteArray contents(reinterpret_cast<const char *>(data) + 2, qsizetype(size - 2));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(contents);
    }
    const QList<QByteArray> lines = contents.split('\n');
    const QString section = NameFrom(lines[data[0] % lines.size()]);
    const QString key = NameFrom(lines[data[1] % lines.size()]);

    const QString read = core::ReadProfileString(path, section, key, QStringLiteral("default"), 150);
    if (read.size() > 149)
        std::abort();
    const QString value = QStringLiteral("v%1").arg(size);
    if (core::WriteProfileString(path, section, key, value) &&
        core::ReadProfileString(path, section, key, QString(), 150) != value)
        std::abort();
    return 0;
}

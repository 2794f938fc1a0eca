#include "datalink.h"

#include "errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>

namespace db {

namespace {

[[noreturn]] void bad(const QString &why) { raise(core::errors::Unspecified, why); }

struct ProviderName {
    Engine engine;
    QLatin1StringView name;
};
constexpr ProviderName providers[] = {
    {Engine::SQLite, QLatin1StringView("SQLite")},
    {Engine::PostgreSQL, QLatin1StringView("PostgreSQL")},
};

// "key=value;key=value": keys folded to lower case, values unquoted.
QHash<QString, QString> splitPairs(const QString &text)
{
    QHash<QString, QString> pairs;
    for (const QString &part : text.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(u'=');
        if (eq < 0) {
            if (part.trimmed().isEmpty())
                continue;
            bad(QStringLiteral("The connection string is not valid: \"%1\" has no value").arg(part.trimmed()));
        }
        QString value = part.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
            value = value.mid(1, value.size() - 2);
        pairs.insert(part.left(eq).trimmed().toLower(), value);
    }
    return pairs;
}

QString required(const QHash<QString, QString> &pairs, const QString &key)
{
    const QString v = pairs.value(key);
    if (v.isEmpty())
        bad(QStringLiteral("The connection string has no %1").arg(key));
    return v;
}

QString decode(const QByteArray &bytes)
{
    if (bytes.startsWith("\xFF\xFE"))
    {
        QStringDecoder utf16(QStringDecoder::Utf16LE);
        return utf16(bytes.mid(2));
    }
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    return QString::fromUtf8(bytes);
}

} // namespace

DataLink parseInitString(const QString &text, const QString &baseFolder)
{
    const QHash<QString, QString> pairs = splitPairs(text);
    if (pairs.contains(QStringLiteral("password")) || pairs.contains(QStringLiteral("pwd")))
        bad(QStringLiteral("The connection string must not hold a password"));
    const QString provider = required(pairs, QStringLiteral("provider"));
    DataLink link;
    const auto *found = std::find_if(std::begin(providers), std::end(providers), [&](const ProviderName &p) {
        return provider.compare(p.name, Qt::CaseInsensitive) == 0;
    });
    if (found == std::end(providers))
        bad(QStringLiteral("Provider cannot be found: \"%1\"").arg(provider));
    link.engine = found->engine;
    if (link.engine == Engine::SQLite) {
        QString source = required(pairs, QStringLiteral("data source"));
        source.replace(u'\\', u'/');
        link.dataSource = QDir::cleanPath(QDir(baseFolder).absoluteFilePath(source));
        return link;
    }
    link.host = pairs.value(QStringLiteral("host"));
    link.database = required(pairs, QStringLiteral("database"));
    link.user = pairs.value(QStringLiteral("user"));
    if (const QString port = pairs.value(QStringLiteral("port")); !port.isEmpty()) {
        bool ok = false;
        link.port = port.toInt(&ok);
        if (!ok || link.port <= 0 || link.port > 65535)
            bad(QStringLiteral("The connection string has an invalid port: \"%1\"").arg(port));
    }
    return link;
}

QString initString(const DataLink &link)
{
    if (link.engine == Engine::SQLite)
        return QStringLiteral("Provider=SQLite;Data Source=%1").arg(link.dataSource);
    QString s = QStringLiteral("Provider=PostgreSQL;Host=%1").arg(link.host);
    if (link.port)
        s += QStringLiteral(";Port=%1").arg(link.port);
    s += QStringLiteral(";Database=%1").arg(link.database);
    if (!link.user.isEmpty())
        s += QStringLiteral(";User=%1").arg(link.user);
    return s;
}

DataLink readDataLinkFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        bad(QStringLiteral("Cannot open the data link file \"%1\"").arg(path));
    const QStringList lines = decode(file.readAll()).split(u'\n');
    bool header = false;
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (!header) {
            if (line.compare(QLatin1StringView("[oledb]"), Qt::CaseInsensitive) != 0)
                break;
            header = true;
            continue;
        }
        return parseInitString(line, QFileInfo(path).absolutePath());
    }
    bad(QStringLiteral("The data link file \"%1\" is not valid").arg(path));
}

void writeDataLinkFile(const QString &path, const DataLink &link)
{
    const QString text = QStringLiteral("[oledb]\r\n; Everything after this line is the connection's init string\r\n")
        + initString(link) + QStringLiteral("\r\n");
    QByteArray bytes("\xFF\xFE", 2);
    for (const QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush())
        bad(QStringLiteral("Cannot write the data link file \"%1\"").arg(path));
}

DataLink resolveConnectionString(const QString &connectionString)
{
    static const QLatin1StringView fileKey("file name=");
    const QString s = connectionString.trimmed();
    if (s.startsWith(fileKey, Qt::CaseInsensitive)) {
        QString path = s.mid(fileKey.size()).trimmed();
        path.replace(u'\\', u'/');
        if (!QFileInfo::exists(path))
            bad(QStringLiteral("Cannot find the data link file \"%1\"").arg(path));
        return readDataLinkFile(path);
    }
    return parseInitString(s, QDir::currentPath());
}

} // namespace db

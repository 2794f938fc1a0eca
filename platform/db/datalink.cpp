/*
 * Converts between connection strings, data link files and DataLink values.
 * ResolveConnectionString takes either form: text starting with "file name=" goes through
 * ReadDataLinkFile and ParseDataLinkFile to ParseInitString, and other text goes there directly.
 * ParseInitString splits the text into pairs and lets the matching row of the providers table fill
 * the link; FormatInitString uses the same table in the other direction, and WriteDataLinkFile
 * saves its result. The folder passed along the way is the base for a relative SQLite path. Bad
 * input ends in Bad, which raises instead of returning.
 */
#include "platform/db/datalink.h"

#include "platform/db/errors.h"

#include "platform/core/files.h"
#include "platform/core/folder_run.h"
#include "platform/core/outside_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>

namespace db {

namespace {

// A data link file is a few lines; anything larger is no data link file.
constexpr std::size_t LargestDataLinkFile = 64 * 1024;

// ParseDataLinkFile and ReadDataLinkFile end in a call to this with no return after it, so it must
// never return.
[[noreturn]] void Bad(const QString &why) { Raise(core::errors::Unspecified, why); }

using Pairs = QHash<QString, QString>;

bool IsBlank(QChar c) { return c == u' ' || c == u'\t'; }

// Reads one value from at on, up to and past the ';' that ends it. A value
// in double or single quotes runs to the matching quote, a doubled quote
// standing for one, and may hold ';'; an unquoted value runs to the next ';'
// and loses its surrounding blanks.
QString ReadValue(const QString &text, qsizetype &at)
{
    const qsizetype n = text.size();
    while (at < n && IsBlank(text[at]))
        ++at;
    if (at < n && (text[at] == u'"' || text[at] == u'\'')) {
        const QChar quote = text[at++];
        QString value;
        for (;; ++at) {
            if (at >= n)
                Bad(QStringLiteral("The connection string is not valid: a quoted value has no closing quote"));
            if (text[at] == quote) {
                // A doubled quote adds one quote and reading goes on: the loop's own step passes
                // the second one, so "a""b" in quotes gives a"b. A single quote mark ends the
                // value.
                if (at + 1 < n && text[at + 1] == quote) {
                    value += quote;
                    ++at;
                    continue;
                }
                break;
            }
            value += text[at];
        }
        // Steps off the closing quote, then over blanks, so that only a ';' or the end of the text
        // may follow.
        for (++at; at < n && IsBlank(text[at]); ++at) {
        }
        if (at < n && text[at] != u';')
            Bad(QStringLiteral("The connection string is not valid: text follows a quoted value"));
        ++at;
        return value;
    }
    qsizetype end = text.indexOf(u';', at);
    if (end < 0)
        end = n;
    const QString value = text.mid(at, end - at).trimmed();
    // When no ';' follows, this leaves at one past the text's size, so callers must test with <
    // and not for equality.
    at = end + 1;
    return value;
}

// "key=value;key=value": keys folded to lower case, values unquoted. The
// text of a bad part is not repeated in the message: it may be a password.
Pairs SplitPairs(const QString &text)
{
    Pairs pairs;
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype eq = text.indexOf(u'=', at);
        qsizetype semi = text.indexOf(u';', at);
        // The next ';' comes before any '=', so this part has no value. Empty parts, as in
        // ";;Host=x" or after a trailing ';', are skipped; in "abc;Host=x" the part "abc" is
        // refused.
        if (eq < 0 || (semi >= 0 && semi < eq)) {
            if (semi < 0)
                semi = text.size();
            if (!text.mid(at, semi - at).trimmed().isEmpty())
                Bad(QStringLiteral("The connection string is not valid: a part has no value"));
            at = semi + 1;
            continue;
        }
        const QString key = text.mid(at, eq - at).trimmed().toLower();
        at = eq + 1;
        // The key ends at the first '=', so an unquoted value may hold more of them: "a=b=c" gives
        // "b=c" for a. A repeated key keeps its last value.
        pairs.insert(key, ReadValue(text, at));
    }
    return pairs;
}

// A value as the writer puts it: in double quotes, inner ones doubled, when
// it holds a ';', starts with a quote or has blanks at either end, all of
// which the reader would take otherwise.
QString Quoted(const QString &value)
{
    // A quote inside the value needs no quoting, since ReadValue looks for an opening quote only
    // at the start: a"b is written and read back unchanged.
    const bool plain = !value.contains(u';') && !value.startsWith(u'"') && !value.startsWith(u'\'') &&
                       value.trimmed() == value;
    if (plain)
        return value;
    return u'"' + QString(value).replace(u'"', QLatin1StringView("\"\"")) + u'"';
}

// A key that is absent and one with an empty value are the same here: both are refused.
QString Required(const Pairs &pairs, const QString &key)
{
    const QString v = pairs.value(key);
    if (v.isEmpty())
        Bad(QStringLiteral("The connection string has no %1").arg(key));
    return v;
}

void ReadSqlite(const Pairs &pairs, const QString &baseFolder, DataLink &link)
{
    QString source = Required(pairs, QStringLiteral("data source"));
    // Backslashes become slashes before the path is resolved, so with the base folder /srv/links,
    // "..\data\a.db" becomes /srv/data/a.db. An absolute path ignores the base folder.
    source.replace(u'\\', u'/');
    link.dataSource = QDir::cleanPath(QDir(baseFolder).absoluteFilePath(source));
}

QString SqliteKeys(const DataLink &link) { return QStringLiteral("Data Source=") + Quoted(link.dataSource); }

// The base folder goes unused; the parameter is there to fit the read pointer in Provider. Host,
// port and user may be missing, the database may not.
void ReadPostgres(const Pairs &pairs, const QString &, DataLink &link)
{
    link.host = pairs.value(QStringLiteral("host"));
    link.database = Required(pairs, QStringLiteral("database"));
    link.user = pairs.value(QStringLiteral("user"));
    if (const QString port = pairs.value(QStringLiteral("port")); !port.isEmpty()) {
        bool ok = false;
        link.port = port.toInt(&ok);
        // Accepts 1 to 65535. Zero is refused because PostgresKeys takes a zero port to mean that
        // none is set.
        if (!ok || link.port <= 0 || link.port > 65535)
            Bad(QStringLiteral("The connection string has an invalid port: \"%1\"").arg(port));
    }
}

QString PostgresKeys(const DataLink &link)
{
    // Host is written even when empty, and "Host=;" reads back as an empty host. Port and user are
    // left out when unset.
    QString s = QStringLiteral("Host=") + Quoted(link.host);
    if (link.port)
        s += QStringLiteral(";Port=%1").arg(link.port);
    s += QStringLiteral(";Database=") + Quoted(link.database);
    if (!link.user.isEmpty())
        s += QStringLiteral(";User=") + Quoted(link.user);
    return s;
}

// The keys each provider's init string holds besides Provider.
struct Provider {
    Engine engine;
    QLatin1StringView name;
    void (*read)(const Pairs &pairs, const QString &baseFolder, DataLink &link);
    QString (*keys)(const DataLink &link);
};
// ParseInitString finds a row by name, FormatInitString by engine. Every engine a DataLink may
// carry needs a row, as FormatInitString relies on finding one.
constexpr Provider providers[] = {
    {Engine::SQLite, QLatin1StringView("SQLite"), ReadSqlite, SqliteKeys},
    {Engine::PostgreSQL, QLatin1StringView("PostgreSQL"), ReadPostgres, PostgresKeys},
};

// The byte order mark picks the encoding and is dropped, or it would become part of the first line
// and hide the [oledb] header. Without a mark the bytes are read as UTF-8.
QString Decode(const QByteArray &bytes)
{
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder utf16(QStringDecoder::Utf16LE);
        return utf16(bytes.mid(2));
    }
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    return QString::fromUtf8(bytes);
}

} // namespace

DataLink ParseInitString(const QString &text, const QString &baseFolder)
{
    const Pairs pairs = SplitPairs(text);
    // SplitPairs has already folded the keys, so "PWD=" is caught too, even with an empty value.
    if (pairs.contains(QStringLiteral("password")) || pairs.contains(QStringLiteral("pwd")))
        Bad(QStringLiteral("The connection string must not hold a password"));
    const QString provider = Required(pairs, QStringLiteral("provider"));
    const auto *found = std::find_if(std::begin(providers), std::end(providers), [&](const Provider &p) {
        return provider.compare(p.name, Qt::CaseInsensitive) == 0;
    });
    if (found == std::end(providers))
        Bad(QStringLiteral("Provider cannot be found: \"%1\"").arg(provider));
    DataLink link;
    link.engine = found->engine;
    found->read(pairs, baseFolder, link);
    return link;
}

QString FormatInitString(const DataLink &link)
{
    const auto *p = std::find_if(std::begin(providers), std::end(providers),
                                 [&](const Provider &q) { return q.engine == link.engine; });
    return QStringLiteral("Provider=") + p->name + u';' + p->keys(link);
}

// Blank lines and lines starting with ';' are skipped. The first other line must be the header and
// the next one is the init string; whatever follows it is not read. Trimming also removes the '\r'
// that splitting at '\n' leaves.
DataLink ParseDataLinkFile(const QByteArray &contents, const QString &folder)
{
    const QStringList lines = Decode(contents).split(u'\n');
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
        return ParseInitString(line, folder);
    }
    Bad(QStringLiteral("no init string follows an [oledb] line"));
}

DataLink ReadDataLinkFile(const QString &path)
{
    const core::OutsideFile file = core::ReadOutsideFile(QFile::encodeName(path).constData(), LargestDataLinkFile);
    if (!file)
        Bad(QStringLiteral("Cannot open the data link file \"%1\": it %2")
                .arg(path, QString::fromStdString(core::OutsideFileProblem(file, LargestDataLinkFile))));
    try {
        // The file's own folder is the base, so a link with a relative path still works when it is
        // moved together with its database.
        return ParseDataLinkFile(QByteArray::fromStdString(file.bytes), QFileInfo(path).absolutePath());
    } catch (const core::RuntimeError &e) {
        // Raises the parser's error again with the file's path, which ParseDataLinkFile does not
        // know.
        Bad(QStringLiteral("The data link file \"%1\" is not valid: %2").arg(path, e.Description()));
    }
}

void WriteDataLinkFile(const QString &path, const DataLink &link)
{
    const QString init = FormatInitString(link);
    // The file is read line by line, so a line break inside the init string would cut it short
    // when read back.
    if (init.contains(u'\n') || init.contains(u'\r'))
        Bad(QStringLiteral("A data link cannot name a path or server with a line break"));
    const QString text = QStringLiteral("[oledb]\r\n; Everything after this line is the connection's init string\r\n") +
                         init + QStringLiteral("\r\n");
    QByteArray bytes("\xFF\xFE", 2);
    // Writes each UTF-16 unit low byte first, whatever the machine's byte order, to match the mark
    // above: 'P' (0x0050) becomes 50 00.
    for (const QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    // A write killed before its rename left its temporary: this one takes it away.
    const QFileInfo file(path);
    const core::FolderRun run(file.absolutePath(),
                              [&](const QString &name) { return core::TemporaryTarget(name) == file.fileName(); });
    // Mode 0600 lets only the file's owner read and write it.
    if (const core::FileResult written = core::WriteFile(path, bytes, 0600); !written)
        Bad(QStringLiteral("Cannot write the data link file \"%1\": %2").arg(path, written.Message()));
}

DataLink ResolveConnectionString(const QString &connectionString)
{
    static const QLatin1StringView fileKey("file name=");
    const QString s = connectionString.trimmed();
    if (s.startsWith(fileKey, Qt::CaseInsensitive)) {
        // The desk writes the path as it stands, ';' and all; a quoted one
        // is read as the format quotes.
        QString path = s.mid(fileKey.size()).trimmed();
        // Only a quoted path goes through ReadValue, which would cut an unquoted one at its first
        // ';'.
        if (path.startsWith(u'"') || path.startsWith(u'\'')) {
            qsizetype at = 0;
            path = ReadValue(path, at);
        }
        path.replace(u'\\', u'/');
        if (!QFileInfo::exists(path))
            Bad(QStringLiteral("Cannot find the data link file \"%1\"").arg(path));
        return ReadDataLinkFile(path);
    }
    // With no link file to start from, a relative SQLite path is taken from the process's current
    // folder.
    return ParseInitString(s, QDir::currentPath());
}

} // namespace db

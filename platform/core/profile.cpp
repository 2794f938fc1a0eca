#include "platform/core/profile.h"

#include "platform/core/codepage.h"
#include "platform/core/file_helpers.h"
#include "platform/core/folder_run.h"
#include "platform/core/outside_file.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <optional>
#include <sys/stat.h>

namespace core {

namespace {

// A settings file is a few kilobytes: anything past this is no settings
// file, and is neither read on nor rewritten (a cut copy would lose lines).
constexpr qint64 LargestFile = 1 << 20;

// The file as lines split at '\n'; each line keeps its own '\r' so that lines
// we do not change are written back byte for byte.
struct IniLines {
    QStringList lines;
    QString cr; // what new lines end with before the '\n': the file's own style
};

IniLines Split(const QByteArray &bytes)
{
    const QString text = FromAnsi(bytes);
    const bool lfOnly = text.contains(QLatin1Char('\n')) && !text.contains(QLatin1String("\r\n"));
    return {text.split(QLatin1Char('\n')), lfOnly ? QString() : QStringLiteral("\r")};
}

// Which file, as it was when read: a change of the file changes one of these.
struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modified = 0; // ns
    std::int64_t changed = 0;  // ns, the inode's change
    bool operator==(const Identity &) const = default;
};

std::int64_t Nanoseconds(const timespec &t) { return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }

Identity IdentityOf(const struct stat &st)
{
    return {st.st_dev, st.st_ino, st.st_size, Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim)};
}

// What a read found: no file (or none that is a plain file, such as a link
// to a device or a pipe, which is never opened for reading on), a file too
// large, or the file's lines.
struct Loaded {
    enum Kind { Missing, TooLarge, Read } kind = Missing;
    IniLines ini;
    Identity identity;
};

Loaded LoadFile(const QString &path)
{
    const OutsideFile file = ReadOutsideFile(QFile::encodeName(path).constData(), LargestFile);
    if (file.kind == OutsideFileKind::TooLarge)
        return {Loaded::TooLarge, {}, {}};
    if (!file)
        return {};
    return {Loaded::Read, Split(QByteArray::fromStdString(file.bytes)), IdentityOf(file.status)};
}

bool IsBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\r'; }

QString TrimBlanks(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b).toString();
}

// One line as the parser sees it.
struct Parsed {
    enum Kind { Other, Section, Key } kind = Other;
    QString name;
    QString value;
};

Parsed parse(const QString &line)
{
    const QString t = TrimBlanks(line);
    if (t.startsWith(QLatin1Char('['))) {
        const qsizetype close = t.indexOf(QLatin1Char(']'));
        return {Parsed::Section, TrimBlanks(QStringView(t).mid(1, close < 0 ? -1 : close - 1)), {}};
    }
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    if (t.startsWith(QLatin1Char(';')) || eq < 0)
        return {};
    return {Parsed::Key, TrimBlanks(QStringView(t).left(eq)), TrimBlanks(QStringView(t).mid(eq + 1))};
}

bool SameName(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Where a section and a key of it stand: line indexes, or -1.
struct Location {
    qsizetype section = -1;
    qsizetype key = -1;
    qsizetype afterLast = -1; // just past the section's last non-blank line
    QString value;
};

Location find(const QStringList &lines, const QString &section, const QString &key)
{
    Location at;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Parsed p = parse(lines[i]);
        if (p.kind == Parsed::Section) {
            if (at.section >= 0)
                break;
            if (SameName(p.name, section))
                at.section = i, at.afterLast = i + 1;
            continue;
        }
        if (at.section < 0)
            continue;
        if (p.kind == Parsed::Key && at.key < 0 && SameName(p.name, key))
            at.key = i, at.value = p.value;
        if (!TrimBlanks(lines[i]).isEmpty())
            at.afterLast = i + 1;
    }
    return at;
}

QString Unquoted(const QString &v)
{
    if (v.size() >= 2 && v.front() == v.back() && (v.front() == u'"' || v.front() == u'\''))
        return v.mid(1, v.size() - 2);
    return v;
}

// Every value a read can find, by section and key in case-folded form: the
// first section of a name, and in it the first key of a name, as find()
// takes them.
class Values {
public:
    explicit Values(const QStringList &lines)
    {
        QSet<QString> seen;
        QHash<QString, QString> *section = nullptr;
        for (const QString &line : lines) {
            const Parsed p = parse(line);
            if (p.kind == Parsed::Section) {
                const QString name = p.name.toCaseFolded();
                section = seen.contains(name) ? nullptr : &sections_[name];
                seen.insert(name);
            } else if (p.kind == Parsed::Key && section) {
                const QString name = p.name.toCaseFolded();
                if (!section->contains(name))
                    section->insert(name, p.value);
            }
        }
    }
    std::optional<QString> find(const QString &section, const QString &key) const
    {
        const auto s = sections_.constFind(section.toCaseFolded());
        if (s == sections_.cend())
            return std::nullopt;
        const auto k = s->constFind(key.toCaseFolded());
        return k == s->cend() ? std::nullopt : std::optional<QString>(*k);
    }

private:
    QHash<QString, QHash<QString, QString>> sections_;
};

// Files read before, so that the keys of one file read it once. An entry
// counts only while the file's identity is unchanged, and only once the file
// had been left alone for a while when it was read: a change within the
// file system's clock tick of that read would not show in its times.
class ReadCache {
public:
    static ReadCache &Instance()
    {
        static ReadCache cache;
        return cache;
    }

    // The value of key in section as the file holds it now; nullopt when the
    // file, the section or the key is missing.
    std::optional<QString> Value(const QString &path, const QString &section, const QString &key)
    {
        struct stat st {};
        const bool there = ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
        {
            const std::lock_guard lock(mutex_);
            const auto it = entries_.constFind(path);
            if (there && it != entries_.cend() && it->settled && it->identity == IdentityOf(st))
                return it->values.find(section, key);
        }
        const std::int64_t readAt = Nanoseconds(NowOnTheFilesClock());
        Loaded loaded = LoadFile(path);
        const std::lock_guard lock(mutex_);
        if (loaded.kind != Loaded::Read) {
            entries_.remove(path);
            return std::nullopt;
        }
        if (entries_.size() >= LargestCount)
            entries_.clear();
        const std::int64_t lastChange = std::max(loaded.identity.modified, loaded.identity.changed);
        const Entry &entry = *entries_.insert(
            path, {loaded.identity, Values(loaded.ini.lines), readAt - lastChange > SettleTime});
        return entry.values.find(section, key);
    }

    void Forget(const QString &path)
    {
        const std::lock_guard lock(mutex_);
        entries_.remove(path);
    }

private:
    static constexpr qsizetype LargestCount = 32;
    static constexpr std::int64_t SettleTime = 2'000'000'000; // ns; coarser than any file system's clock

    static timespec NowOnTheFilesClock()
    {
        timespec t{};
        ::clock_gettime(CLOCK_REALTIME, &t);
        return t;
    }

    struct Entry {
        Identity identity;
        Values values;
        bool settled = false;
    };
    std::mutex mutex_;
    QHash<QString, Entry> entries_;
};

bool BreaksStructure(const QString &section, const QString &key, const QString &value)
{
    const auto hasBreak = [](const QString &s) {
        return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'));
    };
    const QString k = TrimBlanks(key);
    const QString s = TrimBlanks(section);
    return hasBreak(section) || hasBreak(key) || hasBreak(value) || s.isEmpty() || k.isEmpty() ||
           s.contains(QLatin1Char(']')) || k.contains(QLatin1Char('=')) || k.startsWith(QLatin1Char('[')) ||
           k.startsWith(QLatin1Char(';'));
}

// The platform refuses to write a file marked read-only, whoever runs it.
bool Writable(const QString &path)
{
    const QFileInfo fi(path);
    if (!fi.exists())
        return QFileInfo(fi.absolutePath()).isDir();
    return fi.isFile() && (fi.permissions() & QFileDevice::WriteOwner);
}

} // namespace

QString ReadProfileString(const QString &path, const QString &section, const QString &key, const QString &def,
                          int bufferSize)
{
    if (bufferSize < 1)
        return {};
    const std::optional<QString> found = ReadCache::Instance().Value(path, section, key);
    QString v = found ? Unquoted(*found) : def;
    if (!found) {
        while (v.endsWith(QLatin1Char(' ')))
            v.chop(1);
    }
    return v.left(bufferSize - 1);
}

bool WriteProfileString(const QString &path, const QString &section, const QString &key, const QString &value)
{
    // The file is in the code page: a letter outside it would be stored as '?'.
    if (BreaksStructure(section, key, value) || !FirstNotInAnsi(section + key + value).isEmpty() || !Writable(path))
        return false;
    // A write killed before its rename left its temporary: this one takes it away.
    const FolderRun run(path);
    Loaded loaded = LoadFile(path);
    if (loaded.kind == Loaded::TooLarge)
        return false;
    IniLines &ini = loaded.ini;
    if (loaded.kind == Loaded::Missing)
        ini = Split({});
    QStringList &lines = ini.lines;
    // Give the last line its end, so that anything added goes on lines of its own.
    if (!lines.last().isEmpty()) {
        lines.last() += ini.cr;
        lines.append(QString());
    }
    const Location at = find(lines, section, key);
    const QString entry = key + QLatin1Char('=') + value;
    if (at.key >= 0)
        lines[at.key] = entry + (lines[at.key].endsWith(QLatin1Char('\r')) ? QStringLiteral("\r") : QString());
    else if (at.section >= 0)
        lines.insert(at.afterLast, entry + ini.cr);
    else {
        lines.insert(lines.size() - 1, QLatin1Char('[') + section + QLatin1Char(']') + ini.cr);
        lines.insert(lines.size() - 1, entry + ini.cr);
    }

    const bool written = bool(WriteFile(path, ToAnsi(lines.join(QLatin1Char('\n')))));
    ReadCache::Instance().Forget(path);
    return written;
}

} // namespace core

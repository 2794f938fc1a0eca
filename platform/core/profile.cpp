#include "platform/core/profile.h"

#include "platform/core/codepage.h"
#include "platform/core/files.h"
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

// What a read found: the file's lines, or what the bounded reader found
// instead (nothing, a folder, a device or a pipe, a file too large, an
// unreadable one), which is never read on.
struct Loaded {
    OutsideFile file;
    IniLines ini;
    Identity identity;
    bool Read() const { return bool(file); }
};

Loaded LoadFile(const QString &path)
{
    Loaded loaded{ReadOutsideFile(QFile::encodeName(path).constData(), LargestFile), {}, {}};
    if (loaded.Read()) {
        loaded.ini = Split(QByteArray::fromStdString(loaded.file.bytes));
        loaded.identity = IdentityOf(loaded.file.status);
        loaded.file.bytes.clear();
    }
    return loaded;
}

// The sentence for a file that is there but is no settings file; "" for a
// settings file or none.
QString Problem(const QString &path, const OutsideFile &file)
{
    if (file || file.kind == OutsideFileKind::Missing)
        return {};
    return QStringLiteral("The settings file \"%1\" %2.")
        .arg(path, QString::fromStdString(OutsideFileProblem(file, LargestFile)));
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
        if (!loaded.Read()) {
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

bool HasBreak(const QString &s) { return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r')); }

// Why the file's folder cannot take a new file, "" when it can.
QString FolderProblem(const QString &path)
{
    const QFileInfo folder(QFileInfo(path).absolutePath());
    if (!folder.isDir())
        return QStringLiteral("The folder \"%1\" of the settings file does not exist.").arg(folder.filePath());
    if (!folder.isWritable())
        return QStringLiteral("The folder \"%1\" of the settings file cannot be written.").arg(folder.filePath());
    return {};
}

// The platform refuses to write a file marked read-only, whoever runs it.
QString ReadOnlyProblem(const QString &path, const OutsideFile &file)
{
    if (file.status.st_mode & S_IWUSR)
        return {};
    return QStringLiteral("The settings file \"%1\" is read-only.").arg(path);
}

// Puts entry into lines: in place of its key, at the end of its section, or
// in a new section at the end.
void Place(IniLines &ini, const ProfileEntry &entry)
{
    QStringList &lines = ini.lines;
    const Location at = find(lines, entry.section, entry.key);
    const QString line = entry.key + QLatin1Char('=') + entry.value;
    if (at.key >= 0)
        lines[at.key] = line + (lines[at.key].endsWith(QLatin1Char('\r')) ? QStringLiteral("\r") : QString());
    else if (at.section >= 0)
        lines.insert(at.afterLast, line + ini.cr);
    else {
        lines.insert(lines.size() - 1, QLatin1Char('[') + entry.section + QLatin1Char(']') + ini.cr);
        lines.insert(lines.size() - 1, line + ini.cr);
    }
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

QString ProfileEntryRefusal(const ProfileEntry &entry)
{
    const QString section = TrimBlanks(entry.section);
    const QString key = TrimBlanks(entry.key);
    if (HasBreak(entry.value))
        return QStringLiteral("The value of %1 cannot be stored: it holds a line break.").arg(key);
    if (HasBreak(entry.section) || HasBreak(entry.key) || section.isEmpty() || key.isEmpty() ||
        section.contains(QLatin1Char(']')) || key.contains(QLatin1Char('=')) || key.startsWith(QLatin1Char('[')) ||
        key.startsWith(QLatin1Char(';')))
        return QStringLiteral("\"%1\" / \"%2\" cannot name a setting.").arg(entry.section, entry.key);
    // The file is in the code page: a letter outside it would be stored as '?'.
    const QString letter = FirstNotInAnsi(entry.section + entry.key + entry.value);
    return letter.isEmpty() ? QString() : NotInAnsiMessage(letter);
}

QString ProfileFileProblem(const QString &path)
{
    return Problem(path, ReadOutsideFile(QFile::encodeName(path).constData(), LargestFile));
}

ProfileWrite WriteProfileStrings(const QString &path, const QList<ProfileEntry> &entries)
{
    for (const ProfileEntry &entry : entries) {
        if (QString refusal = ProfileEntryRefusal(entry); !refusal.isEmpty())
            return {refusal};
    }
    // A write killed before its rename left its temporary: this one takes it away.
    const FolderRun run(path);
    Loaded loaded = LoadFile(path);
    if (QString problem = Problem(path, loaded.file); !problem.isEmpty())
        return {problem};
    if (QString problem = loaded.Read() ? ReadOnlyProblem(path, loaded.file) : FolderProblem(path); !problem.isEmpty())
        return {problem};
    IniLines &ini = loaded.ini;
    if (!loaded.Read())
        ini = Split({});
    // Give the last line its end, so that anything added goes on lines of its own.
    if (!ini.lines.last().isEmpty()) {
        ini.lines.last() += ini.cr;
        ini.lines.append(QString());
    }
    for (const ProfileEntry &entry : entries)
        Place(ini, entry);

    const FileResult written = WriteFile(path, ToAnsi(ini.lines.join(QLatin1Char('\n'))));
    ReadCache::Instance().Forget(path);
    if (!written)
        return {QStringLiteral("The settings file \"%1\" cannot be written: %2.").arg(path, written.Message())};
    return {};
}

ProfileWrite WriteProfileString(const QString &path, const QString &section, const QString &key, const QString &value)
{
    return WriteProfileStrings(path, {{section, key, value}});
}

} // namespace core

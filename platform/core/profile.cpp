#include "profile.h"

#include "codepage.h"
#include "file_helpers.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace core {

namespace {

// The file as lines split at '\n'; each line keeps its own '\r' so that lines
// we do not change are written back byte for byte.
struct IniLines {
    QStringList lines;
    QString cr; // what new lines end with before the '\n': the file's own style
};

IniLines load(const QString &path)
{
    QFile f(path);
    QString text;
    if (f.open(QIODevice::ReadOnly))
        text = FromAnsi(f.readAll());
    const bool lfOnly = text.contains(QLatin1Char('\n')) && !text.contains(QLatin1String("\r\n"));
    return {text.split(QLatin1Char('\n')), lfOnly ? QString() : QStringLiteral("\r")};
}

bool isBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\r'; }

QString trimBlanks(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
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
    const QString t = trimBlanks(line);
    if (t.startsWith(QLatin1Char('['))) {
        const qsizetype close = t.indexOf(QLatin1Char(']'));
        return {Parsed::Section, trimBlanks(QStringView(t).mid(1, close < 0 ? -1 : close - 1)), {}};
    }
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    if (t.startsWith(QLatin1Char(';')) || eq < 0)
        return {};
    return {Parsed::Key, trimBlanks(QStringView(t).left(eq)), trimBlanks(QStringView(t).mid(eq + 1))};
}

bool sameName(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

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
            if (sameName(p.name, section))
                at.section = i, at.afterLast = i + 1;
            continue;
        }
        if (at.section < 0)
            continue;
        if (p.kind == Parsed::Key && at.key < 0 && sameName(p.name, key))
            at.key = i, at.value = p.value;
        if (!trimBlanks(lines[i]).isEmpty())
            at.afterLast = i + 1;
    }
    return at;
}

QString unquoted(const QString &v)
{
    if (v.size() >= 2 && v.front() == v.back() && (v.front() == u'"' || v.front() == u'\''))
        return v.mid(1, v.size() - 2);
    return v;
}

bool breaksStructure(const QString &section, const QString &key, const QString &value)
{
    const auto hasBreak = [](const QString &s) {
        return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'));
    };
    const QString k = trimBlanks(key);
    const QString s = trimBlanks(section);
    return hasBreak(section) || hasBreak(key) || hasBreak(value) || s.isEmpty() || k.isEmpty() ||
           s.contains(QLatin1Char(']')) || k.contains(QLatin1Char('=')) || k.startsWith(QLatin1Char('[')) ||
           k.startsWith(QLatin1Char(';'));
}

// The platform refuses to write a file marked read-only, whoever runs it.
bool writable(const QString &path)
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
    const Location at = find(load(path).lines, section, key);
    QString v = at.key >= 0 ? unquoted(at.value) : def;
    if (at.key < 0) {
        while (v.endsWith(QLatin1Char(' ')))
            v.chop(1);
    }
    return v.left(bufferSize - 1);
}

bool WriteProfileString(const QString &path, const QString &section, const QString &key, const QString &value)
{
    if (breaksStructure(section, key, value) || !writable(path))
        return false;
    IniLines ini = load(path);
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

    return bool(WriteFile(path, ToAnsi(lines.join(QLatin1Char('\n')))));
}

} // namespace core

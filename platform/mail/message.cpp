#include "platform/mail/message.h"

#include "platform/core/runtime_error.h"

#include <QTimeZone>
#include <algorithm>

namespace mail {

namespace {

bool IsForbiddenInAddress(QChar c)
{
    static const QString forbidden = QStringLiteral(",;\"\\<>()[]{}");
    return c.unicode() <= 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control || c.isSpace() ||
           forbidden.contains(c);
}

[[noreturn]] void Refuse(const QString &what) { throw core::RuntimeError(core::errors::InvalidProcedureCall, what); }

// A line break of any kind, or another control character, which a reader
// could take as the end of the header or show as something else.
bool IsLineBreakOrControl(QChar c)
{
    const QChar::Category category = c.category();
    return category == QChar::Other_Control || category == QChar::Separator_Line ||
           category == QChar::Separator_Paragraph;
}

void RequireOneLine(const QString &value, const char *header)
{
    if (const QString forbidden = ForbiddenInHeader(value); !forbidden.isEmpty())
        Refuse(QStringLiteral("The mail header %1 may not hold %2: no line break or control character.")
                   .arg(QLatin1String(header), forbidden));
}

bool IsPlainAscii(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    return true;
}

constexpr qsizetype LineLimit = 78;
// The most UTF-8 bytes of one encoded word, so that it stays within 75
// characters and, after "Subject: ", within one line.
constexpr qsizetype WordBytes = 42;

// Header tokens joined by blanks, folded onto a new line before a token
// that would take the line past LineLimit; `used` is what the line already holds.
QByteArray Folded(const QList<QByteArray> &tokens, qsizetype used)
{
    QByteArray out;
    qsizetype line = used;
    for (const QByteArray &token : tokens) {
        if (!out.isEmpty()) {
            const bool fold = line + 1 + token.size() > LineLimit;
            out += fold ? "\r\n " : " ";
            line = fold ? 1 : line + 1;
        }
        out += token;
        line += token.size();
    }
    return out;
}

// `text` as encoded words of at most WordBytes bytes each, cut only between
// characters (never inside a surrogate pair), and, where the text has a
// blank in reach, just after the blank, so that a word of the text is cut
// only when it alone fills an encoded word.
QList<QByteArray> EncodedWords(const QString &text)
{
    QList<QByteArray> words;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start, bytes = 0, afterBlank = -1;
        while (end < text.size()) {
            const qsizetype n = text.at(end).isHighSurrogate() && end + 1 < text.size() ? 2 : 1;
            const qsizetype size = text.mid(end, n).toUtf8().size();
            if (bytes + size > WordBytes)
                break;
            bytes += size;
            end += n;
            if (text.at(end - 1) == u' ' && end < text.size())
                afterBlank = end;
        }
        if (end < text.size() && afterBlank > start)
            end = afterBlank;
        words.append("=?UTF-8?B?" + text.mid(start, end - start).toUtf8().toBase64() + "?=");
        start = end;
    }
    return words;
}

// Text that a decoding reader would take as an encoded word of its own
// ("=?charset?B?...?=", which may decode to a line break) goes encoded
// itself: it then decodes to the text as typed, and nothing else.
bool MayBeDecoded(const QString &text) { return text.contains(QLatin1String("=?")); }

QByteArray HeaderText(const QString &text, qsizetype used)
{
    return IsPlainAscii(text) && !MayBeDecoded(text) ? text.toLatin1() : Folded(EncodedWords(text), used);
}

// A word of a name that goes as it is, outside any encoded word: letters,
// digits and the marks a phrase may hold bare.
bool IsPlainWord(const QString &word)
{
    static const QString marks = QStringLiteral("!#$%&'*+-/=?^_`{|}~");
    if (word.isEmpty() || MayBeDecoded(word))
        return false;
    for (QChar c : word)
        if (c.unicode() > 0x7e || !(c.isLetterOrNumber() || marks.contains(c)))
            return false;
    return true;
}

// The sender's name as header tokens (none for no name): quoted when it is plain ASCII; otherwise its plain words
// bare and the rest as encoded words. Readers drop the blank between two
// encoded words and some put one there, so a name that has plain words
// keeps the blanks beside them outside any encoded word, and a blank
// between two words to encode goes inside the encoded text: both kinds of
// reader then find the name as given, except where one run of words to
// encode is longer than an encoded word can hold.
QList<QByteArray> DisplayName(const QString &name)
{
    if (name.isEmpty())
        return {};
    if (IsPlainAscii(name) && !MayBeDecoded(name)) {
        QByteArray quoted = "\"";
        for (QChar c : name) {
            if (c == u'"' || c == u'\\')
                quoted += '\\';
            quoted += char(c.unicode());
        }
        return {quoted + '"'};
    }
    const QStringList words = name.split(u' ');
    // Blanks that are not one between two words are kept only inside encoded text.
    if (std::any_of(words.begin(), words.end(), [](const QString &w) { return w.isEmpty(); }))
        return EncodedWords(name);
    QList<QByteArray> tokens;
    QStringList run;
    const auto endRun = [&] {
        if (!run.isEmpty())
            tokens += EncodedWords(run.join(u' '));
        run.clear();
    };
    for (const QString &word : words) {
        if (IsPlainWord(word)) {
            endRun();
            tokens.append(word.toLatin1());
        } else {
            run.append(word);
        }
    }
    endRun();
    return tokens;
}

QByteArray Base64Lines(const QByteArray &bytes)
{
    const QByteArray encoded = bytes.toBase64();
    QByteArray out;
    for (qsizetype i = 0; i < encoded.size(); i += 76)
        out += encoded.mid(i, 76) + "\r\n";
    return out;
}

QByteArray CrLfBody(const QString &body)
{
    QString text = body;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    text.replace(u'\n', QStringLiteral("\r\n"));
    return text.toUtf8();
}

} // namespace

QString ForbiddenInHeader(const QString &text)
{
    const auto found = std::find_if(text.begin(), text.end(), IsLineBreakOrControl);
    if (found == text.end())
        return {};
    static const struct {
        char16_t code;
        const char *name;
    } Names[] = {{0x00, "NUL"},
                 {0x09, "TAB"},
                 {0x0a, "LF"},
                 {0x0d, "CR"},
                 {0x1b, "ESC"},
                 {0x7f, "DEL"},
                 {0x85, "NEL"},
                 {0x2028, "LINE SEPARATOR"},
                 {0x2029, "PARAGRAPH SEPARATOR"}};
    const QString code = QStringLiteral("U+%1").arg(found->unicode(), 4, 16, QLatin1Char('0')).toUpper();
    for (const auto &name : Names) {
        if (name.code == found->unicode())
            return QStringLiteral("%1 (%2)").arg(QLatin1String(name.name), code);
    }
    return code;
}

bool IsOneAddress(const QString &text)
{
    const qsizetype at = text.indexOf(u'@');
    if (at <= 0 || at == text.size() - 1 || text.indexOf(u'@', at + 1) >= 0)
        return false;
    for (QChar c : text)
        if (IsForbiddenInAddress(c))
            return false;
    // An encoded word, which a decoding reader turns into any text.
    return !text.contains(QLatin1String("=?"));
}

QByteArray FormatMailDate(const QDateTime &date)
{
    static const char *const days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDate d = date.date();
    const QTime t = date.time();
    const int offset = date.offsetFromUtc() / 60;
    const int absOffset = offset < 0 ? -offset : offset;
    return QStringLiteral("%1, %2 %3 %4 %5:%6:%7 %8%9%10")
        .arg(QLatin1String(days[d.dayOfWeek() - 1]))
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(QLatin1String(months[d.month() - 1]))
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.second(), 2, 10, QLatin1Char('0'))
        .arg(QChar(offset < 0 ? u'-' : u'+'))
        .arg(absOffset / 60, 2, 10, QLatin1Char('0'))
        .arg(absOffset % 60, 2, 10, QLatin1Char('0'))
        .toLatin1();
}

QByteArray BuildMessage(const Message &message, const QDateTime &date, const QString &uniquePart)
{
    RequireOneLine(message.senderName, "From");
    RequireOneLine(message.subject, "Subject");
    if (!IsOneAddress(message.senderAddress))
        Refuse(QStringLiteral("The sender \"%1\" is not one mail address.").arg(message.senderAddress));
    if (!IsOneAddress(message.recipient))
        Refuse(QStringLiteral("The recipient \"%1\" is not one mail address.").arg(message.recipient));
    if (!IsOneAddress(QStringLiteral("x@") + uniquePart + QStringLiteral(".id")))
        Refuse(QStringLiteral("The message identifier may not hold \"%1\".").arg(uniquePart));
    const QString domain = message.senderAddress.mid(message.senderAddress.indexOf(u'@') + 1);
    // Addresses with non-ASCII characters go as UTF-8; they passed the check above.
    QByteArray text = "From: ";
    const QList<QByteArray> from = DisplayName(message.senderName) << '<' + message.senderAddress.toUtf8() + '>';
    text += Folded(from, text.size()) + "\r\n";
    text += "To: <" + message.recipient.toUtf8() + ">\r\n";
    const QByteArray subject = "Subject: ";
    text += subject + HeaderText(message.subject, subject.size()) + "\r\n";
    text += "Date: " + FormatMailDate(date) + "\r\n";
    text += "Message-ID: <" + uniquePart.toUtf8() + '@' + domain.toUtf8() + ">\r\n";
    text += "MIME-Version: 1.0\r\n";
    text += "Content-Type: text/plain; charset=UTF-8\r\n";
    text += "Content-Transfer-Encoding: base64\r\n";
    text += "\r\n";
    text += Base64Lines(CrLfBody(message.body));
    return text;
}

} // namespace mail

#include "platform/mail/message.h"

#include "platform/core/runtime_error.h"

#include <QTimeZone>

namespace mail {

namespace {

bool IsForbiddenInAddress(QChar c)
{
    static const QString forbidden = QStringLiteral(",;\"\\<>()[]{}");
    return c.unicode() <= 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control || c.isSpace() ||
           forbidden.contains(c);
}

[[noreturn]] void Refuse(const QString &what) { throw core::RuntimeError(core::errors::InvalidProcedureCall, what); }

void RequireOneLine(const QString &value, const char *header)
{
    if (value.contains(u'\r') || value.contains(u'\n'))
        Refuse(QStringLiteral("The mail header %1 may not hold a line break.").arg(QLatin1String(header)));
}

bool IsPlainAscii(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    return true;
}

// An encoded word per 36 bytes of UTF-8 (48 base64 characters), cut only
// between characters, so that no header line grows past 78 characters.
QByteArray EncodedWords(const QString &text)
{
    QByteArray out;
    QByteArray chunk;
    auto flush = [&] {
        if (chunk.isEmpty())
            return;
        if (!out.isEmpty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + chunk.toBase64() + "?=";
        chunk.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray bytes = text.mid(i, n).toUtf8();
        if (chunk.size() + bytes.size() > 36)
            flush();
        chunk += bytes;
        i += n - 1;
    }
    flush();
    return out;
}

// Text that a decoding reader would take as an encoded word of its own
// ("=?charset?B?...?=", which may decode to a line break) goes encoded
// itself: it then decodes to the text as typed, and nothing else.
bool MayBeDecoded(const QString &text) { return text.contains(QLatin1String("=?")); }

QByteArray HeaderText(const QString &text)
{
    return IsPlainAscii(text) && !MayBeDecoded(text) ? text.toLatin1() : EncodedWords(text);
}

QByteArray DisplayName(const QString &name)
{
    if (!IsPlainAscii(name) || MayBeDecoded(name))
        return EncodedWords(name);
    QByteArray quoted = "\"";
    for (QChar c : name) {
        if (c == u'"' || c == u'\\')
            quoted += '\\';
        quoted += char(c.unicode());
    }
    return quoted + '"';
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
    QByteArray text;
    text += "From: ";
    if (!message.senderName.isEmpty())
        text += DisplayName(message.senderName) + ' ';
    text += '<' + message.senderAddress.toUtf8() + ">\r\n";
    text += "To: <" + message.recipient.toUtf8() + ">\r\n";
    text += "Subject: " + HeaderText(message.subject) + "\r\n";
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

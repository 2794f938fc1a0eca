// Server addresses, recipients and messages built from arbitrary text: the
// checks decide, the builder never emits a header line that the text split.
#include "platform/mail/message.h"
#include "platform/mail/smtp.h"

#include "platform/core/runtime_error.h"

#include <QDateTime>
#include <QTimeZone>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    mail::ParseServerAddress(text);
    const QStringList parts = text.split(u'|');
    mail::Message m{parts.value(0), parts.value(1), parts.value(2), parts.value(3), parts.value(4)};
    try {
        const QByteArray built = mail::BuildMessage(m, QDateTime(QDate(2026, 1, 1), QTime(0, 0), QTimeZone(0)),
                                                    QStringLiteral("f"));
        const qsizetype headerEnd = built.indexOf("\r\n\r\n");
        const QList<QByteArray> lines = built.left(headerEnd).split('\n');
        // Eight headers; an encoded From or Subject folds onto lines that start with a blank.
        int headers = 0;
        for (const QByteArray &line : lines)
            if (!line.startsWith(' '))
                ++headers;
        if (headers != 8 || !mail::IsOneAddress(m.recipient))
            std::abort();
    } catch (const core::RuntimeError &) {
    }
    return 0;
}

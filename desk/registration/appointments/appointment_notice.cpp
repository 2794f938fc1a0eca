/*
 * Turns an appointment's notice choice into a recipient and sends the notice by mail, an SMS being
 * a mail to the operator's gateway. CheckNoticeRecipient comes first and either refuses the typed
 * text or fills a NoticeRecipient; SendAppointmentNotice then takes that recipient and reads the
 * server and sender from the mail settings. A gateway that is not set is no refusal: its reason
 * travels in the recipient and is shown only at sending. Gateway domains and the certificate file
 * come from the settings file, the rest from the database row.
 */
#include "desk/registration/appointments/appointment_notice.h"

#include "desk/registration/tab_support.h"

#include "desk/common/settings_file.h"
#include "desk/records/mail_server_records.h"

#include "platform/core/datetime_format.h"
#include "platform/core/runtime_error.h"
#include "platform/core/text.h"
#include "platform/db/recordset.h"
#include "platform/mail/smtp.h"

namespace desk::registration {

namespace {

const QString MailSection = QStringLiteral("MailServerSetting");

// Replaces characters one for one, so a carriage return with a line feed becomes two blanks. The
// line and paragraph separators are named because they are not in the control category.
QString OneLine(const QString &text)
{
    QString line = text;
    for (QChar &c : line)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    return line;
}

// Compares with 0 to 9 instead of using QChar::isDigit, which would also accept the digits of
// other scripts. Empty text is not a number.
bool AllDigits(const QString &text)
{
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return !text.isEmpty();
}

// A key that cannot be read and a blank value both come back empty, so callers need only one test.
QString IniText(const QString &key)
{
    QString value;
    return ReadIniValue(MailSection, key, value) ? core::Trim(value) : QString();
}

} // namespace

QString TriggerLetter(NoticeKind kind)
{
    switch (kind) {
    case NoticeKind::Email: return QStringLiteral("M");
    case NoticeKind::Sms: return QStringLiteral("H");
    case NoticeKind::None: break;
    }
    return QStringLiteral("N");
}

NoticeKind NoticeFromTrigger(const QString &letter)
{
    if (letter == QLatin1String("N"))
        return NoticeKind::None;
    return letter == QLatin1String("M") ? NoticeKind::Email : NoticeKind::Sms;
}

QString SmsGatewayKey(const QString &prefix) { return QStringLiteral("SmsGateway") + prefix; }

std::optional<NoticeRefusal> CheckNoticeRecipient(NoticeKind kind, const QString &email, const QString &hp,
                                                  NoticeRecipient &recipient)
{
    // Cleared first, so that a refusal or the None kind leaves no address from an earlier call.
    recipient = {};
    if (kind == NoticeKind::Email) {
        const QString address = core::Trim(email);
        if (address.isEmpty())
            return NoticeRefusal{QStringLiteral("Please Enter E-mail Address!"), NoticeBox::Email};
        if (!mail::IsOneAddress(address))
            return NoticeRefusal{QStringLiteral("The Email box must hold one e-mail address!"), NoticeBox::Email};
        recipient.address = address;
    } else if (kind == NoticeKind::Sms) {
        QString number = core::Trim(hp);
        if (number.isEmpty())
            return NoticeRefusal{QStringLiteral("Please Enter H/P Numer!"), NoticeBox::HP};
        // 0123456789 becomes 60123456789, while 60191234567 stays as it is.
        if (!number.startsWith(u'6'))
            number.prepend(u'6');
        if (!AllDigits(number))
            return NoticeRefusal{QStringLiteral("The H/P box may hold digits only!"), NoticeBox::HP};
        // Skips the leading 6: 60123456789 gives 012. A number typed without its 0, such as
        // 123456789, gives 123 and is refused.
        const QString prefix = number.mid(1, 3);
        if (prefix != QLatin1String("012") && prefix != QLatin1String("019"))
            return NoticeRefusal{QStringLiteral("System Only Acccept maxis(012) and celcom(019)!"), NoticeBox::HP};
        // The domain is checked only after the number has passed. When it is blank or makes no
        // proper address, the reason is kept and no refusal returned, so the appointment can still
        // be saved.
        const QString domain = IniText(SmsGatewayKey(prefix));
        const QString address = number + u'@' + domain;
        if (domain.isEmpty() || !mail::IsOneAddress(address))
            recipient.noNoticeReason = QStringLiteral(
                                           "the SMS gateway for %1 numbers is not set (%2 in the settings file).")
                                           .arg(prefix, SmsGatewayKey(prefix));
        else
            recipient.address = address;
    }
    return std::nullopt;
}

QString NoticeBody(const AppointmentNotice &notice)
{
    return QStringLiteral("You have an appointment with ") + OneLine(notice.name).toUpper() + QStringLiteral(" from ") +
           OneLine(notice.company).toUpper() + QStringLiteral(" on ") + core::FormatDayMonthYear(notice.date) +
           QStringLiteral(" at ") + core::FormatHourMinuteAmPm(notice.time) + u'.';
}

bool SendAppointmentNotice(const AppointmentNotice &notice, const NoticeRecipient &recipient)
{
    db::Recordset settings;
    // This comes before the recipient is looked at, so without mail settings even a missing
    // gateway goes unmentioned.
    if (!records::OpenMailServerSetup(settings))
        return false;
    const QString noNotice = QStringLiteral("The appointment is saved, but no notice went out: ");
    if (recipient.address.isEmpty()) {
        Warn(noNotice + recipient.noNoticeReason);
        return false;
    }
    mail::Server server;
    server.address = settings.Field(QStringLiteral("MailServer")).ToString();
    server.userId = settings.Field(QStringLiteral("MailServerUserID")).ToString();
    server.caFile = IniText(QStringLiteral("CertificateFile"));
    // The sender is taken from the settings row; settings has to stay open through the send,
    // because the password callback reads it too.
    const mail::Message message{settings.Field(QStringLiteral("SenderName")).ToString(),
                                settings.Field(QStringLiteral("SenderEmailAddr")).ToString(), recipient.address,
                                NoticeSubject, NoticeBody(notice)};
    // The password is decrypted only now, for this one login.
    return OnError([&] { mail::Send(server, message, [&settings] { return records::MailServerPassword(settings); }); },
                   [&](const core::RuntimeError &e) { Warn(noNotice + e.Description()); });
}

} // namespace desk::registration

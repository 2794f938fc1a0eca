#pragma once

#include <QDate>
#include <QString>
#include <QTime>

#include <optional>

// The notice an appointment sends to the person to visit: by e-mail, or by
// SMS as an e-mail to the mobile operator's gateway.
namespace desk::registration {

enum class NoticeKind { None, Email, Sms };

// The trigger letter stored with the appointment: "N", "M", "H".
QString TriggerLetter(NoticeKind kind);
// The letter read back: "N" none, "M" e-mail, any other SMS.
NoticeKind NoticeFromTrigger(const QString &letter);

// Where a notice goes. An empty address with a reason: the notice cannot go
// (an SMS gateway that is not set), which the save says after storing.
struct NoticeRecipient {
    QString address;
    QString noNoticeReason;
};

// A refused recipient: the message, and the box it names (the focus goes
// there).
enum class NoticeBox { HP, Email };
struct NoticeRefusal {
    QString message;
    NoticeBox box;
};

// The settings-file keys (section "MailServerSetting") of the two SMS
// gateways' mail domains, by operator prefix "012" or "019".
QString SmsGatewayKey(const QString &prefix);

// The save's notice checks. E-mail: the trimmed address, refused when blank
// or not one bare address. SMS: the trimmed number, refused when blank; a
// "6" put in front unless it starts with one; refused unless every character
// is a digit and characters 2 to 4 are "012" or "019"; the address is the
// number, "@" and that gateway's domain from the settings file. None: no
// recipient. Nothing is written.
std::optional<NoticeRefusal> CheckNoticeRecipient(NoticeKind kind, const QString &email, const QString &hp,
                                                  NoticeRecipient &recipient);

// What the notice says about one appointment.
struct AppointmentNotice {
    QString name;
    QString company;
    QDate date;
    QTime time;
};

inline const QString NoticeSubject = QStringLiteral("Calvane-Appointment");

// "You have an appointment with NAME from COMPANY on 17 Dec 2026 at 10:30 AM.":
// name and company in capitals and on one line (line breaks and other
// control characters become blanks).
QString NoticeBody(const AppointmentNotice &notice);

// Sends the notice through the mail settings' server. Without a settings
// row: false, nothing said. A recipient that cannot be reached (no gateway
// set) or a send that fails (dead server, refused login, refused address):
// a warning that no notice went out, with the reason, and false. The
// appointment is stored before and stays stored either way.
bool SendAppointmentNotice(const AppointmentNotice &notice, const NoticeRecipient &recipient);

} // namespace desk::registration

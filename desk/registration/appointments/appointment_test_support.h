#pragma once

// What the appointment tests share: the SMS gateways of the settings file,
// the mail settings row for a sink, and a message-box seam that records the
// boxes whose text carries a server's words.

#include "platform/mail/testing/smtp_sink.h"

#include "platform/forms/seam.h"

#include <QString>
#include <QStringList>

namespace desk::testing {

inline const QString Gateway012 = QStringLiteral("sms-one.calvane.test");
inline const QString Gateway019 = QStringLiteral("sms-two.calvane.test");

// Writes the two gateway domains and "Valid" = "Yes".
void UseSmsGateways();

// The mail settings row for a sink with a login, as the mail server window
// stores it (user "desk", the password protected), and the sink's
// certificate named in the settings file.
void UseMailSink(const mail::testing::SmtpSink &sink, const QString &password = QStringLiteral("s3cret-pass"));

// Answers every box with its first button and keeps its text.
class RecordedBoxes : public forms::MessageBoxSeam {
public:
    RecordedBoxes();
    ~RecordedBoxes() override;
    RecordedBoxes(const RecordedBoxes &) = delete;
    RecordedBoxes &operator=(const RecordedBoxes &) = delete;
    int Show(const QString &prompt, int buttonsAndIcon, const QString &title) override;

    QStringList texts;

private:
    forms::MessageBoxSeam *previous_;
};

} // namespace desk::testing

/*
 * Points the settings at test gateways and a mail sink, and takes over message boxes. The helpers
 * write stored settings, so they must run before the code that reads them. The recorder acts for
 * as long as it lives.
 */
#include "desk/registration/appointments/appointment_test_support.h"

#include "desk/registration/appointments/appointment_notice.h"

#include "desk/common/settings_file.h"
#include "desk/testing/rows.h"

#include "platform/crypto/data_protection.h"
#include "platform/forms/msgbox.h"

#include <gtest/gtest.h>

namespace desk::testing {

void UseSmsGateways()
{
    const QString section = QStringLiteral("MailServerSetting");
    EXPECT_TRUE(WriteIniValue(section, QStringLiteral("Valid"), QStringLiteral("Yes")));
    EXPECT_TRUE(WriteIniValue(section, registration::SmsGatewayKey(QStringLiteral("012")), Gateway012));
    EXPECT_TRUE(WriteIniValue(section, registration::SmsGatewayKey(QStringLiteral("019")), Gateway019));
}

void UseMailSink(const mail::testing::SmtpSink &sink, const QString &password)
{
    MailServerSetupRow(sink.Address(), QStringLiteral("desk"), crypto::ProtectText(password),
                       QStringLiteral("Front Desk"), QStringLiteral("desk@calvane.test"))
        .Insert();
    EXPECT_TRUE(
        WriteIniValue(QStringLiteral("MailServerSetting"), QStringLiteral("CertificateFile"), sink.CertificateFile()));
}

RecordedBoxes::RecordedBoxes() : previous_(forms::InstallMessageBoxSeam(this)) {}

// Puts back the seam found at construction, so nested recorders must be destroyed in reverse
// order.
RecordedBoxes::~RecordedBoxes() { forms::InstallMessageBoxSeam(previous_); }

int RecordedBoxes::Show(const QString &prompt, int buttonsAndIcon, const QString &)
{
    texts << prompt;
    // Drops the icon bits and keeps the button set: a Yes/No box with a question icon is 4 + 32 =
    // 36, and 36 & 7 = 4.
    const int buttons = buttonsAndIcon & 7;
    return buttons == forms::VbYesNo || buttons == forms::VbYesNoCancel ? forms::VbYes : forms::VbOK;
}

} // namespace desk::testing

// The notice of an appointment: the recipient checks, the text, and the
// send through a throw-away SMTP sink.
#include "desk/registration/appointments/appointment_notice.h"
#include "desk/registration/appointments/appointment_test_support.h"

#include "desk/base/session.h"
#include "desk/common/settings_file.h"
#include "desk/testing/desk_test.h"
#include "desk/testing/rows.h"

#include "platform/core/testing/env_var.h"
#include "platform/db/connection.h"

#include <QFile>

namespace desk::testing {
namespace {

using mail::testing::SmtpSink;
using registration::CheckNoticeRecipient;
using registration::NoticeBox;
using registration::NoticeKind;
using registration::NoticeRecipient;

// Opens the tables and sets both SMS gateways but stores no mail settings; a test that needs a
// server calls UseMailSink itself.
class NoticeTest : public DeskTest {
protected:
    NoticeTest() : DeskTest(Start::OpenTables) {}
    void SetUp() override
    {
        DeskTest::SetUp();
        UseSmsGateways();
    }
    core::testing::EnvVar key_{"CALVANE_MACHINE_KEY", QFile::encodeName(File(QStringLiteral("machine.key")))};
};

// Repeated letter for letter, since the tests compare the whole message.
const QString HpRefused = QStringLiteral("System Only Acccept maxis(012) and celcom(019)!");

// One typed text and its expected outcome. An empty refusal means the text is accepted and address
// is compared; otherwise the message is compared and the address must stay empty.
struct RecipientCase {
    const char *name;
    NoticeKind kind;
    QString typed;
    QString address; // the recipient when accepted
    QString refusal; // the message when refused
};

// GoogleTest finds this by the argument's type, so it has to stand in the same namespace as
// RecipientCase. A failure then prints the case name instead of raw bytes.
void PrintTo(const RecipientCase &c, std::ostream *os) { *os << c.name; }

// NoticeTest is already a test fixture, so only the parameter interface is added to it.
class RecipientTest : public NoticeTest, public ::testing::WithParamInterface<RecipientCase> {};

TEST_P(RecipientTest, FormedOrRefused)
{
    const RecipientCase &c = GetParam();
    NoticeRecipient recipient;
    // The box that does not belong to the kind holds "x", which would be refused if it were read.
    // An accepted case therefore shows that only the right box counts.
    const auto refusal = CheckNoticeRecipient(c.kind, c.kind == NoticeKind::Email ? c.typed : QStringLiteral("x"),
                                              c.kind == NoticeKind::Sms ? c.typed : QStringLiteral("x"), recipient);
    if (c.refusal.isEmpty()) {
        // The message is streamed only when the expectation fails, which is when refusal holds a
        // value.
        EXPECT_FALSE(refusal) << refusal->message.toStdString();
        EXPECT_EQ(recipient.address, c.address);
        return;
    }
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->message, c.refusal);
    // The box decides where the focus goes, so it is checked along with the message.
    EXPECT_EQ(refusal->box, c.kind == NoticeKind::Sms ? NoticeBox::HP : NoticeBox::Email);
    EXPECT_EQ(recipient.address, QString());
}

// Some cases depend on the order of the checks. " 0123456789 " is trimmed and given a 6 before its
// prefix 012 is read; "123456789" becomes 6123456789, whose prefix 123 is refused; "012-345,x@y"
// also has the prefix 012 but fails earlier, on the digits. The last lambda makes test names from
// the case names, which must therefore be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecipientTest,
    ::testing::Values(
        RecipientCase{"none", NoticeKind::None, {}, {}, {}},
        RecipientCase{"hp012GetsASix",
                      NoticeKind::Sms,
                      QStringLiteral(" 0123456789 "),
                      QStringLiteral("60123456789@") + Gateway012,
                      {}},
        RecipientCase{"hp6019StaysAsTyped",
                      NoticeKind::Sms,
                      QStringLiteral("60191234567"),
                      QStringLiteral("60191234567@") + Gateway019,
                      {}},
        RecipientCase{"hp013", NoticeKind::Sms, QStringLiteral("0131234567"), {}, HpRefused},
        RecipientCase{"hpWithoutLeadingZero", NoticeKind::Sms, QStringLiteral("123456789"), {}, HpRefused},
        RecipientCase{"hpBlank", NoticeKind::Sms, QStringLiteral("  "), {}, QStringLiteral("Please Enter H/P Numer!")},
        RecipientCase{"hpNotDigits",
                      NoticeKind::Sms,
                      QStringLiteral("012-345,x@y"),
                      {},
                      QStringLiteral("The H/P box may hold digits only!")},
        RecipientCase{"email",
                      NoticeKind::Email,
                      QStringLiteral(" chandra@example.test "),
                      QStringLiteral("chandra@example.test"),
                      {}},
        RecipientCase{"emailBlank", NoticeKind::Email, QString(), {}, QStringLiteral("Please Enter E-mail Address!")},
        RecipientCase{"emailTwo",
                      NoticeKind::Email,
                      QStringLiteral("a@x.test,b@y.test"),
                      {},
                      QStringLiteral("The Email box must hold one e-mail address!")},
        RecipientCase{"emailHeader",
                      NoticeKind::Email,
                      QStringLiteral("a@x.test\r\nBcc: b@y.test"),
                      {},
                      QStringLiteral("The Email box must hold one e-mail address!")},
        RecipientCase{"emailBracket",
                      NoticeKind::Email,
                      QStringLiteral("Lim <a@x.test>"),
                      {},
                      QStringLiteral("The Email box must hold one e-mail address!")},
        // A decoding mail reader would turn it into a line break and a Bcc.
        RecipientCase{"emailEncodedWord",
                      NoticeKind::Email,
                      QStringLiteral("=?UTF-8?B?eA0KQmNjOiBlQHgudA==?=@example.test"),
                      {},
                      QStringLiteral("The Email box must hold one e-mail address!")}),
    [](const auto &c) { return std::string(c.param.name); });

TEST_F(NoticeTest, AGatewayNotSetLeavesAReasonInsteadOfAnAddress)
{
    // Overwrites the gateway that SetUp stored with a blank, which CheckNoticeRecipient treats
    // like a missing key.
    EXPECT_TRUE(WriteIniValue(QStringLiteral("MailServerSetting"), registration::SmsGatewayKey(QStringLiteral("019")),
                              QString()));
    NoticeRecipient recipient;
    // The number itself is good, so there is no refusal; the empty address and the reason together
    // tell the sender what happened.
    EXPECT_FALSE(CheckNoticeRecipient(NoticeKind::Sms, {}, QStringLiteral("0191234567"), recipient));
    EXPECT_EQ(recipient.address, QString());
    EXPECT_EQ(recipient.noNoticeReason,
              QStringLiteral("the SMS gateway for 019 numbers is not set (SmsGateway019 in the settings file)."));
}

// Needs no fixture, because the text is made from the notice alone, without tables or settings.
TEST(NoticeBody, NameAndCompanyInCapitalsOnOneLine)
{
    // The carriage return and line feed become two blanks and the tab one; 14:05 is written as
    // 02:05 PM.
    EXPECT_EQ(
        registration::NoticeBody(
            {QStringLiteral("Evan\r\nBcc: x"), QStringLiteral("Demo\tSupplies"), QDate(2026, 12, 17), QTime(14, 5)}),
        QStringLiteral("You have an appointment with EVAN  BCC: X from DEMO SUPPLIES on 17 Dec 2026 at 02:05 PM."));
}

// Shared by the send tests; its date and time reappear as "06 Mar 2026 at 10:30 AM" in the message
// expected at the sink.
const registration::AppointmentNotice Evan{QStringLiteral("Evan Demo"), QStringLiteral("Demo Supplies"),
                                           QDate(2026, 3, 6), QTime(10, 30)};

TEST_F(NoticeTest, WithoutMailSettingsNothingIsSentOrSaid)
{
    // Collects the text of the message boxes, so an empty list proves that the missing settings
    // row was passed over in silence.
    RecordedBoxes recorded;
    EXPECT_FALSE(registration::SendAppointmentNotice(Evan, {QStringLiteral("lim@calvane.test"), {}}));
    EXPECT_EQ(recorded.texts, QStringList());
}

TEST_F(NoticeTest, ANoticeArrivesAtTheSink)
{
    auto sink = SmtpSink::Start(SmtpSink::Kind::Login);
    if (!sink)
        GTEST_SKIP() << SmtpSink::Why().toStdString();
    UseMailSink(*sink);
    // The recipient is handed over ready made, so this covers the send without the checks on typed
    // text.
    EXPECT_TRUE(registration::SendAppointmentNotice(Evan, {QStringLiteral("60123456789@") + Gateway012, {}}));
    const auto messages = sink->Messages();
    ASSERT_EQ(messages.size(), 1u);
    // The sender comes from the stored mail settings and not from the notice.
    EXPECT_EQ(messages[0].mailFrom, QStringLiteral("desk@calvane.test"));
    EXPECT_EQ(messages[0].rcptTo, QStringLiteral("60123456789@") + Gateway012);
    EXPECT_EQ(messages[0].headers.value(QStringLiteral("subject")), QStringLiteral("Calvane-Appointment"));
    EXPECT_EQ(messages[0].body,
              QStringLiteral("You have an appointment with EVAN DEMO from DEMO SUPPLIES on 06 Mar 2026 at 10:30 AM."));
}

TEST_F(NoticeTest, TheStoredPasswordIsDecryptedForTheLogin)
{
    auto sink = SmtpSink::Start(SmtpSink::Kind::Login);
    if (!sink)
        GTEST_SKIP() << SmtpSink::Why().toStdString();
    // The umlaut makes the password more than plain ASCII, so a wrong encoding on the way into the
    // table or out to the server would show in the login.
    UseMailSink(*sink, QStringLiteral("mäil-pass"));
    // What the table holds must differ from the password itself.
    EXPECT_NE(DbConnection().ExecuteScalar(QStringLiteral("SELECT MailServerPassword FROM MailServerSetup")).ToString(),
              QStringLiteral("mäil-pass"));
    EXPECT_TRUE(registration::SendAppointmentNotice(Evan, {QStringLiteral("lim@calvane.test"), {}}));
    // The sink's record shows the password back in its original form and the login made over TLS.
    EXPECT_TRUE(sink->Logins().contains(QStringLiteral("login=desk\npassword=mäil-pass\ntls=True\n")))
        << sink->Logins().toStdString();
    EXPECT_EQ(sink->Messages().size(), 1u);
}

// The warning gives the server's own reason for a refused recipient; with
// no stored password the login name does not go out on a plain connection.
TEST_F(NoticeTest, ARefusedRecipientIsNamedWithTheServersReason)
{
    auto sink = SmtpSink::Start(SmtpSink::Kind::RefusesNobody);
    if (!sink)
        GTEST_SKIP() << SmtpSink::Why().toStdString();
    // The empty password stands for a server without login; the empty login record at the end
    // depends on it.
    UseMailSink(*sink, QString());
    RecordedBoxes recorded;
    EXPECT_FALSE(registration::SendAppointmentNotice(Evan, {QStringLiteral("nobody@calvane.test"), {}}));
    // Exactly one box: a failed send warns once and does not repeat itself.
    ASSERT_EQ(recorded.texts.size(), 1);
    EXPECT_TRUE(recorded.texts[0].startsWith(QStringLiteral("The appointment is saved, but no notice went out: ")));
    // Only the start and the end are compared, so the wording between them may change. The end has
    // to be the server's reply in full.
    EXPECT_TRUE(recorded.texts[0].endsWith(QStringLiteral(
        "The server said: 550 5.1.1 <nobody@calvane.test>: Recipient address rejected: User unknown in local "
        "recipient table")))
        << recorded.texts[0].toStdString();
    EXPECT_EQ(sink->Logins(), QString());
}

// Takes three failures in turn: a refused login, a server that does not answer and a recipient
// without an address. Each block has its own RecordedBoxes, so its count starts from nothing.
TEST_F(NoticeTest, AFailedSendSaysNoNoticeWentOut)
{
    const QString noNotice = QStringLiteral("The appointment is saved, but no notice went out: ");
    auto refusing = SmtpSink::Start(SmtpSink::Kind::RefusedLogin);
    if (!refusing)
        GTEST_SKIP() << SmtpSink::Why().toStdString();
    UseMailSink(*refusing);
    {
        RecordedBoxes recorded;
        EXPECT_FALSE(registration::SendAppointmentNotice(Evan, {QStringLiteral("lim@calvane.test"), {}}));
        ASSERT_EQ(recorded.texts.size(), 1);
        EXPECT_TRUE(recorded.texts[0].startsWith(noNotice));
        // 535 is the SMTP reply code for failed authentication; the warning has to pass it on, but
        // without the password.
        EXPECT_TRUE(recorded.texts[0].contains(QStringLiteral("535"))) << recorded.texts[0].toStdString();
        EXPECT_FALSE(recorded.texts[0].contains(QStringLiteral("s3cret-pass")));
    }
    // Points the stored settings at a port with no listener. This takes effect at once, because
    // each send opens the settings row anew.
    DbConnection().Execute(QStringLiteral("UPDATE MailServerSetup SET MailServer = ?"),
                           {QStringLiteral("127.0.0.1:%1").arg(mail::testing::FreePort())});
    {
        RecordedBoxes recorded;
        EXPECT_FALSE(registration::SendAppointmentNotice(Evan, {QStringLiteral("lim@calvane.test"), {}}));
        ASSERT_EQ(recorded.texts.size(), 1);
        EXPECT_TRUE(recorded.texts[0].startsWith(noNotice + QStringLiteral("The mail was not sent: ")));
    }
    {
        RecordedBoxes recorded;
        // The server is still the dead one, yet the text is exactly the recipient's own reason: an
        // empty address is reported before any connection is tried.
        EXPECT_FALSE(registration::SendAppointmentNotice(Evan, {{}, QStringLiteral("the gateway is not set.")}));
        EXPECT_EQ(recorded.texts, QStringList{noNotice + QStringLiteral("the gateway is not set.")});
    }
}

} // namespace
} // namespace desk::testing

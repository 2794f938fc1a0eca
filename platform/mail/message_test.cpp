/*
 * Checks which mail and server addresses are accepted, and the exact text or refusal that comes
 * from building a message. Tables of cases drive the address, server and sender name tests, and a
 * row's name labels it in the test's name and in printed failures. The builder tests start from
 * one valid message, change a field and build it with a fixed date, so a refusal can only come
 * from that change. Sender names are also read back by Python, which checks the encoding against
 * readers that share no code with the builder.
 */
#include "platform/mail/message.h"
#include "platform/mail/smtp.h"

#include "platform/mail/testing/smtp_sink.h"

#include "platform/core/runtime_error.h"
#include "platform/core/testing/error_of.h"

#include <QJsonArray>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

using core::testing::ErrorOf;

// The name becomes the end of the test's name, so it has to be unique in its table and hold only
// letters, digits or underscores.
struct AddressCase {
    const char *name;
    QString text;
    bool one;
};

// GoogleTest finds this overload through the argument's type and prints the row's name instead of
// the struct's raw bytes.
void PrintTo(const AddressCase &c, std::ostream *os) { *os << c.name; }

class OneAddress : public ::testing::TestWithParam<AddressCase> {};

TEST_P(OneAddress, Judged) { EXPECT_EQ(mail::IsOneAddress(GetParam().text), GetParam().one) << GetParam().name; }

// The comma, semicolon, cr and lf rows hold a second "@" and are turned down for that, before
// single characters are looked at; blank, tab, angle, round, square, quote and nul do reach the
// character check. The two encoded word rows have one "@" and no forbidden character, so only the
// search for "=?" refuses them.
INSTANTIATE_TEST_SUITE_P(
    Cases, OneAddress,
    ::testing::Values(AddressCase{"plain", QStringLiteral("lim.wei@calvane.test"), true},
                      AddressCase{"gatewayNumber", QStringLiteral("60123456789@sms.one.test"), true},
                      AddressCase{"empty", QString(), false},
                      AddressCase{"noAt", QStringLiteral("lim.calvane.test"), false},
                      AddressCase{"twoAts", QStringLiteral("a@b@c.test"), false},
                      AddressCase{"noLocal", QStringLiteral("@calvane.test"), false},
                      AddressCase{"noDomain", QStringLiteral("lim@"), false},
                      AddressCase{"comma", QStringLiteral("a@x.test,b@y.test"), false},
                      AddressCase{"semicolon", QStringLiteral("a@x.test;b@y.test"), false},
                      AddressCase{"blank", QStringLiteral("a b@x.test"), false},
                      AddressCase{"tab", QStringLiteral("a\tb@x.test"), false},
                      AddressCase{"cr", QStringLiteral("a@x.test\rRCPT TO:<b@y.test>"), false},
                      AddressCase{"lf", QStringLiteral("a@x.test\nBcc: b@y.test"), false},
                      AddressCase{"angle", QStringLiteral("a@x.test>"), false},
                      AddressCase{"round", QStringLiteral("a(c)@x.test"), false},
                      AddressCase{"square", QStringLiteral("a@[127.0.0.1]"), false},
                      AddressCase{"quote", QStringLiteral("\"a\"@x.test"), false},
                      AddressCase{"nul", QStringLiteral("a@x.test") + QChar(0), false},
                      AddressCase{"encodedWordLocal",
                                  QStringLiteral("=?UTF-8?B?eA0KQmNjOiBldmlsQHgudGVzdA==?="
                                                 "@example.test"),
                                  false},
                      AddressCase{"encodedWordDomain", QStringLiteral("lim@=?UTF-8?Q?x?=.test"), false}),
    [](const auto &c) { return std::string(c.param.name); });

// The host and port count only in valid rows; the others leave them empty and 0.
struct ServerCase {
    const char *name;
    QString address;
    bool valid;
    QString host;
    int port;
};

void PrintTo(const ServerCase &c, std::ostream *os) { *os << c.name; }

class ServerAddress : public ::testing::TestWithParam<ServerCase> {};

TEST_P(ServerAddress, Parsed)
{
    const ServerCase &c = GetParam();
    const auto parsed = mail::ParseServerAddress(c.address);
    // An assertion that ends the test, because the lines below dereference the result and it may
    // be empty.
    ASSERT_EQ(parsed.has_value(), c.valid);
    if (c.valid) {
        EXPECT_EQ(parsed->host, c.host);
        EXPECT_EQ(parsed->port, c.port);
    }
}

// A missing port is expected to become 25, and an IPv6 host keeps its brackets. The ports 0 and
// 65536 lie just outside the valid range on either side.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServerAddress,
    ::testing::Values(ServerCase{"hostOnly", QStringLiteral("mail.calvane.test"), true,
                                 QStringLiteral("mail.calvane.test"), 25},
                      ServerCase{"hostPort", QStringLiteral("127.0.0.1:2525"), true, QStringLiteral("127.0.0.1"), 2525},
                      ServerCase{"ipv6", QStringLiteral("[::1]:587"), true, QStringLiteral("[::1]"), 587},
                      ServerCase{"badIpv6", QStringLiteral("[zz::1]"), false, {}, 0},
                      ServerCase{"portZero", QStringLiteral("mail:0"), false, {}, 0},
                      ServerCase{"portTooBig", QStringLiteral("mail:65536"), false, {}, 0},
                      ServerCase{"empty", QString(), false, {}, 0},
                      ServerCase{"path", QStringLiteral("mail/../x"), false, {}, 0},
                      ServerCase{"userInfo", QStringLiteral("user@mail"), false, {}, 0},
                      ServerCase{"scheme", QStringLiteral("smtp://mail"), false, {}, 0},
                      ServerCase{"lineBreak", QStringLiteral("mail\r\nx"), false, {}, 0}),
    [](const auto &c) { return std::string(c.param.name); });

// Returns a fresh message each time, so a test may change its copy freely. Every field passes the
// builder's checks and is plain ASCII, so nothing is encoded until a test changes it.
mail::Message Sample()
{
    return {QStringLiteral("Front Desk"), QStringLiteral("desk@calvane.test"), QStringLiteral("lim@calvane.test"),
            QStringLiteral("Calvane-Appointment"), QStringLiteral("You have an appointment.")};
}

// The fixed offset makes the Date header the same in any local time zone: 28800 seconds are 480
// minutes, written +0800. The one-digit minute and second show the padding with zeros.
const QDateTime At(QDate(2026, 12, 19), QTime(10, 5, 9), QTimeZone(8 * 3600));

TEST(BuildMessage, HeadersAndBody)
{
    const QByteArray text = mail::BuildMessage(Sample(), At, QStringLiteral("abc.1"));
    const qsizetype split = text.indexOf("\r\n\r\n");
    ASSERT_GT(split, 0);
    // Compares the whole list, so a header added, dropped or moved fails here. The name is quoted
    // because it is plain ASCII, and the Message-ID takes its domain from the sender's address.
    EXPECT_EQ(QString::fromLatin1(text.left(split)).split(QStringLiteral("\r\n")),
              (QStringList{"From: \"Front Desk\" <desk@calvane.test>", "To: <lim@calvane.test>",
                           "Subject: Calvane-Appointment", "Date: Sat, 19 Dec 2026 10:05:09 +0800",
                           "Message-ID: <abc.1@calvane.test>", "MIME-Version: 1.0",
                           "Content-Type: text/plain; charset=UTF-8", "Content-Transfer-Encoding: base64"}));
    // The 4 skips the blank line's two CRLF pairs; decoding ignores the line breaks within the
    // base64 text.
    EXPECT_EQ(QByteArray::fromBase64(text.mid(split + 4)), QByteArray("You have an appointment."));
}

TEST(BuildMessage, NonAsciiGoesAsUtf8Words)
{
    mail::Message m = Sample();
    // Neither word can stand bare, one for its "ë" and the other for its quotes, so both go with
    // the blank between them into a single encoded word.
    m.senderName = QStringLiteral("Zoë \"Desk\"");
    m.subject = QString(60, QChar(0x00e9));
    m.body = QStringLiteral("Ångström\nline two");
    const QByteArray text = mail::BuildMessage(m, At, QStringLiteral("x"));
    EXPECT_TRUE(text.contains("From: =?UTF-8?B?" + QStringLiteral("Zoë \"Desk\"").toUtf8().toBase64() + "?= <"));
    // 120 bytes of UTF-8: three words on folded lines, none cut inside a character.
    EXPECT_TRUE(
        text.contains("Subject: =?UTF-8?B?" + QString(21, QChar(0x00e9)).toUtf8().toBase64() + "?=\r\n =?UTF-8?B?"));
    // Splitting at LF leaves the CR on each line, hence 79 for a limit of 78. The fullest subject
    // line comes close: 42 bytes make 56 base64 characters, the encoded word's frame adds 12 and
    // "Subject: " 9, which gives 77.
    for (const QByteArray &line : text.split('\n'))
        EXPECT_LE(line.size(), 79);
    const QByteArray body = text.mid(text.indexOf("\r\n\r\n") + 4);
    // The single LF in the body has to arrive as CRLF.
    EXPECT_EQ(QByteArray::fromBase64(body), QStringLiteral("Ångström\r\nline two").toUtf8());
}

TEST(BuildMessage, QuotesAndBackslashesInAnAsciiName)
{
    mail::Message m = Sample();
    // An ASCII name stays readable as a quoted string, where each quote and backslash needs a
    // backslash before it; otherwise the inner quote would end the name early.
    m.senderName = QStringLiteral("A \"B\" \\C");
    EXPECT_TRUE(mail::BuildMessage(m, At, QStringLiteral("x")).startsWith("From: \"A \\\"B\\\" \\\\C\" <"));
}

struct NameCase {
    const char *name;
    QString senderName;
    // Whether Python's structured header parser, which puts a blank between
    // two encoded words of a name, also reads it whole: not where one run of
    // words to encode is longer than an encoded word.
    bool parserReadsWhole;
};

void PrintTo(const NameCase &c, std::ostream *os) { *os << c.name; }

class SenderName : public ::testing::TestWithParam<NameCase> {};

// Two independent readers find the name as given: the encoded-word decoder
// of Python's email.header always, its structured parser where it can; no
// line grows past 78 characters.
TEST_P(SenderName, ReadsBackAsGiven)
{
    const NameCase &c = GetParam();
    mail::Message m = Sample();
    m.senderName = c.senderName;
    const QByteArray text = mail::BuildMessage(m, At, QStringLiteral("x"));
    for (const QByteArray &line : text.split('\n'))
        EXPECT_LE(line.size(), 79) << line.toStdString();
    const QJsonObject read = mail::testing::ReadWithPython(text);
    // Stops here when the reader gave nothing back, so that the failure is not mistaken for a
    // wrong name.
    ASSERT_FALSE(read.isEmpty());
    QString words;
    for (const QJsonValue &h : read["headers"].toArray()) {
        if (h["name"].toString() == "From")
            words = h["words"].toString();
    }
    // The decoded header holds the address as well, so the expected text is the name, one blank
    // and the bracketed address.
    EXPECT_EQ(words, c.senderName + QStringLiteral(" <desk@calvane.test>")) << text.toStdString();
    if (c.parserReadsWhole) {
        EXPECT_EQ(read["addresses"]["from"][0]["name"].toString(), c.senderName) << text.toStdString();
    }
}

// The limit of 42 UTF-8 bytes in an encoded word decides several rows. The Chinese name of 14
// characters at 3 bytes each fills one word exactly, and two more characters make 48 bytes and a
// second word. Each emoji is a surrogate pair of 4 bytes, so ten fit and the twenty need two
// words. Repeated or leading blanks send the whole name through encoding, plain words included.
INSTANTIATE_TEST_SUITE_P(
    Cases, SenderName,
    ::testing::Values(
        NameCase{"short", QStringLiteral("Zoë"), true},
        NameCase{"longLatinName", QStringLiteral("Zoë Abdul Rahman bin Mohammed Al-Khalidi Trading Sdn Bhd"), true},
        NameCase{"manyWordsToEncode",
                 QStringLiteral("Société Générale d'Électricité et de Télécommunication Côte d'Ivoire"), true},
        NameCase{"dotsAndCommas", QStringLiteral("Mohd. Zoë, Jr. (Front Desk)"), true},
        NameCase{"chineseInOneWord", QStringLiteral("李氏贸易有限公司新加坡分公司"), true},
        NameCase{"chineseLongerThanAWord", QStringLiteral("李氏贸易有限公司新加坡分公司前台"), false},
        NameCase{"chineseWithBlanks", QStringLiteral("李氏贸易 有限公司 新加坡分公司 前台接待处 保安部"), false},
        NameCase{"outsideThePlane", QStringLiteral("😀").repeated(20), false},
        NameCase{"doubleAndLeadingBlanks", QStringLiteral(" Zoë  Front   Desk "), false},
        NameCase{"encodedWordInside", QStringLiteral("é=?UTF-8?B?eA==?= Desk"), true}),
    [](const auto &c) { return std::string(c.param.name); });

TEST(BuildMessage, RefusesLineBreaksAndControlsInHeaders)
{
    // U+2028 and U+2029 are separators by Unicode category, not control characters, so they test
    // other branches of the check than the rest do.
    const QChar refused[] = {QChar(u'\r'),  QChar(u'\n'),  QChar(0),     QChar(0x85),
                             QChar(0x2028), QChar(0x2029), QChar(u'\t'), QChar(0x1b)};
    for (QChar c : refused) {
        // The plus sign turns each lambda into a plain function pointer; without it the two would
        // have different types and could not share one list. Inserting at index 3 puts the
        // character inside the text, not at an end.
        for (const auto set : {+[](mail::Message &m, QChar bad) { m.senderName.insert(3, bad); },
                               +[](mail::Message &m, QChar bad) { m.subject.insert(3, bad); }}) {
            mail::Message m = Sample();
            set(m, c);
            EXPECT_EQ(ErrorOf([&] { mail::BuildMessage(m, At, QStringLiteral("x")); }),
                      core::errors::InvalidProcedureCall)
                << int(c.unicode());
        }
    }
}

// What a header cannot carry is named for the one who typed it, by the
// check the windows use and in the refusal of the message itself.
TEST(BuildMessage, TheRefusedCharacterIsNamed)
{
    // U+0007 has no entry in the table of names, so its code stands alone. The codes are padded to
    // four digits and in upper case, as in U+001B.
    const struct {
        QChar c;
        const char *name;
    } cases[] = {{QChar(u'\t'), "TAB (U+0009)"},
                 {QChar(0x1b), "ESC (U+001B)"},
                 {QChar(0), "NUL (U+0000)"},
                 {QChar(0x2028), "LINE SEPARATOR (U+2028)"},
                 {QChar(0x2029), "PARAGRAPH SEPARATOR (U+2029)"},
                 {QChar(0x85), "NEL (U+0085)"},
                 {QChar(u'\r'), "CR (U+000D)"},
                 {QChar(u'\n'), "LF (U+000A)"},
                 {QChar(0x07), "U+0007"}};
    for (const auto &c : cases) {
        mail::Message m = Sample();
        m.senderName.insert(3, c.c);
        EXPECT_EQ(mail::ForbiddenInHeader(m.senderName), QLatin1String(c.name));
        try {
            mail::BuildMessage(m, At, QStringLiteral("x"));
            // Reached only when the builder did not throw; it records the failure and lets the
            // remaining characters run.
            ADD_FAILURE() << c.name << ": built";
        } catch (const core::RuntimeError &e) {
            EXPECT_TRUE(e.Description().contains(QLatin1String(c.name))) << e.Description().toStdString();
        }
    }
    // Letters outside ASCII and quotes are no reason to refuse, since the builder can encode or
    // escape them; an empty result means the text fits.
    EXPECT_EQ(mail::ForbiddenInHeader(QStringLiteral("Łukasz \"Front\" Desk")), QString());
}

TEST(BuildMessage, RefusesWhatWouldBreakAHeader)
{
    // One fault per entry. The first two break free text and are caught as line breaks; the last
    // three break an address, through a second recipient, a trailing CRLF and an empty sender.
    const std::vector<std::function<void(mail::Message &)>> faults = {
        [](mail::Message &m) { m.subject += QStringLiteral("\r\nBcc: x@y.test"); },
        [](mail::Message &m) { m.senderName += QStringLiteral("\nX: y"); },
        [](mail::Message &m) { m.recipient = QStringLiteral("a@x.test, b@y.test"); },
        [](mail::Message &m) { m.senderAddress = QStringLiteral("desk@calvane.test\r\n"); },
        [](mail::Message &m) { m.senderAddress.clear(); },
    };
    for (size_t i = 0; i < faults.size(); ++i) {
        mail::Message m = Sample();
        faults[i](m);
        EXPECT_EQ(ErrorOf([&] { mail::BuildMessage(m, At, QStringLiteral("x")); }), core::errors::InvalidProcedureCall)
            << i;
    }
}

TEST(FormatMailDate, WestOfUtcAndHalfHours)
{
    // The offset of -12600 seconds is -210 minutes; the sign is written apart and 210 splits into
    // 3 hours and 30 minutes, giving -0330. Splitting the negative number directly would put a
    // second minus sign into the digits.
    EXPECT_EQ(QString::fromLatin1(
                  mail::FormatMailDate(QDateTime(QDate(2026, 1, 5), QTime(23, 59, 0), QTimeZone(-(3 * 3600 + 1800))))),
              QStringLiteral("Mon, 05 Jan 2026 23:59:00 -0330"));
}

} // namespace

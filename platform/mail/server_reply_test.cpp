/*
 * Feeds chunks of server output to ServerReplies and compares Reason with the expected text. Each
 * case starts from a fresh object, so nothing carries over between them. The table covers no reply
 * at all, refusals with and without a later acceptance, joined lines and the length limit.
 */
#include "platform/mail/server_reply.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct ReplyCase {
    const char *name;
    std::vector<QByteArray> chunks; // as the server's lines came in
    QString reason;
};

// gtest finds this by argument lookup and prints a case by its name instead of its raw bytes.
void PrintTo(const ReplyCase &c, std::ostream *os) { *os << c.name; }

class Replies : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(Replies, NameWhatWentWrong)
{
    mail::ServerReplies replies;
    for (const QByteArray &chunk : GetParam().chunks)
        replies.Take(chunk);
    EXPECT_EQ(replies.Reason(), GetParam().reason);
}

// In longLineCut the code and its blank take 4 characters, which leaves 296 of the 400 x within
// the limit of 300.
INSTANTIATE_TEST_SUITE_P(
    Cases, Replies,
    ::testing::Values(
        ReplyCase{"none", {}, QString()},
        ReplyCase{"lastAccepted", {"220 sink ready\r\n", "250 OK\r\n"}, QStringLiteral("250 OK")},
        ReplyCase{"refusalBeforeTheFarewell",
                  {"250 OK\r\n", "550 5.1.1 <nobody@x.test>: unknown\r\n", "221 Bye\r\n"},
                  QStringLiteral("550 5.1.1 <nobody@x.test>: unknown")},
        ReplyCase{"refusalFollowedByAcceptance", {"502 no EHLO\r\n", "250 HELO\r\n"}, QStringLiteral("250 HELO")},
        ReplyCase{"severalLinesJoined",
                  {"554-5.7.1 first\r\n", "554 5.7.1 second\r\n", "221 Bye\r\n"},
                  QStringLiteral("554-5.7.1 first 554 5.7.1 second")},
        ReplyCase{
            "lineCutAcrossChunks", {"451 4.3.0 try ", "later\r\n221 Bye\n"}, QStringLiteral("451 4.3.0 try later")},
        ReplyCase{"longLineCut",
                  {QByteArray("550 ") + QByteArray(400, 'x') + "\r\n"},
                  QStringLiteral("550 ") + QString(296, u'x')}),
    [](const auto &c) { return std::string(c.param.name); });

} // namespace

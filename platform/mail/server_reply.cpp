/*
 * Cuts the server's bytes into lines, joins the lines of one reply and remembers the outcome. Take
 * collects bytes until a line break and hands the finished line to Line, which copies a completed
 * reply to last_ and, for a 4xx or 5xx, to refusal_. Reason reads those two.
 */
#include "platform/mail/server_reply.h"

namespace mail {

namespace {

constexpr qsizetype LongestReason = 300;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

void ServerReplies::Take(QByteArrayView lines)
{
    for (char c : lines) {
        if (c == '\n') {
            Line(partial_);
            partial_.clear();
        } else if (partial_.size() < LongestReason) {
            partial_ += c;
        }
    }
}

void ServerReplies::Line(QByteArrayView line)
{
    while (!line.isEmpty() && (line.back() == '\r' || line.back() == ' '))
        line.chop(1);
    if (line.isEmpty())
        return;
    const QString text = QString::fromUtf8(line).left(LongestReason);
    reply_ = reply_.isEmpty() ? text : (reply_ + u' ' + text).left(LongestReason);
    // "ddd-" goes on; "ddd", "ddd text" or anything not in reply form ends the reply.
    const bool coded = line.size() >= 3 && IsDigit(line[0]) && IsDigit(line[1]) && IsDigit(line[2]);
    if (coded && line.size() > 3 && line[3] == '-')
        return;
    last_ = reply_;
    // After 550 and then 221, refusal_ keeps the 550 while last_ becomes the 221; a 250 in between
    // would have cleared it.
    if (coded && (line[0] == '4' || line[0] == '5'))
        refusal_ = reply_;
    else if (!(coded && line.startsWith("221")))
        refusal_.clear();
    reply_.clear();
}

QString ServerReplies::Reason() const { return refusal_.isEmpty() ? last_ : refusal_; }

} // namespace mail

#pragma once

#include <QByteArrayView>
#include <QString>

// What an SMTP server answered during one session, to say why a send
// failed: the server's own words for the step it refused, not the farewell
// that follows.
namespace mail {

class ServerReplies {
public:
    // One or more reply lines as the server sent them ("250-...", "550 ...",
    // CR LF or LF after each; a line cut short is completed by the next
    // call, and counts once its line break comes).
    void Take(QByteArrayView lines);

    // The last refusal (a 4xx or 5xx reply) that no acceptance followed but
    // the closing 221; otherwise the last reply; "" before any. A reply of
    // several lines gives its lines joined by blanks; at most 300 characters.
    QString Reason() const;

private:
    void Line(QByteArrayView line);

    QByteArray partial_; // a line not yet ended
    QString reply_;      // the reply being read
    QString last_;
    QString refusal_;
};

} // namespace mail

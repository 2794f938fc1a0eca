#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace lectora {
class MyLectora;
}

// The identity card read at a desk, through the reader automation library:
// the registration desk fills the visitor from it, the gate the driver.
namespace desk {

// Makes the reader object of one card read; by default the library's own.
using ReaderFactory = std::function<std::unique_ptr<lectora::MyLectora>()>;
std::unique_ptr<lectora::MyLectora> MakeCardReader();
// Tests give a reader of their own; an empty factory restores the library's.
void SetCardReaderFactory(ReaderFactory factory);

// Of the card only these two leave the reader.
struct CardIdentity {
    QString name;
    QString idNumber;
};

// Reads the identity application of the card in the open reader; both texts
// without their filler and surrounding blanks. Raises the library's error.
CardIdentity ReadCardIdentity(lectora::MyLectora &reader);

// What the desk's card read button came to.
struct CardRead {
    enum class Outcome {
        Read,       // card holds the card's texts
        PortClosed, // "Incorrect device PORT detected." was shown
        Failed,     // the failure was shown
    };
    Outcome outcome = Outcome::Failed;
    CardIdentity card;
};

// The card read button: opens the reader on port, reads the card, shows the
// card's photo in the "frmShowICPic" window while the reader is still open
// when the reader setup asks for it, and closes the reader. Every failure is
// shown here, after the reader object is released (which closes a reader
// left open): the error itself, or failedWhileOpen when that is given and
// the reader was open when the read failed.
CardRead ReadCardAtPort(int port, const QString &failedWhileOpen = QString());

} // namespace desk

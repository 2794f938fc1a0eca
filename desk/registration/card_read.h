#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace lectora {
class MyLectora;
}

// The identity card read at check-in, through the reader automation library.
namespace desk::registration {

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

} // namespace desk::registration

/*
 * Makes the card reader object, from a replaceable factory or the library's own, and reduces one
 * card reading to a name and a number.
 */
#include "card_read.h"

#include "core/text.h"
#include "lectora/my_lectora.h"

namespace desk::registration {

namespace {

// Built on first use, so it does not depend on the order in which static objects of other files
// are set up.
ReaderFactory &Factory()
{
    static ReaderFactory factory;
    return factory;
}

// A card text comes at its field's full width, its filler zero characters.
QString CardText(const QString &field) { return core::Trim(QString(field).remove(QChar(0))); }

} // namespace

std::unique_ptr<lectora::MyLectora> MakeCardReader() { return Factory() ? Factory()() : lectora::makeQuendelReader(); }

void SetCardReaderFactory(ReaderFactory factory) { Factory() = std::move(factory); }

CardIdentity ReadCardIdentity(lectora::MyLectora &reader)
{
    QString t[26];
    QDate birth, issue, gcExpiry;
    lectora::Collection properties;
    reader.getJPNData(t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], birth, issue, t[9], t[10], t[11], t[12],
                      t[13], t[14], t[15], t[16], t[17], gcExpiry, t[18], t[19], t[20], t[21], t[22], t[23], t[24],
                      t[25], properties);
    // The indexes are places in the argument list above: moving an argument there changes what is
    // returned here.
    return {CardText(t[3]), CardText(t[5])};
}

} // namespace desk::registration

#include "desk/common/card_read.h"

#include "desk/base/pass_over.h"
#include "desk/common/lookups.h"
#include "desk/common/prompts.h"
#include "desk/common/window_catalog.h"
#include "desk/common/window_interfaces.h"

#include "idcard/automation/include/lectora/my_lectora.h"
#include "platform/core/runtime_error.h"
#include "platform/core/text.h"
#include "platform/forms/msgbox.h"
#include "platform/forms/show.h"
#include "platform/forms/window.h"

namespace desk {

namespace {

constexpr long ObjectWasUnloaded = 364;

ReaderFactory &Factory()
{
    static ReaderFactory factory;
    return factory;
}

// A card text comes at its field's full width, its filler zero characters.
QString CardText(const QString &field) { return core::Trim(QString(field).remove(QChar(0))); }

// The card's photo in the ID photo window, while the reader is still open.
void ShowCardPhoto(lectora::MyLectora &reader)
{
    std::unique_ptr<forms::Window> photo = MakeWindow(QStringLiteral("frmShowICPic"));
    if (!photo)
        return;
    Face<IcPhotoFace>(*photo).SetObjLectora(reader);
    photo->Load();
    // A window that could not show the photo has said why and closed.
    if (!photo->IsLoaded())
        throw core::RuntimeError(ObjectWasUnloaded, QStringLiteral("Object was unloaded"));
    forms::ShowModal(*photo);
}

} // namespace

std::unique_ptr<lectora::MyLectora> MakeCardReader() { return Factory() ? Factory()() : lectora::MakeQuendelReader(); }

void SetCardReaderFactory(ReaderFactory factory) { Factory() = std::move(factory); }

CardIdentity ReadCardIdentity(lectora::MyLectora &reader)
{
    QString t[26];
    QDate birth, issue, gcExpiry;
    lectora::Collection properties;
    reader.getJPNData(t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], birth, issue, t[9], t[10], t[11], t[12],
                      t[13], t[14], t[15], t[16], t[17], gcExpiry, t[18], t[19], t[20], t[21], t[22], t[23], t[24],
                      t[25], properties);
    return {CardText(t[3]), CardText(t[5])};
}

CardRead ReadCardAtPort(int port, const QString &failedWhileOpen)
{
    std::unique_ptr<lectora::MyLectora> reader;
    bool reading = false; // from the open until the close
    try {
        reader = MakeCardReader();
        reading = true;
        reader->OpenReader(port);
        if (reader->isClosed()) {
            reader.reset();
            Warn(QStringLiteral("Incorrect device PORT detected."));
            return {CardRead::Outcome::PortClosed, {}};
        }
        const CardIdentity card = ReadCardIdentity(*reader);
        if (ShowIcPhotoEnabled())
            ShowCardPhoto(*reader);
        reader->CloseReader();
        reading = false;
        reader.reset();
        return {CardRead::Outcome::Read, card};
    } catch (const core::RuntimeError &e) {
        bool open = false;
        if (reading && reader && !failedWhileOpen.isEmpty()) {
            // A reader that cannot say counts as closed: its own error is shown.
            PassOver([&] { open = !reader->isClosed(); });
        }
        reader.reset();
        if (open)
            forms::MsgBox(failedWhileOpen, forms::VbCritical);
        else
            forms::ShowError(e);
        return {CardRead::Outcome::Failed, {}};
    }
}

} // namespace desk

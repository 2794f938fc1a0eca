#include "desk/visitors/visitor_photo.h"

#include "desk/common/photo_files.h"

#include "platform/core/runtime_error.h"
#include "platform/core/text.h"

#include <QFile>
#include <QFileInfo>

namespace desk::visitors {

namespace {

constexpr long PermissionDenied = 70;

[[noreturn]] void Refused() { throw core::RuntimeError(PermissionDenied, QStringLiteral("Permission denied")); }

} // namespace

std::optional<QString> ExistingPhoto(const QString &folder, const QString &idNumber)
{
    if (core::Trim(folder).isEmpty() || !NamesAPhoto(idNumber) || !PhotoFileExists(folder, idNumber))
        return std::nullopt;
    return PhotoFilePath(folder, idNumber);
}

PhotoAside::PhotoAside(const QString &folder, const QString &idNumber)
{
    const std::optional<QString> photo = ExistingPhoto(folder, idNumber);
    if (!photo)
        return;
    // Without the force option a read-only photo stays, whoever asks.
    if (!QFileInfo(*photo).permissions().testFlag(QFileDevice::WriteOwner))
        Refused();
    // A hidden name in the same folder: the move is a rename, and no lookup
    // of photos sees the file while it waits.
    const QString aside = folder + QStringLiteral("/.") + core::Trim(idNumber) + QStringLiteral(".jpg.deleting");
    QFile::remove(aside);
    if (!QFile::rename(*photo, aside))
        Refused();
    photo_ = *photo;
    aside_ = aside;
}

PhotoAside::~PhotoAside()
{
    if (Moved())
        QFile::rename(aside_, photo_);
}

void PhotoAside::Discard()
{
    if (!Moved())
        return;
    if (!QFile::remove(aside_)) {
        QFile::rename(aside_, photo_);
        aside_.clear();
        Refused();
    }
    aside_.clear();
}

} // namespace desk::visitors

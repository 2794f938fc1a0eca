#pragma once

// A visitor's photo in the images folder, as the Visitor Profile window
// shows and deletes it. A blank images folder names no photo: no path is
// ever formed outside the folder the setting names.

#include <QString>

#include <optional>

namespace desk::visitors {

// The photo file of idNumber when the folder is set, the number can name a
// file and the file exists.
std::optional<QString> ExistingPhoto(const QString &folder, const QString &idNumber);

// The photo of a visitor whose row is being deleted, moved to a hidden name
// beside it while the row goes. Unless Discard succeeds, the scope puts the
// photo back, so that a failed deletion leaves row and photo as they were.
//
//     PhotoAside aside(folder, id);   // raises: nothing changed
//     records.DeleteCurrent();        // raises: the photo goes back
//     aside.Discard();
class PhotoAside {
public:
    // Moves the photo away, when there is one. A read-only photo, or a
    // folder that refuses the move, raises PermissionDenied (70) and leaves
    // it in place.
    PhotoAside(const QString &folder, const QString &idNumber);
    ~PhotoAside();
    PhotoAside(const PhotoAside &) = delete;
    PhotoAside &operator=(const PhotoAside &) = delete;

    // Whether a photo was moved away.
    bool Moved() const { return !aside_.isEmpty(); }
    // Removes the moved photo for good. Raises PermissionDenied when it
    // cannot; the photo is then put back.
    void Discard();

private:
    QString photo_;
    QString aside_;
};

} // namespace desk::visitors

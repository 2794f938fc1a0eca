#pragma once

#include <QString>

#include <functional>

namespace db {
class Connection;
}

// The photo of a row being stored, put in place before the row's commit so
// that no stored row is ever without its photo, and taken back when the
// save fails; what a killed desk left half done is settled at the next
// start from what the database holds.
namespace desk {

// Where a frame is grabbed for the photo of idNumber in folder: the photo's
// name with "..grab" before the extension, which no photo can have (an
// identity number with ".." names none). Raises BadFileName for a number
// that cannot name a photo.
QString GrabbedPhotoPath(const QString &folder, const QString &idNumber);

// Makes the grabbed frame the photo of idNumber in folder, replacing any
// earlier photo in one step; returns the photo's path. Raises PathFileAccess
// when it cannot.
QString PublishGrabbedPhoto(const QString &grabbed, const QString &folder, const QString &idNumber);

// Removes a grabbed frame that will not become a photo; "" does nothing.
void DiscardGrabbedPhoto(const QString &grabbed);

// The photo of a row that is being stored, from before its frame is
// grabbed until the save ends. Begin keeps any earlier photo of the number
// beside it as "<number>..kept.jpg" (a second name of the same file; an
// empty file when there was none), locked while this object lives so that
// no other desk settles it; PutInPlace makes the grabbed frame the photo
// before the commit; Keep after the commit lets the earlier photo go;
// Withdraw (and the destructor, for a save that ended otherwise) puts it
// back. A desk killed in between leaves the kept file unlocked, and
// SettlePendingPhotos finishes either way from what the database holds.
class PendingPhoto {
public:
    PendingPhoto() = default;
    ~PendingPhoto();
    PendingPhoto(const PendingPhoto &) = delete;
    PendingPhoto &operator=(const PendingPhoto &) = delete;

    // Raises BadFileName for a number that cannot name a photo, and
    // PathFileAccess with the system's reason when the earlier photo
    // cannot be kept; nothing has changed then.
    void Begin(const QString &folder, const QString &idNumber);
    // Makes grabbed the photo; returns the photo's path. On failure the
    // frame is removed, the earlier photo is as it was, and PathFileAccess
    // is raised with the system's reason.
    QString PutInPlace(const QString &grabbed);
    // The row is stored: the new photo stays.
    void Keep();
    // The row was not stored: the earlier photo again, or none.
    void Withdraw();
    // The save's outcome is unknown here: the kept file stays for
    // SettlePendingPhotos to decide.
    void Leave();

    // The steps of a save with a photo, in the order every save takes them.
    // Take settles what an earlier save of the number left (from what the
    // database holds), keeps the earlier photo (Begin) and runs grab, which
    // writes the frame; returns the frame. On an error the photo is
    // withdrawn before the error is raised. The camera and the file writes
    // take seconds, so Take runs with the database free: inside a
    // transaction of the session's connection it raises NotAllowed and
    // changes nothing.
    QString Take(const QString &folder, const QString &idNumber, const std::function<QString()> &grab);
    // What puts grabbed in place before the commit; none for no frame.
    std::function<void()> Placing(const QString &grabbed);
    // Runs write, the store of the photo's row, which runs beforeCommit
    // (place) just before its commit and says whether the row is stored:
    // Keep when it is, else Withdraw. An error raised with an unknown
    // outcome leaves the photo to be settled (Leave), any other withdraws
    // it; the error is raised again.
    void Store(const std::function<void()> &place,
               const std::function<bool(const std::function<void()> &beforeCommit)> &write);

private:
    void End();
    QString grabbed_;
    QString photo_;
    QString kept_;
    int lock_ = -1;
    bool placed_ = false;
};

// Finishes what saves killed on their way left in the images folder (the
// one the settings name; nothing when it is not set): a frame not put in
// place goes, with the temporary files of its writing; a photo put in place
// stays when stored(number) says its row is there, else the earlier photo
// comes back. Kept files another desk holds locked are left alone. Run at
// start-up, before any save.
void SettlePendingPhotos(const std::function<bool(const QString &)> &stored);

// Whether a row of the person is stored under number: the check-in, the
// black-list entry and the vehicle entry write the Master row in the
// transaction that puts the photo in place, a vehicle exit without an entry
// its VehicleRegistration row.
bool VisitorStored(db::Connection &connection, const QString &number);

namespace testing {

// For the tests of every save that takes a photo: while the object lives,
// step runs in each PendingPhoto::Take right after the frame is written.
class WhilePhotoTaken {
public:
    explicit WhilePhotoTaken(std::function<void()> step);
    ~WhilePhotoTaken();
    WhilePhotoTaken(const WhilePhotoTaken &) = delete;
    WhilePhotoTaken &operator=(const WhilePhotoTaken &) = delete;

    // How many photos were taken meanwhile.
    int Taken() const { return taken_; }

private:
    friend class desk::PendingPhoto;
    std::function<void()> step_;
    WhilePhotoTaken *outer_;
    int taken_ = 0;
};

} // namespace testing

} // namespace desk

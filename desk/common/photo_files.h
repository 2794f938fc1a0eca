#pragma once

#include "desk/common/settings_file.h"

#include <QString>

namespace forms {
class Control;
class PictureBox;
}

// Visitor photos: one JPEG file a visitor in the images folder, named by
// the identity number, and the default picture "Pelmo.jpg" in the program's
// folder.
namespace desk {

// Where the settings file holds the images folder. Read and written only
// through ReadImagesFolder and WriteImagesFolder.
inline constexpr char ImagesFolderSection[] = "Images Folder";
inline constexpr char ImagesFolderKey[] = "Path";

// The images folder as the settings file holds it (not trimmed; "" when not
// set). False, folder then "", when the file cannot be read.
bool ReadImagesFolder(QString &folder);

// Makes folder the images folder in the settings file; a refused write
// leaves the file unchanged and says why.
IniWrite WriteImagesFolder(const QString &folder);

// Error raised for an identity number that cannot name a photo file.
inline constexpr long BadFileName = 52;

// The photo file of an identity number: folder, "/", the number trimmed,
// ".jpg". The one place photo paths are made: a number that starts with "."
// (a hidden file) or holds a path separator, ".." or a control character
// raises BadFileName "Bad file name or number", so no number reaches
// outside the folder or hides its photo; so does an empty or blank folder,
// which would put the photos at the root. A blank number names a hidden
// file that no lookup finds.
QString PhotoFilePath(const QString &folder, const QString &idNumber);

// Whether an identity number can name a photo file: no path separator, no
// "..", no control character. Any other number is refused before it reaches
// a query or a path.
bool NamesAPhoto(const QString &idNumber);

// Whether a file of the images folder is a visitor's photo: a number that
// PhotoFileToWrite takes, then ".jpg" in any case. Frames being grabbed and
// photos a save keeps aside hold ".." and are none.
bool IsPhotoFileName(const QString &fileName);

// PhotoFilePath for a photo about to be written, moved or deleted: a blank
// number raises BadFileName as well.
QString PhotoFileToWrite(const QString &folder, const QString &idNumber);

// The default picture shown for a visitor without a photo.
QString DefaultPhotoPath();

// Shows the photo of idNumber, else that of secondIdNumber (when not empty),
// else the default picture, in image; shows image and hides video. When the
// images folder cannot be read it says "Failed to get image folder path."
// and touches neither control. A photo that cannot be shown gives the
// default picture instead; only a failure to load the default picture
// itself reaches the caller.
void ShowPhoto(forms::PictureBox &image, forms::Control &video, const QString &idNumber, const QString &secondIdNumber);

// Whether the photo file of idNumber exists in folder. No trap.
bool PhotoFileExists(const QString &folder, const QString &idNumber);

// Deletes the photo file of idNumber in folder; a missing or read-only file
// raises (FileNotFound 53, PermissionDenied 70). No trap.
void DeletePhotoFile(const QString &folder, const QString &idNumber);

// Renames the photo of oldIdNumber to newIdNumber's name in the images
// folder when the old one exists and the new one does not (one rename,
// made durable in the folder); otherwise, or when the folder cannot be
// read, nothing changes. Errors show the common error box.
void RenamePhotoFile(const QString &oldIdNumber, const QString &newIdNumber);

} // namespace desk

#pragma once

#include <QString>

namespace forms {

// What a file dialog asks for.
struct FileDialogRequest {
    QString title = {};
    // Pairs of a description and its patterns, all separated by "|", as the
    // desk writes them: "JPEG Files (*.jpg)|*.jpg|All Files (*.*)|*.*".
    QString filter = {};
    // Added to a name the user types without an extension ("jpg", no dot).
    QString defaultExt = {};
    QString initialDir = {};
    QString fileName = {}; // the name offered at first
};

// The common dialogs, the third place where the program meets the user
// outside its own windows (beside seam.h's message boxes and modal
// windows). The program uses Qt's file dialogs and the desktop's browser;
// tests install a scripted double (forms/testing.h). Install returns the
// handler it replaces, so that a scope can put it back; nullptr puts back
// the program's own.
class CommonDialogSeam {
public:
    virtual ~CommonDialogSeam() = default;
    // The path chosen, or "" when the user cancelled.
    virtual QString OpenFile(const FileDialogRequest &request) = 0;
    virtual QString SaveFile(const FileDialogRequest &request) = 0;
    virtual QString ChooseFolder(const QString &title, const QString &initialDir) = 0;
    // Opens the address in the user's browser; false when nothing could.
    virtual bool OpenWebAddress(const QString &address) = 0;
};

CommonDialogSeam *InstallCommonDialogSeam(CommonDialogSeam *seam);

// Each asks the seam: the path chosen, "" when cancelled.
QString ShowOpen(const FileDialogRequest &request);
// A file that exists is replaced only after the user agrees.
QString ShowSave(const FileDialogRequest &request);
QString ChooseFolder(const QString &title, const QString &initialDir = {});
// Only web and mail addresses (http, https, mailto) are opened; any other
// kind, a local file included, is refused with false before the seam is
// asked, so that an address from data cannot start a program.
bool OpenWebAddress(const QString &address);

// A "|" filter (FileDialogRequest::filter) as Qt's name filters, one entry
// per pair: "JPEG Files (*.jpg)|*.jpg" gives "JPEG Files (*.jpg)". The
// patterns in brackets are always the pair's own (";" between them becomes
// a space), in place of any brackets that end the description; a last
// description without patterns takes "*". An empty filter gives none.
QStringList QtNameFilters(const QString &filter);

} // namespace forms

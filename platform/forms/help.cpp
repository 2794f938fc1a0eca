/*
 * Answers a request for help from two process-wide settings, a file path and a handler. ShowHelp
 * opens the file with the desktop's viewer, and a message box tells of a file that is missing or
 * does not open.
 */
#include "platform/forms/help.h"

#include "platform/forms/msgbox.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace forms {
namespace {
QString helpFile;
std::function<void()> helpHandler;
} // namespace

void SetHelpFile(const QString &path) { helpFile = path; }

void SetHelpHandler(std::function<void()> handler) { helpHandler = std::move(handler); }

void ShowHelp()
{
    // The handler runs only while no path is set: a path wins over it even when its file is
    // missing.
    if (helpHandler && helpFile.isEmpty())
        return helpHandler();
    if (helpFile.isEmpty() || !QFileInfo(helpFile).isFile()) {
        const QString where = helpFile.isEmpty() ? QString()
                                                 : QStringLiteral(" (") + QDir::toNativeSeparators(helpFile) + u')';
        MsgBox(QStringLiteral("No help file is installed%1.").arg(where), VbInformation);
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(helpFile)))
        MsgBox(QStringLiteral("The help file %1 is installed, but no program on this machine opens it.")
                   .arg(QDir::toNativeSeparators(helpFile)),
               VbExclamation);
}

} // namespace forms

/*
 * Passes requests for file dialogs, folder choice and the browser to the handler in dialogSeam,
 * which starts as the Qt one here and can be replaced. File requests that reach the Qt handler go
 * through Run, which builds the dialog with filters from QtNameFilters. Web addresses are checked
 * in the free function OpenWebAddress, before any handler sees them.
 */
#include "platform/forms/common_dialog.h"

#include "platform/forms/activation.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QRegularExpression>
#include <QUrl>

namespace forms {
namespace {

class QtDialogs : public CommonDialogSeam {
public:
    QString OpenFile(const FileDialogRequest &request) override
    {
        return Run(request, QFileDialog::AcceptOpen, QFileDialog::ExistingFile);
    }

    QString SaveFile(const FileDialogRequest &request) override
    {
        return Run(request, QFileDialog::AcceptSave, QFileDialog::AnyFile);
    }

    QString ChooseFolder(const QString &title, const QString &initialDir) override
    {
        return QFileDialog::getExistingDirectory(ActiveWindow(), title, initialDir);
    }

    bool OpenWebAddress(const QString &address) override { return QDesktopServices::openUrl(QUrl(address)); }

private:
    static QString Run(const FileDialogRequest &request, QFileDialog::AcceptMode mode, QFileDialog::FileMode files)
    {
        QFileDialog dialog(ActiveWindow(), request.title, request.initialDir);
        dialog.setAcceptMode(mode);
        dialog.setFileMode(files);
        dialog.setNameFilters(QtNameFilters(request.filter));
        dialog.setDefaultSuffix(request.defaultExt);
        if (!request.fileName.isEmpty())
            dialog.selectFile(request.fileName);
        // exec() blocks until the dialog closes; a cancel gives the empty path that callers test
        // for.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        return dialog.selectedFiles().first();
    }
};

QtDialogs qtDialogs;
// Never null, since InstallCommonDialogSeam puts qtDialogs in place of nullptr. It is borrowed, so
// a handler must stay alive while it is installed.
CommonDialogSeam *dialogSeam = &qtDialogs;

} // namespace

CommonDialogSeam *InstallCommonDialogSeam(CommonDialogSeam *seam)
{
    return std::exchange(dialogSeam, seam ? seam : &qtDialogs);
}

QString ShowOpen(const FileDialogRequest &request) { return dialogSeam->OpenFile(request); }

QString ShowSave(const FileDialogRequest &request) { return dialogSeam->SaveFile(request); }

QString ChooseFolder(const QString &title, const QString &initialDir)
{
    return dialogSeam->ChooseFolder(title, initialDir);
}

bool OpenWebAddress(const QString &address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const bool web = (scheme == "http" || scheme == "https") && !url.host().isEmpty();
    const bool mail = scheme == "mailto" && !url.path().isEmpty();
    if (!url.isValid() || !(web || mail))
        return false;
    return dialogSeam->OpenWebAddress(address.trimmed());
}

QStringList QtNameFilters(const QString &filter)
{
    // Matches one pair of brackets at the end, with the spaces around it: "JPEG Files (*.jpg)"
    // leaves "JPEG Files".
    static const QRegularExpression TrailingPatterns(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    if (filter.trimmed().isEmpty())
        return {};
    const QStringList parts = filter.split('|');
    QStringList filters;
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        QString patterns = i + 1 < parts.size() ? parts[i + 1].trimmed() : QString();
        if (patterns.isEmpty())
            patterns = QStringLiteral("*");
        patterns.replace(';', ' ');
        description.remove(TrailingPatterns);
        // "|*.dat" has no description, so its patterns stand in for one: "*.dat (*.dat)".
        if (description.isEmpty())
            description = patterns;
        filters << description + " (" + patterns + ")";
    }
    return filters;
}

} // namespace forms

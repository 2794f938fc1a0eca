/*
 * Runs the office suite's soffice program as a child process to convert one file, counting it a
 * success when the process exits with 0 in time and the expected output file exists.
 */
#include "platform/spreadsheet/testing/office.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

namespace spreadsheet::testing {

bool OfficeAvailable() { return !QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty(); }

QString Convert(const QString &input, const QString &filter, const QString &outDir, const QString &infilter)
{
    // Declared before the process, so that it is destroyed after it and the folder outlives the
    // program using it.
    QTemporaryDir profile;
    if (!profile.isValid())
        return {};
    QStringList arguments{QStringLiteral("--headless"), QStringLiteral("--norestore"),
                          QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString()};
    if (!infilter.isEmpty())
        arguments << QStringLiteral("--infilter=") + infilter;
    arguments << QStringLiteral("--convert-to") << filter << QStringLiteral("--outdir") << outDir << input;
    QProcess office;
    office.start(QStringLiteral("soffice"), arguments);
    if (!office.waitForFinished(120000) || office.exitCode() != 0)
        return {};
    // A filter such as "csv:Text - txt" gives "csv", so polish.xls is looked for as polish.csv.
    const QString extension = filter.section(QLatin1Char(':'), 0, 0);
    const QString made = QDir(outDir).filePath(QFileInfo(input).completeBaseName() + QLatin1Char('.') + extension);
    return QFileInfo::exists(made) ? made : QString();
}

} // namespace spreadsheet::testing

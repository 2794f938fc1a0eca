#pragma once

#include <QString>

namespace core {

// The folder of the running program: the application's folder when a
// QCoreApplication exists, else the folder of /proc/self/exe. The program
// keeps its settings file, data link file and database there.
QString ProgramFolder();

// Makes ProgramFolder() answer folder (tests point it at a temporary folder);
// an empty folder goes back to the program's own.
void SetProgramFolder(const QString &folder);

// ProgramFolder() joined with a file name.
QString ProgramFile(const QString &name);

} // namespace core

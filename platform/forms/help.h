#pragma once

#include <QString>

#include <functional>

namespace forms {

// The program's help file; F1 in any window and a help label open it with
// the machine's viewer. When the file is not there, or nothing on the
// machine opens it, a message says so: a key that does nothing looks like
// a fault.
void SetHelpFile(const QString &path);
// The older way in: a handler F1 runs instead of the help file.
void SetHelpHandler(std::function<void()> handler);
void ShowHelp();

} // namespace forms

#pragma once

#include <QString>

class QWidget;

namespace forms {

class Window;

// The two places where the program meets the user outside its own windows.
// The program uses the Qt dialogs; tests install scripted doubles
// (forms/testing.h). Install returns the handler it replaces, so that a
// scope can put it back.
class MessageBoxSeam {
public:
    virtual ~MessageBoxSeam() = default;
    virtual int Show(const QString &prompt, int buttonsAndIcon, const QString &title) = 0;
};

class ModalSeam {
public:
    virtual ~ModalSeam() = default;
    // Called with the window loaded; returns once the window is unloaded.
    virtual void Run(Window &window, QWidget *owner) = 0;
};

MessageBoxSeam *InstallMessageBoxSeam(MessageBoxSeam *seam);
ModalSeam *InstallModalSeam(ModalSeam *seam);

// The buttons a box of these flags offers, as answers (VbOK, VbYes, ...),
// the default one first.
QList<int> AnswersOffered(int buttonsAndIcon);

} // namespace forms

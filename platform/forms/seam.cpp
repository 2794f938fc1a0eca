/*
 * Shows message boxes and runs modal windows, each through a handler that can be replaced. MsgBox
 * and ShowModal call whatever messageBoxSeam and modalSeam point to; the Install functions swap
 * these program-wide pointers, and a null argument brings back the Qt handler. ShowModal loads the
 * window, relates it to its owner, runs it and ends the relation, in that order.
 */
#include "platform/forms/seam.h"

#include "platform/forms/activation.h"
#include "platform/forms/font.h"
#include "platform/forms/modal_owner.h"
#include "platform/forms/msgbox.h"
#include "platform/forms/show.h"
#include "platform/forms/window.h"

#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QMessageBox>
#include <QShortcut>
#include <array>

namespace forms {
namespace {

struct ButtonSet {
    int flags;
    QList<int> answers; // the default first
};

const std::array<ButtonSet, 4> ButtonSets{{
    {VbOKOnly, {VbOK}},
    {VbOKCancel, {VbOK, VbCancel}},
    {VbYesNoCancel, {VbYes, VbNo, VbCancel}},
    {VbYesNo, {VbYes, VbNo}},
}};

const std::array<std::pair<int, QMessageBox::StandardButton>, 4> AnswerButtons{{
    {VbOK, QMessageBox::Ok},
    {VbCancel, QMessageBox::Cancel},
    {VbYes, QMessageBox::Yes},
    {VbNo, QMessageBox::No},
}};

const std::array<std::pair<int, QMessageBox::Icon>, 4> Icons{{
    {VbCritical, QMessageBox::Critical},
    {VbQuestion, QMessageBox::Question},
    {VbExclamation, QMessageBox::Warning},
    {VbInformation, QMessageBox::Information},
}};

class QtMessageBoxes : public MessageBoxSeam {
public:
    int Show(const QString &prompt, int buttonsAndIcon, const QString &title) override
    {
        // Over the window that has the activation or is being given it; the
        // window under a box that closes gets it back (forms/activation.h).
        QMessageBox box(ActiveWindow());
        box.setFont(DefaultFont());
        box.setWindowTitle(title);
        box.setText(prompt);
        // Without this Qt may take a prompt that contains tags for rich text and not show it
        // literally.
        box.setTextFormat(Qt::PlainText);
        // The whole masked number is compared because the icons share bits: 48 is 16 + 32, so a
        // bit test would take VbExclamation for VbCritical as well. VbYesNo + VbQuestion is 36,
        // and 36 & 0x70 gives 32, the question icon.
        for (const auto &[flag, icon] : Icons)
            if ((buttonsAndIcon & 0x70) == flag)
                box.setIcon(icon);
        const QList<int> answers = AnswersOffered(buttonsAndIcon);
        for (const auto &[answer, button] : AnswerButtons)
            if (answers.contains(answer))
                box.addButton(button);
        box.setDefaultButton(ButtonOf(answers.first()));
        // Ctrl+C copies the box's title and text, as the platform's boxes do.
        const QShortcut copy(QKeySequence::Copy, &box);
        QObject::connect(&copy, &QShortcut::activated, &box, [&box] {
            QGuiApplication::clipboard()->setText(box.windowTitle() + QLatin1Char('\n') + box.text());
        });
        const auto chosen = QMessageBox::StandardButton(box.exec());
        for (const auto &[answer, button] : AnswerButtons)
            if (button == chosen)
                return answer;
        // Closed without a button: the box's cancel answer, else its only one.
        return answers.contains(VbCancel) ? VbCancel : answers.first();
    }

private:
    static QMessageBox::StandardButton ButtonOf(int answer)
    {
        for (const auto &[a, button] : AnswerButtons)
            if (a == answer)
                return button;
        return QMessageBox::Ok;
    }
};

class EventLoopModal : public ModalSeam {
public:
    void Run(Window &window, QWidget *) override
    {
        // Set before the window is shown, since Qt does not apply a change of modality to a
        // visible window.
        window.setWindowModality(Qt::ApplicationModal);
        QEventLoop loop;
        QObject::connect(&window, &Window::Unloaded, &loop, &QEventLoop::quit);
        window.Show();
        // Showing the window may already unload it. Unloaded has then fired before the loop runs,
        // where quit has no effect, and exec would wait for a signal that has already passed.
        if (window.IsLoaded())
            loop.exec();
        // Put back so that the same window, shown modeless later, does not block the others.
        window.setWindowModality(Qt::NonModal);
    }
};

QtMessageBoxes qtMessageBoxes;
EventLoopModal eventLoopModal;
MessageBoxSeam *messageBoxSeam = &qtMessageBoxes;
ModalSeam *modalSeam = &eventLoopModal;

} // namespace

MessageBoxSeam *InstallMessageBoxSeam(MessageBoxSeam *seam)
{
    return std::exchange(messageBoxSeam, seam ? seam : &qtMessageBoxes);
}

ModalSeam *InstallModalSeam(ModalSeam *seam) { return std::exchange(modalSeam, seam ? seam : &eventLoopModal); }

QList<int> AnswersOffered(int buttonsAndIcon)
{
    // The low three bits choose the button set: VbYesNo + VbQuestion is 36, and 36 & 7 gives 4, so
    // Yes and No. A number that is not in the table, such as 5, gets OK alone.
    for (const auto &set : ButtonSets)
        if ((buttonsAndIcon & 0x7) == set.flags)
            return set.answers;
    return {VbOK};
}

int MsgBox(const QString &prompt, int buttonsAndIcon, const QString &title)
{
    return messageBoxSeam->Show(prompt, buttonsAndIcon, title);
}

void ShowModal(Window &window, QWidget *owner)
{
    window.Load();
    if (!window.IsLoaded())
        return;
    // Placed here rather than in the seam, so that tests see it too.
    QWidget *over = ModalOwner(window, owner);
    StandOver(window, over);
    modalSeam->Run(window, over);
    LeaveOwner(window);
}

void ShowModeless(Window &window) { window.Show(); }

} // namespace forms

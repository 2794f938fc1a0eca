/*
 * Checks the common dialogs in two ways. ScriptedDialogs scopes answer the calls, compare what
 * each one asks with the script and record it in Shown(); one test puts the program's own handler
 * back and closes the real Qt dialogs from a timer. A table of plain cases covers the filter
 * conversion.
 */
#include "platform/forms/common_dialog.h"

#include "platform/forms/sample_window_test.h"
#include "platform/forms/testing.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <functional>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace forms::testing {
namespace {

const QString Pictures = QStringLiteral("JPEG Files (*.jpg)|*.jpg;*.jpeg|All Files (*.*)|*.*");

TEST(CommonDialogs, ScriptAnswersEachDialogInOrderAndChecksWhatItAsks)
{
    // Only the fields a step names are compared: the third gives no title, though the call below
    // passes "Images Path".
    ScriptedDialogs dialogs{{
        {.kind = DialogKind::OpenFile, .answer = "/photos/a.jpg", .filter = Pictures},
        {.kind = DialogKind::SaveFile, .answer = "", .title = "Save Photo", .defaultExt = "jpg"},
        {.kind = DialogKind::ChooseFolder, .answer = "/photos"},
        {.kind = DialogKind::WebAddress, .address = "https://example.com/", .opens = false},
    }};
    EXPECT_EQ(ShowOpen({.title = "Open Photo", .filter = Pictures}), "/photos/a.jpg");
    EXPECT_EQ(ShowSave({.title = "Save Photo", .filter = Pictures, .defaultExt = "jpg"}), ""); // cancelled
    EXPECT_EQ(ChooseFolder("Images Path", "/srv"), "/photos");
    // The spaces are trimmed before the seam is asked, and false is the scripted answer of the
    // handler, not a refusal.
    EXPECT_FALSE(OpenWebAddress(" https://example.com/ "));
    // The size must be right before the entries are indexed, so this one stops the test.
    ASSERT_EQ(dialogs.Shown().size(), 4u);
    EXPECT_EQ(dialogs.Shown()[2].request.initialDir, "/srv");
    EXPECT_EQ(dialogs.Shown()[3].address, "https://example.com/");
}

// The cases below run inside EXPECT_NONFATAL_FAILURE, which takes no locals.
void OpenWhereASaveIsExpected()
{
    ScriptedDialogs dialogs{{{.kind = DialogKind::SaveFile, .answer = "/x.jpg"}}};
    // A dialog of the wrong kind is answered as cancelled, besides failing the test.
    EXPECT_EQ(ShowOpen({.title = "Open Photo"}), "");
}

void FolderBeyondTheScript()
{
    ScriptedDialogs dialogs;
    EXPECT_EQ(ChooseFolder("Images Path"), "");
}

// The scope closes with its step unused, and that is the failure.
void ExpectedButNotShown() { ScriptedDialogs dialogs{{{.kind = DialogKind::OpenFile}}}; }

TEST(CommonDialogs, UnexpectedDialogsFailAndAreCancelled)
{
    EXPECT_NONFATAL_FAILURE(OpenWhereASaveIsExpected(),
                            "open file dialog \"Open Photo\" shown where the script expects a save file dialog");
    EXPECT_NONFATAL_FAILURE(FolderBeyondTheScript(), "unexpected choose folder dialog");
    EXPECT_NONFATAL_FAILURE(ExpectedButNotShown(), "expected open file dialog not shown");
    // With no scope open the call fails the test too, instead of waiting at a real dialog.
    EXPECT_NONFATAL_FAILURE(ShowSave({.title = "Save Photo"}), "outside a ScriptedDialogs scope");
}

TEST(CommonDialogs, OnlyWebAndMailAddressesReachTheBrowser)
{
    // The script has one step, so a refused address that reached the seam would fail the test.
    ScriptedDialogs dialogs{{{.kind = DialogKind::WebAddress, .address = "mailto:desk@example.com"}}};
    // In turn: a local file, a path without a scheme, a script, nothing, and a web address without
    // a host.
    for (const char *refused : {"file:///usr/bin/xterm", "/usr/bin/xterm", "javascript:alert(1)", "", "http://"})
        EXPECT_FALSE(OpenWebAddress(refused)) << refused;
    EXPECT_TRUE(OpenWebAddress("mailto:desk@example.com"));
}

// The dialogs stand over the window the activation is with or going to,
// also right after a box closed, before the window system has said so (on
// a display without a window manager, no window has the activation then).
// One after another: each is answered before its own activation arrives,
// which must not take the activation from the window under it.
TEST(CommonDialogs, TheDialogsStandOverTheWindowTheActivationGoesTo)
{
    CommonDialogSeam *scripted = InstallCommonDialogSeam(nullptr); // the dialogs the program shows
    SampleWindow owner;
    owner.Show();
    QApplication::processEvents();
    const std::function<void()> shows[] = {
        [] { ShowOpen({.title = "Open Photo"}); },
        [] { ShowSave({.title = "Save Photo"}); },
        [] { ChooseFolder("Images Path"); },
    };
    for (const auto &show : shows) {
        // Stands for the moment when no window has the activation.
        QApplication::setActiveWindow(nullptr);
        bool shown = false;
        const QWidget *over = nullptr;
        // Queued first because show() blocks; it runs in the dialog's own event loop and closes
        // it, without which show() would not return.
        QTimer::singleShot(0, [&] {
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                // Kept apart from over, so that a dialog without a parent is told from no dialog
                // at all.
                shown = true;
                over = dialog->parentWidget();
                dialog->reject();
            }
        });
        show();
        EXPECT_TRUE(shown);
        EXPECT_EQ(over, &owner);
    }
    InstallCommonDialogSeam(scripted);
}

TEST(CommonDialogs, FiltersBecomeQtNameFilters)
{
    const struct {
        const char *filter;
        QStringList expected;
    } cases[] = {
        {"JPEG Files (*.jpg)|*.jpg;*.jpeg|All Files (*.*)|*.*", {"JPEG Files (*.jpg *.jpeg)", "All Files (*.*)"}},
        {"Pictures|*.bmp", {"Pictures (*.bmp)"}},
        {"Text (old)|*.txt|Anything", {"Text (*.txt)", "Anything (*)"}},
        {"|*.dat", {"*.dat (*.dat)"}},
        {"", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QtNameFilters(c.filter), c.expected) << c.filter;
}

} // namespace
} // namespace forms::testing

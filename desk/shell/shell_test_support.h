#pragma once

#include "forms/testing.h"

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace desk::testing {

// A fresh program folder and a real SQLite database made from the delivered
// schema, opened as the program's shared connection. Message boxes answer
// from a script the test fills (boxes); every test starts with no settings
// file.
// A box the test expects: its text, icon and the answer given.
forms::testing::ExpectedBox Box(const QString &text, int icon, int answer = forms::vbOK);
// The common error box for this error.
forms::testing::ExpectedBox ErrorBox(long number, const QString &description);
// The common error box of db::testing::FailNthCall's failure.
forms::testing::ExpectedBox InjectedFailureBox();

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A path inside the program folder.
    QString File(const QString &name) const;
    // Makes a small JPEG of the colour at path.
    static void MakeJpeg(const QString &path, Qt::GlobalColor colour);

    QTemporaryDir folder;
    std::unique_ptr<forms::testing::ScriptedMessageBoxes> boxes;
};

} // namespace desk::testing

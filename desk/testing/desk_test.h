#pragma once

// The desk's test fixture. Each test gets a program folder of its own (with an
// images folder), a database on the engine this run names and the session's
// connection on it. The engine comes from CALVANE_TEST_ENGINE ("sqlite", the
// default, or "postgresql"); CTest runs every desk test once on each, the
// PostgreSQL runs with the test cluster it starts.

#include "desk/testing/boxes.h"
#include "desk/testing/scratch_database.h"

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace desk::testing {

inline const QString AdminPassword = QStringLiteral("Adm1n-pass");

class DeskTest : public ::testing::Test {
protected:
    // What SetUp makes beyond the folder: nothing (the test makes the
    // database when it wants one, e.g. to test start-up), or empty tables
    // with the session's connection open on them.
    enum class Start { EmptyFolder, OpenTables };
    enum class Rows { None, Delivered };

    explicit DeskTest(Start start = Start::EmptyFolder) : start_(start) {}

    void SetUp() override;
    void TearDown() override;

    QString Folder() const { return folder_.path(); }
    // A path inside the program folder.
    QString File(const QString &name) const { return folder_.filePath(name); }
    // The images folder, made by SetUp; not named in the settings file until
    // UseImagesFolder.
    QString ImagesFolder() const { return File(QStringLiteral("images")); }
    void UseImagesFolder();

    // Makes the tables (and the delivered rows with ADMIN's password
    // AdminPassword) on this run's engine and writes zw.udl naming them.
    void MakeDatabase(Rows rows = Rows::Delivered);
    // Opens the session's connection through zw.udl, as the start-up does.
    void OpenConnection();

    void WriteCompanyName(const QString &name);
    // Makes a small JPEG of the colour at path.
    static void MakeJpeg(const QString &path, Qt::GlobalColor colour);

    // Answers the message boxes of the test; every box must be expected.
    std::unique_ptr<forms::testing::ScriptedMessageBoxes> boxes;

private:
    Start start_;
    QTemporaryDir folder_;
    std::unique_ptr<ScratchDatabase> database_;
};

} // namespace desk::testing

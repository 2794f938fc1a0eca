/*
 * Gives shell tests a fixture and builders for the message boxes they expect. SetUp opens a new
 * SQLite database in a temporary folder as the shared connection, then installs the scripted
 * boxes; TearDown undoes these steps in reverse. ErrorBox and InjectedFailureBox end in Box, so
 * the title is set in one place.
 */
#include "shell_test_support.h"

#include "global.h"

#include "core/program_folder.h"
#include "db/connection.h"
#include "imaging/image_file.h"
#include "db/create_database.h"

#include <QImage>

namespace desk::testing {

forms::testing::ExpectedBox Box(const QString &text, int icon, int answer)
{
    forms::testing::ExpectedBox box;
    box.text = text;
    box.icon = icon;
    box.answer = answer;
    box.title = forms::ProductTitle;
    return box;
}

forms::testing::ExpectedBox ErrorBox(long number, const QString &description)
{
    return Box(QStringLiteral("Error No. : %1\nDescription : %2").arg(number).arg(description), forms::vbCritical);
}

forms::testing::ExpectedBox InjectedFailureBox()
{
    return ErrorBox(-2147467259, QStringLiteral("Injected failure"));
}

void ShellTest::SetUp()
{
    ASSERT_TRUE(folder.isValid());
    core::SetProgramFolder(folder.path());
    db::Connection &connection = global::DbConnection();
    connection.Open(QStringLiteral("Provider=SQLite;Data Source=") + File("test.db"), db::OpenMode::Create);
    schema::CreateTables(connection);
    boxes = std::make_unique<forms::testing::ScriptedMessageBoxes>();
}

void ShellTest::TearDown()
{
    // The connection is released while the folder still exists: the QTemporaryDir member deletes
    // it when the fixture is destroyed, after TearDown.
    boxes.reset();
    global::ReleaseConnection();
    core::SetProgramFolder(QString());
}

QString ShellTest::File(const QString &name) const
{
    return folder.filePath(name);
}

void ShellTest::MakeJpeg(const QString &path, Qt::GlobalColor colour)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(colour);
    imaging::SaveJpeg(image, path);
}

} // namespace desk::testing

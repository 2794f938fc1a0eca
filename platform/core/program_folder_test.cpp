/*
 * Checks the program folder by default, when set and after the setting is cleared.
 */
#include "platform/core/program_folder.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

TEST(ProgramFolder, IsTheExecutablesFolderUnlessSet)
{
    const QString own = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath();
    EXPECT_EQ(core::ProgramFolder(), own);

    core::SetProgramFolder(QStringLiteral("/tmp/desk"));
    EXPECT_EQ(core::ProgramFolder(), "/tmp/desk");
    EXPECT_EQ(core::ProgramFile(QStringLiteral("calvane.ini")), "/tmp/desk/calvane.ini");

    // Clears the setting, so that later tests in the process get the program's own folder again.
    core::SetProgramFolder(QString());
    EXPECT_EQ(core::ProgramFolder(), own);
}

} // namespace

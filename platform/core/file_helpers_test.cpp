/*
 * Builds a temporary folder with a plain file, a hidden one, a subfolder and a link, then asks
 * both helpers about each path, a missing one and an empty one.
 */
#include "core/file_helpers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(FileHelpers, OnlyVisiblePlainFilesCount)
{
    QTemporaryDir dir;
    // Creates an empty file, closed when f goes. A failed ASSERT leaves only this lambda, not the
    // test.
    const auto touch = [&](const char *name) {
        QFile f(dir.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    touch("Pelmo.jpg");
    touch(".hidden.jpg");
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("photos")));
    ASSERT_TRUE(QFile::link(dir.filePath("Pelmo.jpg"), dir.filePath("link.jpg")));

    const struct {
        QString path;
        bool file;
        bool folder;
    } cases[] = {
        {dir.filePath("Pelmo.jpg"), true, false},
        {dir.filePath("link.jpg"), true, false},
        {dir.filePath(".hidden.jpg"), false, false},
        {dir.filePath("photos"), false, true},
        {dir.filePath("missing.jpg"), false, false},
        {QString(), false, false},
    };
    // Both helpers run on every path, so a folder must also be refused as a file.
    for (const auto &c : cases) {
        EXPECT_EQ(core::FileExists(c.path), c.file) << c.path.toStdString();
        EXPECT_EQ(core::FolderExists(c.path), c.folder) << c.path.toStdString();
    }
}

} // namespace

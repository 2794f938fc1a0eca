/*
 * Runs the log writer against a temporary folder that the fixture names in the log setting. One
 * test checks the text and mode of a log the writer creates itself; the other puts something else
 * at the log's name and checks that no line gets through.
 */
#include "idcard/client/qrt_log.h"

#include "idcard/client/testing/fake_reader.h"
#include "idcard/contracts/krd45_settings.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace krd45 {
namespace {

namespace fs = std::filesystem;

class LogFixture : public testing::Test {
protected:
    // Must stay the first member: the setting and the log path below are both built from it.
    test::TempFolder dir;
    test::ScopedEnv logDir{krd45::settings::LogFolder, dir.Path()};
    std::string log = dir.File("QRTLog.txt");
};

TEST_F(LogFixture, AppendsOneLinePerMessage)
{
    WriteLog("first");
    WriteLog("second");
    const std::string text = dir.Read("QRTLog.txt");
    // The tab before and the line feed after the message are matched too; the time in front varies
    // and is left out.
    EXPECT_NE(text.find("\tfirst\n"), std::string::npos);
    EXPECT_NE(text.find("\tsecond\n"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat(log.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Something else at the log's name: the line is dropped, and neither the
// thing nor what a link points at is touched.
TEST_F(LogFixture, OnlyAPlainFileTakesTheLine)
{
    const std::string elsewhere = dir.File("elsewhere.txt");
    struct Case {
        const char *name;
        std::function<void()> place;
        bool elsewhereKept; // else it must not exist afterwards
    };
    const Case cases[] = {
        {"link to a file",
         [&] {
             std::ofstream(elsewhere) << "kept\n";
             fs::create_symlink(elsewhere, log);
         },
         true},
        {"link to no file", [&] { fs::create_symlink(elsewhere, log); }, false},
        {"pipe", [&] { ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0); }, false},
    };
    for (const Case &c : cases) {
        // Removes a link itself, not its target, so each case starts with both names free.
        fs::remove(log);
        fs::remove(elsewhere);
        c.place();
        // The pipe has no reader, so a blocking open for writing would hang the test here.
        WriteLog("diverted");
        // The status is taken without following links; otherwise the link to a file would count as
        // a plain file.
        EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(log))) << c.name;
        if (c.elsewhereKept)
            EXPECT_EQ(dir.Read("elsewhere.txt"), "kept\n") << c.name;
        else
            EXPECT_FALSE(fs::exists(elsewhere)) << c.name;
    }
}

} // namespace
} // namespace krd45

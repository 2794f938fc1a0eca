// The flicker tool as a user runs it: the language comes from the locale the
// user runs under, CALVANE_LANGID overrides it, and the log and the mode
// follow the language.

#include "camera/flicker/locale_language.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace rvflicker {
namespace {

namespace fs = std::filesystem;

TEST(LocaleLanguage, ALocaleNameGivesItsLanguageAndRegion)
{
    // The rows cover a codeset, a modifier, capitals and a language without territory. "C.UTF-8"
    // is cut to "C" before the search and finds nothing, just as "C" does.
    const struct {
        const char *locale;
        std::optional<LANGID> language;
    } cases[] = {
        {"en_US.UTF-8", 0x0409}, {"en_GB.UTF-8", 0x0809},   {"de_DE.UTF-8", 0x0407},
        {"de_CH.utf8", 0x0807},  {"DE_at", 0x0C07},         {"fr_CA.ISO-8859-1", 0x0C0C},
        {"es_NI.UTF-8", 0x4C0A}, {"pt_BR", 0x0416},         {"pt_PT@euro", 0x0816},
        {"de", 0x0407},          {"zh_TW.Big5", 0x0404},    {"ja_JP.eucJP", 0x0411},
        {"C", std::nullopt},     {"POSIX", std::nullopt},   {"", std::nullopt},
        {"xx_YY", std::nullopt}, {"C.UTF-8", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LanguageOfLocale(c.locale), c.language) << c.locale;
}

// RvcamFlicker run on a fresh machine folder with the environment given
// (and no other locale variable): the lines of its log.
std::vector<std::string> RunProgram(const std::vector<std::string> &environment)
{
    // mkdtemp writes the name it chose over the X's, so this has to be a writable array. Each run
    // gets a new folder and cannot read the log of an earlier one.
    char pattern[] = "/tmp/rvcamflicker-XXXXXX";
    const fs::path folder = mkdtemp(pattern);
    std::vector<std::string> variables = environment;
    variables.push_back("CALVANE_MACHINE_FOLDER=" + folder.string());
    // Filled only after the last string is in variables: a later push_back could move the strings
    // and leave these pointers dangling.
    std::vector<char *> envp;
    for (std::string &v : variables)
        envp.push_back(v.data());
    // execve finds the end of the array by this null pointer.
    envp.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        char *argv[] = {const_cast<char *>(RVCAMFLICKER), nullptr};
        // The child gets exactly these variables, so the LANG or LC_ALL the tests themselves run
        // under cannot decide a case.
        execve(RVCAMFLICKER, argv, envp.data());
        // Reached only when execve fails. _exit skips the exit handlers and buffered output copied
        // from the parent, and 127 fails the status check below.
        _exit(127);
    }
    int status = -1;
    waitpid(child, &status, 0);
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has one to
    // return; the folder is also still removed after a failure.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::ifstream log(folder / "WINDOWS" / "KNFLICK.LOG");
    std::vector<std::string> lines;
    // getline drops the \n of a \r\n line end and leaves the \r, which is cut here. A log that
    // cannot be opened gives no lines at all.
    for (std::string line; std::getline(log, line);)
        lines.push_back(line.substr(0, line.find('\r')));
    std::error_code error;
    // With the error code a failed removal does not throw, so it cannot fail the test.
    fs::remove_all(folder, error);
    return lines;
}

TEST(LocaleLanguage, AnOverrideNamesALanguageOrNone)
{
    // Signs and spaces are in the list because strtoul would accept " 407", "+407" and "-1", while
    // here each character must be a digit. "0x10407" has five digits once its prefix is gone.
    const struct {
        const char *text;
        std::optional<LANGID> language;
    } cases[] = {
        {"0807", 0x0807},        {"807", 0x0807},        {"0x0807", 0x0807},   {"0X0c0A", 0x0C0A},
        {"1", 0x0001},           {"", std::nullopt},     {"0", std::nullopt},  {"0000", std::nullopt},
        {"10407", std::nullopt}, {"zz", std::nullopt},   {"0x", std::nullopt}, {"+407", std::nullopt},
        {" 407", std::nullopt},  {"407 ", std::nullopt}, {"-1", std::nullopt}, {"0x10407", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LanguageOverride(c.text), c.language) << '"' << c.text << '"';
}

TEST(LocaleLanguage, TheProgramTakesTheUsersLocaleAndTheOverride)
{
    // The cases follow the order of the sources: LC_ALL and LC_MESSAGES win over LANG, and a
    // usable override wins over the locale. LANG=C and an empty environment both end at 0409, the
    // first because the table has no "C", the second because no variable is set.
    const struct {
        std::vector<std::string> environment;
        const char *first;
        const char *found; // the table line, "" when in neither table
    } cases[] = {
        {{"LANG=de_DE.UTF-8"},
         "System default codepage: 0407[1031].",
         "Current system is found in 50Mhz list. LangID=0407 , 50Mhz_Index=18"},
        {{"LANG=en_US.UTF-8", "LC_ALL=en_GB.UTF-8"},
         "System default codepage: 0809[2057].",
         "Current system is found in 50Mhz list. LangID=0809 , 50Mhz_Index=0"},
        {{"LANG=fr_FR.UTF-8", "LC_MESSAGES=fr_CA.UTF-8"},
         "System default codepage: 0c0c[3084].",
         "Current system is found in 60Mhz list. LangID=0c0c , 60Mhz_Index=5"},
        {{"LANG=ja_JP.UTF-8"}, "System default codepage: 0411[1041].", ""},
        {{"LANG=C"},
         "System default codepage: 0409[1033].",
         "Current system is found in 60Mhz list. LangID=0409 , 60Mhz_Index=0"},
        {{},
         "System default codepage: 0409[1033].",
         "Current system is found in 60Mhz list. LangID=0409 , 60Mhz_Index=0"},
        {{"LANG=en_US.UTF-8", "CALVANE_LANGID=0407"},
         "System default codepage: 0407[1031].",
         "Current system is found in 50Mhz list. LangID=0407 , 50Mhz_Index=18"},
        // An override that names no language leaves the locale's.
        {{"LANG=de_DE.UTF-8", "CALVANE_LANGID=zz"},
         "System default codepage: 0407[1031].",
         "Current system is found in 50Mhz list. LangID=0407 , 50Mhz_Index=18"},
        {{"LANG=de_DE.UTF-8", "CALVANE_LANGID=10407"},
         "System default codepage: 0407[1031].",
         "Current system is found in 50Mhz list. LangID=0407 , 50Mhz_Index=18"},
    };
    for (const auto &c : cases) {
        const std::vector<std::string> lines = RunProgram(c.environment);
        SCOPED_TRACE(c.first);
        // Stops this test before lines[0] is read from an empty log.
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0], c.first);
        // The table line is the third. For 0411 the log ends after two lines, so the empty string
        // stands for its absence.
        EXPECT_EQ(lines.size() > 2 ? lines[2] : std::string(), c.found);
    }
}

} // namespace
} // namespace rvflicker

/*
 * Checks the provisioning reader against real files in a temporary folder: the values it takes
 * out, the file modes it accepts, the contents it refuses and the setting that names the file. The
 * refusal tests also include an accepted file, which shows that the refusals come from the mode or
 * the body under test.
 */
#include "idcard/client/provisioning.h"

#include "idcard/client/testing/fake_reader.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace krd45 {
namespace {

using test::TempFolder;

TEST(Provisioning, ReadsTheDemoFile)
{
    TempFolder dir;
    const auto p = ReadProvisioning(dir.DemoProvisioning());
    ASSERT_TRUE(p);
    EXPECT_EQ(p->keySource1, "Demo key source one");
    EXPECT_EQ(p->keySource2, "Demo key source two");
    EXPECT_EQ(std::string(p->issuerCode.begin(), p->issuerCode.end()), "DEMOISSU");
    EXPECT_EQ(std::string(p->codeValue1.begin(), p->codeValue1.end()), "CODEVAL1");
    EXPECT_EQ(std::string(p->codeValue2.begin(), p->codeValue2.end()), "CODEVAL2");
}

TEST(Provisioning, RefusesFilesOthersCanRead)
{
    TempFolder dir;
    // Each mode adds a single bit to 0600: group read, others read, group write, others write.
    for (unsigned mode : {0640u, 0604u, 0620u, 0602u})
        EXPECT_FALSE(ReadProvisioning(dir.DemoProvisioning(mode))) << std::oct << mode;
    // The owner's own bits are not examined, so a file without owner write permission is still
    // read.
    EXPECT_TRUE(ReadProvisioning(dir.DemoProvisioning(0400)));
}

TEST(Provisioning, RefusesMissingIncompleteOrMalformedFiles)
{
    TempFolder dir;
    EXPECT_FALSE(ReadProvisioning(dir.File("absent")));
    EXPECT_FALSE(ReadProvisioning(""));
    EXPECT_FALSE(ReadProvisioning(dir.Path())) << "a folder";
    const std::string complete =
        "key_source_1=a\nkey_source_2=b\nissuer_code=DEMOISSU\ncode_value_1=CODEVAL1\ncode_value_2=CODEVAL2\n";
    // Each body has one flaw: a missing name, a code of 5 characters instead of 8, a line without
    // '=', or too many bytes. The last is otherwise valid, since the parser would skip the long
    // comment line, so only the size limit can refuse it.
    const std::string bodies[] = {
        "key_source_1=a\nkey_source_2=b\nissuer_code=DEMOISSU\ncode_value_1=CODEVAL1\n", // one missing
        "key_source_1=a\nkey_source_2=b\nissuer_code=SHORT\ncode_value_1=CODEVAL1\ncode_value_2=CODEVAL2\n",
        "key_source_1=a\nnot a setting\nkey_source_2=b\nissuer_code=DEMOISSU\ncode_value_1=CODEVAL1\n"
        "code_value_2=CODEVAL2\n",
        "#" + std::string(64 * 1024, 'x') + "\n" + complete, // far larger than any provisioning file
    };
    const std::string path = dir.File("p");
    for (const std::string &body : bodies) {
        std::ofstream(path) << body;
        ::chmod(path.c_str(), 0600);
        EXPECT_FALSE(ReadProvisioning(path)) << body.substr(0, 80);
    }
    // Rewriting the file keeps its mode 0600, so only the content differs from the refused bodies.
    std::ofstream(path) << complete;
    EXPECT_TRUE(ReadProvisioning(path));
}

TEST(Provisioning, LoadsTheFileNamedBySetting)
{
    TempFolder dir;
    {
        test::ScopedEnv env("KRD45_PROVISIONING", dir.DemoProvisioning());
        EXPECT_TRUE(LoadProvisioning());
    }
    test::ScopedEnv none("KRD45_PROVISIONING", "");
    EXPECT_FALSE(LoadProvisioning());
}

} // namespace
} // namespace krd45

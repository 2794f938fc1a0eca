/*
 * Checks values at the byte level, without a store: what the builders make must read back as its
 * own type and no other, and hand-made bytes of the wrong shape must be refused. The text
 * conversions are checked by a round trip and one undecodable byte.
 */
#include "platform/registry/value.h"

#include <gtest/gtest.h>

namespace {

using registry::Value;

TEST(RegistryValue, TypedValuesReadBackOnlyAsTheirType)
{
    EXPECT_EQ(Value::String(u"0-99.1").AsString(), u"0-99.1");
    // Six characters and the terminator make seven units of two bytes.
    EXPECT_EQ(Value::String(u"0-99.1").data.size(), 14u) << "UTF-16 with its terminator";
    EXPECT_EQ(Value::Dword(0x12345678).AsDword(), 0x12345678u);
    EXPECT_EQ(Value::Dword(7).AsString(), std::nullopt);
    EXPECT_EQ(Value::String(u"7").AsDword(), std::nullopt);
    const std::vector<std::u16string> texts{u"a", u"bc"};
    EXPECT_EQ(Value::MultiString(texts).AsMultiString(), texts);
}

TEST(RegistryValue, MalformedBytesAreRefused)
{
    struct Case {
        const char *name;
        Value value;
        bool string;
        bool dword;
    };
    // Only the odd byte count and a wrong dword size are refused; a string may lack its terminator
    // or have no bytes at all.
    const Case cases[] = {
        {"odd string", Value{registry::RegSz, {'a', 0, 'b'}}, false, false},
        {"string without terminator", Value{registry::RegSz, {'a', 0}}, true, false},
        {"short dword", Value{registry::RegDword, {1, 2, 3}}, false, false},
        {"long dword", Value{registry::RegDword, {1, 2, 3, 4, 5}}, false, false},
        {"empty string", Value{registry::RegSz, {}}, true, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.value.AsString().has_value(), c.string) << c.name;
        EXPECT_EQ(c.value.AsDword().has_value(), c.dword) << c.name;
    }
    // The bytes of 'b' behind the terminator are ignored, not taken as an error.
    EXPECT_EQ(Value({registry::RegSz, {'a', 0, 0, 0, 'b', 0}}).AsString(), u"a") << "ends at the terminator";
}

TEST(RegistryValue, TextConversionsRoundTrip)
{
    // Holds characters of one, two, three and four UTF-8 bytes, the last needing a surrogate pair,
    // so every length branch runs in both directions.
    const std::string text = "Quendel \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    EXPECT_EQ(registry::ToUtf8(registry::ToUtf16(text)), text);
    EXPECT_EQ(registry::ToUtf16("\xFF"), u"\uFFFD");
}

} // namespace

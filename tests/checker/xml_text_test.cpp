// What a program writes reaches the XML report as text, never as markup, and always as
// characters XML 1.0 can hold.
#include "checker/outputs/xml_text.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace purrvale::check {
namespace {

// A case: its name, the bytes a program wrote, and the text the report must hold for them.
struct XmlCase {
    const char* what;
    std::string text;
    std::string safe;
};

// Lets gtest print a case by its name.
std::ostream& operator<<(std::ostream& out, const XmlCase& c) {
    return out << c.what;
}

class XmlText : public ::testing::TestWithParam<XmlCase> {};

// xml_text writes the five characters XML gives meaning to as entities, keeps tab, line feed and
// valid UTF-8, and writes any other byte as \x and two hex digits, a carriage return included.
TEST_P(XmlText, HoldsAnyBytesAsText) {
    EXPECT_EQ(xml_text(GetParam().text), GetParam().safe);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XmlText,
    ::testing::Values(XmlCase{"markup", "<script>alert(1)</script>",
                              "&lt;script&gt;alert(1)&lt;/script&gt;"},
                      XmlCase{"entities and quotes", "a&b \"c\" 'd' ]]>",
                              "a&amp;b &quot;c&quot; &apos;d&apos; ]]&gt;"},
                      XmlCase{"tab and line feed kept", "a\tb\n", "a\tb\n"},
                      XmlCase{"control characters", std::string("\0\x01\x1b[0m\r\x7f", 8),
                              "\\x00\\x01\\x1b[0m\\x0d\\x7f"},
                      XmlCase{"valid UTF-8 kept", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
                              "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
                      XmlCase{"a lone byte above 0x7f", "\xff\xfe", "\\xff\\xfe"},
                      XmlCase{"a sequence cut short", "\xe2\x82", "\\xe2\\x82"},
                      XmlCase{"an overlong form", "\xc0\xaf", "\\xc0\\xaf"},
                      XmlCase{"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
                      XmlCase{"past U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"}),
    [](const auto& test_case) {
        // Only letters and digits stay in a test's name, and every other character becomes '_'.
        std::string name;
        for (const char c : std::string(test_case.param.what)) {
            name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
        }
        return name;
    });

}  // namespace
}  // namespace purrvale::check

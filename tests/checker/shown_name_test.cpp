// Names from outside, as every report shows them: text stays text, and nothing that a terminal
// or a file format would obey is left.
#include "checker/util/shown_name.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace purrvale::check {
namespace {

struct Case {
    std::string name;
    std::string shown;
};

TEST(ShownName, KeepsTextAndEscapesWhatATerminalWouldObey) {
    const std::vector<Case> cases{
        {"python3 carol/shop.py", "python3 carol/shop.py"},
        {"Jos\xc3\xa9/Gr\xc3\xbc\xc3\x9f"
         "e",
         "Jos\xc3\xa9/Gr\xc3\xbc\xc3\x9f"
         "e"},
        {"\xe2\x82\xac\xf0\x9f\x90\x88", "\xe2\x82\xac\xf0\x9f\x90\x88"},
        {"shop\x1b[2J", "shop\\x1b[2J"},
        {"a\tb\nc\rd\x07\x7f", "a\\x09b\\x0ac\\x0dd\\x07\\x7f"},
        {"csi\xc2\x9b"
         "31m",
         "csi\\xc2\\x9b31m"},
        {"lone\xff", "lone\\xff"},
        {"overlong\xc0\xaf", "overlong\\xc0\\xaf"},
        {"cut\xe2\x82", "cut\\xe2\\x82"},
        {"surrogate\xed\xa0\x80", "surrogate\\xed\\xa0\\x80"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        // The edges of each length's range: the first and last character of it are text, the
        // next past the last is not.
        {"\xc2\xa0|\xdf\xbf", "\xc2\xa0|\xdf\xbf"},
        {"\xe0\xa0\x80|\xef\xbf\xbd", "\xe0\xa0\x80|\xef\xbf\xbd"},
        {"\xf0\x90\x80\x80|\xf4\x8f\xbf\xbf", "\xf0\x90\x80\x80|\xf4\x8f\xbf\xbf"},
        {"past\xf4\x90\x80\x80", "past\\xf4\\x90\\x80\\x80"},
        {"overlong\xe0\x9f\xbf", "overlong\\xe0\\x9f\\xbf"},
        {"c1\xc2\x80|\xc2\x9f", "c1\\xc2\\x80|\\xc2\\x9f"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shown_name(c.name), c.shown) << c.shown;
    }
}

}  // namespace
}  // namespace purrvale::check

// Every program runs in one locale, whatever the caller's, unless the caller passes its own.
#include "checker/running/program_locale.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace purrvale::check {
namespace {

using Words = std::vector<std::string>;

// One row of the table; its name becomes the test's name through the lambda below, so it may hold
// only letters, digits and underscores.
struct Case {
    const char* name;
    Words environment;
    // Bare variable names, without "=value", whose entries are kept as the caller had them.
    Words passed;
    // The whole result in order, since EXPECT_EQ compares the vectors entry by entry; in the first
    // case LANG, LC_NUMERIC and LANGUAGE drop out, PATH and X keep their places, and LANG=C.UTF-8
    // comes last.
    Words given;
};

class ProgramLocale : public testing::TestWithParam<Case> {};

TEST_P(ProgramLocale, IsTheSameUnlessPassed) {
    EXPECT_EQ(with_program_locale(GetParam().environment, GetParam().passed), GetParam().given);
}

// The last row shows that LANGLEY and LC are kept.
INSTANTIATE_TEST_SUITE_P(
    Environments, ProgramLocale,
    testing::Values(
        Case{"a_decimal_comma_locale_is_left_out",
             {"PATH=/bin", "LANG=de_DE.UTF-8", "LC_NUMERIC=de_DE.UTF-8", "LANGUAGE=de", "X=1"},
             {},
             {"PATH=/bin", "X=1", "LANG=C.UTF-8"}},
        Case{"no_locale_at_all_gets_one", {"PATH=/bin"}, {}, {"PATH=/bin", "LANG=C.UTF-8"}},
        Case{"a_passed_lang_stays",
             {"LANG=de_DE.UTF-8", "LC_ALL=de_DE.UTF-8"},
             {"LANG"},
             {"LANG=de_DE.UTF-8"}},
        Case{"a_passed_lc_variable_stays_beside_the_programs_lang",
             {"LC_NUMERIC=de_DE.UTF-8", "LC_ALL=fr_FR.UTF-8"},
             {"LC_NUMERIC"},
             {"LC_NUMERIC=de_DE.UTF-8", "LANG=C.UTF-8"}},
        Case{"a_name_that_only_begins_like_one_stays",
             {"LANGLEY=1", "LC=2"},
             {},
             {"LANGLEY=1", "LC=2", "LANG=C.UTF-8"}}),
    [](const testing::TestParamInfo<Case>& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace purrvale::check

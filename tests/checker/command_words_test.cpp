// Command lines of a class split as a shell splits them, and words written back so that a
// shell reads them as they were.
#include "checker/util/command_words.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace purrvale::check {
namespace {

struct Split {
    const char* name;
    const char* line;
    std::vector<std::string> words;
};

class Splitting : public testing::TestWithParam<Split> {};

TEST_P(Splitting, GivesTheWordsAShellWould) {
    EXPECT_EQ(command_words(GetParam().line), GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, Splitting,
    testing::Values(
        Split{"blanks_and_tabs", "  python3\tcarol/shop.py  ", {"python3", "carol/shop.py"}},
        Split{"single_quotes_keep_blanks",
              "python3 'first last_11223/shop.py'",
              {"python3", "first last_11223/shop.py"}},
        Split{"double_quotes_keep_blanks_and_take_escapes",
              R"(python3 "Ann \"Jo\" O'Neil/shop.py")",
              {"python3", "Ann \"Jo\" O'Neil/shop.py"}},
        Split{"a_backslash_inside_double_quotes_stays_before_others",
              R"("a\b" "c\\d")",
              {"a\\b", "c\\d"}},
        Split{"a_backslash_keeps_a_blank",
              R"(java -cp my\ folder Shop)",
              {"java", "-cp", "my folder", "Shop"}},
        Split{"quotes_join_a_word", R"(x'y z'"w")", {"xy zw"}},
        Split{"an_empty_quoted_word_is_a_word", "prog '' \"\"", {"prog", "", ""}},
        Split{"nothing_is_expanded", "echo $HOME ~ *.py", {"echo", "$HOME", "~", "*.py"}},
        Split{"a_comment_line_is_no_command", "# carol is away", {}},
        Split{"a_hash_inside_a_word_is_kept", "prog a#b '#c' # rest", {"prog", "a#b", "#c"}},
        Split{"a_windows_line_end_is_a_blank", "prog a\r", {"prog", "a"}}),
    [](const testing::TestParamInfo<Split>& split) { return std::string(split.param.name); });

TEST(Splitting, RefusesALineItCannotSplit) {
    for (const char* line : {"python3 'first last", "python3 \"first", "python3 first\\"}) {
        EXPECT_THROW(command_words(line), CommandLineError) << line;
    }
}

// Each word, quoted and read back by the system's shell, is the word.
TEST(ShellQuoting, ReadsBackAsTheSameWord) {
    const std::vector<std::string> words{"plain/path.py", "first last", "it's",     "$HOME",
                                         "a\"b\\c",       "",           "*.py",     "-x",
                                         "back`tick`",    "semi;colon", "new\nline"};
    for (const std::string& word : words) {
        const std::string quoted = shell_quoted(word);
        if (word.find('\n') != std::string::npos) {
            EXPECT_EQ(quoted, "$'new\\x0aline'");  // read back by bash and zsh, not sh
            continue;
        }
        std::FILE* shell = popen(("printf '%s' " + quoted).c_str(), "r");
        ASSERT_NE(shell, nullptr);
        std::string read_back;
        for (int c = std::fgetc(shell); c != EOF; c = std::fgetc(shell)) {
            read_back += static_cast<char>(c);
        }
        pclose(shell);
        EXPECT_EQ(read_back, word) << quoted;
    }
    EXPECT_EQ(shell_quoted("plain/path.py"), "plain/path.py");
    EXPECT_EQ(shell_quoted("\x1b[31m"), "$'\\x1b[31m'");
}

}  // namespace
}  // namespace purrvale::check

// Differences a teacher may choose to tolerate: the fewest kinds that explain a run, none where
// it differs in any other way, and the points a check keeps for them.
#include "checker/judging/difference_kinds.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "checker/engine/points.hpp"
#include "checker_command.hpp"

namespace purrvale::check {
namespace {

using test_support::contains;

struct KindsCase {
    const char* what;
    std::string expected;
    std::string out;
    std::string err;
    int exit_status;
    std::optional<std::vector<std::string>> kinds;
};

TEST(DifferenceKinds, TheFewestKindsThatExplainARun) {
    using Kinds = std::optional<std::vector<std::string>>;
    const std::string shop = "Order total is $  4.99.\n\n  1 cat food   $  4.99\nBye\n";
    const std::vector<KindsCase> cases{
        {"a blank at a line's end", shop,
         "Order total is $  4.99. \n\n  1 cat food   $  4.99\nBye\n", "", 0,
         Kinds{{"trailing-blanks"}}},
        {"a tab for blanks inside a line", shop,
         "Order total is $  4.99.\n\n  1 cat food\t$  4.99\nBye\n", "", 0, Kinds{{"white-space"}}},
        {"letter case", shop, "order total is $  4.99.\n\n  1 Cat Food   $  4.99\nbye\n", "", 0,
         Kinds{{"letter-case"}}},
        {"a blank line more", shop, "Order total is $  4.99.\n\n\n  1 cat food   $  4.99\nBye\n",
         "", 0, Kinds{{"blank-lines"}}},
        {"standard error alone", shop, shop, "debug\n", 0, Kinds{{"stderr"}}},
        {"two kinds at once", shop, "ORDER TOTAL IS $  4.99. \n\n  1 CAT FOOD   $  4.99\nBYE\n",
         "debug\n", 0, Kinds{{"trailing-blanks", "letter-case", "stderr"}}},
        {"another number is no kind", shop,
         "Order total is $  5.99.\n\n  1 cat food   $  4.99\nBye\n", "", 0, std::nullopt},
        {"a line left out is no kind", shop, "Order total is $  4.99.\n\nBye\n", "", 0,
         std::nullopt},
        {"a blank inside a word is no kind", shop,
         "Order total is $  4.99.\n\n  1 catfood   $  4.99\nBye\n", "", 0, std::nullopt},
        {"a wrong exit status is no kind", shop, shop + " ", "", 1, std::nullopt},
    };
    for (const KindsCase& c : cases) {
        RunReport run;
        run.out = c.out;
        run.err = c.err;
        run.end.exit_status = c.exit_status;
        EXPECT_EQ(kinds_of_difference(c.expected, run), c.kinds) << c.what;
    }
    // Where what follows the end of input is open, only what comes before it is the shop's.
    RunReport open;
    open.out = "Total: 5\nPrompt: whatever it likes";
    open.end.exit_status = 3;
    EXPECT_EQ(kinds_of_difference("Total: 5 \nPrompt: ", open, Compared::what_comes_first),
              (Kinds{{"trailing-blanks"}}));
}

TEST(DifferenceKinds, ACheckKeepsTheSmallestFractionOfTheKindsItNeeds) {
    SuiteResult suite;
    suite.named.resize(3);
    suite.named[0].name = "agrees";
    suite.named[0].judgement.agrees = true;
    suite.named[1].name = "a trailing blank and debug output";
    suite.named[1].judgement.difference_kinds = {{"trailing-blanks", "stderr"}};
    suite.named[2].name = "letter case";
    suite.named[2].judgement.difference_kinds = {{"letter-case"}};
    suite.random.resize(2);
    suite.random[0].judgement.agrees = true;
    suite.random[1].judgement.difference_kinds = {{"trailing-blanks"}};
    const std::vector<Tolerance> tolerate{{"trailing-blanks", 0.9}, {"stderr", 0.5}};
    const Points points = points_of(suite, {}, tolerate);
    EXPECT_DOUBLE_EQ(points.checks[1].score, 0.5);
    EXPECT_DOUBLE_EQ(points.checks[2].score, 0);  // letter case is not tolerated
    EXPECT_DOUBLE_EQ(points.checks[3].score, 10 * (1 + 0.9) / 2);
    EXPECT_TRUE(contains(points.checks[1].tolerated,
                         "blanks at the ends of lines, lines on standard error, for 0.5"))
        << points.checks[1].tolerated;
    // The default stays exact.
    EXPECT_DOUBLE_EQ(points_of(suite, {}).score, 1 + 5);
}

// End to end: a greeting's one trailing blank costs what the teacher chose, and the report
// still shows the difference and says what was tolerated.
TEST(DifferenceKinds, TheTeacherChoosesWhatAKindCosts) {
    const std::filesystem::path scratch = test_support::scratch_directory("tolerate");
    std::filesystem::create_directories(scratch);
    const std::string results = (scratch / "results.json").string();
    const RunReport run = test_support::run_checker(
        {"--seed", "4", "--sessions", "5", "--tolerate", "trailing-blanks=0.5", "--gradescope",
         results, "--", std::string(PURRVALE_CANDIDATES) + "/candidate_trailing_blank"});
    EXPECT_EQ(run.end.exit_status, 1) << run.err;
    EXPECT_TRUE(contains(run.out, "A trailing blank")) << run.out;
    EXPECT_TRUE(contains(run.out,
                         "Tolerated: its only differences are blanks at the ends of "
                         "lines, for 0.5 of its points."))
        << run.out;
    const std::string text = test_support::read_file(results);
    const double score = std::stod(text.substr(text.find("\"score\": ") + 9));
    EXPECT_GT(score, 63 * 0.5 - 1) << text.substr(0, 300);
    EXPECT_LT(score, 63) << text.substr(0, 300);
    EXPECT_NE(test_support::run_checker({"--tolerate", "tabs=0.5", "--", PURRVALE_DETAILS_ON})
                  .end.exit_status,
              0);
    std::filesystem::remove_all(scratch);
}

}  // namespace
}  // namespace purrvale::check

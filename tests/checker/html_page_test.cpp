// The page as a browser shows it: headless Chromium opens the report and writes out what it has
// once the page has loaded, so what is checked is what a reader sees, and what ran.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "checker_command.hpp"

namespace purrvale::check {
namespace {

namespace fs = std::filesystem;
using test_support::contains;
using test_support::read_file;
using test_support::run_checker;
using test_support::run_command;
using test_support::scratch_directory;

const std::string candidates = PURRVALE_CANDIDATES;

// A shop that first writes markup, an event handler, the end of a table cell and of <pre>,
// control characters, bytes that are not UTF-8 and a NUL.
const std::string hostile_shop =
    R"(printf '<script>document.title="pw"+"ned"</script>)"
    R"(<img src=x onerror="document.title=\047ow\047+\047ned\047"></pre></td>)"
    R"(\001\033[31m\377\376\000 end\n'; exec )" +
    std::string(PURRVALE_DETAILS_ON);

class HtmlPage : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(directory_); }
    // Chromium's helper processes, which leave its session, may still be closing their files in
    // the profile for a moment after it has ended.
    void TearDown() override {
        std::error_code error;
        fs::remove_all(directory_, error);
        for (int wait = 0; wait < 100 && fs::exists(directory_); ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            fs::remove_all(directory_, error);
        }
        EXPECT_FALSE(fs::exists(directory_)) << error.message();
    }

    // The checker's page for these arguments, and the page's DOM once Chromium has loaded it.
    std::string page_dom(std::vector<std::string> arguments, int exit_status) {
        const fs::path page = directory_ / "report.html";
        arguments.insert(arguments.begin(), {"--html", page.string()});
        const RunReport check = run_checker(arguments);
        EXPECT_EQ(check.end.exit_status, exit_status) << check.out << check.err;
        source_ = read_file(page);

        // Chromium keeps its profile and caches in the scratch folder, and refuses to run as
        // root inside its own sandbox: the page it opens is the checker's own.
        std::vector<std::string> browser{"/usr/bin/env",
                                         "HOME=" + directory_.string(),
                                         "chromium",
                                         "--headless",
                                         "--disable-gpu",
                                         "--disable-quic",
                                         "--no-first-run",
                                         "--disable-background-networking",
                                         "--disable-component-update",
                                         "--disable-sync",
                                         "--user-data-dir=" + (directory_ / "profile").string(),
                                         "--dump-dom",
                                         "file://" + page.string()};
        if (geteuid() == 0) {
            browser.insert(browser.begin() + 3, "--no-sandbox");
        }
        const RunReport shown = run_command(browser, "");
        EXPECT_EQ(shown.end.exit_status, 0) << "chromium: " << shown.err;
        EXPECT_TRUE(contains(shown.out, "</html>")) << shown.out;
        return shown.out;
    }

    const std::string& source() const { return source_; }

private:
    fs::path directory_ = scratch_directory("html");
    std::string source_;
};

TEST_F(HtmlPage, ShowsTheVerdictTheFailingCheckItsMarkedDifferenceAndTheHint) {
    const std::string dom = page_dom(
        {"--seed", "5", "--sessions", "20", "--", candidates + "/candidate_narrow_amounts"}, 1);
    EXPECT_TRUE(contains(dom, R"(<p class="verdict differs">Differences: 48 of 53 named checks)"))
        << dom;
    EXPECT_TRUE(contains(
        dom, R"(<span class="status fail">FAIL</span> adds cat food and checks out</h3>)"));
    EXPECT_TRUE(contains(dom, "--seed 5 --sessions 20"));
    // The statement's amount, 5 wide: the blank the program left out, marked where it is
    // missing.
    EXPECT_TRUE(contains(dom, R"(  0 cat food   $ <mark> </mark>0.00)")) << dom;
    EXPECT_TRUE(contains(dom, R"(  0 cat food   $ <mark class="gap"></mark>0.00)"));
    EXPECT_TRUE(contains(dom, R"(<tr class="differs first">)"));
    EXPECT_TRUE(contains(
        dom, R"(<p class="hint"><strong>Hint:</strong> An amount in the statement is not 6 wide)"));
    // Neither side of a differing row is shaded as right or wrong: no green, no red.
    for (const std::string side : {"expected", "actual"}) {
        const std::string rule = "tr.differs .line." + side + " { background: #";
        const std::size_t at = source().find(rule);
        ASSERT_NE(at, std::string::npos) << side;
        const auto channel = [&](std::size_t i) {
            return std::stoi(source().substr(at + rule.size() + 2 * i, 2), nullptr, 16);
        };
        const int red = channel(0);
        const int green = channel(1);
        const int blue = channel(2);
        EXPECT_FALSE(green > red + 12 && green > blue + 12) << side << " is shaded green";
        EXPECT_FALSE(red > green + 12 && red > blue + 12) << side << " is shaded red";
    }
}

TEST_F(HtmlPage, WhatAProgramWritesIsShownAsTextAndRunsNothing) {
    const std::string dom =
        page_dom({"--seed", "5", "--sessions", "5", "--", "/bin/sh", "-c", hostile_shop}, 1);
    // Had the script or the handler run, the page's title would be one of these.
    EXPECT_FALSE(contains(dom, "pwned"));
    EXPECT_FALSE(contains(dom, "owned"));
    EXPECT_TRUE(contains(dom, "<title>purrvale-check: /bin/sh -c "));
    for (const std::string& page : {dom, source()}) {
        EXPECT_FALSE(contains(page, "<script"));
        EXPECT_FALSE(contains(page, "<img"));
        EXPECT_FALSE(contains(page, "</pre>"));
    }
    EXPECT_TRUE(contains(dom, "&lt;script&gt;document.title=\"pw\"+\"ned\"&lt;/script&gt;"));
    EXPECT_TRUE(contains(dom, "onerror=\"document.title='ow'+'ned'\"&gt;&lt;/pre&gt;&lt;/td&gt;"));
    for (const char* shown : {"\\x01", "\\x1b", "\\xff", "\\xfe", "\\x00"}) {
        EXPECT_TRUE(contains(dom, std::string("<i>") + shown + "</i>")) << shown;
    }
    EXPECT_FALSE(contains(source(), std::string(1, '\0')));
    // Nothing is fetched: no style sheet, image or font from elsewhere.
    EXPECT_FALSE(contains(source(), "<link"));
    EXPECT_FALSE(contains(source(), "url("));
    EXPECT_TRUE(contains(source(), "Content-Security-Policy\" content=\"default-src 'none'"));
}

TEST_F(HtmlPage, AClassPageLinksEachRowToItsProgramAndChartsTheFailures) {
    const std::string dom =
        page_dom({"--seed", "8", "--sessions", "10", "--jobs", "2", "--each", PURRVALE_PROGRAM,
                  candidates + "/candidate_no_capital_q", "/nonexistent/shop"},
                 1);
    EXPECT_TRUE(contains(dom, R"(<p class="verdict differs">2 of 3 programs differ.</p>)")) << dom;
    for (const char* program : {"program-1", "program-2", "program-3"}) {
        EXPECT_TRUE(contains(dom, std::string("<a href=\"#") + program + "\">")) << program;
        EXPECT_TRUE(contains(dom, std::string("<section class=\"program\" id=\"") + program))
            << program;
    }
    EXPECT_TRUE(contains(dom, "cannot be started: No such file or directory"));
    // One bar: the one check that one of the two programs that ran failed.
    const std::size_t chart = dom.find("<svg");
    ASSERT_NE(chart, std::string::npos);
    const std::string svg = dom.substr(chart, dom.find("</svg>", chart) - chart);
    EXPECT_EQ(svg.find("<rect"), svg.rfind("<rect")) << svg;
    EXPECT_TRUE(contains(svg, "quits with a capital Q: 1 of 2")) << svg;
    // Each program's report follows, with its own ids.
    EXPECT_TRUE(contains(dom, R"(<section class="failure" id="program-2-check-)"));
}

}  // namespace
}  // namespace purrvale::check

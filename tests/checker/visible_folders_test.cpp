// What a sandboxed program is shown of the machine, worked out on a tree of the test's own: a
// class's folders, a caller's home with a tool in it, and links.
#include "checker/running/visible_folders.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifdef __linux__
#include "checker/running/sandbox_protocol_linux.hpp"
#include "checker/running/sandbox_root_linux.hpp"
#endif

namespace purrvale::check {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh tree under the temp folder: a home with hidden files, a tool folder on
// PATH and a link, a class folder of students' programs, a tools folder, and a link to class.
class FolderViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // canonical resolves any links in the temp folder's path, so the paths built with at()
        // contain no links.
        tree_ = fs::canonical(fs::temp_directory_path()) /
                ("purrvale-view-" + std::to_string(getpid()));
        for (const char* folder : {"home/.ssh", "home/.pyenv/shims", "home/work", "class/alice",
                                   "class/bob", "class/shared", "tools/bin"}) {
            fs::create_directories(tree_ / folder);
        }
        for (const char* file :
             {"home/.netrc", "home/notes.txt", "class/alice/shop.py", "class/bob/shop.py",
              "class/shared/carol.py", "class/shared/dave.py"}) {
            std::ofstream(tree_ / file) << "x\n";
        }
        // A relative link: "link" leads to "class" beside it.
        fs::create_directory_symlink("class", tree_ / "link");
        // An absolute link from a hidden name in the home to home/work.
        fs::create_directory_symlink(tree_ / "home/work", tree_ / "home/.config");
    }
    // remove_all removes the links themselves and doesn't follow them.
    void TearDown() override { fs::remove_all(tree_); }

    std::string at(const std::string& path) const { return (tree_ / path).string(); }

    // A request the way a caller makes one: the home is the tree's home, and PATH ends in the
    // shims folder inside it, so a tool on PATH lies in the home.
    ViewRequest request(const std::string& working, std::vector<std::string> program) const {
        ViewRequest made;
        made.program = std::move(program);
        made.working_folder = at(working);
        made.home = at("home");
        made.path = "/usr/bin:/bin:" + at("home/.pyenv/shims");
        return made;
    }

    fs::path tree_;
};

bool has(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

bool hides(const FolderView& view, const std::string& path, bool folder) {
    return std::any_of(view.hidden.begin(), view.hidden.end(), [&](const HiddenPath& hidden) {
        return hidden.path == path && hidden.folder == folder;
    });
}

TEST_F(FolderViewTest, AClassmatesFolderIsHiddenAndAToolOnPathInTheHomeIsShown) {
    ViewRequest asked = request("class", {"python3", at("class/alice/shop.py")});
    // bob is a classmate, so his folder is hidden from alice's run even though it lies under the
    // shown class folder.
    asked.classmates = {{"python3", at("class/bob/shop.py")}};
    const FolderView view = folders_to_show(asked);
    EXPECT_TRUE(has(view.shown, at("class")));
    // /usr/bin, which is on PATH, is shown by way of /usr and not listed again.
    EXPECT_TRUE(has(view.shown, "/usr"));
    EXPECT_FALSE(has(view.shown, "/usr/bin")) << "a folder inside a shown one is not shown again";
    // The run starts in class, so only the tool's folder .pyenv is shown and not the whole home it
    // lies in.
    EXPECT_TRUE(has(view.shown, at("home/.pyenv")));
    EXPECT_FALSE(has(view.shown, at("home")));
    EXPECT_TRUE(hides(view, at("class/bob"), true));
    EXPECT_FALSE(hides(view, at("class/alice"), true));
}

TEST_F(FolderViewTest, ClassmatesInOneFolderHaveTheirFilesHidden) {
    ViewRequest asked = request("class", {"python3", at("class/shared/carol.py")});
    // carol is listed among her own classmates, and her file must still not be hidden.
    asked.classmates = {{"python3", at("class/shared/dave.py")},
                        {"python3", at("class/shared/carol.py")}};
    const FolderView view = folders_to_show(asked);
    EXPECT_TRUE(hides(view, at("class/shared/dave.py"), false));
    EXPECT_FALSE(hides(view, at("class/shared/carol.py"), false)) << "its own file stays";
    // The folder they share stays shown; only the classmates' files in it are hidden, one by one.
    EXPECT_FALSE(hides(view, at("class/shared"), true));
}

TEST_F(FolderViewTest, StartedInTheHomeItsHiddenFilesAreHiddenButTheToolsOnes) {
    // The run starts in the home, so the home is shown whole, and its hidden files and folders are
    // then hidden one by one.
    const FolderView view = folders_to_show(request("home", {at("class/alice/shop.py")}));
    EXPECT_TRUE(has(view.shown, at("home")));
    EXPECT_TRUE(hides(view, at("home/.ssh"), true));
    EXPECT_TRUE(hides(view, at("home/.netrc"), false));
    // .pyenv holds the tool on PATH, so it stays visible although its name starts with a dot.
    EXPECT_FALSE(hides(view, at("home/.pyenv"), true));
    // A link in the home is hidden where it leads.
    EXPECT_TRUE(hides(view, at("home/work"), true));
    // A file whose name doesn't start with a dot stays visible.
    EXPECT_FALSE(hides(view, at("home/notes.txt"), false));
}

TEST_F(FolderViewTest, ALinkOnTheWayIsShownAsALinkAndTheRootIsNeverShownWhole) {
    // The request is built on link/alice, and then the working folder and program are set by hand:
    // a start at "/" and a program reached through the link.
    ViewRequest asked = request("link/alice", {"./shop.py"});
    asked.working_folder = "/";
    asked.program = {at("link/alice/shop.py")};
    // allowed adds a folder to show that is neither on PATH nor under the working folder.
    asked.allowed = {at("tools")};
    const FolderView view = folders_to_show(asked);
    // A start at "/" doesn't show the whole root.
    EXPECT_FALSE(has(view.shown, "/"));
    // The program's folder is shown at its real place, class/alice, not at link/alice.
    EXPECT_TRUE(has(view.shown, at("class/alice")));
    EXPECT_TRUE(has(view.shown, at("tools")));
    // The link is shown as a link, with its target as written: the relative "class".
    EXPECT_TRUE(std::any_of(view.links.begin(), view.links.end(), [&](const ShownLink& link) {
        return link.path == at("link") && link.target == "class";
    }));
}

#ifdef __linux__
// The steps that make the root: folders and links before the folders are shown in them, all
// made read-only before devices, terminals, /proc and what is hidden are mounted over it.
TEST_F(FolderViewTest, TheRootIsReadOnlyBeforeAnythingIsMountedOverIt) {
    ViewRequest asked = request("home", {at("class/alice/shop.py")});
    const FolderView view = folders_to_show(asked);
    // The new root lies inside class/alice, a shown folder.
    const std::string root = at("class/alice/root");
    const std::vector<sandbox::MountStep> steps = sandbox::root_steps(view, root);
    using Kind = sandbox::MountStep::Kind;
    // Index of the first step of a kind, or steps.size() when there is none.
    const auto first = [&](Kind kind) {
        return std::find_if(steps.begin(), steps.end(),
                            [&](const auto& step) { return step.kind == kind; }) -
               steps.begin();
    };
    // Index of the last step of a kind, found from the end, or -1 when there is none.
    const auto last = [&](Kind kind) {
        return steps.rend() -
               std::find_if(steps.rbegin(), steps.rend(),
                            [&](const auto& step) { return step.kind == kind; }) -
               1;
    };
    // Without a read_only step, first would give size() and the order checks below would prove
    // nothing.
    ASSERT_LT(first(Kind::read_only), static_cast<std::ptrdiff_t>(steps.size()));
    EXPECT_LT(last(Kind::folder), first(Kind::bind));
    EXPECT_LT(last(Kind::link), first(Kind::bind));
    EXPECT_LT(last(Kind::bind), first(Kind::read_only));
    EXPECT_LT(first(Kind::read_only), first(Kind::hide_folder));
    EXPECT_LT(first(Kind::read_only), first(Kind::proc));
    EXPECT_LT(first(Kind::read_only), first(Kind::device));
    // The root lies in a shown folder, so the copy of itself that the bind brought is taken away.
    EXPECT_LT(first(Kind::detach), first(Kind::read_only));
    for (const sandbox::MountStep& step : steps) {
        // Every step acts at or under the new root, since each step's path starts with it.
        EXPECT_EQ(step.path.rfind(root, 0), 0U) << step.path;
    }
}

#endif

}  // namespace
}  // namespace purrvale::check

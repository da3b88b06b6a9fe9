// A submission's plan from its files. The sources are found wherever they are in it (an IDE's
// project folders, src/ beside include/), with the later of two versions of one file only. A
// Makefile or CMakeLists.txt of its own is what builds it where it has one; then the program is
// the one its build made. Otherwise its language is known by the kinds of file it holds, and the
// file with the program's entry by what it says ("static void main (", "fn main (", ...), else
// by a usual name, else the first.
#include "checker/engine/submission_language.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <iterator>

#include "checker/engine/source_files.hpp"
#include "checker/util/program_path.hpp"

namespace purrvale::check {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> in_dir(const std::vector<std::string>& files) {
    std::vector<std::string> paths;
    std::transform(files.begin(), files.end(), std::back_inserter(paths),
                   [](const std::string& file) { return "{dir}/" + file; });
    return paths;
}

std::vector<std::string> joined(std::vector<std::string> words,
                                const std::vector<std::string>& more) {
    words.insert(words.end(), more.begin(), more.end());
    return words;
}

// The file among `files` whose text, spaced, holds one of `marks`, else one of the usual names
// (in any folder), else the first.
std::string entry_file(const SourceFiles& sources, const std::vector<std::string>& files,
                       const std::vector<std::string>& marks,
                       const std::vector<std::string>& usual) {
    const auto found = std::find_if(files.begin(), files.end(), [&](const std::string& file) {
        const std::string text = spaced(sources.text(file));
        return std::any_of(marks.begin(), marks.end(), [&](const std::string& mark) {
            return text.find(mark) != std::string::npos;
        });
    });
    if (found != files.end()) {
        return *found;
    }
    for (const std::string& name : usual) {
        const auto named = std::find_if(files.begin(), files.end(), [&](const std::string& file) {
            return fs::path(file).filename() == name;
        });
        if (named != files.end()) {
            return *named;
        }
    }
    return files.front();
}

// The word after `keyword` at `from` or after it, up to a blank, ';', '{' or '<'.
std::string word_after(const std::string& text, const std::string& keyword, std::size_t from) {
    const std::size_t at = text.find(keyword, from);
    if (at == std::string::npos) {
        return {};
    }
    const std::size_t start = text.find_first_not_of(' ', at + keyword.size());
    const std::size_t end = text.find_first_of(" ;{<", start);
    return start == std::string::npos ? std::string() : text.substr(start, end - start);
}

std::optional<BuildPlan> java_plan(const SourceFiles& sources) {
    const std::vector<std::string> files = sources.with({".java"});
    if (files.empty()) {
        return std::nullopt;
    }
    const std::vector<std::string> marks{"static void main (", "static public void main ("};
    const std::string main_file = entry_file(sources, files, marks, {});
    // The class is the one that holds main, whatever its file is named, in its package.
    const std::string text = " " + spaced(sources.text(main_file));
    std::size_t main_at = std::string::npos;
    for (const std::string& mark : marks) {
        main_at = std::min(main_at, text.find(mark));
    }
    // The outermost class whose braces hold main.
    std::string main_class = fs::path(main_file).stem().string();
    std::size_t class_at = std::string::npos;
    for (std::size_t at = text.find(" class "); at < main_at && main_at != std::string::npos;
         at = text.find(" class ", at + 1)) {
        const auto from = text.begin() + static_cast<std::ptrdiff_t>(at);
        const auto to = text.begin() + static_cast<std::ptrdiff_t>(main_at);
        if (std::count(from, to, '{') > std::count(from, to, '}')) {
            class_at = at;
            main_class = word_after(text, " class ", at);
            break;
        }
    }
    const std::string package = word_after(text, " package ", 0);
    if (!package.empty() && text.find(" package ") < class_at) {
        main_class = package + "." + main_class;
    }
    // The compiler takes a public class only from a file of its name: one named otherwise is
    // compiled from a copy so named, in the build folder.
    std::vector<std::string> copies;
    std::vector<std::string> compiled;
    for (const std::string& file : files) {
        const std::string source = " " + spaced(sources.text(file));
        std::string public_class;
        for (const char* mark :
             {" public class ", " public final class ", " public abstract class "}) {
            if (public_class.empty()) {
                public_class = word_after(source, mark, 0);
            }
        }
        if (public_class.empty() || public_class == fs::path(file).stem().string()) {
            compiled.push_back("{dir}/" + file);
            continue;
        }
        const std::string copy =
            (fs::path(file).parent_path() / (public_class + ".java")).generic_string();
        copies.push_back("{dir}/" + file);
        copies.push_back(copy);
        compiled.push_back("{build}/.java/" + copy);
    }
    std::vector<std::string> build =
        joined({"javac", "-encoding", "UTF-8", "-d", "{build}"}, compiled);
    if (!copies.empty()) {
        // Its words: the build folder, then each file and its copy's name, then -- and the
        // compiler's command.
        constexpr const char* copy_then_compile =
            R"sh(b=$1; shift; while [ "$1" != -- ]; do )sh"
            R"sh(mkdir -p "$(dirname "$b/.java/$2")" && cp "$1" "$b/.java/$2" || exit 1; )sh"
            R"sh(shift 2; done; shift; exec "$@")sh";
        build = joined(joined({"/bin/sh", "-c", copy_then_compile, "sh", "{build}"}, copies),
                       joined({"--"}, build));
    }
    return BuildPlan{"Java", build, {"java", "-cp", "{build}", main_class}, "javac", {}, {}, {}};
}

// C and C++: every source, with each folder that holds a header searched for includes.
std::optional<BuildPlan> native_plan(const SourceFiles& sources, const char* language,
                                     const std::vector<std::string>& extensions,
                                     std::vector<std::string> compiler,
                                     const std::vector<std::string>& after) {
    const std::vector<std::string> files = sources.with(extensions);
    if (files.empty()) {
        return std::nullopt;
    }
    std::vector<std::string> folders;
    for (const std::string& header : sources.with({".h", ".hpp", ".hh", ".hxx"})) {
        const std::string folder = fs::path(header).parent_path().generic_string();
        const std::string word = "-I{dir}" + (folder.empty() ? "" : "/" + folder);
        if (std::find(folders.begin(), folders.end(), word) == folders.end()) {
            folders.push_back(word);
        }
    }
    const std::string tool = compiler.front();
    compiler = joined(joined(joined(std::move(compiler), folders), in_dir(files)), after);
    return BuildPlan{language, compiler, {"{build}/shop"}, tool, {}, {}, {}};
}

std::optional<BuildPlan> rust_plan(const SourceFiles& sources) {
    const std::vector<std::string> files = sources.with({".rs"});
    if (files.empty()) {
        return std::nullopt;
    }
    const std::string main_file = entry_file(sources, files, {"fn main ("}, {"main.rs"});
    return BuildPlan{"Rust",
                     {"rustc", "-O", "-o", "{build}/shop", "{dir}/" + main_file},
                     {"{build}/shop"},
                     "rustc",
                     {},
                     {},
                     {}};
}

// Go: the files of the main package, in the folder of the one with main, built with what the
// machine has and nothing fetched.
std::optional<BuildPlan> go_plan(const SourceFiles& sources) {
    std::vector<std::string> files = sources.with({".go"});
    files.erase(std::remove_if(files.begin(), files.end(),
                               [](const std::string& file) {
                                   return file.size() > 8 &&
                                          file.compare(file.size() - 8, 8, "_test.go") == 0;
                               }),
                files.end());
    if (files.empty()) {
        return std::nullopt;
    }
    const std::string main_file = entry_file(sources, files, {"func main ("}, {"main.go"});
    const fs::path folder = fs::path(main_file).parent_path();
    files.erase(std::remove_if(files.begin(), files.end(),
                               [&](const std::string& file) {
                                   return fs::path(file).parent_path() != folder;
                               }),
                files.end());
    return BuildPlan{"Go",
                     joined({"env", "GO111MODULE=off", "GOTOOLCHAIN=local", "GOFLAGS=",
                             "GOCACHE={build}/.go-cache", "go", "build", "-o", "{build}/shop"},
                            in_dir(files)),
                     {"{build}/shop"},
                     "go",
                     {},
                     {},
                     {}};
}

// A language that runs from its source: which files, how its syntax is checked (which writes
// nothing), what runs it, and how its entry is known.
struct Interpreter {
    const char* language;
    std::vector<std::string> extensions;
    std::vector<std::string> runners;   // the first of these on PATH runs it
    std::vector<std::string> checkers;  // and the first of these checks it; none: unchecked
    std::vector<std::string> check;     // the checker's words before the file
    std::vector<std::string> marks;
    std::vector<std::string> usual;
};

std::optional<BuildPlan> interpreted_plan(const SourceFiles& sources, const Interpreter& rules) {
    const std::vector<std::string> files = sources.with(rules.extensions);
    if (files.empty()) {
        return std::nullopt;
    }
    const std::string main_file = entry_file(sources, files, rules.marks, rules.usual);
    std::string runner = first_on_path(rules.runners);
    const std::string tool = runner.empty() ? rules.runners.front() : runner;
    BuildPlan plan{rules.language, {}, {tool, "{dir}/" + main_file}, tool, {}, {}, {}};
    const std::string checker = first_on_path(rules.checkers);
    if (!checker.empty()) {
        plan.build = joined(joined({checker}, rules.check), {"{dir}/" + main_file});
    }
    return plan;
}

std::optional<BuildPlan> python_plan(const SourceFiles& sources) {
    const std::vector<std::string> files = sources.with({".py"});
    if (files.empty()) {
        return std::nullopt;
    }
    const std::string main_file =
        entry_file(sources, files, {"__name__ = = '__main__'", "__name__ = = \"__main__\""},
                   {"main.py", "shop.py", "purrvale.py"});
    return BuildPlan{"Python",
                     joined({"python3", "-c",
                             "import ast, sys\n"
                             "for name in sys.argv[1:]:\n"
                             "    with open(name, 'rb') as source:\n"
                             "        ast.parse(source.read(), name)\n"},
                            in_dir(files)),
                     {"python3", "{dir}/" + main_file},
                     "python3",
                     {},
                     {},
                     {}};
}

const std::array<Interpreter, 5>& interpreters() {
    static const std::array<Interpreter, 5> all{{
        {"Node.js",
         {".js", ".mjs"},
         {"node", "nodejs"},
         {"node", "nodejs"},
         {"--check"},
         {"process.stdin"},
         {"main.js", "shop.js", "index.js"}},
        {"Ruby",
         {".rb"},
         {"ruby"},
         {"ruby"},
         {"-c"},
         {"if __FILE__ = = $0", "$stdin", "STDIN", "gets"},
         {"main.rb", "shop.rb"}},
        {"Perl", {".pl"}, {"perl"}, {"perl"}, {"-c"}, {"<STDIN>", "<>"}, {"main.pl", "shop.pl"}},
        {"Lua",
         {".lua"},
         {"lua", "lua5.4", "lua5.3"},
         {"luac", "luac5.4", "luac5.3"},
         {"-p"},
         {"io.read", "io.lines"},
         {"main.lua", "shop.lua"}},
        {"PHP",
         {".php"},
         {"php"},
         {"php"},
         {"-l"},
         {"STDIN", "php://stdin", "fgets"},
         {"main.php", "shop.php", "index.php"}},
    }};
    return all;
}

// A build the submission brings: its Makefile, or its CMakeLists.txt, nearest the top. Make
// writes beside the sources, so they are copied into the build folder first, times kept, and
// everything is remade; CMake builds out of its source folder.
std::optional<BuildPlan> own_build_plan(const SourceFiles& sources) {
    const std::array<const char*, 4> names{"CMakeLists.txt", "GNUmakefile", "Makefile", "makefile"};
    std::optional<std::string> found;
    for (const std::string& file : sources.files) {
        const std::string name = fs::path(file).filename().string();
        const bool known = std::find(names.begin(), names.end(), name) != names.end();
        const auto depth = [](const std::string& path) {
            return std::count(path.begin(), path.end(), '/');
        };
        if (known && (!found || depth(file) < depth(*found) ||
                      (depth(file) == depth(*found) && name == "CMakeLists.txt"))) {
            found = file;
        }
    }
    if (!found) {
        return std::nullopt;
    }
    const std::string folder = fs::path(*found).parent_path().generic_string();
    const std::string dir = folder.empty() ? "{dir}" : "{dir}/" + folder;
    // $1 is the folder with the build's own file, $2 the build folder; what the tools say goes
    // to standard error, where a failed build's messages are read.
    if (fs::path(*found).filename() == "CMakeLists.txt") {
        constexpr const char* cmake_build =
            R"(cmake -S "$1" -B "$2/out" -DCMAKE_BUILD_TYPE=Release >&2 && cmake --build "$2/out" >&2)";
        return BuildPlan{
            "CMake", {"/bin/sh", "-c", cmake_build, "sh", dir, "{build}"}, {}, "cmake", "out", {},
            {}};
    }
    constexpr const char* make_build = R"(cp -R -p "$1/." "$2/src" && make -B -C "$2/src" >&2)";
    return BuildPlan{
        "make", {"/bin/sh", "-c", make_build, "sh", dir, "{build}"}, {}, "make", "src", folder, {}};
}

}  // namespace

std::optional<BuildPlan> plan_for_sources(const std::string& folder) {
    const SourceFiles sources = source_files(folder);
    std::optional<BuildPlan> plan = own_build_plan(sources);
    if (!plan) {
        plan = java_plan(sources);
    }
    if (!plan) {
        plan = native_plan(sources, "C++", {".cpp", ".cc", ".cxx", ".C"},
                           {"c++", "-O2", "-std=c++17", "-o", "{build}/shop"}, {});
    }
    if (!plan) {
        plan = native_plan(sources, "C", {".c"}, {"cc", "-O2", "-o", "{build}/shop"}, {"-lm"});
    }
    if (!plan) {
        plan = rust_plan(sources);
    }
    if (!plan) {
        plan = go_plan(sources);
    }
    if (!plan) {
        plan = python_plan(sources);
    }
    for (const Interpreter& rules : interpreters()) {
        if (!plan) {
            plan = interpreted_plan(sources, rules);
        }
    }
    if (plan) {
        plan->notices = sources.notices;
    }
    return plan;
}

std::string known_extensions() {
    return ".c, .cpp, .java, .rs, .go, .py, .js, .rb, .pl, .lua, .php, a Makefile or "
           "CMakeLists.txt";
}

std::vector<std::string> filled_in(const std::vector<std::string>& words, const std::string& dir,
                                   const std::string& build) {
    std::vector<std::string> filled;
    for (std::string word : words) {
        for (const auto& [mark, value] :
             {std::pair<std::string, std::string>{"{dir}", dir}, {"{build}", build}}) {
            for (std::size_t at = word.find(mark); at != std::string::npos;
                 at = word.find(mark, at + value.size())) {
                word.replace(at, mark.size(), value);
            }
        }
        filled.push_back(word);
    }
    return filled;
}

}  // namespace purrvale::check

#include "checker/engine/submission_language.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace purrvale::check {
namespace {

namespace fs = std::filesystem;

// The files of a submission with one of these extensions, sorted, so a build is the same each
// time. A folder that holds nothing but one folder (as some platforms pack them) is looked into.
std::vector<std::string> files_with(const fs::path& folder,
                                    const std::vector<std::string>& extensions) {
    std::vector<std::string> files;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        const std::string extension = entry.path().extension().string();
        if (fs::is_regular_file(entry.symlink_status(error)) &&
            std::find(extensions.begin(), extensions.end(), extension) != extensions.end()) {
            files.push_back(entry.path().filename().string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// A source file's text, as far as a source file may go: a larger one is no source the checker
// reads whole, whatever it holds.
std::string text_of(const fs::path& file) {
    constexpr std::size_t largest_source = std::size_t{1} << 20U;
    std::error_code error;
    const std::uintmax_t size = fs::file_size(file, error);
    std::ifstream in(file, std::ios::binary);
    std::string text(error ? 0 : std::min<std::uintmax_t>(size, largest_source), '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

// The text with every run of white space one blank, and blanks around each '(' and '=', so
// that "main (" and "main(" read alike.
std::string spaced(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const bool blank =
            c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
        if (c == '(' || c == '=') {
            out += out.empty() || out.back() == ' ' ? "" : " ";
            out += c;
            out += ' ';
        } else if (!blank) {
            out += c;
        } else if (!out.empty() && out.back() != ' ') {
            out += ' ';
        }
    }
    return out;
}

// The file that holds the program's entry: the one whose text, spaced, holds one of `marks`,
// else one of the usual names, else the first.
std::string entry_file(const fs::path& folder, const std::vector<std::string>& files,
                       const std::vector<std::string>& marks,
                       const std::vector<std::string>& usual) {
    const auto found = std::find_if(files.begin(), files.end(), [&](const std::string& file) {
        const std::string text = spaced(text_of(folder / file));
        return std::any_of(marks.begin(), marks.end(), [&](const std::string& mark) {
            return text.find(mark) != std::string::npos;
        });
    });
    if (found != files.end()) {
        return *found;
    }
    const auto named = std::find_first_of(files.begin(), files.end(), usual.begin(), usual.end());
    return named != files.end() ? *named : files.front();
}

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

std::optional<BuildPlan> java_plan(const fs::path& folder) {
    const std::vector<std::string> files = files_with(folder, {".java"});
    if (files.empty()) {
        return std::nullopt;
    }
    const std::string main_file =
        entry_file(folder, files, {"static void main (", "static public void main ("}, {});
    std::string main_class = fs::path(main_file).stem().string();
    // "package a.b;" puts the class in that package.
    const std::string text = spaced(text_of(folder / main_file));
    const std::size_t package = text.rfind("package ", 0) == 0 ? 0 : text.find(" package ");
    if (package != std::string::npos) {
        const std::size_t name = text.find_first_not_of(' ', text.find("package ", package) + 8);
        const std::size_t end = text.find_first_of(" ;", name);
        if (name != std::string::npos && end != std::string::npos) {
            main_class = text.substr(name, end - name) + "." + main_class;
        }
    }
    return BuildPlan{"Java",
                     joined({"javac", "-encoding", "UTF-8", "-d", "{build}"}, in_dir(files)),
                     {"java", "-cp", "{build}", main_class}};
}

std::optional<BuildPlan> compiled_plan(const fs::path& folder, const char* language,
                                       const std::vector<std::string>& extensions,
                                       std::vector<std::string> compiler,
                                       const std::vector<std::string>& after) {
    const std::vector<std::string> files = files_with(folder, extensions);
    if (files.empty()) {
        return std::nullopt;
    }
    compiler = joined(joined(std::move(compiler), in_dir(files)), after);
    return BuildPlan{language, compiler, {"{build}/shop"}};
}

std::optional<BuildPlan> rust_plan(const fs::path& folder) {
    const std::vector<std::string> files = files_with(folder, {".rs"});
    if (files.empty()) {
        return std::nullopt;
    }
    const std::string main_file = entry_file(folder, files, {"fn main ("}, {"main.rs"});
    return BuildPlan{
        "Rust", {"rustc", "-O", "-o", "{build}/shop", "{dir}/" + main_file}, {"{build}/shop"}};
}

// An interpreted program is checked for its syntax only, which writes nothing.
std::optional<BuildPlan> python_plan(const fs::path& folder) {
    const std::vector<std::string> files = files_with(folder, {".py"});
    if (files.empty()) {
        return std::nullopt;
    }
    const std::string main_file =
        entry_file(folder, files, {"__name__ = = '__main__'", "__name__ = = \"__main__\""},
                   {"main.py", "shop.py", "purrvale.py"});
    return BuildPlan{"Python",
                     joined({"python3", "-c",
                             "import ast, sys\n"
                             "for name in sys.argv[1:]:\n"
                             "    with open(name, 'rb') as source:\n"
                             "        ast.parse(source.read(), name)\n"},
                            in_dir(files)),
                     {"python3", "{dir}/" + main_file}};
}

std::optional<BuildPlan> node_plan(const fs::path& folder) {
    const std::vector<std::string> files = files_with(folder, {".js", ".mjs"});
    if (files.empty()) {
        return std::nullopt;
    }
    const std::string main_file =
        entry_file(folder, files, {"process.stdin"}, {"main.js", "shop.js", "index.js"});
    return BuildPlan{
        "Node.js", {"node", "--check", "{dir}/" + main_file}, {"node", "{dir}/" + main_file}};
}

}  // namespace

std::optional<BuildPlan> plan_for_sources(const std::string& folder) {
    fs::path where = folder;
    std::error_code error;
    // A folder that holds one folder and nothing else is the submission's packing.
    std::size_t count = 0;
    fs::path only;
    for (const fs::directory_entry& entry : fs::directory_iterator(where, error)) {
        only = entry.path();
        if (++count > 1) {
            break;
        }
    }
    if (count == 1 && fs::is_directory(fs::symlink_status(only, error))) {
        where = only;
    }
    std::optional<BuildPlan> plan = java_plan(where);
    if (!plan) {
        plan = compiled_plan(where, "C++", {".cpp", ".cc", ".cxx", ".C"},
                             {"c++", "-O2", "-std=c++17", "-o", "{build}/shop"}, {});
    }
    if (!plan) {
        plan = compiled_plan(where, "C", {".c"}, {"cc", "-O2", "-o", "{build}/shop"}, {"-lm"});
    }
    if (!plan) {
        plan = rust_plan(where);
    }
    if (!plan) {
        plan = python_plan(where);
    }
    if (!plan) {
        plan = node_plan(where);
    }
    if (plan && where != fs::path(folder)) {
        // The plan's {dir} is the folder given: the packing folder goes into each path.
        const std::string inner = where.filename().string();
        for (auto* words : {&plan->build, &plan->run}) {
            for (std::string& word : *words) {
                if (word.rfind("{dir}/", 0) == 0) {
                    word.insert(6, inner + "/");
                }
            }
        }
    }
    return plan;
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

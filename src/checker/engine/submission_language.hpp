#pragma once

#include <optional>
#include <string>
#include <vector>

namespace purrvale::check {

// How a submission is built and run: command lines in which "{dir}" stands for its folder and
// "{build}" for its build folder, word by word, so that no name is ever read by a shell.
struct BuildPlan {
    std::string language;              // "C", "C++", "Java", "Python", "Go", "given", ...
    std::vector<std::string> build;    // empty: nothing to build
    std::vector<std::string> run;      // empty: the program is found among what the build made
    std::string tool;                  // what must be on PATH for it, "go"; empty: nothing
    std::string made_in;               // where in the build folder its build makes the program
    std::string copied_from;           // the submission's folder its build copies to made_in
    std::vector<std::string> notices;  // for the teacher: which files were left out, and why
};

// The plan for the sources in `folder`, wherever in it they are: its own Makefile or
// CMakeLists.txt where it has one; else by the kinds of file it holds, the first of Java, C++,
// C, Rust, Go, Python, Node.js, Ruby, Perl, Lua and PHP that it has. None where it holds no
// source the checker knows.
std::optional<BuildPlan> plan_for_sources(const std::string& folder);

// The words of a plan's command with "{dir}" and "{build}" put in.
std::vector<std::string> filled_in(const std::vector<std::string>& words, const std::string& dir,
                                   const std::string& build);

// The extensions the checker knows, for a message: ".c, .cpp, ...".
std::string known_extensions();

}  // namespace purrvale::check

#pragma once

#include <optional>
#include <string>
#include <vector>

namespace purrvale::check {

// How a submission is built and run: command lines in which "{dir}" stands for its folder and
// "{build}" for its build folder, word by word, so that no name is ever read by a shell.
struct BuildPlan {
    std::string language;            // "C", "C++", "Java", "Python", "Rust", "Node.js", "given"
    std::vector<std::string> build;  // empty: nothing to build
    std::vector<std::string> run;
};

// The plan for the sources in `folder`, by the kinds of file it holds: Java, C++, C, Rust,
// Python or Node.js, the first that it has. None where it holds no source the checker knows.
std::optional<BuildPlan> plan_for_sources(const std::string& folder);

// The words of a plan's command with "{dir}" and "{build}" put in.
std::vector<std::string> filled_in(const std::vector<std::string>& words, const std::string& dir,
                                   const std::string& build);

}  // namespace purrvale::check

// The checker started from a test as a teacher starts it: in a folder, with variables of its
// own, as the caller or as a user without root, and judged from outside: its exit status, its
// peak memory, and the files it wrote.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "checker/running/sandbox_protocol_linux.hpp"

namespace purrvale::check::test_support {

struct CheckerStart {
    std::vector<std::string> arguments;                          // after the checker's own path
    std::filesystem::path folder;                                // where it starts
    std::filesystem::path output;                                // its standard output and error
    std::vector<std::pair<std::string, std::string>> variables;  // set besides the test's own
    bool unprivileged = false;  // as the sandbox's user without root, where the test is root
};

struct CheckerEnd {
    int exit_status = -1;
    long peak_kib = 0;  // its resident memory at most
};

inline CheckerEnd run_checker_process(const CheckerStart& start) {
    const pid_t child = fork();
    if (child == 0) {
        const int file = open(start.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        dup2(file, STDOUT_FILENO);
        dup2(file, STDERR_FILENO);
        const int nothing = open("/dev/null", O_RDONLY | O_CLOEXEC);
        dup2(nothing, STDIN_FILENO);
        if (start.unprivileged && getuid() == 0 &&
            (setgroups(0, nullptr) != 0 ||
             setresgid(sandbox::unprivileged_user, sandbox::unprivileged_user,
                       sandbox::unprivileged_user) != 0 ||
             setresuid(sandbox::unprivileged_user, sandbox::unprivileged_user,
                       sandbox::unprivileged_user) != 0)) {
            _exit(126);
        }
        for (const auto& [name, value] : start.variables) {
            setenv(name.c_str(), value.c_str(), 1);
        }
        if (chdir(start.folder.c_str()) != 0) {
            _exit(125);
        }
        std::vector<std::string> words{PURRVALE_CHECK};
        words.insert(words.end(), start.arguments.begin(), start.arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    CheckerEnd end;
    int status = 0;
    rusage usage{};
    if (child > 0 && wait4(child, &status, 0, &usage) == child && WIFEXITED(status)) {
        end.exit_status = WEXITSTATUS(status);
        end.peak_kib = usage.ru_maxrss;
    }
    return end;
}

}  // namespace purrvale::check::test_support

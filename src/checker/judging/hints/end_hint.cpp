/*
 * Turns how a run ended into sentences for a hint. `hint_for_limit` reports a limit of the check
 * that the run hit, taking the first that holds in a fixed order. `how_it_ended` reports a run
 * that ended by itself: its signal or exit status, what its standard error shows, and processes it
 * left behind, joined with blanks. Both functions read only the `RunReport`, and `how_it_ended`
 * looks only at `error_ending`, the kept end of standard error. The tables below are searched
 * front to back, and the first match names the case.
 */
#include "checker/judging/hints/end_hint.hpp"

#include <algorithm>
#include <array>
#include <csignal>
#include <cstring>

#include "checker/judging/hints/hint_text.hpp"

namespace purrvale::check {
namespace {

// Pairs a signal number with its macro name, so that `signal_name` can put the name in front of
// the system's description.
struct SignalName {
    int number;
    const char* name;
};

// Searched by number only. A signal that is not listed gets just its description. Adding an entry
// means raising the 13 in the type, because more initializers than that fail to compile.
constexpr std::array<SignalName, 13> signal_names{{
    {SIGSEGV, "SIGSEGV"},
    {SIGABRT, "SIGABRT"},
    {SIGFPE, "SIGFPE"},
    {SIGBUS, "SIGBUS"},
    {SIGILL, "SIGILL"},
    {SIGKILL, "SIGKILL"},
    {SIGTERM, "SIGTERM"},
    {SIGPIPE, "SIGPIPE"},
    {SIGTRAP, "SIGTRAP"},
    {SIGSYS, "SIGSYS"},
    {SIGXCPU, "SIGXCPU"},
    {SIGXFSZ, "SIGXFSZ"},
    {SIGINT, "SIGINT"},
}};

// What a line of standard error tells of an uncaught exception, and in which language.
struct ExceptionMark {
    // Found anywhere in the error text, not only at a line start. `what` completes the sentence
    // "Standard error shows …".
    std::string_view mark;
    std::string_view what;
};

// The first entry found in the text wins, so an error that holds two marks is named by the earlier
// one. The last entry matches an indented "at" line, so a JavaScript error without "Uncaught " is
// still named.
constexpr std::array<ExceptionMark, 6> exception_marks{{
    {"Traceback (most recent call last):", "a Python traceback"},
    {"Exception in thread \"", "an uncaught Java exception"},
    {"terminate called after throwing", "an uncaught C++ exception"},
    {"panicked at", "a Rust panic"},
    {"Uncaught ", "an uncaught JavaScript exception"},
    {"\n    at ", "an uncaught JavaScript exception"},
}};

// What standard error says the sandbox refused, where a message says so.
struct RefusalMark {
    // Found anywhere in the error text. `what` completes the sentence "Standard error tells of …".
    std::string_view mark;
    std::string_view what;
};

// The first match wins, so the two general messages at the end only name a refusal when no more
// specific message above them is present.
constexpr std::array<RefusalMark, 9> refusal_marks{{
    {"Read-only file system", "a write refused in a read-only folder"},
    {"ReadOnlyFileSystem", "a write refused in a read-only folder"},
    {"Permission denied", "a file it may not open"},
    {"AccessDeniedException", "a file it may not open"},
    {"Network is unreachable", "the network, which the check refuses"},
    {"Temporary failure in name resolution", "the network, which the check refuses"},
    {"Address family not supported", "a kind of socket the check refuses"},
    {"Operation not permitted", "something the check refuses"},
    {"Function not implemented", "something the check refuses"},
}};

// Trailing CR and LF are stripped first, so text ending in a line end gives its last line that has
// text: "a\nb\r\n" gives "b". Text without '\n' is returned whole, and empty text gives empty.
std::string_view last_line(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    const std::size_t start = text.rfind('\n');
    return text.substr(start == std::string_view::npos ? 0 : start + 1);
}

}  // namespace

// `signal_name(SIGSEGV)` gives "SIGSEGV (" plus the system text plus ")". An unlisted number gives
// only the system text, or "an unknown signal" when `strsignal` returns null.
std::string signal_name(int signal) {
    // `strsignal` may reuse its buffer on a later call, so its text is copied into a `std::string`
    // on the next line, before anything else runs.
    const char* text = strsignal(signal);  // NOLINT(concurrency-mt-unsafe): copied at once
    const std::string described = text != nullptr ? std::string(text) : "an unknown signal";
    const auto* known =
        std::find_if(signal_names.begin(), signal_names.end(),
                     [signal](const SignalName& name) { return name.number == signal; });
    return known == signal_names.end() ? described
                                       : std::string(known->name) + " (" + described + ")";
}

// Trailing line ends are dropped, then the loop walks back over at most five line ends. For
// "a\nb\nc\nd\ne\nf\ng\n" it stops at the '\n' before 'c' and keeps "c\nd\ne\nf\ng". After that,
// only the last 320 bytes are kept.
std::string last_error_lines(std::string_view err) {
    constexpr std::size_t most_lines = 5;
    constexpr std::size_t most_bytes = 320;
    while (!err.empty() && err.back() == '\n') {
        err.remove_suffix(1);
    }
    std::size_t start = err.size();
    for (std::size_t lines = 0; lines < most_lines && start > 0; ++lines) {
        const std::size_t previous = err.rfind('\n', start - 1);
        // With no earlier line end, `start` becomes 0 and the whole text is kept. The substr below
        // reads 0 as the start of the text rather than as a line end.
        start = previous == std::string_view::npos ? 0 : previous;
        if (previous == std::string_view::npos) {
            break;
        }
    }
    std::string_view shown = err.substr(start == 0 ? 0 : start + 1);
    // The cut keeps the end of the text, because the last bytes are what the hint wants to show.
    if (shown.size() > most_bytes) {
        shown = shown.substr(shown.size() - most_bytes);
    }
    return visible(shown);
}

// Uses the run's separately kept end when it has one, else the whole error text.
std::string_view error_ending(const RunReport& run) {
    return run.err_end.empty() ? std::string_view(run.err) : std::string_view(run.err_end);
}

// The checks go in a fixed order: memory, processes, file size, time, stopped reading, endless
// output. The first that holds gives the only sentence. A nonzero limit field counts as that limit
// having been hit, and its value is put in the sentence.
std::string hint_for_limit(const RunReport& run, bool wrote_all_the_shop_writes) {
    if (run.limits.memory_mib != 0) {
        return "Every run may use " + std::to_string(run.limits.memory_mib) +
               " MiB of memory at most (--memory). The shop needs a few: does a loop keep "
               "allocating, or an amount read as a size?";
    }
    if (run.limits.processes != 0) {
        return "Every run may have " + std::to_string(run.limits.processes) +
               " processes at most, threads counted (--processes). The shop starts none: does it "
               "start programs in a loop?";
    }
    if (run.limits.file_size_mib != 0) {
        return "No file in the sandbox may grow past " + std::to_string(run.limits.file_size_mib) +
               " MiB, and the shop writes no file at all: does it write to a file in a loop?";
    }
    // A timeout is explained by `run.hang`, the kind of waiting the run was seen in.
    // `wrote_all_the_shop_writes` only changes the opening of the looping case.
    if (run.timed_out) {
        // What a run that did not end was doing says which of its faults it is.
        constexpr const char* pause =
            "the closing pause takes exactly two characters with one \"%c%c\" read (the line end "
            "left behind the last answer, then the Enter), and then the program ends.";
        constexpr const char* loop =
            "at the end of input a read stores nothing, so a loop that waits for a certain "
            "character never ends.";
        // `asleep` and `waits_for_input` share the pause explanation, and `sleeps` and `idle`
        // share the clock explanation.
        switch (run.hang) {
            case HangKind::asleep:
            case HangKind::waits_for_input:
                return std::string("It waits for input that never comes: ") + pause;
            case HangKind::loops:
                return std::string(wrote_all_the_shop_writes
                                       ? "It computes without reading at the closing pause, "
                                         "having written all the shop writes: "
                                       : "It computes without reading, its input all read: ") +
                       loop;
            case HangKind::sleeps:
            case HangKind::idle:
                return "It sleeps on a clock once its input has ended: the shop never waits for "
                       "time to pass, so a sleep or a timer keeps it from ending.";
            // These kinds say nothing sure about the fault, so they break out of the switch and
            // get both explanations below.
            case HangKind::slow_start:
            case HangKind::far:
            case HangKind::unseen:
            case HangKind::over_limit:
            case HangKind::done:
                break;
        }
        return std::string("If it waits at the closing pause: ") + pause + " If it loops: " + loop;
    }
    if (run.stopped_reading) {
        return "It stopped taking its input. Does it wait for something else, such as a "
               "terminal, or run in a loop without reading?";
    }
    if (run.output_capped) {
        return "It writes without end: does a loop go round without reading new input? A read "
               "that finds no number leaves the unread text where it was.";
    }
    return {};
}

// The sentences are built in a fixed order. The signal and the exit status exclude each other
// through `else if`, and then come the exception mark, the sandbox refusal, debugger advice for a
// crash, leftover standard error when nothing else was said, and processes left behind. Each added
// sentence is joined to the ones before with one blank.
std::string how_it_ended(const Failure& failure) {
    const RunReport& run = failure.run;
    const std::string_view err = error_ending(run);
    std::string text;
    // A signal takes precedence. An exit status of 0, or none at all, adds nothing here.
    if (run.end.signal) {
        text = "It crashed with " + signal_name(*run.end.signal) + ".";
    } else if (run.end.exit_status && *run.end.exit_status != 0) {
        text = "It ended with exit status " + std::to_string(*run.end.exit_status) +
               ", where the program must end with exit status 0: main returns 0.";
    }
    const auto* exception =
        std::find_if(exception_marks.begin(), exception_marks.end(),
                     [err](const ExceptionMark& mark) { return contains(err, mark.mark); });
    if (exception != exception_marks.end()) {
        text += (text.empty() ? "" : " ") + std::string("Standard error shows ") +
                std::string(exception->what) + ", whose last line is " + quoted(last_line(err)) +
                ".";
    }
    const auto* refusal =
        std::find_if(refusal_marks.begin(), refusal_marks.end(),
                     [err](const RefusalMark& mark) { return contains(err, mark.mark); });
    if (refusal != refusal_marks.end()) {
        text += (text.empty() ? "" : " ") + std::string("Standard error tells of ") +
                std::string(refusal->what) +
                ". The check's sandbox refuses it (every folder but a small, empty home is "
                "read-only, and there is no network), and the shop needs none of it: it reads "
                "its standard input, writes its standard output, and opens no file.";
    }
    // Both standard-error sentences above begin with "Standard error", so this finds whether
    // either was added. Debugger advice follows only a crash that standard error did not already
    // explain.
    if (run.end.signal && !contains(text, "Standard error")) {
        text += " Run it with the input above under a debugger or a sanitizer to see where.";
    }
    // Reached only when no signal, exit status, exception or refusal sentence was written but the
    // error text is not empty. The hint then quotes the last line of that text.
    if (text.empty() && !err.empty()) {
        text =
            "Nothing is written to standard error; leftover debugging output? Its last line "
            "there is " +
            quoted(last_line(err)) + ".";
    }
    if (run.left_processes) {
        text += (text.empty() ? "" : " ") +
                std::string(
                    "The shop starts no other program; whatever it started must end "
                    "with it.");
    }
    return text;
}

}  // namespace purrvale::check

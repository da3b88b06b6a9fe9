/*
 * Holds the fixed tables of scripted sessions, each a name and the exact standard input to send.
 * Each table is a function-local static, built on the first call and returned by const reference,
 * so every caller shares one unchanging vector. Named and input-end checks carry one input string,
 * watch checks split it into flagged chunks, and terminal checks give it one line at a time.
 */
#include "checker/plan/named_checks.hpp"

namespace purrvale::check {

// Most inputs end with an empty line: the last line break closes the final answer and the next one
// feeds the closing pause, so "q\n\n" types quit and then presses Enter at the pause.
const std::vector<NamedCheck>& named_checks() {
    // Orders used below: 1 food and 1 toy is $7.50, 2 food and 1 toy $11.00, 115 toys $460.00.
    static const std::vector<NamedCheck> checks{
        {"quits at once", "q\n\n"},
        {"quits with a capital Q", "Q\n\n"},
        {"checks out an empty basket", "c\n\n"},
        {"adds cat food and checks out", "a\nf 2\nc\n5\n\n"},
        {"the typical visit", "a\nf 2\na t 1\nc\n5\n\n"},
        {"adds every product", "a f 2\na l 3\na t 1\nq\n\n"},
        {"deletes from the basket", "a f 5\nd f 2\nd t 0\nq\n\n"},
        {"a negative quantity blocks checkout", "d l 2\nc\na l 2\nc\n\n"},
        {"negative amounts add and delete the other way", "a t -1\nd t -1\na f 0\nd l -3\nq\n\n"},
        {"an unknown command is refused", "x\ny z\n?\nq\n\n"},
        {"an unknown product code still takes its amount", "a x 5\nd 7 1\nq\n\n"},
        {"a code and its amount on separate lines", "a\nf\n3\nd\n\nl\n\n1\nq\n\n"},
        {"several answers on one line", "a f 3 d f 1 c 5\n\n"},
        {"characters after an amount are the next command", "a f 3x\nq\n\n"},
        {"white space of every kind is passed over", " \t\n\v\f\r a\t\tf\n\n 2\r\n\n  q\n\n"},
        {"capital letters work like small ones", "A F 2\nD T -1\nA L 1\nC\n5\n\n"},
        {"signs and leading zeros in amounts", "a f +003\nd f -002\na t 007\nq\n\n"},
        {"quantities and amounts wider than their fields", "a f 1000\nd t 100\nd l 5\nq\n\n"},
        {"negative amounts fill the field", "d f 5\nd l 5\nd t 5\nq\n\n"},
        {"a total of zero skips the payment plan", "a f 2\nd f 2\nc\n\n"},
        {"the minimum is capped at the total", "a l 1\nc\n2.2\n\n"},
        {"the minimum is $3.00 for a total of $100.00", "a t 25\nc\n3\n\n"},
        {"the minimum is 2% of a total above $150.24", "a f 5\na l 4\na t 31\nc\n3\n3.01\n\n"},
        {"a payment below the minimum is refused", "a f 2\na t 1\nc\n2.99\n3\n\n"},
        {"zero and negative payments are refused", "a f 2\na t 1\nc\n0\n-5\n3\n\n"},
        {"two payments on one line", "a f 2\na t 1\nc\n1 5\n\n"},
        {"an empty line at the payment prompt", "a f 2\nc\n\n\n5\n\n"},
        {"a payment with cents", "a f 2\na t 1\nc\n3.50\n\n"},
        {"a payment cut to whole cents", "a t 115\nc\n9.199\n9.205\n\n"},
        {"a payment equal to the minimum", "a t 115\nc\n9.20\n\n"},
        {"a long schedule", "a t 37\na l 1\nc\n3\n\n"},
        {"a payment larger than the total", "a f 2\nc\n20\n\n"},
        {"a total owed that the payment divides evenly", "a f 1\na t 1\nc\n3.78\n\n"},
        {"payment forms: a sign, leading zeros, a bare point", "a f 2\nc\n+005.\n\n"},
        {"a payment in cents alone is refused", "a l 1\nc\n.5\n2.20\n\n"},
        {"balances of $1000 and more are shown wide", "a t 500\nc\n40\n\n"},
        {"the largest basket of cat food, paid at once", "a f 6135667\nc\n21474834.50\n\n"},
        {"text after the payment ends the pause", "a f 2\nc\n5x\n"},
        {"a byte of 0xff is an unknown command", "\xff\na f 1\nq\n\n"},
        {"only the six white-space characters are white space", "\x1c\n\x85 \xa0\na \x1f 1\nq\n\n"},
    };
    // The same vector on every call, which lets check_plan compare iterators taken from two
    // separate calls.
    return checks;
}

const std::vector<WatchCheck>& watch_checks() {
    // Each entry is a list of input chunks, and in every entry only the last chunk is flagged
    // true.
    static const std::vector<WatchCheck> checks{
        {"the pause waits for Enter after quit", {{"q\n", false}, {"\n", true}}},
        {"the pause takes what follows quit on its line", {{"qx\n", true}}},
        {"the pause waits for Enter after the payment plan",
         {{"a f 2 a t 1 c\n", false}, {"5\n", false}, {"\n", true}}},
    };
    return checks;
}

const std::vector<TerminalCheck>& terminal_checks() {
    // Each string is one line sent on its own; the first entry is the typical visit from
    // named_checks split at its line ends.
    static const std::vector<TerminalCheck> checks{
        {"on a terminal: the typical visit", {"a\n", "f 2\n", "a t 1\n", "c\n", "5\n", "\n"}},
        {"on a terminal: an unknown product code, its amount on a line of its own",
         {"a\n", "x\n", "5\n", "q\n", "\n"}},
        {"on a terminal: a refused payment", {"a f 2\n", "c\n", "1\n", "5\n", "\n"}},
        {"on a terminal: quit", {"q\n", "\n"}},
    };
    return checks;
}

// The inputs stop at different points: after whole lines, or on a last line without its line end
// that is a command, an amount or a payment.
const std::vector<InputEndCheck>& input_end_checks() {
    // None of these inputs carries the empty line for the closing pause, so the input runs out
    // mid-dialogue or in the pause itself.
    static const std::vector<InputEndCheck> checks{
        {"input ends during the order (what follows is open; it must end)", "a f 2\na t 1\n"},
        {"input ends at the payment prompt (what follows is open; it must end)", "a f 2\nc\n"},
        // A last line without its line end is still a line, as a person piping a file sends it.
        {"input ends after a command with no line end (what follows is open; it must end)",
         "a f 2\nq"},
        {"input ends after an amount with no line end (what follows is open; it must end)",
         "a f 2\na t 1"},
        {"input ends after a payment with no line end (what follows is open; it must end)",
         "a f 2\nc\n5"},
        {"input ends in the closing pause (what follows is open; it must end)", "a f 2\nq\n"},
    };
    return checks;
}

}  // namespace purrvale::check

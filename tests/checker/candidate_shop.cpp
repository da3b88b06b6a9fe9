// The shop as a student might write it, with the C library's scanf and printf. Built as it is,
// it follows the rules to the letter and must agree with the checker everywhere; built with one
// FAULT_... macro it has that one mistake, for the checker to find.
#include <algorithm>
#include <cctype>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#ifndef PRINT_PAYMENT_DETAILS
#define PRINT_PAYMENT_DETAILS 1
#endif

namespace {

#ifdef FAULT_NARROW_AMOUNTS
#define ITEM_AMOUNT "%5.2f"
#else
#define ITEM_AMOUNT "%6.2f"
#endif

#ifdef FAULT_PROMPT_TEXT
const char* const command_prompt =
    "\nEnter A to add to order, D to delete, C to checkout, or Q to quit: ";
#else
const char* const command_prompt =
    "\nEnter A to add to order, D to delete, C to go to checkout, or Q to quit: ";
#endif

// A slow program, not a wrong one: with SLOW_PROMPTS it thinks for 150 ms before each prompt.
void think() {
#ifdef SLOW_PROMPTS
    fflush(stdout);
    const timespec moment{0, 150000000};
    nanosleep(&moment, nullptr);
#endif
}

[[maybe_unused]] bool is_white_space(char c) {
#ifdef FAULT_PYTHON_WHITE_SPACE
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 0x1c && byte <= 0x1f) || byte == 0x85 || byte == 0xa0) {
        return true;  // as str.isspace has it
    }
#endif
    return isspace(static_cast<unsigned char>(c)) != 0;
}

// The next character that is not white space, as an unsigned char; EOF at the end of input.
int read_nonblank_char() {
#ifdef FAULT_LOOPS_AT_END_OF_INPUT
    static char c = ' ';  // at the end of input the last character is read again and again
    static_cast<void>(scanf(" %c", &c));
    return static_cast<unsigned char>(c);
#else
#ifdef FAULT_BYTE_FF_ENDS_INPUT
    char c = ' ';
    do {
        c = static_cast<char>(getchar());  // stored in a char, 0xff equals EOF
        if (c == EOF) {
            return EOF;
        }
    } while (isspace(static_cast<unsigned char>(c)) != 0);
    return static_cast<unsigned char>(c);
#else
    char c = ' ';
    do {
        if (scanf("%c", &c) != 1) {
            return EOF;
        }
    } while (is_white_space(c));
    return static_cast<unsigned char>(c);
#endif
#endif
}

int round_cents(double value) {
    return static_cast<int>(value >= 0.0 ? value + 0.5 : value - 0.5);
}

#ifdef FAULT_SHORT_QUANTITIES
using Quantity = short;  // wraps at 16 bits
#else
using Quantity = int;
#endif

// The order total as a spreadsheet shows it: "2,000.00".
[[maybe_unused]] std::string grouped(int cents) {
    std::string whole = std::to_string(cents / 100);
    for (int at = static_cast<int>(whole.size()) - 3; at > 0; at -= 3) {
        whole.insert(static_cast<size_t>(at), ",");
    }
    char fraction[8];
    snprintf(fraction, sizeof fraction, ".%02d", cents % 100);
    return whole + fraction;
}

int show_basket(int food, int litter, int toys) {
    const int food_amount = food * 350;
    const int litter_amount = litter * 220;
    const int toys_amount = toys * 400;
    const int total = food_amount + litter_amount + toys_amount;
    printf("Your shopping basket contains:\n");
#ifdef FAULT_TAB_IN_STATEMENT
    printf("%3d cat food\t$" ITEM_AMOUNT "\n", food, food_amount / 100.0);
#else
    printf("%3d cat food   $" ITEM_AMOUNT "\n", food, food_amount / 100.0);
#endif
    printf("%3d cat litter  " ITEM_AMOUNT "\n", litter, litter_amount / 100.0);
    printf("%3d cat toys    " ITEM_AMOUNT "\n", toys, toys_amount / 100.0);
#if defined(FAULT_TRAILING_BLANK)
    printf("Order total is $%6.2f. \n", total / 100.0);
#elif defined(FAULT_LOWER_CASE_ORDER_TOTAL)
    printf("order total is $%6.2f.\n", total / 100.0);
#elif defined(FAULT_THOUSANDS_SEPARATOR)
    printf("Order total is $%6s.\n", grouped(total).c_str());
#else
    printf("Order total is $%6.2f.\n", total / 100.0);
#endif
    return total;
}

int take_order() {
    Quantity basket[3] = {0, 0, 0};
    int amount = 0;
    int total = 0;
    printf("Welcome to Purrvale Online.\n");
#ifdef FAULT_GREETING_TWICE
    printf("Welcome to Purrvale Online.\n");
#endif
    for (;;) {
        think();
        printf("%s", command_prompt);
        const int command = read_nonblank_char();
#ifdef FAULT_NO_CAPITAL_Q
        if (command == EOF || command == 'q') {
#else
        if (command == EOF || command == 'q' || command == 'Q') {
#endif
            printf("\nOrder cancelled.  Please visit Purrvale again.\n\n");
            return 0;
        }
        bool finished = false;
        if (command == 'a' || command == 'A' || command == 'd' || command == 'D') {
            const bool add = command == 'a' || command == 'A';
#ifdef FAULT_CRASHES_ON_DELETE
            if (!add) {
                std::raise(SIGSEGV);
            }
#endif
            think();
            printf(add ? "Enter product code: F)ood, L)itter, T)oy and amount to order: "
                       : "Enter product code: F)ood, L)itter, T)oy and amount to delete: ");
            const int code = read_nonblank_char();
#ifdef FAULT_CODES_IN_LOWER_CASE_ONLY
            const int lower = code;
#else
            const int lower = code == EOF ? EOF : tolower(code);
#endif
            const int product = lower == 'f' ? 0 : lower == 'l' ? 1 : lower == 't' ? 2 : -1;
#ifdef FAULT_UNKNOWN_ITEM_BEFORE_AMOUNT
            if (product < 0) {
                printf("Unknown item, please try again.\n");
            }
#endif
#ifdef FAULT_UNKNOWN_ITEM_SKIPS_AMOUNT
            if (product >= 0 && scanf("%d", &amount) != 1) {
                return 0;
            }
#else
            if (scanf("%d", &amount) != 1) {
                return 0;
            }
#endif
            if (product < 0) {
#ifndef FAULT_UNKNOWN_ITEM_BEFORE_AMOUNT
                printf("Unknown item, please try again.\n");
#endif
            } else {
                basket[product] = static_cast<Quantity>(basket[product] + (add ? amount : -amount));
            }
        } else if (command == 'c' || command == 'C') {
            if (basket[0] < 0 || basket[1] < 0 || basket[2] < 0) {
                printf("\nPlease correct your order - one or more item quantities is negative.\n");
            } else {
                finished = true;
            }
        } else {
            printf("Unknown command.  Please try again.\n");
        }
#ifdef FAULT_DROPS_REST_OF_LINE
        for (int c = getchar(); c != '\n' && c != EOF; c = getchar()) {
        }
#endif
#ifdef FAULT_NO_STATEMENT_AFTER_DELETE
        if (command == 'd' || command == 'D') {
            continue;
        }
#endif
        total = show_basket(basket[0], basket[1], basket[2]);
        if (finished) {
#ifdef FAULT_TRACEBACK
            fprintf(stderr,
                    "Traceback (most recent call last):\n  File \"shop.py\", line 88, in "
                    "<module>\n    plan_payments(total)\nNameError: name 'plan_payments' is not "
                    "defined\n");
            exit(1);
#endif
#ifdef FAULT_WRITES_TO_STDERR
            fprintf(stderr, "debug: the total is %d\n", total);
#endif
#ifndef FAULT_NO_LINE_END_AFTER_CHECKOUT
            printf("\n");
#endif
            return total;
        }
    }
}

int interest_on(int balance) {
#if defined(FAULT_INTEREST_ROUNDED_DOWN)
    return static_cast<int>(balance * 1.5 / 100.0);
#else
    return round_cents(balance * 1.5 / 100.0);
#endif
}

int repayment_total(int balance, int payment) {
    [[maybe_unused]] const int order_total = balance;
    int interest = 0;
    int owed = 0;
    while (balance > 0) {
        int principal = payment - interest;
        if (principal > balance) {
            principal = balance;
        }
        owed += principal + interest;
        balance -= principal;
        if (PRINT_PAYMENT_DETAILS) {
#ifdef FAULT_PRINCIPAL_SPELLING
            printf("interest = %6.2f, principal = %6.2f, balance = %6.2f.\n", interest / 100.0,
                   principal / 100.0, balance / 100.0);
#else
            printf("interest = %6.2f, principle = %6.2f, balance = %6.2f.\n", interest / 100.0,
                   principal / 100.0, balance / 100.0);
#endif
        }
#if defined(FAULT_INTEREST_AFTER_PAYMENT)
        interest = interest_on(balance > payment ? balance - payment : 0);
#elif defined(FAULT_INTEREST_ON_ORDER_TOTAL)
        interest = balance > 0 ? interest_on(order_total) : 0;
#else
        interest = interest_on(balance);
#endif
    }
    return owed;
}

// Dollars to whole cents, the fraction of a cent cut; the margin is far below a cent and far
// above the error of the double.
int cents_of(double dollars) {
#if defined(FAULT_PAYMENT_ROUNDED)
    return round_cents(dollars * 100.0);
#elif defined(FAULT_PAYMENT_THROUGH_FLOAT)
    return static_cast<int>(dollars * 100.0);
#else
    return static_cast<int>(dollars * 100.0 + (dollars >= 0.0 ? 1e-6 : -1e-6));
#endif
}

void plan_payments(int total) {
    int minimum = round_cents((static_cast<double>(total) + total) / 100.0);
#ifndef FAULT_MINIMUM_WITHOUT_FLOOR
    if (minimum < 300) {
        minimum = 300;
    }
#endif
    if (minimum > total) {
        minimum = total;
    }
#if defined(FAULT_MINIMUM_IN_CENTS)
    printf("Minimum monthly payment is $%d.00.\n", minimum);
#elif !defined(FAULT_NO_MINIMUM_LINE)
    printf("Minimum monthly payment is $%.2f.\n", minimum / 100.0);
#endif
    think();
    printf("How much do you want to pay each month? ");
    double typed = 0.0;
#ifdef FAULT_PAYMENT_WHOLE_WORD
    // Reads the payment as a word, and a word that is not all number as no answer.
    for (;;) {
        char word[64];
        if (scanf("%63s", word) != 1) {
            return;
        }
        char* end = nullptr;
        typed = strtod(word, &end);
        if (*end == '\0') {
            break;
        }
    }
#elif defined(FAULT_PAYMENT_NO_EXPONENT)
    // Reads the payment's sign, digits and point, and takes no exponent.
    char number[64];
    if (scanf(" %63[-+0-9.]", number) != 1) {
        return;
    }
    typed = strtod(number, nullptr);
#else
    if (scanf("%lf", &typed) != 1) {
        return;
    }
#endif
    int payment = cents_of(typed);
    while (payment < minimum) {
        printf("I'm sorry, the monthly payment must be at least $%.2f.\n", minimum / 100.0);
        think();
        printf("Enter new value for monthly payment: ");
#ifdef FAULT_PROMPT_TWICE_AFTER_REFUSAL
        printf("Enter new value for monthly payment: ");
#endif
        if (scanf("%lf", &typed) != 1) {
            return;
        }
        payment = cents_of(typed);
    }
    const int owed = repayment_total(total, payment);
    int payments = owed / payment;
#ifndef FAULT_PAYMENTS_ROUNDED_DOWN
    if (payments * payment < owed) {
        ++payments;
    }
#endif
#ifdef FAULT_PAYMENTS_BEFORE_TOTAL_OWED
    printf("\nYou will have to make %d payment(s).\n", payments);
    printf("Total amount owed, including interest, is $%.2f.\n\n", owed / 100.0);
#else
    printf("\nTotal amount owed, including interest, is $%.2f.\n", owed / 100.0);
    printf("You will have to make %d payment(s).\n\n", payments);
#endif
}

#if defined(FAULT_LINE_BUFFER_80) || defined(FAULT_NUL_ENDS_LINE) || \
    defined(FAULT_LAST_LINE_NEEDS_LINE_END)
// A program that reads its input a line at a time into a buffer of its own, as many do: its
// standard input is a stream that hands on each line as that program sees it.
FILE* typed = nullptr;

// The next line as that program sees it; false at the end of its input.
bool next_line(std::string& line) {
    char* text = nullptr;
    size_t capacity = 0;
    const ssize_t length = getline(&text, &capacity, typed);
    if (length <= 0) {
        free(text);
        return false;
    }
    line.assign(text, static_cast<size_t>(length));
    free(text);
    const bool ended = line.back() == '\n';
#ifdef FAULT_LINE_BUFFER_80
    // fgets into 81 bytes, and the rest of a longer line thrown away
    if (line.size() > 80) {
        line.resize(80);
        line += '\n';
    }
#endif
#ifdef FAULT_NUL_ENDS_LINE
    // the line taken as a C string: it ends at a NUL byte
    line.resize(std::strlen(line.c_str()));
    line += ended && line.back() != '\n' ? "\n" : "";
#endif
#ifdef FAULT_LAST_LINE_NEEDS_LINE_END
    // a line counts once its line end has come
    if (!ended) {
        return false;
    }
#endif
    static_cast<void>(ended);
    return true;
}

ssize_t read_lines(void*, char* buffer, size_t size) {
    static std::string line;
    static size_t given = 0;
    if (given == line.size()) {
        given = 0;
        if (!next_line(line)) {
            line.clear();
            return 0;
        }
    }
    const size_t count = std::min(size, line.size() - given);
    std::memcpy(buffer, line.data() + given, count);
    given += count;
    return static_cast<ssize_t>(count);
}

void read_a_line_at_a_time() {
    typed = stdin;
#if defined(__APPLE__)
    stdin = funopen(
        nullptr,
        [](void*, char* buffer, int size) {
            return static_cast<int>(read_lines(nullptr, buffer, static_cast<size_t>(size)));
        },
        nullptr, nullptr, nullptr);
#else
    stdin = fopencookie(nullptr, "r", cookie_io_functions_t{read_lines, nullptr, nullptr, nullptr});
#endif
    // Unbuffered, so that every read flushes the prompt, as reading the terminal does.
    setvbuf(stdin, nullptr, _IONBF, 0);
}
#endif

}  // namespace

int main() {
#ifdef SLOW_START
    // A slow program, not a wrong one: it works 3 s of processor time before it reads a thing,
    // as a virtual machine that compiles itself first does.
    const std::clock_t enough = 3 * CLOCKS_PER_SEC;
    while (std::clock() < enough) {
    }
#endif
#ifdef FAULT_WRITES_LOG_FILE
    // A log beside the program, as some write for their own debugging: it ends the program
    // where it cannot be written.
    FILE* log = fopen("purrvale.log", "w");
    if (log == nullptr) {
        perror("purrvale.log");
        abort();
    }
    fclose(log);
    remove("purrvale.log");
#endif
#ifdef FAULT_FOLLOWS_LOCALE
    setlocale(LC_ALL, "");  // numbers as the caller's locale writes them
#endif
#if defined(FAULT_LINE_BUFFER_80) || defined(FAULT_NUL_ENDS_LINE) || \
    defined(FAULT_LAST_LINE_NEEDS_LINE_END)
    read_a_line_at_a_time();
#endif
#ifdef FAULT_OUTPUT_HELD_IN_BUFFER
    static char held[1 << 16];
    setvbuf(stdout, held, _IOFBF, sizeof held);
#endif
    if (PRINT_PAYMENT_DETAILS) {
        printf("This version of the sample program prints payment details.\n");
        printf("Your program does not need to do this.\n\n");
    }
    const int total = take_order();
    if (total > 0) {
        plan_payments(total);
    }
    think();
#ifdef FAULT_NO_FINAL_LINE_END
    printf("\n\nPress Enter to end.");
#else
    printf("\n\nPress Enter to end.\n");
#endif
    char pause[2] = {0, 0};
#ifdef FAULT_PAUSE_READS_ONE_CHARACTER
    static_cast<void>(scanf("%c", &pause[0]));
#else
    static_cast<void>(scanf("%c%c", &pause[0], &pause[1]));
#endif
#ifdef FAULT_HANGS_AT_PAUSE
    while (getchar() != '!') {
    }
#endif
#ifdef FAULT_EXIT_STATUS
    return 1;
#else
    return 0;
#endif
}

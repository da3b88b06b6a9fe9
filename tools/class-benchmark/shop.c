// The shop in C, as a student of a class might hand it in: for tools/benchmark-class.
#include <ctype.h>
#include <stdbool.h>
#include <stdio.h>

static const char* const command_prompt =
    "\nEnter A to add to order, D to delete, C to go to checkout, or Q to quit: ";
static bool is_white_space(char c) {
    // The cast keeps bytes above 127 from reaching isspace as negative values, which the C
    // standard does not allow.
    return isspace((unsigned char)(c)) != 0;
}
// The next character that is not white space, as an unsigned char; EOF at the end of input.
static int read_nonblank_char(void) {
    char c = ' ';
    do {
        // %c takes every character, white space included, so the loop does the skipping.
        if (scanf("%c", &c) != 1) {
            return EOF;
        }
    } while (is_white_space(c));
    // Returned as unsigned char so a high byte stays distinct from the negative EOF.
    return (unsigned char)(c);
}
static int round_cents(double value) {
    // Adds or subtracts 0.5 and lets the conversion cut toward zero, so halves go away from zero:
    // 10.5 gives 11 and -1.5 gives -2.
    return (int)(value >= 0.0 ? value + 0.5 : value - 0.5);
}
typedef int Quantity;
// Prices are in cents: food 350, litter 220, toys 400. For example, 2 food is 700, shown as '
// 7.00'.
static int show_basket(int food, int litter, int toys) {
    const int food_amount = food * 350;
    const int litter_amount = litter * 220;
    const int toys_amount = toys * 400;
    const int total = food_amount + litter_amount + toys_amount;
    printf("Your shopping basket contains:\n");
    printf("%3d cat food   $" "%6.2f" "\n", food, food_amount / 100.0);
    printf("%3d cat litter  " "%6.2f" "\n", litter, litter_amount / 100.0);
    printf("%3d cat toys    " "%6.2f" "\n", toys, toys_amount / 100.0);
    printf("Order total is $%6.2f.\n", total / 100.0);
    return total;
}
static int take_order(void) {
    Quantity basket[3] = {0, 0, 0};
    int amount = 0;
    int total = 0;
    printf("Welcome to Purrvale Online.\n");
    for (;;) {
        printf("%s", command_prompt);
        const int command = read_nonblank_char();
        if (command == EOF || command == 'q' || command == 'Q') {
            printf("\nOrder cancelled.  Please visit Purrvale again.\n\n");
            return 0;
        }
        bool finished = false;
        if (command == 'a' || command == 'A' || command == 'd' || command == 'D') {
            const bool add = command == 'a' || command == 'A';
                printf(add ? "Enter product code: F)ood, L)itter, T)oy and amount to order: "
                       : "Enter product code: F)ood, L)itter, T)oy and amount to delete: ");
            const int code = read_nonblank_char();
            const int lower = code == EOF ? EOF : tolower(code);
            const int product = lower == 'f' ? 0 : lower == 'l' ? 1 : lower == 't' ? 2 : -1;
            // The amount is read even after an unknown code, so 'x 5' consumes the 5. If no number
            // can be read, the order ends with 0 and no cancellation message.
            if (scanf("%d", &amount) != 1) {
                return 0;
            }
            if (product < 0) {
                printf("Unknown item, please try again.\n");
            } else {
                // Deleting adds the negated amount, so a quantity can go below zero, which is only
                // checked at checkout.
                basket[product] = (Quantity)(basket[product] + (add ? amount : -amount));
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
        // The basket is shown after every command, including unknown ones and refused checkouts.
        total = show_basket(basket[0], basket[1], basket[2]);
        if (finished) {
            printf("\n");
            return total;
        }
    }
}
static int interest_on(int balance) {
    // 1.5% of the balance in cents, rounded to the nearest cent: 700 gives 10.5, then 11.
    return round_cents(balance * 1.5 / 100.0);
}
static int repayment_total(int balance, int payment) {
    
    // The first payment carries no interest. Each later one first covers the interest on the
    // balance the previous payment left.
    int interest = 0;
    int owed = 0;
    while (balance > 0) {
        int principal = payment - interest;
        // The last payment is cut to what remains, so the balance ends at exactly 0.
        if (principal > balance) {
            principal = balance;
        }
        owed += principal + interest;
        balance -= principal;
        printf("interest = %6.2f, principle = %6.2f, balance = %6.2f.\n", interest / 100.0,
               principal / 100.0, balance / 100.0);
        interest = interest_on(balance);
    }
    return owed;
}
// Dollars to whole cents, the fraction of a cent cut; the margin is far below a cent and far
// above the error of the double.
static int cents_of(double dollars) {
    // A product such as dollars * 100 can land just below a whole cent. The nudge lifts it over
    // before the conversion cuts the fraction.
    return (int)(dollars * 100.0 + (dollars >= 0.0 ? 1e-6 : -1e-6));
}
static void plan_payments(int total) {
    // total + total over 100 is 2% of the total in cents, rounded, then held at least 300 and at
    // most the total: 1000 gives 20, which is raised to 300.
    int minimum = round_cents(((double)(total) + total) / 100.0);
    if (minimum < 300) {
        minimum = 300;
    }
    if (minimum > total) {
        minimum = total;
    }
    printf("Minimum monthly payment is $%.2f.\n", minimum / 100.0);
    printf("How much do you want to pay each month? ");
    double typed = 0.0;
    // Text or end of input ends the plan here with no message.
    if (scanf("%lf", &typed) != 1) {
        return;
    }
    int payment = cents_of(typed);
    while (payment < minimum) {
        printf("I'm sorry, the monthly payment must be at least $%.2f.\n", minimum / 100.0);
        printf("Enter new value for monthly payment: ");
        if (scanf("%lf", &typed) != 1) {
            return;
        }
        payment = cents_of(typed);
    }
    const int owed = repayment_total(total, payment);
    // Rounds owed / payment up: 1019 at 300 gives 3 with a remainder, so 4 payments.
    int payments = owed / payment;
    if (payments * payment < owed) {
        ++payments;
    }
    printf("\nTotal amount owed, including interest, is $%.2f.\n", owed / 100.0);
    printf("You will have to make %d payment(s).\n\n", payments);
}
int main(void) {
    printf("This version of the sample program prints payment details.\n");
    printf("Your program does not need to do this.\n\n");
    const int total = take_order();
    if (total > 0) {
        plan_payments(total);
    }
    printf("\n\nPress Enter to end.\n");
    // Reads up to two characters, the first of which can be the line end left after the last
    // answer.
    char pause[2] = {0, 0};
    (void)(scanf("%c%c", &pause[0], &pause[1]));
    return 0;
}

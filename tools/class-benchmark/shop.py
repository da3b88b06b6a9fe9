# The shop in Python, as a student of a class might hand it in: for tools/benchmark-class.
import os
import sys

out = sys.stdout
pending = []


def read_byte():
    if pending:
        return pending.pop()
    out.flush()
    b = os.read(0, 1)
    return b[0] if b else None


def unread(b):
    if b is not None:
        pending.append(b)


def is_space(b):
    return b in (9, 10, 11, 12, 13, 32)


def read_nonblank():
    while True:
        b = read_byte()
        if b is None or not is_space(b):
            return b


def read_int():
    b = read_nonblank()
    text = ""
    if b is not None and b in (43, 45):
        text += chr(b)
        b = read_byte()
    while b is not None and 48 <= b <= 57:
        text += chr(b)
        b = read_byte()
    unread(b)
    if text in ("", "+", "-"):
        return None
    value = int(text)
    return max(-2**31, min(2**31 - 1, value))


def read_double():
    b = read_nonblank()
    text = ""
    if b is not None and b in (43, 45):
        text += chr(b)
        b = read_byte()
    digits = 0
    while b is not None and 48 <= b <= 57:
        text += chr(b); digits += 1
        b = read_byte()
    if b == 46:
        text += "."
        b = read_byte()
        while b is not None and 48 <= b <= 57:
            text += chr(b); digits += 1
            b = read_byte()
    if digits and b is not None and b in (69, 101):
        mark = b
        b = read_byte()
        exponent = ""
        if b is not None and b in (43, 45):
            exponent += chr(b)
            b = read_byte()
        if b is not None and 48 <= b <= 57:
            text += chr(mark) + exponent
            while b is not None and 48 <= b <= 57:
                text += chr(b)
                b = read_byte()
    unread(b)
    return float(text) if digits else None


def cents(value):
    return int(value + 0.5) if value >= 0 else int(value - 0.5)


def show_basket(basket):
    amounts = [basket[0] * 350, basket[1] * 220, basket[2] * 400]
    total = sum(amounts)
    out.write("Your shopping basket contains:\n")
    out.write("%3d cat food   $%6.2f\n" % (basket[0], amounts[0] / 100.0))
    out.write("%3d cat litter  %6.2f\n" % (basket[1], amounts[1] / 100.0))
    out.write("%3d cat toys    %6.2f\n" % (basket[2], amounts[2] / 100.0))
    out.write("Order total is $%6.2f.\n" % (total / 100.0))
    return total


def take_order():
    basket = [0, 0, 0]
    out.write("Welcome to Purrvale Online.\n")
    while True:
        out.write("\nEnter A to add to order, D to delete, C to go to checkout, or Q to quit: ")
        command = read_nonblank()
        if command is None or chr(command) in "qQ":
            out.write("\nOrder cancelled.  Please visit Purrvale again.\n\n")
            return 0
        finished = False
        if chr(command) in "aAdD":
            add = chr(command) in "aA"
            out.write("Enter product code: F)ood, L)itter, T)oy and amount to %s: "
                      % ("order" if add else "delete"))
            code = read_nonblank()
            product = {"f": 0, "l": 1, "t": 2}.get(chr(code).lower() if code is not None else "", -1)
            amount = read_int()
            if amount is None:
                return 0
            if product < 0:
                out.write("Unknown item, please try again.\n")
            else:
                basket[product] += amount if add else -amount
        elif chr(command) in "cC":
            if min(basket) < 0:
                out.write("\nPlease correct your order - one or more item quantities is negative.\n")
            else:
                finished = True
        else:
            out.write("Unknown command.  Please try again.\n")
        total = show_basket(basket)
        if finished:
            out.write("\n")
            return total


def plan_payments(total):
    minimum = max(300, cents(2.0 * total / 100.0))
    minimum = min(minimum, total)
    out.write("Minimum monthly payment is $%.2f.\n" % (minimum / 100.0))
    out.write("How much do you want to pay each month? ")
    typed = read_double()
    if typed is None:
        return
    payment = int(typed * 100.0 + (1e-6 if typed >= 0 else -1e-6))
    while payment < minimum:
        out.write("I'm sorry, the monthly payment must be at least $%.2f.\n" % (minimum / 100.0))
        out.write("Enter new value for monthly payment: ")
        typed = read_double()
        if typed is None:
            return
        payment = int(typed * 100.0 + (1e-6 if typed >= 0 else -1e-6))
    balance, interest, owed = total, 0, 0
    while balance > 0:
        principal = min(payment - interest, balance)
        owed += principal + interest
        balance -= principal
        out.write("interest = %6.2f, principle = %6.2f, balance = %6.2f.\n"
                  % (interest / 100.0, principal / 100.0, balance / 100.0))
        interest = cents(balance * 1.5 / 100.0)
    payments = -(-owed // payment)
    out.write("\nTotal amount owed, including interest, is $%.2f.\n" % (owed / 100.0))
    out.write("You will have to make %d payment(s).\n\n" % payments)


if __name__ == "__main__":
    out.write("This version of the sample program prints payment details.\n")
    out.write("Your program does not need to do this.\n\n")
    total = take_order()
    if total > 0:
        plan_payments(total)
    out.write("\n\nPress Enter to end.\n")
    read_byte()
    read_byte()
    out.flush()

// The shop in Java, as a student of a class might hand it in: for tools/benchmark-class.
import java.io.IOException;
import java.io.InputStream;
import java.io.PrintStream;

public class Shop {
    static final InputStream in = System.in;
    static final PrintStream out = new PrintStream(new java.io.FileOutputStream(java.io.FileDescriptor.out), false);
    static int pending = -2;

    static int readByte() {
        if (pending != -2) { int b = pending; pending = -2; return b; }
        out.flush();
        try { return in.read(); } catch (IOException e) { return -1; }
    }
    static void unread(int b) { if (b >= 0) pending = b; }
    static boolean isSpace(int b) { return b == 9 || b == 10 || b == 11 || b == 12 || b == 13 || b == 32; }
    static int readNonblank() { int b; do { b = readByte(); } while (b >= 0 && isSpace(b)); return b; }

    static Long readInt() {
        int b = readNonblank();
        StringBuilder text = new StringBuilder();
        if (b == '+' || b == '-') { text.append((char) b); b = readByte(); }
        int digits = 0;
        while (b >= '0' && b <= '9') { text.append((char) b); digits++; b = readByte(); }
        unread(b);
        if (digits == 0) return null;
        java.math.BigInteger value = new java.math.BigInteger(text.toString());
        java.math.BigInteger max = java.math.BigInteger.valueOf(Integer.MAX_VALUE);
        java.math.BigInteger min = java.math.BigInteger.valueOf(Integer.MIN_VALUE);
        return value.max(min).min(max).longValue();
    }

    static Double readDouble() {
        int b = readNonblank();
        StringBuilder text = new StringBuilder();
        if (b == '+' || b == '-') { text.append((char) b); b = readByte(); }
        int digits = 0;
        while (b >= '0' && b <= '9') { text.append((char) b); digits++; b = readByte(); }
        if (b == '.') {
            text.append('.'); b = readByte();
            while (b >= '0' && b <= '9') { text.append((char) b); digits++; b = readByte(); }
        }
        if (digits > 0 && (b == 'e' || b == 'E')) {
            int mark = b; b = readByte();
            StringBuilder exponent = new StringBuilder();
            if (b == '+' || b == '-') { exponent.append((char) b); b = readByte(); }
            if (b >= '0' && b <= '9') {
                text.append((char) mark).append(exponent);
                while (b >= '0' && b <= '9') { text.append((char) b); b = readByte(); }
            }
        }
        unread(b);
        if (digits == 0) return null;
        if (text.toString().equals(".") || text.toString().equals("+.") || text.toString().equals("-.")) return null;
        return Double.parseDouble(text.toString());
    }

    static long cents(double value) { return value >= 0 ? (long) (value + 0.5) : (long) (value - 0.5); }

    static long showBasket(long[] basket) {
        long food = basket[0] * 350, litter = basket[1] * 220, toys = basket[2] * 400;
        int f = (int) food, l = (int) litter, t = (int) toys;
        int total = f + l + t;
        out.print("Your shopping basket contains:\n");
        out.print(String.format("%3d cat food   $%6.2f\n", (int) basket[0], f / 100.0));
        out.print(String.format("%3d cat litter  %6.2f\n", (int) basket[1], l / 100.0));
        out.print(String.format("%3d cat toys    %6.2f\n", (int) basket[2], t / 100.0));
        out.print(String.format("Order total is $%6.2f.\n", total / 100.0));
        return total;
    }

    static long takeOrder() {
        long[] basket = {0, 0, 0};
        out.print("Welcome to Purrvale Online.\n");
        for (;;) {
            out.print("\nEnter A to add to order, D to delete, C to go to checkout, or Q to quit: ");
            int command = readNonblank();
            if (command < 0 || command == 'q' || command == 'Q') {
                out.print("\nOrder cancelled.  Please visit Purrvale again.\n\n");
                return 0;
            }
            boolean finished = false;
            if (command == 'a' || command == 'A' || command == 'd' || command == 'D') {
                boolean add = command == 'a' || command == 'A';
                out.print(add ? "Enter product code: F)ood, L)itter, T)oy and amount to order: "
                              : "Enter product code: F)ood, L)itter, T)oy and amount to delete: ");
                int code = readNonblank();
                int lower = code >= 'A' && code <= 'Z' ? code + 32 : code;
                int product = lower == 'f' ? 0 : lower == 'l' ? 1 : lower == 't' ? 2 : -1;
                Long amount = readInt();
                if (amount == null) return 0;
                if (product < 0) {
                    out.print("Unknown item, please try again.\n");
                } else {
                    basket[product] = (int) (basket[product] + (add ? amount : -amount));
                }
            } else if (command == 'c' || command == 'C') {
                if (basket[0] < 0 || basket[1] < 0 || basket[2] < 0) {
                    out.print("\nPlease correct your order - one or more item quantities is negative.\n");
                } else {
                    finished = true;
                }
            } else {
                out.print("Unknown command.  Please try again.\n");
            }
            long total = showBasket(basket);
            if (finished) { out.print("\n"); return total; }
        }
    }

    static void planPayments(long total) {
        long minimum = Math.min(Math.max(300, cents(2.0 * total / 100.0)), total);
        out.print(String.format("Minimum monthly payment is $%.2f.\n", minimum / 100.0));
        out.print("How much do you want to pay each month? ");
        Double typed = readDouble();
        if (typed == null) return;
        long payment = (int) (typed * 100.0 + (typed >= 0 ? 1e-6 : -1e-6));
        while (payment < minimum) {
            out.print(String.format("I'm sorry, the monthly payment must be at least $%.2f.\n", minimum / 100.0));
            out.print("Enter new value for monthly payment: ");
            typed = readDouble();
            if (typed == null) return;
            payment = (int) (typed * 100.0 + (typed >= 0 ? 1e-6 : -1e-6));
        }
        long balance = total, interest = 0, owed = 0;
        while (balance > 0) {
            long principal = Math.min(payment - interest, balance);
            owed += principal + interest;
            balance -= principal;
            out.print(String.format("interest = %6.2f, principle = %6.2f, balance = %6.2f.\n",
                                    interest / 100.0, principal / 100.0, balance / 100.0));
            interest = cents(balance * 1.5 / 100.0);
        }
        long payments = (owed + payment - 1) / payment;
        out.print(String.format("\nTotal amount owed, including interest, is $%.2f.\n", owed / 100.0));
        out.print(String.format("You will have to make %d payment(s).\n\n", payments));
    }

    public static void main(String[] args) {
        out.print("This version of the sample program prints payment details.\n");
        out.print("Your program does not need to do this.\n\n");
        long total = takeOrder();
        if (total > 0) planPayments(total);
        out.print("\n\nPress Enter to end.\n");
        readByte();
        readByte();
        out.flush();
    }
}

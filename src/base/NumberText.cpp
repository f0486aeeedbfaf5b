/*
 * Reads numbers typed as text into a sign, whole digits and fraction digits, holds them to a box's
 * shape, and words what such a box accepts. The overload taking an int applies the character rule.
 * The overload taking a TNumberShape calls it with Shape.Decimals, then checks width through
 * WrittenWidth and the least value through Plain and TryStrToFloat. numberTakes builds the refusal
 * text from the same shape with FormatFloat. Separators and the currency sign are the SysUtils
 * globals read at each call.
 */
#include "base/NumberText.h"

#include <cmath>

#include "base/SysUtils.h"

int TTypedNumber::WrittenWidth(int Decimals) const {
    // An empty Whole stands for zero and is written as "0", so it still takes one character.
    // Example: -12.5 with 2 decimals gives 1 + 2 + 3 = 6, as in "-12.50".
    const int whole = Whole.empty() ? 1 : static_cast<int>(Whole.size());
    return (Negative ? 1 : 0) + whole + (Decimals > 0 ? Decimals + 1 : 0);
}

std::string TTypedNumber::Plain() const {
    std::string text = Negative ? "-" : "";
    text += Whole.empty() ? "0" : Whole;
    if (!Fraction.empty())
        text += DecimalSeparator + Fraction;
    return text;
}

bool readTypedNumber(const std::string& S, int MaxDecimals, TTypedNumber& Number) {
    // Trim drops every byte up to a space at both ends, including tabs and line breaks.
    const std::string text = Trim(S);
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    TTypedNumber read;
    size_t i = 0;
    bool minus = false;
    // The sign must come before the currency sign: "-$12" is read, while in "$-12" the "-" fails
    // the digit loop.
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        minus = text[i++] == '-';
    if (!CurrencyString.empty() && text.compare(i, CurrencyString.size(), CurrencyString) == 0)
        i += CurrencyString.size();
    // A separator closes a group: the first of one to three digits, each later one of three.
    int group = 0, digits = 0;
    bool grouped = false;
    for (; i < text.size() && text[i] != DecimalSeparator; ++i) {
        if (digit(text[i])) {
            // Leading zeros are dropped from Whole but still counted in digits, so "0" gives an
            // empty Whole and is still a number.
            if (!read.Whole.empty() || text[i] != '0')
                read.Whole += text[i];
            ++group;
            ++digits;
        } else if (text[i] == ThousandSeparator && group > 0 && group <= 3 && (!grouped || group == 3)) {
            grouped = true;
            group = 0;
        } else {
            return false;
        }
    }
    // The last group must close at three digits too, so "12,34" and "1,23" are refused here.
    if (grouped && group != 3)
        return false;
    // Only plain digits may follow the DecimalSeparator; a group separator there refuses the text.
    if (i < text.size()) {
        for (++i; i < text.size(); ++i) {
            if (!digit(text[i]))
                return false;
            read.Fraction += text[i];
            ++digits;
        }
    }
    // Trailing zeros go before the decimals check, so "1.50" passes with one decimal while
    // "12.345" fails with two.
    while (!read.Fraction.empty() && read.Fraction.back() == '0')
        read.Fraction.pop_back();
    // Text with no digit at all ("", "-", "$", ".") is refused here.
    if (digits == 0 || static_cast<int>(read.Fraction.size()) > MaxDecimals)
        return false;
    // "-0.00" reads as plain zero.
    read.Negative = minus && !(read.Whole.empty() && read.Fraction.empty());
    Number = std::move(read);
    return true;
}

bool readTypedNumber(const std::string& S, const TNumberShape& Shape, TTypedNumber& Number) {
    TTypedNumber read;
    double value = 0;
    // Plain writes the DecimalSeparator that TryStrToFloat reads, so the least check sees the same
    // value.
    if (!readTypedNumber(S, Shape.Decimals, read) || (Shape.Width > 0 && read.WrittenWidth(Shape.Decimals) > Shape.Width) ||
        (Shape.Least && (!TryStrToFloat(read.Plain(), value) || value < *Shape.Least)))
        return false;
    Number = std::move(read);
    return true;
}

std::string numberTakes(const TNumberShape& Shape) {
    const int decimals = Shape.Decimals;
    const std::string kind = Shape.Money ? "an amount" : decimals > 0 ? "a number" : "a whole number";
    const std::string format = "#,##0" + (decimals > 0 ? "." + std::string(decimals, '0') : "");
    std::string largest;
    if (Shape.Width > 0) {
        // Example: Width 10 with 2 decimals leaves 7 whole digits, and 10^7 - 0.01 is formatted as
        // "9,999,999.99".
        const int wholeDigits = Shape.Width - (decimals > 0 ? decimals + 1 : 0);
        largest = FormatFloat(format, std::pow(10.0, wholeDigits) - std::pow(10.0, -decimals));
    }
    if (Shape.Least) {
        const std::string least = FormatFloat(format, *Shape.Least);
        // With Least 1 and Width 3: "a whole number from 1 to 999".
        return largest.empty() ? kind + " of at least " + least : kind + " from " + least + " to " + largest;
    }
    std::string takes = kind + (Shape.Money ? " like 1234.56" : decimals > 0 ? " like 1.5" : " like 12");
    if (!largest.empty())
        takes += ", at most " + largest;
    return takes;
}

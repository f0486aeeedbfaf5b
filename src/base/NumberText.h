#pragma once
// The one rule for numbers typed as text, shared by every number field and
// edit, money or not.
#include <optional>
#include <string>

// A number as a person types it: blanks around it, an optional leading
// sign, an optional CurrencyString, digits with ThousandSeparator only
// between whole groups of three ("1,234.56"), and at most one
// DecimalSeparator followed by no more than MaxDecimals significant digits.
// No exponent, no other character. Anything else ("12,34", "1.234,56",
// "1e3", "12.345" with 2 decimals, "", "abc") is not a number; Number is
// then untouched.
struct TTypedNumber {
    bool Negative = false;  // never for zero
    std::string Whole;      // the digits before the point, no leading zero ("" for none)
    std::string Fraction;   // the digits after it, no trailing zero

    // The characters the number needs written with Decimals decimals: the
    // sign, the whole digits (at least one), the point and the decimals.
    int WrittenWidth(int Decimals) const;
    // "-1234.5": the sign, the digits and the DecimalSeparator before any decimals.
    std::string Plain() const;
};
bool readTypedNumber(const std::string& S, int MaxDecimals, TTypedNumber& Number);

// What a box takes: money or another number, its decimals, the
// characters it is stored in (Width 0: no width holds it) and the least
// value that means something in it (a count of copies starts at 1).
struct TNumberShape {
    bool Money = false;
    int Decimals = 0;
    int Width = 0;
    std::optional<int> Least = std::nullopt;
};
// S read by the rule and held to Shape: no more decimals, no wider, not
// below its least.
bool readTypedNumber(const std::string& S, const TNumberShape& Shape, TTypedNumber& Number);
// What a box of Shape takes, as its refusal says it: the kind of number with
// an example and the largest its width holds ("an amount like 1234.56, at
// most 9,999,999.99"), or the range it takes ("a whole number from 1 to 999").
std::string numberTakes(const TNumberShape& Shape);

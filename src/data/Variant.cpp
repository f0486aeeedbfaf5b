/*
 * Builds Variants holding a date or an array and converts the held value to other types. AsFloat
 * is the shared numeric route: AsInteger, AsBoolean and AsDateTime use it for every kind but a
 * string, which each parses with its own routine. An array converts to nothing and raises
 * EConvertError.
 */
#include "data/Variant.h"

#include <cmath>

#include "base/Exceptions.h"
#include "base/SysUtils.h"

namespace {

// Shared by each conversion of an array, so all of them raise the same EConvertError message.
[[noreturn]] void invalidConversion() { throw EConvertError("Invalid variant type conversion"); }

}  // namespace

Variant Variant::FromDate(TDateTime Value) {
    Variant v;
    v.value_ = Date{Value};
    return v;
}

Variant Variant::Array(std::vector<Variant> Items) {
    Variant v;
    v.value_ = std::move(Items);
    return v;
}

int Variant::ArrayCount() const {
    return IsArray() ? static_cast<int>(std::get<std::vector<Variant>>(value_).size()) : 0;
}

// The bound comes from ArrayCount, which is 0 for a non-array, so any index on a scalar Variant
// raises as well.
const Variant& Variant::Item(int Index) const {
    if (Index < 0 || Index >= ArrayCount()) throw EConvertError("Variant or safe array index out of bounds");
    return std::get<std::vector<Variant>>(value_)[static_cast<size_t>(Index)];
}

std::string Variant::AsString() const {
    switch (VarType()) {
        case varNull: return {};
        case varBoolean: return std::get<bool>(value_) ? "True" : "False";
        case varInteger: return IntToStr(std::get<int>(value_));
        case varDouble: return FloatToStr(std::get<double>(value_));
        case varCurrency: return CurrToStr(std::get<Currency>(value_));
        case varDate: return DateTimeToStr(std::get<Date>(value_).value);
        case varString: return std::get<std::string>(value_);
        case varArray: invalidConversion();
    }
    return {};
}

double Variant::AsFloat() const {
    switch (VarType()) {
        case varNull: return 0;
        // True becomes -1, not 1, so AsInteger on true also gives -1.
        case varBoolean: return std::get<bool>(value_) ? -1 : 0;
        case varInteger: return std::get<int>(value_);
        case varDouble: return std::get<double>(value_);
        case varCurrency: return std::get<Currency>(value_).ToDouble();
        case varDate: return std::get<Date>(value_).value;
        case varString: return StrToFloat(std::get<std::string>(value_));
        case varArray: invalidConversion();
    }
    return 0;
}

// A string goes straight to StrToInt and is not rounded. Every other kind is rounded half away
// from zero by lround: 2.5 gives 3 and -2.5 gives -3.
int Variant::AsInteger() const {
    if (VarType() == varString) return StrToInt(std::get<std::string>(value_));
    return static_cast<int>(std::lround(AsFloat()));
}

// "True" and "False" match in any letter case. Any other string is true when its number is
// non-zero, so "0.0" is false.
bool Variant::AsBoolean() const {
    if (VarType() == varString) {
        const std::string& s = std::get<std::string>(value_);
        if (SameText(s, "True")) return true;
        if (SameText(s, "False")) return false;
        return StrToFloat(s) != 0;
    }
    return AsFloat() != 0;
}

TDateTime Variant::AsDateTime() const {
    if (VarType() == varString) return StrToDateTime(std::get<std::string>(value_));
    return AsFloat();
}

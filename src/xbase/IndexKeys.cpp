/*
 * Turns an index key expression into the numbers of the fields it is built from, and cuts or steps
 * key texts. keyFieldsOf splits the expression at each "+", reduces each term with termField to a
 * bare field name, and maps that name through the caller's FieldNumber.
 */
#include "xbase/IndexKeys.h"

#include <cctype>

#include "base/SysUtils.h"

namespace {

// One term: a field name, bare or in upper(); "" when it is anything else.
std::string termField(std::string term) {
    term = Trim(term);
    std::string upper = UpperCase(term);
    // The prefix is matched in any case, so "upper(Name)" gives "Name"; "UPPERX" leaves "X", which
    // has no brackets and gives "".
    if (upper.rfind("UPPER", 0) == 0) {
        std::string rest = Trim(term.substr(5));
        if (rest.size() < 2 || rest.front() != '(' || rest.back() != ')')
            return "";
        term = Trim(rest.substr(1, rest.size() - 2));
    }
    for (char c : term)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_'))
            return "";
    return term;
}

}  // namespace

std::vector<int> keyFieldsOf(const std::string& Expression, const std::function<int(const std::string&)>& FieldNumber) {
    std::vector<int> fields;
    size_t start = 0;
    // The "<=" lets an empty expression, or one ending in "+", still reach termField("") and so
    // return an empty list.
    while (start <= Expression.size()) {
        size_t plus = Expression.find('+', start);
        size_t length = plus == std::string::npos ? std::string::npos : plus - start;
        std::string name = termField(Expression.substr(start, length));
        int number = name.empty() ? 0 : FieldNumber(name);
        // One term that is not a plain field, or a name FieldNumber maps to 0, empties the whole
        // result: "NAME+DTOS(D)" gives {}.
        if (number == 0)
            return {};
        fields.push_back(number);
        if (plus == std::string::npos)
            break;
        start = plus + 1;
    }
    return fields;
}

std::string PartialKey(const std::string& Key, const std::vector<int>& FieldWidths, int FieldCount) {
    // A count outside 1..size-1 keeps the key whole; widths {10,8} and count 1 give the first 10
    // bytes.
    if (FieldCount <= 0 || FieldCount >= static_cast<int>(FieldWidths.size()))
        return Key;
    size_t length = 0;
    for (int i = 0; i < FieldCount; ++i)
        length += static_cast<size_t>(FieldWidths[i]);
    return Key.substr(0, length);
}

std::string nextKey(std::string Key) {
    // Only the last byte steps: "AB" becomes "AC", and a last byte 0xFF becomes 0x00.
    if (!Key.empty())
        Key.back() = static_cast<char>(static_cast<unsigned char>(Key.back()) + 1);
    return Key;
}

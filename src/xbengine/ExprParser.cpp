/*
 * Turns expression text into a tree of typed nodes and checks the types as the tree is built. The
 * Lexer hands out one token at a time. The Parser keeps the current token as a single lookahead
 * and descends through the precedence levels from .OR. down to primaries, building a node at each
 * operator. Every error anywhere is thrown as a ParseFailure by fail and is caught only in
 * ParseExpression. That function turns it into an ExprStatus and returns null. The field list and
 * settings are only borrowed for the length of one parse.
 */
#include "xbengine/ExprParser.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "xbengine/DateText.h"
#include "xbengine/ExprNumber.h"

namespace xb {

namespace {

// Several spellings share one kind: NotEqual comes from "#", "!=" and "<>", Not from "!" and
// ".NOT.", True from .T. and .Y., and False from .F. and .N.
enum class Tok {
    End, Number, String, Ident, LParen, RParen, Comma, Arrow,
    Plus, Minus, Star, Slash,
    Equal, ExactEqual, NotEqual, Less, Greater, LessEqual, GreaterEqual, Dollar,
    And, Or, Not, True, False,
};

// The position is the zero-based offset of the token's first character; messages add 1 to show it
// one-based. At the end of the input the token keeps kind End, with empty text and the text's
// length as its position.
struct Token {
    Tok kind = Tok::End;
    std::string text;  // identifier (upper case), string contents or number text
    int position = 0;
};

// Carries the error from the throw point, however deep the recursion, up to the single catch in
// ParseExpression.
struct ParseFailure {
    ExprError code;
    std::string message;
    int position;
};

// Never returns, which lets callers such as Lexer::Next end on a fail call without a return
// statement.
[[noreturn]] void fail(ExprError code, std::string message, int position) {
    throw ParseFailure{code, std::move(message), position};
}

// Upper-cases byte by byte, going through unsigned char so that bytes above 127 are not passed as
// negative values. Identifiers and field names both go through it, so name matching ignores case.
std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Identifiers start with a letter or '_' and go on with letters, digits or '_', as the C locale
// classifies them.
bool isIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
// Only the ASCII digits count, whatever the locale.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Scans a string_view it does not own, so the text must outlive the lexer. pos_ only moves
// forward.
class Lexer {
public:
    explicit Lexer(std::string_view text) : text_(text) {}

    // Whitespace is skipped before the position is recorded, so errors point at the offending
    // character itself.
    Token Next() {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_])))
            ++pos_;
        Token t;
        t.position = static_cast<int>(pos_);
        if (pos_ >= text_.size())
            return t;
        char c = text_[pos_];
        char next = pos_ + 1 < text_.size() ? text_[pos_ + 1] : '\0';

        // A number is tried before the dot words, so ".5" lexes as a number while ".and." falls
        // through to DotWord.
        if (isDigit(c) || (c == '.' && isDigit(next)))
            return Number(t);
        if (c == '"' || c == '\'')
            return String(t, c);
        // An identifier runs to its last identifier character and is stored upper-cased: "cust_no"
        // becomes "CUST_NO".
        if (isIdentStart(c)) {
            size_t start = pos_;
            while (pos_ < text_.size() && isIdentChar(text_[pos_]))
                ++pos_;
            t.kind = Tok::Ident;
            t.text = upper(text_.substr(start, pos_ - start));
            return t;
        }
        if (c == '.')
            return DotWord(t);

        // Both helpers advance past the operator and return a copy of t with the kind filled in.
        auto two = [&](Tok kind) { pos_ += 2; t.kind = kind; return t; };
        auto one = [&](Tok kind) { pos_ += 1; t.kind = kind; return t; };
        switch (c) {
        case '(': return one(Tok::LParen);
        case ')': return one(Tok::RParen);
        case ',': return one(Tok::Comma);
        case '+': return one(Tok::Plus);
        // "->" is the alias arrow; a '-' alone is Minus, for binary and unary use alike.
        case '-': return next == '>' ? two(Tok::Arrow) : one(Tok::Minus);
        case '*': return one(Tok::Star);
        case '/': return one(Tok::Slash);
        case '$': return one(Tok::Dollar);
        case '#': return one(Tok::NotEqual);
        // "==" is exact equality, a single '=' is the ordinary Equal.
        case '=': return next == '=' ? two(Tok::ExactEqual) : one(Tok::Equal);
        case '!': return next == '=' ? two(Tok::NotEqual) : one(Tok::Not);
        case '<':
            if (next == '>')
                return two(Tok::NotEqual);
            return next == '=' ? two(Tok::LessEqual) : one(Tok::Less);
        case '>': return next == '=' ? two(Tok::GreaterEqual) : one(Tok::Greater);
        default: break;
        }
        // Any other character, "@" for example, ends the parse here.
        fail(ExprError::Syntax, "Unexpected character '" + std::string(1, c) + "' at position " +
                                    std::to_string(pos_ + 1), t.position);
    }

private:
    // Reads digits and at most one point. "1.5" gives "1.5", and "1." before a space or ')' gives
    // "1.". In "1.and." the point is left in place, since a letter follows it, so the token is "1"
    // and .and. comes next. ".5" gives ".5".
    Token Number(Token t) {
        size_t start = pos_;
        while (pos_ < text_.size() && isDigit(text_[pos_]))
            ++pos_;
        if (pos_ < text_.size() && text_[pos_] == '.') {
            char after = pos_ + 1 < text_.size() ? text_[pos_ + 1] : '\0';
            // "1.and." is the number 1 followed by .and.; "1.5" and "1." are numbers.
            if (isDigit(after)) {
                ++pos_;
                while (pos_ < text_.size() && isDigit(text_[pos_]))
                    ++pos_;
            } else if (!std::isalpha(static_cast<unsigned char>(after))) {
                ++pos_;
            }
        }
        t.kind = Tok::Number;
        t.text = std::string(text_.substr(start, pos_ - start));
        return t;
    }

    // There are no escapes: the string ends at the next copy of the same quote, so the other quote
    // may appear inside, as in 'say "hi"'. Two adjacent quotes give empty text.
    Token String(Token t, char quote) {
        size_t end = text_.find(quote, pos_ + 1);
        if (end == std::string_view::npos)
            fail(ExprError::UnterminatedString,
                 "Unterminated string starting at position " + std::to_string(pos_ + 1), t.position);
        t.kind = Tok::String;
        t.text = std::string(text_.substr(pos_ + 1, end - pos_ - 1));
        pos_ = end + 1;
        return t;
    }

    // Looks for the next point. The distance of at most 4 allows at most three letters between the
    // points: ".AND." has distance 4. Anything else, ".X." or a lone ".", is an error.
    Token DotWord(Token t) {
        // .AND. .OR. .NOT. .T. .F. .Y. .N., in any case.
        size_t end = text_.find('.', pos_ + 1);
        if (end != std::string_view::npos && end - pos_ <= 4) {
            std::string word = upper(text_.substr(pos_ + 1, end - pos_ - 1));
            Tok kind = Tok::End;
            if (word == "AND") kind = Tok::And;
            else if (word == "OR") kind = Tok::Or;
            else if (word == "NOT") kind = Tok::Not;
            else if (word == "T" || word == "Y") kind = Tok::True;
            else if (word == "F" || word == "N") kind = Tok::False;
            if (kind != Tok::End) {
                pos_ = end + 1;
                t.kind = kind;
                return t;
            }
        }
        fail(ExprError::Syntax, "Unexpected '.' at position " + std::to_string(pos_ + 1), t.position);
    }

    std::string_view text_;
    size_t pos_ = 0;
};

// Gives the type names used in mismatch messages. "?" covers a value outside the four enumerators.
const char* typeName(ExprType type) {
    switch (type) {
    case ExprType::Character: return "character";
    case ExprType::Numeric: return "numeric";
    case ExprType::Date: return "date";
    case ExprType::Logical: return "logical";
    }
    return "?";
}

// The name is upper case so it can be compared directly with an identifier token. minArgs and
// maxArgs bound the argument count.
struct FunctionSignature {
    const char* name;
    Function function;
    int minArgs;
    int maxArgs;
};

// TRIM and RTRIM both map to Function::Rtrim. IIF is missing here because ParseCall handles it
// apart.
const FunctionSignature Functions[] = {
    {"UPPER", Function::Upper, 1, 1},     {"DTOS", Function::Dtos, 1, 1},
    {"DTOC", Function::Dtoc, 1, 1},       {"CTOD", Function::Ctod, 1, 1},
    {"STR", Function::Str, 1, 3},         {"LTRIM", Function::Ltrim, 1, 1},
    {"TRIM", Function::Rtrim, 1, 1},      {"RTRIM", Function::Rtrim, 1, 1},
    {"ALLTRIM", Function::Alltrim, 1, 1}, {"SUBSTR", Function::Substr, 2, 3},
    {"LEFT", Function::Left, 2, 2},       {"RIGHT", Function::Right, 2, 2},
    {"DESCEND", Function::Descend, 1, 1}, {"EMPTY", Function::Empty, 1, 1},
    {"VAL", Function::Val, 1, 1},         {"DELETED", Function::Deleted, 0, 0},
    {"RECNO", Function::Recno, 0, 0},
};

// A recursive descent with precedence from lowest to highest: .OR., .AND., .NOT., relations, + and
// -, * and /, unary signs, primaries. The constructor calls Advance once, so token_ always holds
// the token not yet consumed.
class Parser {
public:
    Parser(std::string_view text, const std::vector<FieldInfo>& fields, const Settings& settings)
        : lexer_(text), fields_(fields), settings_(settings) {
        Advance();
    }

    // After the top rule, a ')' left over, as in "a)", is reported as unbalanced. Any other
    // leftover token, as in "a b", is a syntax error.
    NodePtr ParseAll() {
        NodePtr node = ParseOr();
        if (token_.kind == Tok::RParen)
            fail(ExprError::UnbalancedParens,
                 "Unbalanced ')' at position " + std::to_string(token_.position + 1), token_.position);
        if (token_.kind != Tok::End)
            Unexpected();
        return node;
    }

private:
    void Advance() { token_ = lexer_.Next(); }

    // End of input gets its own message, since it has no useful position to show.
    [[noreturn]] void Unexpected() {
        if (token_.kind == Tok::End)
            fail(ExprError::Syntax, "Unexpected end of expression", token_.position);
        fail(ExprError::Syntax, "Syntax error at position " + std::to_string(token_.position + 1),
             token_.position);
    }

    // Bounds the depth of the built tree. Operator chains such as "a+a+a+…" are parsed by loops,
    // not recursion, so Nest never sees them and only this check limits them.
    NodePtr Checked(NodePtr node, int position) {
        if (node->Depth() > MaxTreeDepth)
            fail(ExprError::TooComplex, "Expression too complex", position);
        return node;
    }

    // Nesting guard for the recursive rules.
    struct Nest {
        // Counts the active recursive rules. The destructor also runs while a ParseFailure
        // unwinds. If the constructor itself throws, no destructor runs, but the parse is
        // abandoned at that point anyway.
        explicit Nest(Parser& p) : parser(p) {
            if (++parser.nesting_ > MaxNesting)
                fail(ExprError::TooComplex, "Expression nested too deeply", parser.token_.position);
        }
        ~Nest() { --parser.nesting_; }
        Parser& parser;
    };

    // Builds messages like "Type mismatch: numeric + character", with the left type first.
    [[noreturn]] void Mismatch(const char* what, const ExprNode& left, const ExprNode& right, int position) {
        fail(ExprError::TypeMismatch,
             std::string("Type mismatch: ") + typeName(left.Type()) + " " + what + " " +
                 typeName(right.Type()),
             position);
    }

    // Builds messages like "Type mismatch: .AND. needs logical, not numeric".
    void Expect(const ExprNode& node, ExprType type, const char* what, int position) {
        if (node.Type() != type)
            fail(ExprError::TypeMismatch,
                 std::string("Type mismatch: ") + what + " needs " + typeName(type) + ", not " +
                     typeName(node.Type()),
                 position);
    }

    // Left-associative. The right operand is parsed before either side is type-checked, so a
    // syntax error to the right is reported ahead of a type error on the left. The LogicalNode
    // flag is false here and true in ParseAnd.
    NodePtr ParseOr() {
        NodePtr left = ParseAnd();
        while (token_.kind == Tok::Or) {
            int pos = token_.position;
            Advance();
            NodePtr right = ParseAnd();
            Expect(*left, ExprType::Logical, ".OR.", pos);
            Expect(*right, ExprType::Logical, ".OR.", pos);
            left = Checked(std::make_unique<LogicalNode>(false, std::move(left), std::move(right)), pos);
        }
        return left;
    }

    NodePtr ParseAnd() {
        NodePtr left = ParseNot();
        while (token_.kind == Tok::And) {
            int pos = token_.position;
            Advance();
            NodePtr right = ParseNot();
            Expect(*left, ExprType::Logical, ".AND.", pos);
            Expect(*right, ExprType::Logical, ".AND.", pos);
            left = Checked(std::make_unique<LogicalNode>(true, std::move(left), std::move(right)), pos);
        }
        return left;
    }

    // Recursing on itself lets ".NOT. .NOT. x" nest, and Nest bounds how deep. The same UnaryNode
    // class serves unary minus, but here it is given a logical operand.
    NodePtr ParseNot() {
        if (token_.kind != Tok::Not)
            return ParseRelation();
        Nest nest(*this);
        int pos = token_.position;
        Advance();
        NodePtr operand = ParseNot();
        Expect(*operand, ExprType::Logical, ".NOT.", pos);
        return Checked(std::make_unique<UnaryNode>(std::move(operand)), pos);
    }

    // Writes the operator through op only when it returns true.
    static bool RelationOp(Tok kind, BinaryOp& op) {
        switch (kind) {
        case Tok::Equal: op = BinaryOp::Equal; return true;
        case Tok::ExactEqual: op = BinaryOp::ExactEqual; return true;
        case Tok::NotEqual: op = BinaryOp::NotEqual; return true;
        case Tok::Less: op = BinaryOp::Less; return true;
        case Tok::Greater: op = BinaryOp::Greater; return true;
        case Tok::LessEqual: op = BinaryOp::LessEqual; return true;
        case Tok::GreaterEqual: op = BinaryOp::GreaterEqual; return true;
        case Tok::Dollar: op = BinaryOp::Contains; return true;
        default: return false;
        }
    }

    // Both sides must have the same type. For $ the left side must also be character, so both are
    // character. Every error points at the operator's position.
    NodePtr ParseRelation() {
        NodePtr left = ParseAdditive();
        BinaryOp op;
        while (RelationOp(token_.kind, op)) {
            int pos = token_.position;
            Advance();
            NodePtr right = ParseAdditive();
            if (left->Type() != right->Type())
                Mismatch("compared with", *left, *right, pos);
            if (op == BinaryOp::Contains)
                Expect(*left, ExprType::Character, "$", pos);
            left = Checked(std::make_unique<CompareNode>(op, std::move(left), std::move(right)), pos);
        }
        return left;
    }

    NodePtr ParseAdditive() {
        NodePtr left = ParseMultiplicative();
        while (token_.kind == Tok::Plus || token_.kind == Tok::Minus) {
            bool plus = token_.kind == Tok::Plus;
            int pos = token_.position;
            Advance();
            NodePtr right = ParseMultiplicative();
            left = Checked(MakeAdditive(plus, std::move(left), std::move(right), pos), pos);
        }
        return left;
    }

    // C±C gives a ConcatNode whose flag is true for '-'. N±N gives numeric width 19 with the
    // larger decimals. D+N, D-N and N+D give a date of width 8. D-D gives numeric width 10. All
    // else is a mismatch, so "3 - d" fails while "d - 3" is a date.
    NodePtr MakeAdditive(bool plus, NodePtr left, NodePtr right, int pos) {
        ExprType a = left->Type(), b = right->Type();
        BinaryOp op = plus ? BinaryOp::Add : BinaryOp::Subtract;
        using T = ExprType;
        if (a == T::Character && b == T::Character)
            return std::make_unique<ConcatNode>(!plus, std::move(left), std::move(right));
        if (a == T::Numeric && b == T::Numeric) {
            int decimals = std::max(left->Decimals(), right->Decimals());
            return std::make_unique<ArithmeticNode>(op, T::Numeric, 19, decimals, std::move(left),
                                                    std::move(right));
        }
        if ((a == T::Date && b == T::Numeric) || (plus && a == T::Numeric && b == T::Date))
            return std::make_unique<ArithmeticNode>(op, T::Date, 8, 0, std::move(left), std::move(right));
        if (!plus && a == T::Date && b == T::Date)
            return std::make_unique<ArithmeticNode>(op, T::Numeric, 10, 0, std::move(left),
                                                    std::move(right));
        Mismatch(plus ? "+" : "-", *left, *right, pos);
    }

    // Both operands must be numeric. Multiplying adds the decimals, up to 15: 1.25*2.5 gives
    // 2+1=3. Dividing keeps the larger: 1.25/2.5 gives 2.
    NodePtr ParseMultiplicative() {
        NodePtr left = ParseUnary();
        while (token_.kind == Tok::Star || token_.kind == Tok::Slash) {
            BinaryOp op = token_.kind == Tok::Star ? BinaryOp::Multiply : BinaryOp::Divide;
            int pos = token_.position;
            Advance();
            NodePtr right = ParseUnary();
            if (left->Type() != ExprType::Numeric || right->Type() != ExprType::Numeric)
                Mismatch(op == BinaryOp::Multiply ? "*" : "/", *left, *right, pos);
            int decimals = op == BinaryOp::Multiply
                               ? std::min(15, left->Decimals() + right->Decimals())
                               : std::max(left->Decimals(), right->Decimals());
            left = Checked(std::make_unique<ArithmeticNode>(op, ExprType::Numeric, 19, decimals,
                                                            std::move(left), std::move(right)),
                           pos);
        }
        return left;
    }

    // A unary plus returns its operand with no node of its own. "--x" becomes two nested
    // UnaryNodes.
    NodePtr ParseUnary() {
        if (token_.kind != Tok::Minus && token_.kind != Tok::Plus)
            return ParsePrimary();
        Nest nest(*this);
        bool minus = token_.kind == Tok::Minus;
        int pos = token_.position;
        Advance();
        NodePtr operand = ParseUnary();
        Expect(*operand, ExprType::Numeric, minus ? "unary -" : "unary +", pos);
        if (!minus)
            return operand;
        return Checked(std::make_unique<UnaryNode>(std::move(operand)), pos);
    }

    // A number's decimals are the digits after its point: "12.50" gives 2, "7" and "1." give 0.
    // NumberVal supplies the value.
    NodePtr ParsePrimary() {
        Token t = token_;
        switch (t.kind) {
        case Tok::Number: {
            Advance();
            size_t point = t.text.find('.');
            int decimals = point == std::string::npos ? 0 : static_cast<int>(t.text.size() - point - 1);
            return ConstantNode::MakeNumber(NumberVal(t.text), decimals);
        }
        case Tok::String:
            Advance();
            return ConstantNode::MakeText(t.text);
        case Tok::True:
        case Tok::False:
            Advance();
            return ConstantNode::MakeLogical(t.kind == Tok::True);
        // The inner node is returned as is, so parentheses leave no node in the tree and only
        // steer precedence and nesting.
        case Tok::LParen: {
            Nest nest(*this);
            Advance();
            NodePtr inner = ParseOr();
            if (token_.kind != Tok::RParen) {
                if (token_.kind == Tok::End)
                    fail(ExprError::UnbalancedParens, "Missing ')' for '(' at position " +
                                                          std::to_string(t.position + 1),
                         t.position);
                Unexpected();
            }
            Advance();
            return inner;
        }
        // An identifier followed by '(' is a call. An identifier followed by "->" is an alias,
        // which is skipped unchecked: "CUST->NAME" resolves the field NAME.
        case Tok::Ident:
            Advance();
            if (token_.kind == Tok::LParen)
                return ParseCall(t);
            if (token_.kind == Tok::Arrow) {  // alias->field: the alias is not needed
                Advance();
                if (token_.kind != Tok::Ident)
                    Unexpected();
                t = token_;
                Advance();
            }
            return FieldReference(t);
        // Reached where a value is due but ')' comes, as in "()" or "a+)".
        case Tok::RParen:
            fail(ExprError::Syntax, "Missing value before ')' at position " + std::to_string(t.position + 1),
                 t.position);
        default:
            Unexpected();
        }
    }

    // Field names are upper-cased before comparing, and the first match wins. A field whose type
    // cannot be read fails with its type letter in the message.
    NodePtr FieldReference(const Token& t) {
        for (const FieldInfo& field : fields_) {
            if (upper(field.name) != t.text)
                continue;
            if (!FieldNode::IsReadable(field.type))
                fail(ExprError::UnsupportedField,
                     "Field " + t.text + " of type " + std::string(1, field.type) +
                         " cannot be used in an expression",
                     t.position);
            return std::make_unique<FieldNode>(field);
        }
        fail(ExprError::UnknownField, "Unknown field: " + t.text, t.position);
    }

    // An unknown name fails before its arguments are parsed. Each argument is a full .OR.-level
    // expression. An immediate ')' gives an empty list, while "f(a,)" fails with "Missing value
    // before ')'".
    NodePtr ParseCall(const Token& name) {
        const FunctionSignature* signature = nullptr;
        for (const FunctionSignature& f : Functions)
            if (name.text == f.name)
                signature = &f;
        bool isIif = name.text == "IIF";
        if (!signature && !isIif)
            fail(ExprError::UnknownFunction, "Unknown function: " + name.text, name.position);

        Nest nest(*this);
        Advance();  // "("
        std::vector<NodePtr> args;
        if (token_.kind != Tok::RParen) {
            for (;;) {
                args.push_back(ParseOr());
                if (token_.kind != Tok::Comma)
                    break;
                Advance();
            }
        }
        if (token_.kind != Tok::RParen) {
            if (token_.kind == Tok::End)
                fail(ExprError::UnbalancedParens,
                     "Missing ')' after the arguments of " + name.text, name.position);
            Unexpected();
        }
        Advance();
        int count = static_cast<int>(args.size());
        if (isIif)
            return Checked(MakeIif(std::move(args), name.position), name.position);
        // The count is checked only after every argument has parsed, so syntax errors inside the
        // arguments come first.
        if (count < signature->minArgs || count > signature->maxArgs)
            fail(ExprError::WrongArgumentCount, "Wrong number of arguments for " + name.text,
                 name.position);
        return Checked(MakeCall(*signature, std::move(args), name.position), name.position);
    }

    // Needs exactly three arguments. The condition must be logical, both branches must have the
    // same type, and the result is as wide as the wider branch.
    NodePtr MakeIif(std::vector<NodePtr> args, int pos) {
        if (args.size() != 3)
            fail(ExprError::WrongArgumentCount, "Wrong number of arguments for IIF", pos);
        Expect(*args[0], ExprType::Logical, "IIF", pos);
        if (args[1]->Type() != args[2]->Type())
            Mismatch("or", *args[1], *args[2], pos);
        int width = std::max(args[1]->Width(), args[2]->Width());
        return std::make_unique<IifNode>(std::move(args[0]), std::move(args[1]), std::move(args[2]), width);
    }

    // The value of a constant numeric argument, for sizing results.
    static bool ConstantInt(const std::vector<NodePtr>& args, size_t index, long& value) {
        if (index >= args.size() || !args[index]->IsConstant())
            return false;
        double n = static_cast<const ConstantNode&>(*args[index]).NumberValue();
        // Clamping to ±1e6 before the cast keeps the long conversion in range. Fractions are cut
        // toward zero: 3.9 gives 3, -2.5 gives -2.
        value = n > 1e6 ? 1000000 : (n < -1e6 ? -1000000 : static_cast<long>(n));
        return true;
    }

    // need names the function in type errors. make moves args into the node, so it must be the
    // last use of args. Calls like make(T::Character, args[0]->Width()) work because the width is
    // read as an argument, before the body runs.
    NodePtr MakeCall(const FunctionSignature& signature, std::vector<NodePtr> args, int pos) {
        using T = ExprType;
        auto need = [&](size_t index, T type) {
            Expect(*args[index], type, signature.name, pos);
        };
        auto make = [&](T type, int width, int decimals = 0) -> NodePtr {
            return std::make_unique<FunctionNode>(signature.function, type, width, decimals, std::move(args));
        };
        switch (signature.function) {
        case Function::Upper:
        case Function::Ltrim:
        case Function::Rtrim:
        case Function::Alltrim:
            need(0, T::Character);
            return make(T::Character, args[0]->Width());
        case Function::Dtos:
            need(0, T::Date);
            return make(T::Character, 8);
        case Function::Dtoc:
            need(0, T::Date);
            return make(T::Character, DateTextWidth(settings_));
        case Function::Ctod:
            need(0, T::Character);
            return make(T::Date, 8);
        // Width defaults to 10 and decimals to 0. A width or decimals argument that is not a
        // constant falls back to those defaults. The results are clamped to 1..255 and 0..15, so
        // STR(x, 8, 2) gives width 8 with 2 decimals.
        case Function::Str: {
            for (size_t i = 0; i < args.size(); ++i)
                need(i, T::Numeric);
            long width = 10, decimals = 0;
            if (args.size() > 1 && !ConstantInt(args, 1, width))
                width = 10;
            if (args.size() > 2 && !ConstantInt(args, 2, decimals))
                decimals = 0;
            return make(T::Character, static_cast<int>(std::clamp(width, 1L, 255L)),
                        static_cast<int>(std::clamp(decimals, 0L, 15L)));
        }
        // Width is known only for a constant start. On a 10-wide string, a start of -3 becomes 8,
        // 0 becomes 1, and -20 becomes 1. rest = size-start+1, so a start of 4 leaves 7. A
        // constant count is clamped to rest. Otherwise the width is rest, or the full width when
        // the start is not constant.
        case Function::Substr: {
            need(0, T::Character);
            for (size_t i = 1; i < args.size(); ++i)
                need(i, T::Numeric);
            long size = args[0]->Width(), start = 1, count = 0;
            int width = static_cast<int>(size);
            if (ConstantInt(args, 1, start)) {
                if (start < 0)
                    start = std::max(1L, size + start + 1);
                if (start == 0)
                    start = 1;
                long rest = std::max(0L, size - start + 1);
                width = static_cast<int>(rest);
                if (args.size() > 2)
                    width = ConstantInt(args, 2, count) ? static_cast<int>(std::clamp(count, 0L, rest))
                                                        : static_cast<int>(rest);
            }
            return make(T::Character, width);
        }
        // A constant count is clamped to 0..the argument's width. Otherwise the result keeps the
        // full width.
        case Function::Left:
        case Function::Right: {
            need(0, T::Character);
            need(1, T::Numeric);
            long n = 0;
            int width = args[0]->Width();
            if (ConstantInt(args, 1, n))
                width = static_cast<int>(std::clamp(n, 0L, static_cast<long>(width)));
            return make(T::Character, width);
        }
        // No type check: a date gives numeric width 10, and any other type keeps its own type,
        // width and decimals.
        case Function::Descend: {
            T type = args[0]->Type();
            if (type == T::Date)
                return make(T::Numeric, 10);
            return make(type, args[0]->Width(), args[0]->Decimals());
        }
        // Takes an argument of any type.
        case Function::Empty:
            return make(T::Logical, 1);
        case Function::Val:
            need(0, T::Character);
            return make(T::Numeric, 10);
        case Function::Deleted:
            return make(T::Logical, 1);
        case Function::Recno:
            return make(T::Numeric, 10);
        }
        // Reached only for a Function value the switch does not list.
        fail(ExprError::UnknownFunction, std::string("Unknown function: ") + signature.name, pos);
    }

    // The references in fields_ and settings_ must outlive the parser. ParseExpression keeps both
    // alive for the whole parse.
    Lexer lexer_;
    Token token_;
    const std::vector<FieldInfo>& fields_;
    const Settings& settings_;
    // Counts the Nest guards active at this moment.
    int nesting_ = 0;
};

}  // namespace

// Resets status first. The length and whitespace-only checks run before any lexing and report
// position 0. Every failure returns null with the code, message and zero-based position in status.
// Only ParseFailure is caught, so other exceptions pass through to the caller.
NodePtr ParseExpression(std::string_view text, const std::vector<FieldInfo>& fields,
                        const Settings& settings, ExprStatus& status) {
    status = ExprStatus{};
    if (text.size() > MaxExpressionLength) {
        status = {ExprError::TooComplex, "Expression too long", 0};
        return nullptr;
    }
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        status = {ExprError::Empty, "Expression is empty", 0};
        return nullptr;
    }
    try {
        Parser parser(text, fields, settings);
        return parser.ParseAll();
    } catch (const ParseFailure& failure) {
        status = {failure.code, failure.message, failure.position};
        return nullptr;
    }
}

}  // namespace xb

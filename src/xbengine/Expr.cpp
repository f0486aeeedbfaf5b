/*
 * Compiles expression text into a node tree through ParseExpression, then records two facts
 * callers ask about often: whether the whole tree is one field, and which record bytes the tree
 * reads. Each evaluation call wraps the record and settings in an EvalContext and asks the root
 * for the value of its own type, converting it to the form the caller wants. KeyText differs from
 * EvalString only in padding or cutting character results to Width() and in giving logicals as one
 * letter.
 */
#include "xbengine/Expr.h"

#include <cstring>

#include "xbengine/DateText.h"
#include "xbengine/ExprNodes.h"
#include "xbengine/ExprNumber.h"
#include "xbengine/ExprParser.h"

namespace xb {

std::unique_ptr<Expression> Expression::Compile(std::string_view text, const std::vector<FieldInfo>& fields,
                                                const Settings& settings, ExprStatus& status) {
    NodePtr root = ParseExpression(text, fields, settings, status);
    // A null root means the parse failed; the parser was handed status, so nothing more is set
    // here.
    if (!root)
        return nullptr;
    return std::unique_ptr<Expression>(new Expression(std::string(text), std::move(root)));
}

Expression::Expression(std::string text, std::unique_ptr<ExprNode> root)
    : text_(std::move(text)), root_(std::move(root)) {
    // Only a field node answers Field() with non-null, so this holds exactly when the root is a
    // bare field reference; the FieldInfo is copied so BareField stays valid for the Expression's
    // lifetime.
    if (const FieldInfo* field = root_->Field()) {
        isBareField_ = true;
        bareField_ = *field;
    }
    // Collects every byte span any node in the tree depends on; a field used twice adds its span
    // twice, which only makes ReadsSame compare it twice.
    root_->AddReads(reads_);
}

Expression::~Expression() = default;

ExprType Expression::Type() const { return root_->Type(); }
int Expression::Width() const { return root_->Width(); }
int Expression::Decimals() const { return root_->Decimals(); }
const FieldInfo* Expression::BareField() const { return isBareField_ ? &bareField_ : nullptr; }

// Compares the two records only at the collected spans, e.g. a field at offset 1 and width 10
// compares bytes 1..10. With no spans (constants only) any two records count as the same.
bool Expression::ReadsSame(const char* one, const char* other) const {
    for (const ByteSpan& span : reads_)
        if (std::memcmp(one + span.offset, other + span.offset, static_cast<size_t>(span.width)) != 0)
            return false;
    return true;
}

std::string Expression::EvalString(const RecordView& record, const Settings& settings) {
    EvalContext ctx{record, settings};
    switch (root_->Type()) {
    case ExprType::Character: return std::string(root_->Text(ctx));
    case ExprType::Numeric: return NumberStr(root_->Number(ctx), Width(), Decimals());
    case ExprType::Date: return JulianToDate(root_->Day(ctx));
    case ExprType::Logical: return root_->Logical(ctx) ? ".T." : ".F.";
    }
    // Reached only if the type holds a value outside the four enumerators.
    return {};
}

double Expression::EvalNumber(const RecordView& record, const Settings& settings) {
    EvalContext ctx{record, settings};
    if (root_->Type() == ExprType::Date)
        return static_cast<double>(root_->Day(ctx));
    // Character and logical results read as 0.
    return root_->Type() == ExprType::Numeric ? root_->Number(ctx) : 0;
}

bool Expression::EvalLogical(const RecordView& record, const Settings& settings) {
    EvalContext ctx{record, settings};
    return root_->Type() == ExprType::Logical && root_->Logical(ctx);
}

long Expression::EvalDate(const RecordView& record, const Settings& settings) {
    EvalContext ctx{record, settings};
    return root_->Type() == ExprType::Date ? root_->Day(ctx) : 0;
}

std::string Expression::KeyText(const RecordView& record, const Settings& settings) {
    EvalContext ctx{record, settings};
    switch (root_->Type()) {
    case ExprType::Character: {
        std::string key(root_->Text(ctx));
        // Pads with blanks or cuts to the fixed width, e.g. width 10: "abc" becomes "abc" plus 7
        // blanks, and a 12-byte text loses its last 2 bytes.
        key.resize(static_cast<size_t>(Width()), ' ');
        return key;
    }
    case ExprType::Numeric: return NumberStr(root_->Number(ctx), Width(), Decimals());
    case ExprType::Date: return JulianToDate(root_->Day(ctx));
    case ExprType::Logical: return root_->Logical(ctx) ? "T" : "F";
    }
    return {};
}

}  // namespace xb

/*
 * C-style calls that compile and evaluate expressions against the selected work area and set that
 * area's filter. Each call compiles afresh through compileForCurrent or setAreaFilter, which write
 * the outcome into lastStatus for LastExpressionStatus to report. Texts handed back as const char*
 * go through the returned ring. A filter is compiled part by part, installed as the area's
 * visibility test holding it by shared_ptr, and noted by area address in the filters() table
 * through a weak_ptr, so xb_DBFilter can report its text without keeping it alive.
 */
#include "xbengine/ExprCalls.h"

#include <map>
#include <memory>

#include "xbengine/CallText.h"
#include "xbengine/Engine.h"
#include "xbengine/Expr.h"
#include "xbengine/WorkArea.h"

using xb::Engine;
using xb::ExprStatus;
using xb::Expression;
using xb::WorkArea;
using xb::textArg;

namespace {

// Status of the most recent compile or filter call; every compile here overwrites it.
ExprStatus lastStatus;

// The texts this set of calls returns.
xb::TextRing<8> returned;

// A filter is owned by the visibility test it installs in its work area, so
// it goes away with the area or when the test is replaced. The table here
// only remembers it for xb_DBFilter, through a weak reference.
struct AreaFilter {
    std::string text;
    struct Part {
        std::unique_ptr<Expression> expression;
        bool exact = false;
    };
    std::vector<Part> parts;

    // Every part must be true, and evaluation stops at the first false one. A part marked exact
    // runs with a copy of the settings that has exact on, so its text comparisons ignore the
    // current setting; other parts follow it.
    bool Visible(const xb::RecordView& record, const xb::Settings& settings) const {
        for (const Part& part : parts) {
            bool visible;
            if (part.exact && !settings.exact) {
                xb::Settings exact = settings;
                exact.exact = true;
                visible = part.expression->EvalLogical(record, exact);
            } else {
                visible = part.expression->EvalLogical(record, settings);
            }
            if (!visible)
                return false;
        }
        return true;
    }
};

// Empty or whitespace-only text, treated as a missing filter part.
bool blank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

std::map<const WorkArea*, std::weak_ptr<AreaFilter>>& filters() {
    static std::map<const WorkArea*, std::weak_ptr<AreaFilter>> table;
    return table;
}

// An entry whose filter is gone (its visibility test was replaced or the area went away) is erased
// when found here.
std::shared_ptr<AreaFilter> filterOf(const WorkArea& area) {
    auto it = filters().find(&area);
    if (it == filters().end())
        return nullptr;
    std::shared_ptr<AreaFilter> filter = it->second.lock();
    if (!filter)
        filters().erase(it);
    return filter;
}

// Compiles over the selected area's fields (none when no table is open).
std::unique_ptr<Expression> compileForCurrent(const char* text) {
    // With no table open the text is compiled against an empty field list.
    static const std::vector<xb::FieldInfo> noFields;
    WorkArea* area = Engine::Instance().Current();
    auto expr = Expression::Compile(textArg(text), area ? area->fields() : noFields,
                                    Engine::Instance().settings(), lastStatus);
    return expr;
}

// Installs (or clears, when every part is blank) the filter of a work area.
bool setAreaFilter(WorkArea& area, const std::vector<xb::FilterPart>& parts, ExprStatus& status) {
    // Reset first, so a success leaves no earlier error behind.
    status = ExprStatus{};
    std::vector<const xb::FilterPart*> given;
    for (const xb::FilterPart& part : parts)
        if (!blank(part.text))
            given.push_back(&part);
    // Every part blank: the table entry and the visibility test are both removed.
    if (given.empty()) {
        filters().erase(&area);
        area.SetVisibility(nullptr);
        return true;
    }
    const xb::Settings& settings = Engine::Instance().settings();
    auto filter = std::make_shared<AreaFilter>();
    for (const xb::FilterPart* part : given) {
        auto expression = Expression::Compile(part->text, area.fields(), settings, status);
        // Nothing is installed until every part has compiled as logical, so on a failure the area
        // keeps its previous filter.
        if (!expression)
            return false;
        if (expression->Type() != xb::ExprType::Logical) {
            status = {xb::ExprError::TypeMismatch, "A filter must be a logical expression", 0};
            return false;
        }
        filter->parts.push_back({std::move(expression), part->exact});
        // One part keeps its text as given; several are joined, e.g. "a" and "b": the first gives
        // "(a)", the second appends " .and. (b)", making "(a) .and. (b)".
        if (given.size() == 1)
            filter->text = part->text;
        else
            filter->text += (filter->text.empty() ? "(" : " .and. (") + part->text + ")";
    }
    filters()[&area] = filter;
    // The test owns the filter through the captured shared_ptr; settings are captured by reference
    // to the engine's own settings, so later changes to them apply to the installed filter.
    area.SetVisibility([filter, &settings](const xb::RecordView& record) { return filter->Visible(record, settings); });
    return true;
}

std::string areaFilterText(const WorkArea& area) {
    std::shared_ptr<AreaFilter> filter = filterOf(area);
    return filter ? filter->text : std::string();
}

// An empty RecordView when no table is open.
xb::RecordView currentRecord() {
    WorkArea* area = Engine::Instance().Current();
    return area ? area->view() : xb::RecordView{};
}

}  // namespace

// The type code of the expression, or XB_EXPR_INVALID when it fails to compile, with the reason in
// lastStatus.
int xb_EvalTest(const char* expression) {
    auto expr = compileForCurrent(expression);
    if (!expr)
        return XB_EXPR_INVALID;
    switch (expr->Type()) {
    case xb::ExprType::Character: return XB_EXPR_CHARACTER;
    case xb::ExprType::Numeric: return XB_EXPR_NUMERIC;
    case xb::ExprType::Logical: return XB_EXPR_LOGICAL;
    case xb::ExprType::Date: return XB_EXPR_DATE;
    }
    return XB_EXPR_INVALID;
}

const char* xb_EvalString(const char* expression) {
    auto expr = compileForCurrent(expression);
    // A failed compile gives an empty text rather than null.
    if (!expr)
        return returned.keep(std::string());
    return returned.keep(expr->EvalString(currentRecord(), Engine::Instance().settings()));
}

int xb_EvalLogical(const char* expression) {
    auto expr = compileForCurrent(expression);
    if (!expr)
        return 0;
    // Non-logical results give 0, as EvalLogical reads them as false.
    return expr->EvalLogical(currentRecord(), Engine::Instance().settings()) ? 1 : 0;
}

int xb_SetFilter(const char* expression) {
    WorkArea* area = Engine::Instance().Current();
    if (!area) {
        lastStatus = {xb::ExprError::NoTable, "No table is open", 0};
        return 0;
    }
    // One part, not exact.
    return setAreaFilter(*area, {{textArg(expression), false}}, lastStatus) ? 1 : 0;
}

int xb_Query(const char* expression) { return xb_SetFilter(expression); }

const char* xb_DBFilter() {
    WorkArea* area = Engine::Instance().Current();
    return returned.keep(area ? areaFilterText(*area) : std::string());
}

int xb_QueryRecCount() {
    WorkArea* area = Engine::Instance().Current();
    // Count runs under GuardedMove, so an index failure is recovered, retried, and finally run in
    // record order.
    return area ? static_cast<int>(xb::GuardedMove([area] { return area->Count(); })) : 0;
}

namespace xb {

const ExprStatus& LastExpressionStatus() { return lastStatus; }

// Like xb_SetFilter, but callers may pass several parts and mark some of them exact.
bool SetFilterParts(const std::vector<FilterPart>& parts) {
    WorkArea* area = Engine::Instance().Current();
    if (!area) {
        lastStatus = {ExprError::NoTable, "No table is open", 0};
        return false;
    }
    return setAreaFilter(*area, parts, lastStatus);
}

}  // namespace xb

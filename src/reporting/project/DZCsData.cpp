/*
 * Provides the data-aware report components: text and memo controls that print a data field, a
 * section that prints another section in its place chosen by the field's value, and the
 * calculation components. Calculation uses subscriptions: a TDuzuCalcController fires CalcNewData
 * and then CalcInitData when printed. Each TDuzuCalcCore that names it as Controller or
 * Initializer adds its source field's number to its total or restarts the total. TDuzuCalcTotal
 * and TDuzuCalcOp pass their formatted value on to a project parameter and a PIVar of the active
 * report, except during a trial layout run. References to other components are cleared through
 * opRemove notifications, and the end of the file registers each class's streamed properties and
 * the classes themselves.
 */
#include "reporting/project/DZCsData.h"

#include <algorithm>
#include <vector>

#include "base/DateTime.h"
#include "base/SysUtils.h"
#include "reporting/project/DZData.h"
#include "reporting/project/DZProj.h"
#include "reporting/project/DesignerUtils.h"
#include "reporting/project/DuzuProperties.h"

namespace {

// Event names used both for Subscribe/Unsubscribe and for firing, so a controller's Fire and a
// core's CalcNotify must use these same strings.
const char* const kCalcNewData = "CalcNewData";
const char* const kCalcInitData = "CalcInitData";

// The number in an expression's text (0 when there is none).
double expressionNumber(const std::string& Expression, TDuzuDataView* View) {
    // A field of the view whose name is the whole expression is read directly. Otherwise the
    // expression's text is filtered and parsed, and StrToFloatDef gives 0 when it doesn't parse.
    if (View != nullptr) {
        TDuzuDataField* field = View->FindField(Expression);
        if (field != nullptr) return field->AsFloat();
    }
    return StrToFloatDef(FilterNumber(dataTextExpression(Expression, View)), 0);
}

// An empty format takes the default conversion. dtDateTimeFmt treats Value as a date-time; every
// other display type formats it as a plain number.
std::string numberText(double Value, const std::string& Format, TDuzuDisplayType Type) {
    if (Type == dtDateTimeFmt) return Format.empty() ? DateTimeToStr(Value) : FormatDateTime(Format, Value);
    return Format.empty() ? FloatToStr(Value) : FormatFloat(Format, Value);
}

}  // namespace

namespace {

// A linked calc variable wins over a data field, which wins over the constant Value. The operand's
// own function is then applied to whichever was taken, so with no CalcVar and DataField set, the
// field's number goes through Function.
double operandValue(const TDuzuCalcOp::Operand& Source) {
    double value = Source.Value;
    if (Source.CalcVar != nullptr)
        value = Source.CalcVar->Value();
    else if (!Source.DataField.empty())
        value = expressionNumber(Source.DataField, dynamic_cast<TDuzuDataView*>(Source.DataView));
    return applyCalcFunction(Source.Function, value);
}

// Writes Text to the named project parameter and to the PIVar of the active report. An empty name
// skips that destination, and nothing is written without a project manager.
void handOn(const std::string& DestParam, const std::string& DestPIVar, const std::string& Text) {
    if (DuzuTrialRunning()) return;  // a layout only being tried hands on nothing
    if (ProjectManager == nullptr) return;
    if (!DestParam.empty()) ProjectManager->SetParamValue(DestParam, Text);
    // A PIVar destination also needs an active report; without one only the parameter is set.
    if (!DestPIVar.empty() && ProjectManager->ActiveReport() != nullptr)
        ProjectManager->ActiveReport()->PIVars()->SetValues(DestPIVar, Text);
}

}  // namespace

// ---------------------------------------------------------------------------

TDuzuDataText::TDuzuDataText(TComponent* AOwner) : TDuzuText(AOwner), TDuzuFieldLink(this) { SetTruncate(true); }

void TDuzuDataText::SetLookupDataView(TDuzuProjectItem* Value) { lookupDataView_.set(Value); }

// With no lookup view, or an empty LookupField or LookupDisplay, the plain field text prints.
std::string TDuzuDataText::PrintText() {
    auto* lookup = dynamic_cast<TDuzuDataView*>(lookupDataView_.get());
    if (lookup == nullptr || lookupField_.empty() || lookupDisplay_.empty()) return fieldText();
    // When the lookup view is the field's own view, the display field is read from its current
    // record instead of being searched; a missing display field prints LookupInvalid.
    if (lookup == fieldView()) {
        TDuzuDataField* display = lookup->FindField(lookupDisplay_);
        return display != nullptr ? display->AsString() : lookupInvalid_;
    }
    std::string value = fieldText();
    // Otherwise the field's text is the key, handed to LookupText with the field to search, the
    // field to show and LookupInvalid.
    return lookup->LookupText(lookupField_, value, lookupDisplay_, lookupInvalid_);
}

// ---------------------------------------------------------------------------

TDuzuDataView* TDuzuDataMemo::MergeView() const { return fieldView(); }

void TDuzuDataMemo::LoadText(TMemoBuf& Buffer) {
    std::string text = fieldText();
    // ContainsRTF decides whether the buffer takes the field text as RTF or as plain text.
    if (containsRTF_)
        Buffer.SetRTF(text);
    else
        Buffer.SetText(text);
}

// ---------------------------------------------------------------------------

TDuzuDataMirrorSection::TDuzuDataMirrorSection(TComponent* AOwner)
    : TDuzuSection(AOwner), TDuzuFieldLink(this), dataMirrors_(std::make_unique<TDuzuPersistentList>()) {}

// assignItems empties this list and rebuilds it through AddDataMirror, so each copied mirror also
// sets up the free notification for its section. Assigning the list to itself leaves it as is.
void TDuzuDataMirrorSection::SetDataMirrors(TDuzuPersistentList* Value) {
    dataMirrors_->assignItems<TDuzuDataMirror>(Value, [this](const TDuzuDataMirror& Mirror) {
        AddDataMirror(Mirror.DataValue(), Mirror.SectionMirror(), Mirror.IsDefault());
    });
}

TDuzuDataMirror* TDuzuDataMirrorSection::AddDataMirror(const std::string& DataValue, TDuzuSection* SectionMirror,
                                                       bool IsDefault) {
    auto* mirror = new TDuzuDataMirror();
    mirror->SetDataValue(DataValue);
    mirror->SetSectionMirror(SectionMirror);
    mirror->SetIsDefault(IsDefault);
    // FreeNotification makes the section notify this one when it is freed, so Notification can
    // clear the stale SectionMirror.
    if (SectionMirror != nullptr) SectionMirror->FreeNotification(this);
    dataMirrors_->Add(mirror);
    return mirror;
}

// Only removals matter. Each mirror that points at the removed component is left without a
// section, and SelectedMirror then returns nullptr for it.
void TDuzuDataMirrorSection::Notification(TComponent* AComponent, TOperation Operation) {
    TDuzuSection::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    for (int i = 0; i < dataMirrors_->Count(); ++i)
        if (auto* mirror = dynamic_cast<TDuzuDataMirror*>(dataMirrors_->Item(i));
            mirror != nullptr && mirror->SectionMirror() == AComponent)
            mirror->SetSectionMirror(nullptr);
}

// The first mirror whose DataValue equals the field's text wins: exact comparison with
// CompareCase, case-insensitive otherwise. With no match, the first IsDefault mirror is used.
// Example: mirrors "A"→S1 and default→S2, and the field reads "b"; there is no match, so S2 is
// chosen. No match and no default gives nullptr.
TDuzuSection* TDuzuDataMirrorSection::SelectedMirror() const {
    const std::string text = fieldText();
    TDuzuDataMirror* fallback = nullptr;
    for (int i = 0; i < dataMirrors_->Count(); ++i) {
        auto* mirror = dynamic_cast<TDuzuDataMirror*>(dataMirrors_->Item(i));
        if (mirror == nullptr) continue;
        if (mirror->IsDefault() && fallback == nullptr) fallback = mirror;
        if (compareCase_ ? mirror->DataValue() == text : SameText(mirror->DataValue(), text))
            return mirror->SectionMirror();
    }
    return fallback != nullptr ? fallback->SectionMirror() : nullptr;
}

// Follows the choice while it is itself a mirror section, so one mirror section can pick another,
// which picks again. Example: this→S1→this stops at S1 because this was already seen. A nullptr
// selection keeps the current section.
TDuzuSection* TDuzuDataMirrorSection::ChosenSection() {
    TDuzuSection* chosen = this;
    std::vector<TDuzuSection*> seen{this};
    while (auto* mirrorSection = dynamic_cast<TDuzuDataMirrorSection*>(chosen)) {
        TDuzuSection* next = mirrorSection->SelectedMirror();
        // A chain that comes back on itself stops where it was.
        if (next == nullptr || std::find(seen.begin(), seen.end(), next) != seen.end()) break;
        seen.push_back(next);
        chosen = next;
    }
    return chosen;
}

// When another section is chosen, its contents print at this section's page position. This
// section's own PrintSelf still runs first when it is printable.
void TDuzuDataMirrorSection::Print(TBaseReport* Engine) {
    TDuzuSection* chosen = ChosenSection();
    if (chosen == this) {
        TDuzuSection::Print(Engine);
        return;
    }
    if (IsPrintable()) PrintSelf(Engine);
    chosen->PrintContentsAt(Engine, PageLeft(), PageTop());
}

// ---------------------------------------------------------------------------

TDuzuCalcCore::~TDuzuCalcCore() {
    // Leaves both publishers' subscriptions, so neither holds a subscription for a freed core.
    if (auto* publisher = dynamic_cast<TDuzuCalcPublisher*>(controller_.get())) publisher->Unsubscribe(kCalcNewData, this);
    if (auto* publisher = dynamic_cast<TDuzuCalcPublisher*>(initializer_.get()))
        publisher->Unsubscribe(kCalcInitData, this);
}

// Unsubscribes from the old controller before the reference changes, then subscribes to the new
// one. A component that is no TDuzuCalcPublisher is stored but never subscribed to.
void TDuzuCalcCore::SetController(TDuzuComponent* Value) {
    if (auto* publisher = dynamic_cast<TDuzuCalcPublisher*>(controller_.get())) publisher->Unsubscribe(kCalcNewData, this);
    controller_.set(Value);
    if (auto* publisher = dynamic_cast<TDuzuCalcPublisher*>(controller_.get())) publisher->Subscribe(kCalcNewData, this);
}

// The same switch as SetController, for the CalcInitData event.
void TDuzuCalcCore::SetInitializer(TDuzuComponent* Value) {
    if (auto* publisher = dynamic_cast<TDuzuCalcPublisher*>(initializer_.get()))
        publisher->Unsubscribe(kCalcInitData, this);
    initializer_.set(Value);
    if (auto* publisher = dynamic_cast<TDuzuCalcPublisher*>(initializer_.get())) publisher->Subscribe(kCalcInitData, this);
}

double TDuzuCalcCore::SourceValue() const { return expressionNumber(DataField(), fieldView()); }

std::string TDuzuCalcCore::ValueText() const { return numberText(Value(), displayFormat_, displayType_); }

// CalcNewData adds the source field's current number to the total and ignores Value. CalcInitData
// restarts the total at Value, or at 0 when HasValue is false. Other event names change nothing.
void TDuzuCalcCore::CalcNotify(const std::string& Event, bool HasValue, double Value) {
    if (Event == kCalcNewData)
        total_.Add(SourceValue());
    else if (Event == kCalcInitData)
        total_.Init(HasValue ? Value : 0);
}

// Unless RunningTotal is set, the total is reset after each print, so each printing shows what
// accumulated since the previous one.
void TDuzuCalcText::PrintSelf(TBaseReport* Engine) {
    TDuzuText::PrintSelf(Engine);
    // A trial prints the value without using it up.
    if (!RunningTotal() && !DuzuTrialRunning()) Reset();
}

// Each report run starts from a reset total.
void TDuzuCalcText::BeforeReport() {
    TDuzuText::BeforeReport();
    Reset();
}

// On either event, new data or restart, the updated value is formatted by DisplayFormat and
// DisplayType and passed to DestParam and DestPIVar.
void TDuzuCalcTotal::CalcNotify(const std::string& Event, bool HasValue, double Value) {
    TDuzuCalcCore::CalcNotify(Event, HasValue, Value);
    handOn(destParam_, destPIVar_, ValueText());
}

// Each report run starts from a reset total.
void TDuzuCalcTotal::BeforeReport() {
    TDuzuCalcVariable::BeforeReport();
    Reset();
}

// Each operand is resolved by operandValue, its own function included, before Operator combines
// the two; ResultFunction is applied last.
double TDuzuCalcOp::Value() const {
    double result = applyCalcOperator(operator_, operandValue(src1_), operandValue(src2_));
    return applyCalcFunction(resultFunction_, result);
}

// Puts nothing on the page: printing only passes the formatted result on to DestParam and
// DestPIVar.
void TDuzuCalcOp::PrintSelf(TBaseReport* Engine) {
    (void)Engine;
    handOn(destParam_, destPIVar_, numberText(Value(), displayFormat_, displayType_));
}

// Clears an operand's calc variable or data view when that component is removed, so Value falls
// back to the operand's other sources.
void TDuzuCalcOp::Notification(TComponent* AComponent, TOperation Operation) {
    TDuzuCalcVariable::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    for (Operand* source : {&src1_, &src2_}) {
        if (AComponent == source->CalcVar) source->CalcVar = nullptr;
        if (AComponent == source->DataView) source->DataView = nullptr;
    }
}

// InitCalcVar comes first, then InitDataField, then the constant InitValue. InitDataField is
// evaluated with no data view, so it goes only through expression text, never a direct field read.
double TDuzuCalcController::StartValue() const {
    if (initCalcVar_ != nullptr) return initCalcVar_->Value();
    if (!initDataField_.empty()) return expressionNumber(initDataField_, nullptr);
    return initValue_;
}

// Fires CalcNewData before CalcInitData, both with the start value. Cores that follow this
// controller add their source value first, then cores it initializes restart at that value.
void TDuzuCalcController::PrintSelf(TBaseReport* Engine) {
    (void)Engine;
    double value = StartValue();
    Fire(kCalcNewData, true, value);
    Fire(kCalcInitData, true, value);
}

// ---------------------------------------------------------------------------

namespace {

using namespace duzu_props;

// The property list shared by TDuzuCalcText and TDuzuCalcTotal. The trailing argument of each
// enumeration and boolean entry is its default.
template <class C>
std::vector<TDuzuPropInfo> calcProps() {
    return {enumeration<C>("CalcType", &C::CalcType, &C::SetCalcType, {"ctCount", "ctSum", "ctMin", "ctMax", "ctAverage"},
                           ctSum),
            object<C, TDuzuComponent>("Controller", &C::Controller, &C::SetController),
            object<C, TDuzuComponent>("Initializer", &C::Initializer, &C::SetInitializer),
            boolean<C>("CountBlanks", &C::CountBlanks, &C::SetCountBlanks, true),
            boolean<C>("RunningTotal", &C::RunningTotal, &C::SetRunningTotal, false),
            object<C, TDuzuProjectItem>("DataView", &C::DataView, &C::SetDataView),
            string<C>("DataField", &C::DataField, &C::SetDataField),
            string<C>("DisplayFormat", &C::DisplayFormat, &C::SetDisplayFormat),
            enumeration<C>("DisplayType", &C::DisplayType, &C::SetDisplayType, {"dtNumberFmt", "dtDateTimeFmt"},
                           dtNumberFmt)};
}

void registerDataAwareClasses() {
    // Truncate is listed with true, matching the SetTruncate(true) in TDuzuDataText's constructor.
    TDuzuPropInfo truncate = boolean<TDuzuDataText>("Truncate", &TDuzuDataText::Truncate, &TDuzuDataText::SetTruncate,
                                                    true);
    // Each record gives the class name, its parent's class name, its properties and an empty last
    // list.
    RegisterDuzuClassInfo(
        {"TDuzuDataText", "TDuzuText",
         {object<TDuzuDataText, TDuzuProjectItem>("DataView", &TDuzuDataText::DataView, &TDuzuDataText::SetDataView),
          string<TDuzuDataText>("DataField", &TDuzuDataText::DataField, &TDuzuDataText::SetDataField),
          object<TDuzuDataText, TDuzuProjectItem>("LookupDataView", &TDuzuDataText::LookupDataView,
                                                  &TDuzuDataText::SetLookupDataView),
          string<TDuzuDataText>("LookupField", &TDuzuDataText::LookupField, &TDuzuDataText::SetLookupField),
          string<TDuzuDataText>("LookupDisplay", &TDuzuDataText::LookupDisplay, &TDuzuDataText::SetLookupDisplay),
          string<TDuzuDataText>("LookupInvalid", &TDuzuDataText::LookupInvalid, &TDuzuDataText::SetLookupInvalid),
          truncate},
         {}});
    RegisterDuzuClassInfo({"TDuzuCalcText", "TDuzuText", calcProps<TDuzuCalcText>(), {}});
    // TDuzuCalcVariable gets a record with no properties of its own, but it is not among the
    // classes registered for creation at the end.
    RegisterDuzuClassInfo({"TDuzuCalcVariable", "TDuzuComponent", {}, {}});
    // TDuzuCalcTotal takes the shared calc properties plus its two destinations for the value.
    std::vector<TDuzuPropInfo> totalProps = calcProps<TDuzuCalcTotal>();
    totalProps.push_back(string<TDuzuCalcTotal>("DestParam", &TDuzuCalcTotal::DestParam, &TDuzuCalcTotal::SetDestParam));
    totalProps.push_back(string<TDuzuCalcTotal>("DestPIVar", &TDuzuCalcTotal::DestPIVar, &TDuzuCalcTotal::SetDestPIVar));
    RegisterDuzuClassInfo({"TDuzuCalcTotal", "TDuzuCalcVariable", totalProps, {}});
    RegisterDuzuClassInfo(
        {"TDuzuCalcController", "TDuzuComponent",
         {object<TDuzuCalcController, TDuzuCalcVariable>("InitCalcVar", &TDuzuCalcController::InitCalcVar,
                                                         &TDuzuCalcController::SetInitCalcVar),
          string<TDuzuCalcController>("InitDataField", &TDuzuCalcController::InitDataField,
                                      &TDuzuCalcController::SetInitDataField),
          floating<TDuzuCalcController>("InitValue", &TDuzuCalcController::InitValue,
                                        &TDuzuCalcController::SetInitValue)},
         {}});
    // The names for the three function properties of TDuzuCalcOp: Src1Function, Src2Function and
    // ResultFunction.
    const std::vector<std::string> functions = {
        "cfNone", "cfTrunc", "cfFrac", "cfRound", "cfNeg", "cfAbs", "cfSin", "cfCos", "cfArcTan",
        "cfSqr", "cfSqrt", "cfInc", "cfDec", "cfRandom", "cfRound1", "cfRound2", "cfRound3", "cfRound4",
        "cfRound5", "cfSecsToTime", "cfMinsToTime", "cfHoursToTime", "cfTimeToSecs", "cfTimeToMins",
        "cfTimeToHours", "cfPercent"};
    using Op = TDuzuCalcOp;
    RegisterDuzuClassInfo(
        {"TDuzuCalcOp", "TDuzuCalcVariable",
         {enumeration<Op>("Operator", &Op::Operator, &Op::SetOperator,
                          {"coAdd", "coSub", "coMul", "coDiv", "coMod", "coExp", "coGreater", "coLesser",
                           "coAverage"},
                          coAdd),
          object<Op, TDuzuCalcVariable>("Src1CalcVar", &Op::Src1CalcVar, &Op::SetSrc1CalcVar),
          object<Op, TDuzuProjectItem>("Src1DataView", &Op::Src1DataView, &Op::SetSrc1DataView),
          string<Op>("Src1DataField", &Op::Src1DataField, &Op::SetSrc1DataField),
          floating<Op>("Src1Value", &Op::Src1Value, &Op::SetSrc1Value),
          enumeration<Op>("Src1Function", &Op::Src1Function, &Op::SetSrc1Function, functions, cfNone),
          object<Op, TDuzuCalcVariable>("Src2CalcVar", &Op::Src2CalcVar, &Op::SetSrc2CalcVar),
          object<Op, TDuzuProjectItem>("Src2DataView", &Op::Src2DataView, &Op::SetSrc2DataView),
          string<Op>("Src2DataField", &Op::Src2DataField, &Op::SetSrc2DataField),
          floating<Op>("Src2Value", &Op::Src2Value, &Op::SetSrc2Value),
          enumeration<Op>("Src2Function", &Op::Src2Function, &Op::SetSrc2Function, functions, cfNone),
          enumeration<Op>("ResultFunction", &Op::ResultFunction, &Op::SetResultFunction, functions, cfNone),
          string<Op>("DestParam", &Op::DestParam, &Op::SetDestParam),
          string<Op>("DestPIVar", &Op::DestPIVar, &Op::SetDestPIVar),
          string<Op>("DisplayFormat", &Op::DisplayFormat, &Op::SetDisplayFormat),
          enumeration<Op>("DisplayType", &Op::DisplayType, &Op::SetDisplayType, {"dtNumberFmt", "dtDateTimeFmt"},
                          dtNumberFmt)},
         {}});
    RegisterDuzuClassInfo(
        {"TDuzuDataMemo", "TDuzuMemo",
         {object<TDuzuDataMemo, TDuzuProjectItem>("DataView", &TDuzuDataMemo::DataView, &TDuzuDataMemo::SetDataView),
          string<TDuzuDataMemo>("DataField", &TDuzuDataMemo::DataField, &TDuzuDataMemo::SetDataField),
          boolean<TDuzuDataMemo>("ContainsRTF", &TDuzuDataMemo::ContainsRTF, &TDuzuDataMemo::SetContainsRTF,
                                 false)},
         {}});
    // TDuzuDataMirror has an empty parent name. It is no component, so
    // TDuzuPersistentList::CreateItem makes it without an owner.
    RegisterDuzuClassInfo(
        {"TDuzuDataMirror", "",
         {string<TDuzuDataMirror>("DataValue", &TDuzuDataMirror::DataValue, &TDuzuDataMirror::SetDataValue),
          boolean<TDuzuDataMirror>("IsDefault", &TDuzuDataMirror::IsDefault, &TDuzuDataMirror::SetIsDefault, false),
          object<TDuzuDataMirror, TDuzuSection>("SectionMirror", &TDuzuDataMirror::SectionMirror,
                                                &TDuzuDataMirror::SetSectionMirror)},
         {}});
    RegisterDuzuClassInfo(
        {"TDuzuDataMirrorSection", "TDuzuSection",
         {object<TDuzuDataMirrorSection, TDuzuProjectItem>("DataView", &TDuzuDataMirrorSection::DataView,
                                                           &TDuzuDataMirrorSection::SetDataView),
          string<TDuzuDataMirrorSection>("DataField", &TDuzuDataMirrorSection::DataField,
                                         &TDuzuDataMirrorSection::SetDataField),
          boolean<TDuzuDataMirrorSection>("CompareCase", &TDuzuDataMirrorSection::CompareCase,
                                          &TDuzuDataMirrorSection::SetCompareCase, false),
          object<TDuzuDataMirrorSection, TDuzuPersistentList>("DataMirrors", &TDuzuDataMirrorSection::DataMirrors,
                                                              &TDuzuDataMirrorSection::SetDataMirrors)},
         {}});
    // Registers the classes so they can be created by class name, as
    // TDuzuPersistentList::CreateItem does.
    RegisterClasses<TDuzuDataMirror, TDuzuDataMirrorSection, TDuzuDataMemo, TDuzuDataText, TDuzuCalcText, TDuzuCalcTotal, TDuzuCalcController, TDuzuCalcOp>();
}

}  // namespace

// The standard and band registrations are named ahead of this file's own registration, whose
// records name parents such as TDuzuText, TDuzuMemo and TDuzuSection.
void DuzuRegisterDataAwareClasses() { registerOnce<DuzuRegisterStandardClasses, DuzuRegisterBandClasses, registerDataAwareClasses>(); }

/*
 * Defines the printable report controls: plain texts, memos, sections, page-number resets and
 * shared fonts, plus the property lists that register them. Texts and memos print in their own
 * Arial font unless a font master is set as their mirror, in which case they use the master's
 * font. A memo fills a TMemoBuf with its text and replaces each mail-merge token with a data
 * expression evaluated at print time. It then prints the buffer and, when needed, grows the band
 * it sits in. A section prints its children at coordinates given by the caller and afterwards
 * restores its previous placement.
 */
#include "reporting/project/DZCsStd.h"

#include <algorithm>
#include <cmath>

#include "base/SysUtils.h"
#include "reporting/project/DZCsRpt.h"
#include "reporting/project/DZData.h"
#include "reporting/project/DesignerUtils.h"
#include "reporting/project/DuzuProperties.h"
#include "reporting/RSBase.h"
#include "reporting/RunFinally.h"

namespace {

// New texts start in Arial.
std::unique_ptr<TDuzuFont> arialFont() {
    auto font = std::make_unique<TDuzuFont>();
    font->SetName("Arial");
    font->SetSize(10);
    return font;
}

}  // namespace

// The font master owns a 10-point Arial font; texts whose FontMirror points at this master print
// with it instead of their own font.
TDuzuFontMaster::TDuzuFontMaster(TComponent* AOwner) : TDuzuComponent(AOwner), font_(arialFont()) {}

// With no data field set, the fixed InitValue is returned; otherwise the field expression is read
// from the init data view, passed through FilterNumber, parsed with a default of 1 and truncated
// toward zero, so "12.9" gives 12, "-3.5" gives -3 and unparsable text gives 1.
int TDuzuPageNumInit::StartValue() const {
    if (initDataField_.empty()) return initValue_;
    // If the init view is not a data view, the cast yields null and the expression has no default
    // view to resolve bare field names against.
    std::string text = dataTextExpression(initDataField_, dynamic_cast<TDuzuDataView*>(initDataView_.get()));
    return static_cast<int>(std::trunc(StrToFloatDef(FilterNumber(text), 1)));
}

void TDuzuPageNumInit::PrintSelf(TBaseReport* Engine) {
    // The offset is StartValue minus the current page; on page 4 with a start value of 1 the
    // offset set is -3.
    Engine->SetPageNumOffset(StartValue() - Engine->CurrentPage());
}

TDuzuCustomText::TDuzuCustomText(TComponent* AOwner) : TDuzuControl(AOwner), font_(arialFont()) {}

void TDuzuCustomText::SetFontMirror(TDuzuFontMaster* Value) {
    fontMirror_.set(Value);
}

// A set mirror takes precedence; the text's own font is kept unchanged and is used again once the
// mirror is cleared.
TDuzuFont* TDuzuCustomText::printFont() const { return fontMirror_ != nullptr ? fontMirror_->Font() : font_.get(); }

void TDuzuText::selectFont(TBaseReport* Engine) const {
    Engine->AssignFont(printFont());
    Engine->SetFontRotation(rotation_);
}

// Drops trailing bytes one at a time until the engine reports a width no greater than Width, or
// the text is empty; each step costs one TextWidth call.
std::string truncateToWidth(TBaseReport* Engine, const std::string& Text, double Width) {
    std::string text = Text;
    while (!text.empty() && FloatGreater(Engine->TextWidth(text), Width)) text.pop_back();
    return text;
}

void TDuzuText::PrintSelf(TBaseReport* Engine) {
    // The font is selected first so that truncateToWidth measures the text in the font it will
    // print with.
    selectFont(Engine);
    Engine->SetFontTop(PageTop());
    std::string text = PrintText();
    if (Truncate()) text = truncateToWidth(Engine, text, Width());
    switch (FontJustify()) {
        // Centered text is anchored at the midpoint of the control, for example PageLeft 100 and
        // Width 40 print centered on 120.
        case pjCenter: Engine->PrintCenter(text, PageLeft() + Width() / 2); break;
        case pjRight: Engine->PrintRight(text, PageRight()); break;
        case pjLeft:
        // Block justification has no single-line form here and prints like left.
        case pjBlock: Engine->PrintLeft(text, PageLeft()); break;
    }
}

// While placed_ is set, the position given to PrintContentsAt replaces the container's own layout
// position.
double TDuzuSection::PageLeft() const { return placed_ ? placedLeft_ : TDuzuContainerControl::PageLeft(); }

double TDuzuSection::PageTop() const { return placed_ ? placedTop_ : TDuzuContainerControl::PageTop(); }

// The previous placement is saved and restored in the finally part, so nested calls and exceptions
// thrown by a child leave the section as it was.
void TDuzuSection::PrintContentsAt(TBaseReport* Engine, double Left, double Top) {
    const bool wasPlaced = placed_;
    const double savedLeft = placedLeft_, savedTop = placedTop_;
    placed_ = true;
    placedLeft_ = Left;
    placedTop_ = Top;
    withFinally([&] { for (int i = 0; i < GetChildCount(); ++i) GetChild(i)->Print(Engine); },
                [&] {
                    placed_ = wasPlaced;
                    placedLeft_ = savedLeft;
                    placedTop_ = savedTop;
                });
}

// ---------------------------------------------------------------------------

TDuzuMemo::TDuzuMemo(TComponent* AOwner)
    : TDuzuCustomText(AOwner), mailMergeItems_(std::make_unique<TDuzuPersistentList>()) {}

void TDuzuMemo::SetMailMergeItems(TDuzuPersistentList* Value) {
    // Each incoming item is re-created through AddMailMergeItem, so the memo's list holds its own
    // items rather than the ones in Value.
    mailMergeItems_->assignItems<TDuzuMailMergeItem>(Value, [this](const TDuzuMailMergeItem& Item) {
        AddMailMergeItem(Item.SearchToken(), Item.ReplaceString(), Item.CaseMatters());
    });
}

TDuzuMailMergeItem* TDuzuMemo::AddMailMergeItem(const std::string& SearchToken, const std::string& ReplaceString,
                                                bool CaseMatters) {
    auto* item = new TDuzuMailMergeItem();
    item->SetSearchToken(SearchToken);
    item->SetReplaceString(ReplaceString);
    item->SetCaseMatters(CaseMatters);
    mailMergeItems_->Add(item);
    return item;
}

void TDuzuMemo::LoadText(TMemoBuf& Buffer) { Buffer.SetText(Text()); }

// Items are applied in list order against one buffer, so a later token can also match text
// inserted by an earlier replacement; items with an empty token are skipped.
void TDuzuMemo::PrepareBuffer(TMemoBuf& Buffer) {
    LoadText(Buffer);
    for (int i = 0; i < mailMergeItems_->Count(); ++i) {
        auto* item = dynamic_cast<TDuzuMailMergeItem*>(mailMergeItems_->Item(i));
        if (item == nullptr || item->SearchToken().empty()) continue;
        // The replacement string is evaluated as a data expression against the merge view when the
        // memo prints, not when the item is defined.
        Buffer.ReplaceAll(item->SearchToken(), dataTextExpression(item->ReplaceString(), MergeView()),
                          item->CaseMatters());
    }
    // Reset runs only after every replacement, before the buffer is measured or printed.
    Buffer.Reset();
}

void TDuzuMemo::PrintSelf(TBaseReport* Engine) {
    TMemoBuf buffer;
    buffer.BaseReport = Engine;
    buffer.PrintStart = PageLeft();
    buffer.PrintEnd = PageRight();
    buffer.Justify = FontJustify();
    PrepareBuffer(buffer);
    // Nothing is printed when the merged text is empty or the printable width is zero or negative.
    if (buffer.Empty() || !FloatGreater(buffer.PrintEnd, buffer.PrintStart)) return;
    Engine->AssignFont(printFont());
    Engine->SetFontTop(PageTop());
    // With Truncate, output is clipped to the memo's Height; otherwise every line prints and the
    // height used is returned.
    const double printed = Truncate() ? buffer.PrintHeight(Height(), false) : buffer.PrintLines(0, false);
    // What printed below the memo's own rectangle is claimed from its band.
    if (auto* band = dynamic_cast<TDuzuBand*>(Parent());
        band != nullptr && (expandParent_ || FloatGreater(printed, Height())))
        band->GrowTo(Top() + std::max(printed, Height()));
}

namespace {

using namespace duzu_props;

// The published properties of a text or memo class C: those TDuzuCustomText
// gives it and its own, in the alphabetical order the classes declare them.
template <class C>
std::vector<TDuzuPropInfo> customTextProps(std::vector<TDuzuPropInfo> Own) {
    std::vector<TDuzuPropInfo> props{
        integer<C>("Color", &C::Color, &C::SetColor, 0),
        object<C, TDuzuFont>("Font", &C::Font, &C::SetFont),
        enumeration<C>("FontJustify", &C::FontJustify, &C::SetFontJustify, {"pjCenter", "pjLeft", "pjRight", "pjBlock"},
                       pjLeft),
        object<C, TDuzuFontMaster>("FontMirror", &C::FontMirror, &C::SetFontMirror),
        string<C>("Text", &C::Text, &C::SetText),
        boolean<C>("Truncate", &C::Truncate, &C::SetTruncate, false)};
    for (auto& prop : Own) props.push_back(std::move(prop));
    // The stable sort merges the class's own properties into the shared ones by name; equal names
    // keep the shared entry first.
    std::stable_sort(props.begin(), props.end(),
                     [](const TDuzuPropInfo& A, const TDuzuPropInfo& B) { return A.Name < B.Name; });
    return props;
}

// Each record gives the class name, its parent class name and its published properties with their
// defaults, for example InitValue 1 and ExpandParent true.
void registerStandardClasses() {
    RegisterDuzuClassInfo({"TDuzuFontMaster", "TDuzuComponent",
                           {object<TDuzuFontMaster, TDuzuFont>("Font", &TDuzuFontMaster::Font,
                                                              &TDuzuFontMaster::SetFont)},
                           {}});
    RegisterDuzuClassInfo(
        {"TDuzuPageNumInit", "TDuzuComponent",
         {integer<TDuzuPageNumInit>("InitValue", &TDuzuPageNumInit::InitValue, &TDuzuPageNumInit::SetInitValue, 1),
          object<TDuzuPageNumInit, TDuzuProjectItem>("InitDataView", &TDuzuPageNumInit::InitDataView,
                                                     &TDuzuPageNumInit::SetInitDataView),
          string<TDuzuPageNumInit>("InitDataField", &TDuzuPageNumInit::InitDataField,
                                   &TDuzuPageNumInit::SetInitDataField)},
         {}});
    RegisterDuzuClassInfo({"TDuzuCustomText", "TDuzuControl", {}, {}});
    RegisterDuzuClassInfo(
        {"TDuzuText", "TDuzuCustomText",
         customTextProps<TDuzuText>({integer<TDuzuText>("Rotation", &TDuzuText::Rotation, &TDuzuText::SetRotation, 0)}),
         {}});
    RegisterDuzuClassInfo(
        {"TDuzuSection", "TDuzuContainerControl",
         {boolean<TDuzuSection>("WasteFit", &TDuzuSection::WasteFit, &TDuzuSection::SetWasteFit, false)},
         {}});
    RegisterDuzuClassInfo(
        {"TDuzuMailMergeItem", "",
         {string<TDuzuMailMergeItem>("SearchToken", &TDuzuMailMergeItem::SearchToken,
                                     &TDuzuMailMergeItem::SetSearchToken),
          string<TDuzuMailMergeItem>("ReplaceString", &TDuzuMailMergeItem::ReplaceString,
                                     &TDuzuMailMergeItem::SetReplaceString),
          boolean<TDuzuMailMergeItem>("CaseMatters", &TDuzuMailMergeItem::CaseMatters,
                                      &TDuzuMailMergeItem::SetCaseMatters, false)},
         {}});
    RegisterDuzuClassInfo(
        {"TDuzuMemo", "TDuzuCustomText",
         customTextProps<TDuzuMemo>(
             {boolean<TDuzuMemo>("ExpandParent", &TDuzuMemo::ExpandParent, &TDuzuMemo::SetExpandParent, true),
              object<TDuzuMemo, TDuzuPersistentList>("MailMergeItems", &TDuzuMemo::MailMergeItems,
                                                     &TDuzuMemo::SetMailMergeItems)}),
         {}});
    RegisterClasses<TDuzuFontMaster, TDuzuPageNumInit, TDuzuText, TDuzuSection, TDuzuMailMergeItem, TDuzuMemo>();
}

}  // namespace

// DuzuRegisterDataClasses is passed to registerOnce along with the local registration, since text
// controls and page-number resets read data views.
void DuzuRegisterStandardClasses() { registerOnce<DuzuRegisterDataClasses, registerStandardClasses>(); }

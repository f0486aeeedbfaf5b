// The class registry entries and the property metadata of the project
// classes, in the order their properties are streamed (inherited first).

#include "reporting/project/DZClass.h"
#include "reporting/project/DZProj.h"
#include "reporting/project/DuzuProperties.h"
#include "reporting/project/StreamHelper.h"

namespace {

using namespace duzu_props;

// An enumeration property is written as its ordinal and its names are kept by ordinal, so each
// name's place in this list must match its TOrientation ordinal. This one list serves both the
// Orientation property and its declared default, poDefault.
const std::vector<std::string> kOrientationNames = {"poPortrait", "poLandScape", "poDefault"};

// A string list's own value: a compact count, then compact-length strings.
std::string writeStrings(const TObject* Object) {
    // The object is cast to TStrings without a check. In this file the function is attached only
    // to the "Strings" defined property registered for TStrings, so it only receives a TStrings or
    // a class derived from it.
    auto* list = static_cast<const TStrings*>(Object);
    TMemoryStream bytes;
    TStreamHelper out(&bytes);
    // Example: a list holding "ab" and "" gives the count byte 02, then 02 'a' 'b', then 00, five
    // bytes in all. Each compact value below 128 takes a single byte.
    out.WriteIndex(static_cast<std::uint32_t>(list->Count()));
    for (int i = 0; i < list->Count(); ++i) out.WriteString(list->Strings(i));
    // The result is the memory stream's whole contents from its start, taken through Memory and
    // Size.
    return std::string(bytes.Memory(), static_cast<std::size_t>(bytes.Size()));
}

void readStrings(TObject* Object, const std::string& Bytes) {
    auto* list = static_cast<TStrings*>(Object);
    TStringStream source(Bytes);
    TStreamHelper in(&source);
    std::uint32_t count = in.ReadIndex();
    // Each string needs at least its one-byte length, so a count larger than the bytes left cannot
    // be valid. The check raises EReadError before Clear, so the list keeps its old contents.
    in.CheckRemaining(count);
    // BeginUpdate and EndUpdate bracket the clear and every add, so the list's change handling is
    // held until the whole load is in.
    list->BeginUpdate();
    // Clearing first means reading replaces the list instead of appending to what the object
    // already held.
    list->Clear();
    for (std::uint32_t i = 0; i < count; ++i) list->Add(in.ReadString());
    list->EndUpdate();
}

void registerLibraryClasses() {
    // TComponent is a root with an empty parent. Every class below that derives from it streams
    // Name, then Tag, before its own properties. Tag carries the declared default 0.
    RegisterDuzuClassInfo({"TComponent", "",
                           {string<TComponent>("Name", &TComponent::Name, &TComponent::SetName),
                            integer<TComponent>("Tag", &TComponent::Tag, &TComponent::SetTag, 0)},
                           {}});
    // The "Strings" bytes are produced only when the list holds at least one string.
    TDuzuDefinedProp strings{"Strings", [](const TObject* o) { return static_cast<const TStrings*>(o)->Count() > 0; },
                             writeStrings, readStrings};
    RegisterDuzuClassInfo({"TStrings", "", {}, {strings}});
    // TStringList adds nothing of its own. Registering it with TStrings as its parent lets a
    // lookup by its class name reach the inherited "Strings" property.
    RegisterDuzuClassInfo({"TStringList", "TStrings", {}, {}});
}

void registerFont() {
    // Each set member is one bit, by its place in the list: fsBold is 1, fsItalic 2, fsUnderline 4
    // and fsStrikeOut 8, so bold italic is 3. With the default 0, a plain style is not written.
    TDuzuPropInfo style = setMembers<TDuzuFont>("Style", &TDuzuFont::styleBits, &TDuzuFont::setStyleBits,
                                                {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}, 0);
    // The getters and setters are TFont members, while the metadata is registered under TDuzuFont.
    // The list order, with Style last, is the streaming order. Height and Size have no declared
    // default, so both are always written.
    RegisterDuzuClassInfo(
        {"TDuzuFont", "",
         {integer<TFont>("Charset", &TFont::Charset, &TFont::SetCharset, DEFAULT_CHARSET),
          integer<TFont>("Color", &TFont::Color, &TFont::SetColor, clWindowText),
          integerNoDefault<TFont>("Height", &TFont::Height, &TFont::SetHeight),
          string<TFont>("Name", &TFont::Name, &TFont::SetName),
          enumeration<TFont>("Pitch", &TFont::Pitch, &TFont::SetPitch, {"fpDefault", "fpVariable", "fpFixed"},
                             fpDefault),
          integerNoDefault<TFont>("Size", &TFont::Size, &TFont::SetSize), style},
         {}});
}

void registerModelClasses() {
    // TDuzuEvent is a root of its own, not a TComponent. If the object read for ModuleOwner is not
    // a TDuzuProjectItem, the dynamic_cast in object hands its setter nullptr.
    RegisterDuzuClassInfo({"TDuzuEvent", "",
                           {string<TDuzuEvent>("Header", &TDuzuEvent::Header, &TDuzuEvent::SetHeader),
                            string<TDuzuEvent>("Body", &TDuzuEvent::Body, &TDuzuEvent::SetBody),
                            integer<TDuzuEvent>("Position", &TDuzuEvent::Position, &TDuzuEvent::SetPosition, 0),
                            object<TDuzuEvent, TDuzuProjectItem>("ModuleOwner", &TDuzuEvent::ModuleOwner,
                                                                 &TDuzuEvent::SetModuleOwner)},
                           {}});
    // TDuzuSimpleEvent streams the four TDuzuEvent properties first, then Sender. It is the event
    // type held by TDuzuComponent's OnBeforePrint and OnAfterPrint.
    RegisterDuzuClassInfo({"TDuzuSimpleEvent", "TDuzuEvent",
                           {object<TDuzuSimpleEvent, TComponent>("Sender", &TDuzuSimpleEvent::Sender,
                                                                 &TDuzuSimpleEvent::SetSender)},
                           {}});
    // The parent TComponent puts Name and Tag ahead of Locked. Each event property is set to
    // nullptr when the stored object is not a TDuzuSimpleEvent.
    RegisterDuzuClassInfo(
        {"TDuzuComponent", "TComponent",
         {boolean<TDuzuComponent>("Locked", &TDuzuComponent::Locked, &TDuzuComponent::SetLocked, false),
          boolean<TDuzuComponent>("DevLocked", &TDuzuComponent::DevLocked, &TDuzuComponent::SetDevLocked, false),
          object<TDuzuComponent, TDuzuSimpleEvent>("OnBeforePrint", &TDuzuComponent::OnBeforePrint,
                                                   &TDuzuComponent::SetOnBeforePrint),
          object<TDuzuComponent, TDuzuSimpleEvent>("OnAfterPrint", &TDuzuComponent::OnAfterPrint,
                                                   &TDuzuComponent::SetOnAfterPrint)},
         {}});
    // It has no properties of its own. It is registered so that the parent named by
    // TDuzuProjectItem resolves and the chain up to TComponent stays intact.
    RegisterDuzuClassInfo({"TDuzuContainerComponent", "TDuzuComponent", {}, {}});

    // Active is built as a normal boolean with getter and setter. Only its Stored test is replaced
    // before it goes into the list.
    TDuzuPropInfo active =
        boolean<TDuzuProjectItem>("Active", &TDuzuProjectItem::Active, &TDuzuProjectItem::SetActive, false);
    // Activation is the run's state, set again when the project is loaded.
    active.Stored = [](const TObject*) { return false; };
    // The Module bytes are produced only when Module() is not empty, and they are returned exactly
    // as held, with no framing of their own.
    TDuzuDefinedProp module{
        "Module", [](const TObject* o) { return !static_cast<const TDuzuProjectItem*>(o)->Module().empty(); },
        [](const TObject* o) { return static_cast<const TDuzuProjectItem*>(o)->Module(); },
        // No module compiler is installed: the bytes are dropped.
        [](TObject*, const std::string&) {}};
    // A project item streams TComponent's properties, then TDuzuComponent's, then Description
    // through CompileNeeded, Parameters and PIVars. Active is skipped by its Stored test, and the
    // Module bytes follow as a defined property.
    RegisterDuzuClassInfo(
        {"TDuzuProjectItem", "TDuzuContainerComponent",
         {string<TDuzuProjectItem>("Description", &TDuzuProjectItem::Description, &TDuzuProjectItem::SetDescription),
          string<TDuzuProjectItem>("FullName", &TDuzuProjectItem::FullName, &TDuzuProjectItem::SetFullName),
          boolean<TDuzuProjectItem>("CompileNeeded", &TDuzuProjectItem::CompileNeeded,
                                    &TDuzuProjectItem::SetCompileNeeded, false),
          object<TDuzuProjectItem, TStrings>("Parameters", &TDuzuProjectItem::Parameters,
                                             &TDuzuProjectItem::SetParameters),
          object<TDuzuProjectItem, TStrings>("PIVars", &TDuzuProjectItem::PIVars, &TDuzuProjectItem::SetPIVars),
          active},
         {module}});

    // PaperSize and Bin have -1 as their declared default and GridLines has 5, so a page at those
    // values leaves them out. The three float properties carry no declared default.
    RegisterDuzuClassInfo(
        {"TDuzuPage", "TDuzuProjectItem",
         {integer<TDuzuPage>("PaperSize", &TDuzuPage::PaperSize, &TDuzuPage::SetPaperSize, -1),
          floating<TDuzuPage>("PageWidth", &TDuzuPage::PageWidth, &TDuzuPage::SetPageWidth),
          floating<TDuzuPage>("PageHeight", &TDuzuPage::PageHeight, &TDuzuPage::SetPageHeight),
          enumeration<TDuzuPage>("Orientation", &TDuzuPage::Orientation, &TDuzuPage::SetOrientation,
                                 kOrientationNames, static_cast<int>(TOrientation::poDefault)),
          integer<TDuzuPage>("Bin", &TDuzuPage::Bin, &TDuzuPage::SetBin, -1),
          string<TDuzuPage>("BinCustom", &TDuzuPage::BinCustom, &TDuzuPage::SetBinCustom),
          enumeration<TDuzuPage>("GotoMode", &TDuzuPage::GotoMode, &TDuzuPage::SetGotoMode,
                                 {"gmGotoDone", "gmGotoNotDone", "gmCallEach"}, gmGotoDone),
          integer<TDuzuPage>("GridLines", &TDuzuPage::GridLines, &TDuzuPage::SetGridLines, 5),
          floating<TDuzuPage>("GridSpacing", &TDuzuPage::GridSpacing, &TDuzuPage::SetGridSpacing),
          boolean<TDuzuPage>("WasteFit", &TDuzuPage::WasteFit, &TDuzuPage::SetWasteFit, false)},
         {}});

    // TDuzuControl derives from TDuzuComponent, not from TDuzuProjectItem, so a control has no
    // Description or Module. Mirror refers to another TDuzuControl; any other object read there
    // reaches SetMirror as nullptr.
    RegisterDuzuClassInfo(
        {"TDuzuControl", "TDuzuComponent",
         {floating<TDuzuControl>("Left", &TDuzuControl::Left, &TDuzuControl::SetLeft),
          floating<TDuzuControl>("Top", &TDuzuControl::Top, &TDuzuControl::SetTop),
          floating<TDuzuControl>("Width", &TDuzuControl::Width, &TDuzuControl::SetWidth),
          floating<TDuzuControl>("Height", &TDuzuControl::Height, &TDuzuControl::SetHeight),
          enumeration<TDuzuControl>("DisplayOn", &TDuzuControl::DisplayOn, &TDuzuControl::SetDisplayOn,
                                    {"doParent", "doAll", "doPreviewOnly", "doPrinterOnly"}, doParent),
          integer<TDuzuControl>("Anchor", &TDuzuControl::Anchor, &TDuzuControl::SetAnchor, 0),
          object<TDuzuControl, TDuzuControl>("Mirror", &TDuzuControl::Mirror, &TDuzuControl::SetMirror)},
         {}});
    // It plays the same role as TDuzuContainerComponent: a named link in the parent chain with
    // nothing of its own to stream.
    RegisterDuzuClassInfo({"TDuzuContainerControl", "TDuzuControl", {}, {}});
}

void registerProjectClasses() {
    // Units is built on its own first so that its Stored test can be replaced before it joins the
    // list.
    TDuzuPropInfo units = enumeration<TDuzuProjectManager>("Units", &TDuzuProjectManager::Units,
                                                           &TDuzuProjectManager::SetUnits,
                                                           {"unInch", "unMM", "unCM", "unPoint", "unUser"}, unInch);
    units.Stored = [](const TObject*) { return false; };  // follows UnitsFactor
    // Categories is a string list set through an object setter. UnitsFactor is a float with no
    // declared default.
    RegisterDuzuClassInfo(
        {"TDuzuProjectManager", "TDuzuProjectItem",
         {object<TDuzuProjectManager, TStrings>("Categories", &TDuzuProjectManager::Categories,
                                                &TDuzuProjectManager::SetCategories),
          units,
          floating<TDuzuProjectManager>("UnitsFactor", &TDuzuProjectManager::UnitsFactor,
                                        &TDuzuProjectManager::SetUnitsFactor)},
         {}});
    // Copies and MaxPages have the declared default 0. FirstPage must be a TDuzuPage and PageList
    // a TDuzuComponentList, or their setters receive nullptr.
    RegisterDuzuClassInfo(
        {"TDuzuReport", "TDuzuProjectItem",
         {boolean<TDuzuReport>("AlwaysGenerate", &TDuzuReport::AlwaysGenerate, &TDuzuReport::SetAlwaysGenerate,
                               false),
          string<TDuzuReport>("Category", &TDuzuReport::Category, &TDuzuReport::SetCategory),
          integer<TDuzuReport>("Copies", &TDuzuReport::Copies, &TDuzuReport::SetCopies, 0),
          object<TDuzuReport, TDuzuPage>("FirstPage", &TDuzuReport::FirstPage, &TDuzuReport::SetFirstPage),
          object<TDuzuReport, TDuzuComponentList>("PageList", &TDuzuReport::PageList, &TDuzuReport::SetPageList),
          enumeration<TDuzuReport>("Collate", &TDuzuReport::Collate, &TDuzuReport::SetCollate,
                                   {"pcFalse", "pcTrue", "pcDefault"}, pcDefault),
          enumeration<TDuzuReport>("Duplex", &TDuzuReport::Duplex, &TDuzuReport::SetDuplex,
                                   {"pdSimplex", "pdHorizontal", "pdVertical", "pdDefault"}, pdDefault),
          integer<TDuzuReport>("MaxPages", &TDuzuReport::MaxPages, &TDuzuReport::SetMaxPages, 0),
          string<TDuzuReport>("Printer", &TDuzuReport::Printer, &TDuzuReport::SetPrinter),
          enumeration<TDuzuReport>("Resolution", &TDuzuReport::Resolution, &TDuzuReport::SetResolution,
                                   {"prDraft", "prLow", "prMedium", "prHigh", "prDefault"}, prDefault)},
         {}});
}

}  // namespace

void DuzuRegisterClasses() {
    // call_once runs the registration only on the first call; later or concurrent calls skip it or
    // wait for it. The steps run library, font, model, then project classes, so parents are
    // registered before the classes built on them. The last step passes six concrete classes to
    // RegisterClasses.
    registerOnce<registerLibraryClasses, registerFont, registerModelClasses, registerProjectClasses,
                 RegisterClasses<TStringList, TDuzuFont, TDuzuSimpleEvent, TDuzuPage, TDuzuReport,
                                 TDuzuProjectManager>>();
}

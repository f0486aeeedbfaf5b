/*
 * Prints image controls whose picture comes from a data field, a linked file or a graphic stored
 * in the control, and registers their properties. PrintSelf asks findGraphic for the picture, then
 * stretches it to the size matchSideSize derives. With no picture, or one that may not be drawn,
 * it draws a crossed frame instead; a null field prints nothing. TDuzuImageOf<G> keeps the stored
 * graphic of one kind and turns bytes into that kind, giving nullptr when loading throws. A stored
 * graphic is saved as its bytes through a defined Data property.
 */
#include "reporting/project/DZCsImage.h"


#include "base/SysUtils.h"
#include "reporting/project/DZData.h"
#include "reporting/project/DesignerUtils.h"
#include "reporting/project/DuzuProperties.h"
#include "reporting/RSBase.h"
#include "ui/Graphics.h"
#include "ui/Metafile.h"

// Scales one side so the graphic keeps its aspect. With msWidth a 2 × 1 box keeps its width: a 100
// × 50 graphic gives 2 × 1 and a 100 × 100 graphic gives 2 × 2. A graphic with no size falls back
// to the box.
TDuzuImageSize matchSideSize(TMatchSide MatchSide, double Width, double Height, double GraphicWidth,
                             double GraphicHeight) {
    const double w = GraphicWidth, h = GraphicHeight;
    if (w <= 0 || h <= 0) return {Width, Height};
    switch (MatchSide) {
        case msWidth: return {Width, Width * h / w};
        case msHeight: return {Height * w / h, Height};
        case msBoth: return {Width, Height};
        // The whole graphic fits inside the box. When matching the height leaves it no wider than
        // the box, the height wins, otherwise the width does. A 2 × 1 box and a square graphic
        // give 1 × 1; a zero Width goes to the width branch and gives 0 × 0.
        case msInside:
            if (Width > 0 && Height * w / (Width * h) <= 1) return {Height * w / h, Height};
            return {Width, Width * h / w};
    }
    // Reached only for a value outside the four cases.
    return {Width, Height};
}

TDuzuBaseImage::TDuzuBaseImage(TComponent* AOwner) : TDuzuControl(AOwner), TDuzuFieldLink(this) {}

TDuzuBaseImage::~TDuzuBaseImage() = default;


// Looks for the picture in order: a data field when a view and field name are set, else FileLink,
// else the stored graphic. A graphic built here is handed to Owned, which the caller keeps alive
// while drawing; the stored one is only pointed to. A missing field gives None and a null field
// gives Null. A graphic that fails to load, or loads empty, gives None.
TDuzuBaseImage::Source TDuzuBaseImage::findGraphic(std::unique_ptr<TGraphic>& Owned, TGraphic*& Graphic) const {
    Graphic = nullptr;
    TDuzuDataView* view = fieldView();
    if (view != nullptr && !DataField().empty()) {
        TDuzuDataField* field = view->FindField(DataField());
        if (field == nullptr) return Source::None;
        if (field->IsNull()) return Source::Null;
        // Blobs carry the graphic itself; any other field names its file.
        if (field->DataType() == dtBlob || field->DataType() == dtGraphic)
            Owned = graphicFromBytes(field->NativeValue());
        else
            Owned = graphicFromFile(Trim(field->AsString()));
    } else if (!fileLink_.empty()) {
        Owned = graphicFromFile(fileLink_);
    } else if (TGraphic* stored = storedGraphic(); stored != nullptr && !stored->Empty()) {
        Graphic = stored;
        return Source::Graphic;
    }
    // Reached after the field and file branches, and when nothing usable is stored; an empty load
    // counts as no picture.
    if (Owned == nullptr || Owned->Empty()) return Source::None;
    Graphic = Owned.get();
    return Source::Graphic;
}

// Outlines the box and both diagonals with a black pen of width 1. The pen goes round the four
// sides back to top-left, then on to bottom-right, and then moves to bottom-left for the other
// diagonal.
void TDuzuBaseImage::printFrame(TBaseReport* Engine, double Left, double Top, double Right, double Bottom) const {
    Engine->SetPen(clBlack, psSolid, 1, pmCopy);
    Engine->MoveTo(Left, Top);
    Engine->LineTo(Right, Top);
    Engine->LineTo(Right, Bottom);
    Engine->LineTo(Left, Bottom);
    Engine->LineTo(Left, Top);
    Engine->LineTo(Right, Bottom);
    Engine->MoveTo(Left, Bottom);
    Engine->LineTo(Right, Top);
}

void TDuzuBaseImage::PrintSelf(TBaseReport* Engine) {
    std::unique_ptr<TGraphic> owned;
    TGraphic* graphic = nullptr;
    const Source source = findGraphic(owned, graphic);
    // A null field prints nothing at all, unlike a missing picture, which still shows its frame.
    if (source == Source::Null) return;
    const double left = PageLeft(), top = PageTop();
    if (source == Source::None) {
        printFrame(Engine, left, top, PageRight(), PageBottom());
        return;
    }
    // The drawn size starts at the control's top-left and comes from matchSideSize, so with
    // msWidth the height follows the graphic rather than the control.
    const TDuzuImageSize size = matchSideSize(matchSide_, Width(), Height(), graphic->Width(), graphic->Height());
    // When drawable() is false, the frame takes the size the graphic would have had.
    if (drawable())
        Engine->StretchDraw(left, top, left + size.Width, top + size.Height, graphic);
    else
        printFrame(Engine, left, top, left + size.Width, top + size.Height);
}

// ---------------------------------------------------------------------------

TGraphic* TDuzuGraphicImage::storedGraphic() const { return Image(); }

namespace {

// A graphic read by Load, or nullptr when it cannot be read.
template <class G, class Load>
std::unique_ptr<TGraphic> readGraphic(Load&& load) {
    // An Exception from Load discards the half-loaded graphic and gives nullptr, which findGraphic
    // treats as no picture. Exceptions of other types pass through.
    auto graphic = std::make_unique<G>();
    try {
        load(*graphic);
    } catch (const Exception&) {
        return nullptr;
    }
    return graphic;
}

}  // namespace

template <class G>
TDuzuImageOf<G>::TDuzuImageOf(TComponent* AOwner) : TDuzuGraphicImage(AOwner), image_(std::make_unique<G>()) {}

template <class G>
TDuzuImageOf<G>::~TDuzuImageOf() = default;

template <class G>
TGraphic* TDuzuImageOf<G>::Image() const {
    return image_.get();
}

template <class G>
void TDuzuImageOf<G>::SetImage(TGraphic* Value) {
    // Setting the held graphic again does nothing. A G is assigned into the graphic owned here,
    // and Value is never taken over. Anything else, including nullptr, replaces the image with a
    // new empty G.
    if (Value == image_.get()) return;
    auto* graphic = static_cast<G*>(image_.get());
    if (auto* source = dynamic_cast<G*>(Value))
        graphic->Assign(*source);
    else
        image_ = std::make_unique<G>();
}

template <class G>
std::unique_ptr<TGraphic> TDuzuImageOf<G>::graphicFromBytes(const std::string& Bytes) const {
    return readGraphic<G>([&](G& g) { g.loadFromBytes(Bytes); });
}

// Builds the template for bitmaps and metafiles only.
template class TDuzuImageOf<TBitmap>;
template class TDuzuImageOf<TMetafile>;

std::unique_ptr<TGraphic> TDuzuBitmap::graphicFromFile(const std::string& FileName) const {
    // Any image the picture reads: BMP files and the common image formats.
    TPicture picture;
    try {
        picture.LoadFromFile(FileName);
    } catch (const Exception&) {
        return nullptr;
    }
    TGraphic* loaded = picture.Graphic();
    // A picture with no graphic, or an empty one, counts as unreadable.
    if (loaded == nullptr || loaded->Empty()) return nullptr;
    auto bitmap = std::make_unique<TBitmap>();
    // A bitmap is assigned across. Any other format is drawn onto a new bitmap of the same pixel
    // size, so the result is a TBitmap either way.
    if (auto* source = dynamic_cast<TBitmap*>(loaded)) {
        bitmap->Assign(*source);
    } else {
        bitmap->SetSize(loaded->Width(), loaded->Height());
        loaded->Draw(bitmap->Canvas(), {0, 0, loaded->Width(), loaded->Height()});
    }
    return bitmap;
}

// Metafile files load directly, and an Exception while reading gives nullptr.
std::unique_ptr<TGraphic> TDuzuMetaFile::graphicFromFile(const std::string& FileName) const {
    return readGraphic<TMetafile>([&](TMetafile& m) { m.LoadFromFile(FileName); });
}

// ---------------------------------------------------------------------------

namespace {

using namespace duzu_props;

// A stored graphic's value: its file bytes. Bytes that are no graphic of
// the kind make the property unreadable.
template <class G>
TDuzuDefinedProp graphicData(std::string (*Bytes)(const G&), void (*Load)(G&, const std::string&)) {
    // Data is stored only when the graphic is not empty. Bytes that Load rejects raise a designer
    // error through the message hook instead of passing the Exception on.
    return {"Data", [](const TObject* o) { return !static_cast<const G*>(o)->Empty(); },
            [Bytes](const TObject* o) { return Bytes(*static_cast<const G*>(o)); },
            [Load](TObject* o, const std::string& bytes) {
                try {
                    Load(*static_cast<G*>(o), bytes);
                } catch (const Exception&) {
                    RaiseDesignerError(throughMessageHook("Error reading property \"Image\"."));
                }
            }};
}

void registerImageClasses() {
    // TBitmap and TMetafile have no published properties, only Data, so their bytes are what a
    // project keeps for them.
    RegisterDuzuClassInfo({"TBitmap", "", {},
                           {graphicData<TBitmap>([](const TBitmap& b) { return b.saveToBytes(); },
                                                 [](TBitmap& b, const std::string& s) { b.loadFromBytes(s); })}});
    RegisterDuzuClassInfo({"TMetafile", "", {},
                           {graphicData<TMetafile>([](const TMetafile& m) { return m.bytes(); },
                                                   [](TMetafile& m, const std::string& s) { m.loadFromBytes(s); })}});
    RegisterDuzuClassInfo(
        {"TDuzuBaseImage", "TDuzuControl",
         {enumeration<TDuzuBaseImage>("MatchSide", &TDuzuBaseImage::MatchSide, &TDuzuBaseImage::SetMatchSide,
                                      {"msWidth", "msHeight", "msBoth", "msInside"}, msWidth),
          string<TDuzuBaseImage>("FileLink", &TDuzuBaseImage::FileLink, &TDuzuBaseImage::SetFileLink),
          object<TDuzuBaseImage, TDuzuProjectItem>("DataView", &TDuzuBaseImage::DataView,
                                                   &TDuzuBaseImage::SetDataView),
          string<TDuzuBaseImage>("DataField", &TDuzuBaseImage::DataField, &TDuzuBaseImage::SetDataField)},
         {}});
    TDuzuPropInfo image =
        object<TDuzuGraphicImage, TGraphic>("Image", &TDuzuGraphicImage::Image, &TDuzuGraphicImage::SetImage);
    // An empty stored graphic is left out of the saved project.
    image.Stored = [](const TObject* o) { return !static_cast<const TDuzuGraphicImage*>(o)->Image()->Empty(); };
    RegisterDuzuClassInfo({"TDuzuGraphicImage", "TDuzuBaseImage", {image}, {}});
    RegisterDuzuClassInfo({"TDuzuBitmap", "TDuzuGraphicImage", {}, {}});
    RegisterDuzuClassInfo({"TDuzuMetaFile", "TDuzuGraphicImage", {}, {}});
    // Only the two concrete image kinds can be created; the base classes carry property info
    // alone.
    RegisterClasses<TDuzuBitmap, TDuzuMetaFile>();
}

}  // namespace

// The image class info is registered once, with the data class registration listed before it in
// registerOnce.
void DuzuRegisterImageClasses() { registerOnce<DuzuRegisterClasses, DuzuRegisterDataClasses, registerImageClasses>(); }

/*
 * Records report output as a binary stream: each drawing or state call made while a run is
 * printing becomes a one-byte record code followed by little-endian words and longs, single floats
 * in inches, and length-prefixed strings. Bytes collect in a 16 KB buffer before reaching the
 * output stream chosen by the stream mode. Start writes a header whose page count Finish patches
 * later, and each page is bracketed by pageStart and pageEnd, which patch a forward link so the
 * pages form a chain of offsets. Brush, font and pen records are written only when they differ
 * from cache_, except at each page start, where all of them are forced so the page stands alone.
 * Graphics can be kept in numbered slots by offset and written again as references, named values
 * reserve blocks patched in place, and AbortPage cuts the stream back to the page start and drops
 * any slot or name pointing past the cut.
 */
#include "reporting/RSFiler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <iterator>
#include <type_traits>

#include "base/DateTime.h"
#include "base/SysUtils.h"
#include "os/Paths.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/Forms.h"
#include "ui/IconFile.h"

namespace {

// Writes collect in buffer_ until one would pass 16,384 bytes; a single write larger than this
// flushes and then goes straight to the stream.
constexpr std::size_t BufferSize = 16384;
// PrintDataStream copies its source in pieces of this size, so even a large source needs only one
// small buffer.
constexpr std::int64_t PassThroughChunk = 4096;
// Font names are cut to 60 characters before they are compared with the cache and written, so the
// cache holds the cut name.
constexpr std::size_t FontNameLength = 60;

const char* const CopyRectMessage = "CopyRect() not supported in file mode.";
const char* const NoStreamMessage = "StreamMode is smUser but Stream is nil";
const char* const OwnerMessage = "TReportFiler.Owner must be a TForm if no printers are defined.";
// Raised by NewPage when another selected page would pass MaxStreamPages.
const char* const TooManyPagesMessage = "A report stream holds at most 32,767 pages.";

// Page numbers and the page count are signed words in the stream.
constexpr int MaxStreamPages = 32767;

// Bins, collate, duplex, copies, paper size, width and length stored when
// no printer is installed.
constexpr std::int16_t NoPrinterBin = 265;

// NaN and the infinities are written as 0 so no single in the stream is non-finite; finite values
// lose precision to float.
float finiteSingle(double value) { return std::isfinite(value) ? static_cast<float>(value) : 0.0f; }

}  // namespace

TReportFiler::TReportFiler(TComponent* AOwner) : TBaseReport(AOwner) {}

// Puts the canvas's own OnChange handlers back before the stream goes, so the lambdas that capture
// this are not left on the canvas.
TReportFiler::~TReportFiler() {
    unhookPenAndBrush();
    closeStream();
}

// ---------------------------------------------------------------- measuring canvas

TCanvas* TReportFiler::GetCanvas() {
    // With printers the base canvas serves; without them a fixed 816 by 1056 pixel device context
    // is built once and kept, so text can still be measured.
    if (!NoPrinters()) return TBaseReport::GetCanvas();
    if (!screenCanvas_) {
        TDeviceCaps caps;
        caps.HorzRes = caps.PhysicalWidth = 816;
        caps.VertRes = caps.PhysicalHeight = 1056;
        screen_ = std::make_unique<TDeviceContext>(caps);
        screenCanvas_ = std::make_unique<TCanvas>(screen_.get());
    }
    return screenCanvas_.get();
}

// ---------------------------------------------------------------- buffered writing

bool TReportFiler::recording() const { return output_ && Printing() && !noOutput_ && !pageSkipped(); }

// Drawing records call outputGuard before the same test that state records use.
bool TReportFiler::drawing() {
    outputGuard();
    return recording();
}

// Offset of the next byte, counting what is still buffered: a stream at 1,000 with 24 bytes
// buffered gives 1,024. Page links, graphic slots and named values keep these offsets.
std::int64_t TReportFiler::position() {
    return output_ ? output_->Position() + static_cast<std::int64_t>(bufferCount_) : 0;
}

// Data is dropped without error while noOutput_ is set or no stream is open. With 16,380 bytes
// buffered, a 10-byte write flushes first and lands at offset 0; a 20,000-byte write flushes and
// then bypasses the buffer.
void TReportFiler::write(const void* Data, std::size_t Count) {
    if (noOutput_ || !output_ || Count == 0) return;
    if (bufferCount_ + Count > BufferSize) flush();
    if (Count > BufferSize) {
        output_->WriteBuffer(Data, static_cast<std::int64_t>(Count));
        return;
    }
    std::memcpy(buffer_.data() + bufferCount_, Data, Count);
    bufferCount_ += Count;
}

void TReportFiler::flush() {
    if (!output_ || bufferCount_ == 0) return;
    output_->WriteBuffer(buffer_.data(), static_cast<std::int64_t>(bufferCount_));
    bufferCount_ = 0;
}

// Flushes first so the target bytes are already in the stream, overwrites them at an absolute
// offset, then returns to the old end so later writes still append. Position must lie in bytes
// already written.
void TReportFiler::patch(std::int64_t Position, const void* Data, std::size_t Count) {
    if (!output_) return;
    flush();
    const std::int64_t back = output_->Position();
    output_->SetPosition(Position);
    output_->WriteBuffer(Data, static_cast<std::int64_t>(Count));
    output_->SetPosition(back);
}

// Low byte first: -1 gives FF FF, 258 gives 02 01.
void TReportFiler::writeWord(std::int16_t Value) {
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(Value & 0xFF),
                                   static_cast<std::uint8_t>((static_cast<std::uint16_t>(Value) >> 8) & 0xFF)};
    write(bytes, 2);
}

// Low byte first: 0x01020304 gives 04 03 02 01.
void TReportFiler::writeLong(std::int32_t Value) {
    const auto v = static_cast<std::uint32_t>(Value);
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                   static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    write(bytes, 4);
}

// The float's bit pattern goes out through writeLong, so it shares the same byte order.
void TReportFiler::writeSingle(double Value) {
    const float f = finiteSingle(Value);
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    writeLong(static_cast<std::int32_t>(bits));
}

// Strings are cut to MaxStreamString. Shorter than LongStringStart the length takes one byte;
// otherwise two, the first with its top bits set to 0xC0. A 300-byte string at or above
// LongStringStart gives C1 2C, then the 300 raw bytes with no terminator.
void TReportFiler::writeString(const std::string& Value) {
    const std::size_t length = std::min(Value.size(), MaxStreamString);
    if (length < LongStringStart) {
        writeByte(static_cast<std::uint8_t>(length));
    } else {
        writeByte(static_cast<std::uint8_t>(0xC0 | (length >> 8)));
        writeByte(static_cast<std::uint8_t>(length & 0xFF));
    }
    write(Value.data(), length);
}

// The coordinate plus the origin is turned into inches and scaled by the percentage in ScaleX;
// with units in inches, 1 plus an origin of 0.5 at ScaleX 200 gives 3.0.
void TReportFiler::writeX(double UnitsX) { writeSingle((unitsToInch(UnitsX + OriginX())) * ScaleX() / 100.0); }

void TReportFiler::writeY(double UnitsY) { writeSingle((unitsToInch(UnitsY + OriginY())) * ScaleY() / 100.0); }

void TReportFiler::writePoint(double UnitsX, double UnitsY) {
    writeX(UnitsX);
    writeY(UnitsY);
}

void TReportFiler::writeRect(double X1, double Y1, double X2, double Y2) {
    writePoint(X1, Y1);
    writePoint(X2, Y2);
}

// Device pixels go back to units first so the rectangle passes through the same origin and scale
// as every other coordinate.
void TReportFiler::writeDeviceRect(const TRect& Rect) {
    writeRect(xDeviceToUnits(Rect.Left), yDeviceToUnits(Rect.Top), xDeviceToUnits(Rect.Right),
              yDeviceToUnits(Rect.Bottom));
}

// Writes a type byte and then a long length and the payload or, when ReuseGraphic has armed a
// slot, the type plus GraphicReference and the stored offset. Nothing is serialized while a reuse
// is armed, since those bytes would not be written.
void TReportFiler::writeGraphic(const TGraphic* Graphic) {
    std::uint8_t type = GraphicBitmap;
    std::string bytes;
    if (auto* bitmap = dynamic_cast<const TBitmap*>(Graphic)) {
        if (reuseGraphicPos_ == 0) bytes = bitmap->saveToBytes();
    } else if (auto* icon = dynamic_cast<const TIcon*>(Graphic)) {
        type = GraphicIcon;
        if (reuseGraphicPos_ == 0) bytes = iconFileBytes(*icon);
    } else {
        // Every other graphic goes as the bitmap of its pixels.
        if (reuseGraphicPos_ == 0) {
            // The graphic is drawn onto a bitmap of its own size; a null or empty graphic leaves
            // the bitmap empty and its bytes are written as they are.
            TBitmap pixels;
            if (Graphic && !Graphic->Empty()) {
                pixels.SetSize(Graphic->Width(), Graphic->Height());
                const_cast<TGraphic*>(Graphic)->Draw(pixels.Canvas(), {0, 0, Graphic->Width(), Graphic->Height()});
            }
            bytes = pixels.saveToBytes();
        }
    }
    // An armed reuse serves exactly one graphic and is cleared on every path, so ReuseGraphic must
    // be called again before each reusing call.
    if (reuseGraphicPos_ > 0) {
        // A reference to a record of another kind is not a graphic the player may read.
        if (reuseGraphicType_ != type) {
            // Cleared before raising so the next graphic is written in full instead of failing
            // too.
            reuseGraphicPos_ = 0;
            RaiseReportError(throughMessageHook("ReuseGraphic: the slot holds another kind of graphic."));
        }
        writeByte(static_cast<std::uint8_t>(type + GraphicReference));
        writeLong(static_cast<std::int32_t>(reuseGraphicPos_));
        reuseGraphicPos_ = 0;
        return;
    }
    writeByte(type);
    lastGraphicType_ = type;
    // Offset of the length long just after the type byte; RegisterGraphic stores this offset and
    // type for later references.
    lastGraphicPos_ = position();
    writeLong(static_cast<std::int32_t>(bytes.size()));
    write(bytes.data(), bytes.size());
}

// Shared shape for rectangle records: code byte, then two points; nothing at all is written when
// drawing() is false.
void TReportFiler::writeRectRecord(std::uint8_t Code, double X1, double Y1, double X2, double Y2) {
    if (!drawing()) return;
    writeByte(Code);
    writeRect(X1, Y1, X2, Y2);
    afterDrawing();
}

void TReportFiler::writeEightSingles(std::uint8_t Code, const std::array<double, 8>& Values) {
    if (!drawing()) return;
    writeByte(Code);
    // The eight values are taken as four x,y pairs, so each passes through the origin and scale.
    for (std::size_t i = 0; i < Values.size(); i += 2) writePoint(Values[i], Values[i + 1]);
    afterDrawing();
}

// The point count is stored minus one in a signed word, so at most 32,767 points go out and the
// rest are dropped; three points give the word 2. An empty list writes no record.
void TReportFiler::writePoints(std::uint8_t Code, const std::vector<std::pair<double, double>>& Points) {
    if (!drawing() || Points.empty()) return;
    const std::size_t count = std::min<std::size_t>(Points.size(), 32767);
    writeByte(Code);
    writeWord(static_cast<std::int16_t>(count - 1));
    for (std::size_t i = 0; i < count; ++i) writePoint(Points[i].first, Points[i].second);
    afterDrawing();
}

// Lets the application handle pending messages between records when an Application exists.
void TReportFiler::afterDrawing() { if (Application) Application->ProcessMessagesNowAndThen(); }

// ---------------------------------------------------------------- text

void TReportFiler::textRecord(std::uint8_t Code, const std::string& Text, double X, double Width, bool WithWidth) {
    // Layout is code, Y, string, X, then the width for block records only. Y comes from the
    // current YPos, not from a parameter, and X is already in inches, so only the origin is
    // converted.
    writeByte(Code);
    writeSingle((unitsToInch(YPos() + OriginY())) * ScaleY() / 100.0);
    writeString(Text);
    writeSingle((X + unitsToInch(OriginX())) * ScaleX() / 100.0);
    if (WithWidth) writeSingle(Width);
}

namespace {

// Positioned text is spread over its measured width when it has blanks and
// holds neither a token nor format codes.
bool blockCandidate(const std::string& text) {
    return text.find(' ') != std::string::npos && text.find("\xFD$RSC") == std::string::npos &&
           text.find('\x01') == std::string::npos;
}

}  // namespace

// With amPositioning, no rotation and a text that qualifies, a block record starts half the
// measured width left of X: X 4 with width 2 gives a block at 3 of width 2. Either way XPos moves
// to the right edge, 5 here.
void TReportFiler::PrintCenterInch(const std::string& Text, double X) {
    if (!drawing()) return;
    const double width = unitsToInch(TextWidth(Text));
    if (accuracyMethod_ == amPositioning && FontRotation() == 0 && blockCandidate(Text)) {
        textRecord(rcTextBlock, Text, X - width / 2, width, true);
    } else {
        textRecord(rcTextCenter, Text, X, 0, false);
    }
    SetXPos(inchToUnits(X + width / 2));
}

// XPos moves past the measured text, to X plus its width, on both paths.
void TReportFiler::PrintLeftInch(const std::string& Text, double X) {
    if (!drawing()) return;
    const double width = unitsToInch(TextWidth(Text));
    if (accuracyMethod_ == amPositioning && FontRotation() == 0 && blockCandidate(Text)) {
        textRecord(rcTextBlock, Text, X, width, true);
    } else {
        textRecord(rcTextLeft, Text, X, 0, false);
    }
    SetXPos(inchToUnits(X + width));
}

// The width is measured only for the block path; XPos stays at X, which is the right edge.
void TReportFiler::PrintRightInch(const std::string& Text, double X) {
    if (!drawing()) return;
    if (accuracyMethod_ == amPositioning && FontRotation() == 0 && blockCandidate(Text)) {
        const double width = unitsToInch(TextWidth(Text));
        textRecord(rcTextBlock, Text, X - width, width, true);
    } else {
        textRecord(rcTextRight, Text, X, 0, false);
    }
    SetXPos(inchToUnits(X));
}

// The caller's width is written unmeasured, and XPos moves to X plus that width.
void TReportFiler::PrintBlockInch(const std::string& Text, double X, double Width) {
    if (!drawing()) return;
    textRecord(rcTextBlock, Text, X, Width, true);
    SetXPos(inchToUnits(X + Width));
}

// ---------------------------------------------------------------- state records

void TReportFiler::FontChanged(TObject* Sender) {
    // The base runs first so GetFontState sees the new font before it is compared with the cache.
    TBaseReport::FontChanged(Sender);
    writeFontState();
}

// Written picks the encoding: string, single, long or one byte. Nothing goes out when Value equals
// Cached unless forceState_ is set; the cache is updated only on a write, and the result tells
// callers whether a record was written.
template <class Written, class T>
bool TReportFiler::writeState(std::uint8_t Code, const T& Value, T& Cached) {
    if (Value == Cached && !forceState_) return false;
    writeByte(Code);
    if constexpr (std::is_same_v<Written, std::string>)
        writeString(Value);
    else if constexpr (std::is_floating_point_v<Written>)
        writeSingle(Value);
    else if constexpr (std::is_same_v<Written, std::int32_t>)
        writeLong(static_cast<std::int32_t>(Value));
    else
        writeByte(static_cast<std::uint8_t>(Value));
    Cached = Value;
    return true;
}

// Color and style are compared with the cache; a non-empty bitmap is written with flag 1 on every
// call, while flag 0 goes out only after a bitmap was written or when forced.
void TReportFiler::writeBrushState() {
    if (!recording()) return;
    const TBrush* brush = GetCanvas()->Brush();
    writeState<std::int32_t>(rcBrushColor, brush->Color(), cache_.BrushColor);
    writeState<std::uint8_t>(rcBrushStyle, brush->Style(), cache_.BrushStyle);
    if (brush->Bitmap() && !brush->Bitmap()->Empty()) {
        writeByte(rcBrushBitmap);
        writeByte(1);
        writeGraphic(brush->Bitmap());
        cache_.BitmapWritten = true;
    } else if (cache_.BitmapWritten || forceState_) {
        writeByte(rcBrushBitmap);
        writeByte(0);
        cache_.BitmapWritten = false;
    }
}

void TReportFiler::writeFontState() {
    if (!recording()) return;
    const TFontState font = GetFontState();
    TFontState& last = cache_.Font;
    // A height change or forced output alone also calls for the size record.
    bool sizeNeeded = forceState_ || font.Height != last.Height;
    // Name, pitch, character set and the four styles change the size record.
    const std::string name = font.Name.substr(0, FontNameLength);
    if (writeState<std::string>(rcFontName, name, last.Name)) sizeNeeded = true;
    writeState<std::int32_t>(rcFontColor, font.Color, last.Color);
    if (writeState<std::uint8_t>(rcFontPitch, font.Pitch, last.Pitch)) sizeNeeded = true;
    if (writeState<std::uint8_t>(rcFontCharSet, font.CharSet, last.CharSet)) sizeNeeded = true;
    if (writeState<std::uint8_t>(rcFontBold, font.Bold, last.Bold)) sizeNeeded = true;
    if (writeState<std::uint8_t>(rcFontItalic, font.Italic, last.Italic)) sizeNeeded = true;
    if (writeState<std::uint8_t>(rcFontUnderline, font.Underline, last.Underline)) sizeNeeded = true;
    if (writeState<std::uint8_t>(rcFontStrikeout, font.Strikeout, last.Strikeout)) sizeNeeded = true;
    writeState<std::uint8_t>(rcFontSuperscript, font.Superscript, last.Superscript);
    writeState<std::uint8_t>(rcFontSubscript, font.Subscript, last.Subscript);
    if (font.Rotation != last.Rotation || forceState_) {
        writeByte(rcFontRotation);
        // Rotation is brought into 0 to 359, so -90 goes out as 270 and 450 as 90; the cache keeps
        // the raw value.
        writeWord(static_cast<std::int16_t>(((font.Rotation % 360) + 360) % 360));
        last.Rotation = font.Rotation;
    }
    writeState<std::uint8_t>(rcFontAlign, font.Align, last.Align);
    // The size record holds the height and the width in inches of FontWidthSample. noOutput_ is
    // set during the measuring so any record it would trigger is dropped, and its previous value
    // is restored.
    if (sizeNeeded) {
        writeByte(rcFontSize);
        writeSingle(font.Height);
        const bool wasQuiet = noOutput_;
        noOutput_ = true;
        const double sample = unitsToInch(TextWidth(FontWidthSample));
        noOutput_ = wasQuiet;
        writeSingle(sample);
        last.Height = font.Height;
    }
}

void TReportFiler::writePenState() {
    if (!recording()) return;
    const TPen* pen = GetCanvas()->Pen();
    writeState<std::int32_t>(rcPenColor, pen->Color(), cache_.PenColor);
    writeState<std::uint8_t>(rcPenMode, pen->Mode(), cache_.PenMode);
    writeState<std::uint8_t>(rcPenStyle, pen->Style(), cache_.PenStyle);
    // The pen width in pixels divided by XDPI gives inches: 2 pixels at 96 give about 0.0208.
    writeState<double>(rcPenWidth, static_cast<double>(pen->Width()) / XDPI(), cache_.PenWidth);
}

// Only a change of restriction is recorded; Start sets the cache to rcAllDevices, so AllowAll
// before any other restriction writes nothing.
void TReportFiler::writeRestriction(std::uint8_t Code) {
    outputGuard();
    if (!recording() || cache_.Restriction == Code) return;
    writeByte(Code);
    cache_.Restriction = Code;
}

void TReportFiler::AllowPreviewOnly() { writeRestriction(rcPreviewOnly); }
void TReportFiler::AllowPrinterOnly() { writeRestriction(rcPrinterOnly); }
void TReportFiler::AllowAll() { writeRestriction(rcAllDevices); }

void TReportFiler::UpdateLineHeight() {
    TBaseReport::UpdateLineHeight();
    if (!recording()) return;
    // Positions refresh the metrics at every line; only a change is recorded.
    const std::array<double, 3> metrics = {unitsToInch(YPos() - FontTop()), unitsToInch(FontDescent()),
                                           unitsToInch(LineHeight())};
    // The three metrics are YPos minus FontTop, the descent and the line height, in inches; the
    // record goes out only when one of them differs from the last one written.
    if (metrics == cache_.Metrics) return;
    cache_.Metrics = metrics;
    writeByte(rcFontMetrics);
    for (double value : metrics) writeSingle(value);
}

// Each of these setters applies the base first and then writes its record on every call, with no
// cache comparison.
void TReportFiler::SetFrameMode(std::uint8_t Mode) {
    TBaseReport::SetFrameMode(Mode);
    if (!recording()) return;
    writeByte(rcFrameMode);
    writeByte(Mode);
}

void TReportFiler::SetBKColor(TColor Color) {
    TBaseReport::SetBKColor(Color);
    if (!recording()) return;
    writeByte(rcBKColor);
    // The colour the base now holds is written, not the argument.
    writeLong(static_cast<std::int32_t>(GetBKColor()));
}

void TReportFiler::SetScaleX(double Value) {
    TBaseReport::SetScaleX(Value);
    if (!recording()) return;
    writeByte(rcScaleX);
    // The scale read back from the base is written, not the argument as passed.
    writeSingle(ScaleX());
}

void TReportFiler::SetScaleY(double Value) {
    TBaseReport::SetScaleY(Value);
    if (!recording()) return;
    writeByte(rcScaleY);
    writeSingle(ScaleY());
}

void TReportFiler::SetTextBKMode(TBKMode Value) {
    TBaseReport::SetTextBKMode(Value);
    if (!recording()) return;
    writeByte(rcTextBKMode);
    writeByte(static_cast<std::uint8_t>(Value));
}

void TReportFiler::SetOrientation(TOrientation Value) {
    TBaseReport::SetOrientation(Value);
    // poDefault is never recorded; landscape is written as 1 and any other value as 0.
    if (!recording() || Value == TOrientation::poDefault) return;
    writeByte(rcOrientation);
    writeByte(Value == TOrientation::poLandScape ? 1 : 0);
}

// The name is recorded whether or not the base could select the bin; the base's result is passed
// back as it is.
bool TReportFiler::SelectBin(const std::string& Name) {
    const bool selected = TBaseReport::SelectBin(Name);
    if (recording()) {
        writeByte(rcSelectBin);
        writeString(Name);
    }
    return selected;
}

// ---------------------------------------------------------------- drawing records

void TReportFiler::TabRectangle(double X1, double Y1, double X2, double Y2) { writeRectRecord(rcTabRectangle, X1, Y1, X2, Y2); }

void TReportFiler::Arc(double X1, double Y1, double X2, double Y2, double X3, double Y3, double X4, double Y4) {
    writeEightSingles(rcArc, {X1, Y1, X2, Y2, X3, Y3, X4, Y4});
}

void TReportFiler::Chord(double X1, double Y1, double X2, double Y2, double X3, double Y3, double X4, double Y4) {
    writeEightSingles(rcChord, {X1, Y1, X2, Y2, X3, Y3, X4, Y4});
}

void TReportFiler::Pie(double X1, double Y1, double X2, double Y2, double X3, double Y3, double X4, double Y4) {
    writeEightSingles(rcPie, {X1, Y1, X2, Y2, X3, Y3, X4, Y4});
}

// Layout is code, graphic, target rectangle, source rectangle, colour long.
void TReportFiler::BrushCopy(double X1, double Y1, double X2, double Y2, TBitmap* Bitmap, double SX1, double SY1,
                             double SX2, double SY2, TColor Color) {
    if (!drawing()) return;
    writeByte(rcBrushCopy);
    writeGraphic(Bitmap);
    writeRect(X1, Y1, X2, Y2);
    writeRect(SX1, SY1, SX2, SY2);
    writeLong(static_cast<std::int32_t>(Color));
    afterDrawing();
}

// Raises "CopyRect() not supported in file mode.".
void TReportFiler::CopyRect(double, double, double, double, TCanvas*, double, double, double, double) {
    RaiseReportError(throughMessageHook(CopyRectMessage));
}

// The graphic precedes its position in the record.
void TReportFiler::Draw(double X, double Y, TGraphic* Graphic) {
    if (!drawing()) return;
    writeByte(rcDraw);
    writeGraphic(Graphic);
    writePoint(X, Y);
    afterDrawing();
}

void TReportFiler::DrawFocusRect(double X1, double Y1, double X2, double Y2) { writeRectRecord(rcDrawFocusRect, X1, Y1, X2, Y2); }

void TReportFiler::Ellipse(double X1, double Y1, double X2, double Y2) { writeRectRecord(rcEllipse, X1, Y1, X2, Y2); }

void TReportFiler::FillRect(double X1, double Y1, double X2, double Y2) { writeRectRecord(rcFillRect, X1, Y1, X2, Y2); }

// Colour and fill style are each written as a long after the point.
void TReportFiler::FloodFill(double X, double Y, TColor Color, TFillStyle Style) {
    if (!drawing()) return;
    writeByte(rcFloodFill);
    writePoint(X, Y);
    writeLong(static_cast<std::int32_t>(Color));
    writeLong(static_cast<std::int32_t>(Style));
    afterDrawing();
}

void TReportFiler::FrameRect(double X1, double Y1, double X2, double Y2) { writeRectRecord(rcFrameRect, X1, Y1, X2, Y2); }

// The move is recorded only in DirectLines mode, but penUnitsX_ and penUnitsY_ are kept either way
// so LineTo can write its own move otherwise.
void TReportFiler::MoveTo(double X, double Y) {
    outputGuard();
    setPenPosition(X, Y);
    if (DirectLines() && recording()) {
        writeByte(rcMoveTo);
        writePoint(X, Y);
    }
    penUnitsX_ = X;
    penUnitsY_ = Y;
}

// When CheckLine merges the segment nothing is written. Outside DirectLines mode each segment goes
// out as a move from the kept pen position followed by the line, so it needs no earlier record.
void TReportFiler::LineTo(double X, double Y) {
    outputGuard();
    const bool direct = DirectLines();
    const bool merged = CheckLine(X, Y);
    if (recording() && !merged) {
        if (!direct) {
            writeByte(rcMoveTo);
            writePoint(penUnitsX_, penUnitsY_);
        }
        writeByte(rcLineTo);
        writePoint(X, Y);
        afterDrawing();
    }
    penUnitsX_ = X;
    penUnitsY_ = Y;
}

void TReportFiler::Polygon(const std::vector<std::pair<double, double>>& Points) { writePoints(rcPolygon, Points); }

void TReportFiler::Polyline(const std::vector<std::pair<double, double>>& Points) { writePoints(rcPolyline, Points); }

// Every image record starts with rcImageMode, the mode byte and then the record code, three bytes
// before its payload.
void TReportFiler::writeImageCode(std::uint8_t Code) {
    writeByte(rcImageMode);
    writeByte(ImageMode());
    writeByte(Code);
}

// The ScaleX and ScaleY parameters hide the member functions here and are written as given,
// without unit conversion.
void TReportFiler::PrintBitmap(double X, double Y, double ScaleX, double ScaleY, TBitmap* Bitmap) {
    if (!drawing()) return;
    writeImageCode(rcPrintBitmap);
    writeGraphic(Bitmap);
    writePoint(X, Y);
    writeSingle(ScaleX);
    writeSingle(ScaleY);
    afterDrawing();
}

void TReportFiler::PrintBitmapRect(double X1, double Y1, double X2, double Y2, TBitmap* Bitmap) {
    if (!drawing()) return;
    writeImageCode(rcPrintBitmapRect);
    writeGraphic(Bitmap);
    writeRect(X1, Y1, X2, Y2);
    afterDrawing();
}

// Reads the rest of ImageStream from its current position; a short read shrinks data so the length
// long matches the bytes written, and a null stream gives length 0. Layout after the code is
// length, bytes, type string, rectangle.
void TReportFiler::PrintImageRect(double X1, double Y1, double X2, double Y2, TStream* ImageStream,
                                  const std::string& ImageType) {
    if (!drawing()) return;
    std::string data;
    if (ImageStream) {
        const std::int64_t left = std::max<std::int64_t>(0, ImageStream->Size() - ImageStream->Position());
        data.resize(static_cast<std::size_t>(left));
        if (left > 0) data.resize(static_cast<std::size_t>(ImageStream->Read(data.data(), left)));
    }
    writeImageCode(rcPrintImageRect);
    writeLong(static_cast<std::int32_t>(data.size()));
    write(data.data(), data.size());
    writeString(ImageType);
    writeRect(X1, Y1, X2, Y2);
    afterDrawing();
}

void TReportFiler::Rectangle(double X1, double Y1, double X2, double Y2) { writeRectRecord(rcRectangle, X1, Y1, X2, Y2); }

// The corner sizes X3 and Y3 are turned into inches only, with no origin or scale, unlike the
// rectangle's points.
void TReportFiler::RoundRect(double X1, double Y1, double X2, double Y2, double X3, double Y3) {
    if (!drawing()) return;
    writeByte(rcRoundRect);
    writeRect(X1, Y1, X2, Y2);
    writeSingle(unitsToInch(X3));
    writeSingle(unitsToInch(Y3));
    afterDrawing();
}

void TReportFiler::StretchDraw(double X1, double Y1, double X2, double Y2, TGraphic* Graphic) {
    if (!drawing()) return;
    writeByte(rcStretchDraw);
    writeGraphic(Graphic);
    writeRect(X1, Y1, X2, Y2);
    afterDrawing();
}

// The clip rectangle comes in device pixels and is converted before the point and text.
void TReportFiler::TextRect(const TRect& Rect, double X, double Y, const std::string& Text) {
    if (!drawing()) return;
    writeByte(rcTextRect);
    writeDeviceRect(Rect);
    writePoint(X, Y);
    writeString(Text);
    afterDrawing();
}

// The string goes out as one pass-through record, without afterDrawing.
void TReportFiler::PrintData(const std::string& Value) {
    if (!drawing()) return;
    writeByte(rcPassThrough);
    writeString(Value);
}

// BufSize 0: from the stream's position to its end; copied 4,096 bytes at a
// time.
void TReportFiler::PrintDataStream(TStream* Stream, std::int64_t BufSize) {
    if (!drawing() || !Stream) return;
    std::int64_t count = BufSize > 0 ? BufSize : Stream->Size() - Stream->Position();
    // A negative remainder becomes 0, and the count is held to what the long can store.
    count = std::clamp<std::int64_t>(count, 0, INT32_MAX);
    writeByte(rcPassThroughData);
    writeLong(static_cast<std::int32_t>(count));
    std::vector<char> chunk(PassThroughChunk);
    while (count > 0) {
        const std::int64_t piece = std::min(count, PassThroughChunk);
        const std::int64_t got = Stream->Read(chunk.data(), piece);
        // A source that ends early is filled with zeros, so the length holds.
        if (got < piece) std::fill(chunk.begin() + std::max<std::int64_t>(got, 0), chunk.begin() + piece, '\0');
        write(chunk.data(), static_cast<std::size_t>(piece));
        count -= piece;
    }
}

// ---------------------------------------------------------------- graphic slots

void TReportFiler::slotGuard(int Index, const char* Message) const {
    if (Index < 1 || Index > GraphicSlotCount) RaiseReportError(throughMessageHook(Message + IntToStr(GraphicSlotCount)));
}

// Slot value 0 marks it empty, so a later ReuseGraphic of this slot lets the next graphic be
// written in full.
void TReportFiler::UnregisterGraphic(int Index) {
    slotGuard(Index, "UnregisterGraphic: Index must be between 1 and ");
    slots_[static_cast<std::size_t>(Index - 1)] = 0;
}

// Stores the offset and type of the last graphic written in full; before any graphic the offset is
// 0, which leaves the slot empty.
void TReportFiler::RegisterGraphic(int Index) {
    slotGuard(Index, "RegisterGraphic: Index must be between 1 and ");
    slots_[static_cast<std::size_t>(Index - 1)] = lastGraphicPos_;
    slotTypes_[static_cast<std::size_t>(Index - 1)] = lastGraphicType_;
}

// Arms the slot for the next writeGraphic call only; an empty slot arms nothing.
void TReportFiler::ReuseGraphic(int Index) {
    slotGuard(Index, "ReuseGraphic: Index must be between 1 and ");
    reuseGraphicPos_ = slots_[static_cast<std::size_t>(Index - 1)];
    reuseGraphicType_ = slotTypes_[static_cast<std::size_t>(Index - 1)];
}

// ---------------------------------------------------------------- named values

void TReportFiler::writeValueBlock(std::uint8_t K, const std::string& Data, std::uint8_t Size) {
    writeByte(Size);
    writeByte(K);
    std::string bytes = Data.substr(0, Size);
    bytes.resize(Size, '\0');
    write(bytes.data(), bytes.size());
}

namespace {

// The low 32 bits of the offset, low byte first, as four chars.
std::string linkBytes(std::int64_t position) {
    const auto v = static_cast<std::uint32_t>(position);
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}

}  // namespace

// An entry's Position is positive while its block waits for a value and negative once a value is
// written. An unknown name, or one whose value was written, gets a new pending block linking to
// the earlier block's offset, or 0 for a new name; a name already pending writes nothing. The
// token is returned even when nothing is recorded.
std::string TReportFiler::NamedValueToken(const std::string& Name) {
    if (recording()) {
        auto it = std::find_if(namedValues_.begin(), namedValues_.end(),
                               [&](const NamedEntry& e) { return SameText(e.Name, Name); });
        if (it == namedValues_.end() || it->Position < 0) {
            const std::int64_t link = it == namedValues_.end() ? 0 : -it->Position;
            writeByte(rcNamedValue);
            writeString(Name);
            const std::int64_t block = position();
            writeValueBlock(NamedValuePending, linkBytes(link), NamedValueBlockSize);
            if (it == namedValues_.end()) namedValues_.push_back({Name, block});
            else it->Position = block;
        }
    }
    return std::string("\xFD$RSCV\xFC") + Name + "\xFB";
}

// The value is cut to NamedValueBlockSize. A pending block is filled in place: patching starts one
// byte in, past the size byte, so the length replaces the kind byte and the padded text follows;
// the entry then turns negative. Otherwise a new block is written whose size and kind bytes both
// hold the length.
void TReportFiler::SetNamedValue(const std::string& Name, const std::string& Value) {
    if (!recording()) return;
    const std::string text = Value.substr(0, NamedValueBlockSize);
    auto it = std::find_if(namedValues_.begin(), namedValues_.end(),
                           [&](const NamedEntry& e) { return SameText(e.Name, Name); });
    if (it != namedValues_.end() && it->Position > 0) {
        std::string filled(1, static_cast<char>(text.size()));
        filled += text;
        filled.resize(1 + NamedValueBlockSize, '\0');
        patch(it->Position + 1, filled.data(), filled.size());
        it->Position = -it->Position;
        return;
    }
    writeByte(rcNamedValue);
    writeString(Name);
    const std::int64_t block = position();
    writeValueBlock(static_cast<std::uint8_t>(text.size()), text, static_cast<std::uint8_t>(text.size()));
    if (it == namedValues_.end()) namedValues_.push_back({Name, -block});
    else it->Position = -block;
}

// ---------------------------------------------------------------- run

bool TReportFiler::openStream() {
    try {
        switch (streamMode_) {
            case smMemory:
                memory_ = std::make_unique<TMemoryStream>();
                output_ = memory_.get();
                break;
            case smFile:
                file_ = std::make_unique<TFileStream>(fileName_, fmCreate);
                output_ = file_.get();
                break;
            case smUser:
                if (!userStream_) RaiseReportError(throughMessageHook(NoStreamMessage));
                userStream_->SetPosition(0);
                output_ = userStream_;
                break;
            case smTempFile: {
                const std::string name = os::TempFileName("RS");
                if (name.empty()) throw Exception("no temporary file");
                fileName_ = name;
                file_ = std::make_unique<TFileStream>(fileName_, fmCreate);
                output_ = file_.get();
                break;
            }
        }
        return true;
    } catch (const Exception&) {
        closeStream();
        MessageDlg(throughMessageHook(Format("Error initializing stream \"%s\"", {fileName_})), mtError, {mbOK});
        return false;
    }
}

// Drops any buffered bytes without flushing and releases the buffer; memory_ is not reset, so a
// memory stream's contents outlive the run.
void TReportFiler::closeStream() {
    file_.reset();
    output_ = nullptr;
    buffer_.clear();
    buffer_.shrink_to_fit();
    bufferCount_ = 0;
}

// pageCountPos_ marks the zero word Finish patches with the page count, and the last page is held
// to 32,767. Without a device mode the same fixed set of values is written in place of the
// printer's settings.
void TReportFiler::writeHeader() {
    writeByte(StreamHeaderZ);
    writeWord(ReportStreamVersion);
    writeString(Title());
    pageCountPos_ = position();
    writeWord(0);
    writeWord(static_cast<std::int16_t>(FirstPage()));
    writeWord(static_cast<std::int16_t>(std::min(LastPage(), 32767)));
    writeSingle(unitsToInch(PageWidth()));
    writeSingle(unitsToInch(PageHeight()));
    writeSingle(unitsToInch(LeftWaste()));
    writeSingle(unitsToInch(RightWaste()));
    writeSingle(unitsToInch(TopWaste()));
    writeSingle(unitsToInch(BottomWaste()));
    writeByte(Orientation() == TOrientation::poLandScape ? 1 : 0);
    const TDevMode* mode = NoPrinters() ? nullptr : DevMode();
    if (!mode) {
        writeWord(NoPrinterBin);
        writeByte(0);
        writeByte(0);
        writeWord(1);
        writeWord(1);
        writeWord(0);
        writeWord(0);
        writeString("");
        return;
    }
    writeWord(static_cast<std::int16_t>(mode->DefaultSource));
    writeByte(mode->Collate ? 1 : 0);
    writeByte(static_cast<std::uint8_t>(Duplex()));
    writeWord(static_cast<std::int16_t>(mode->Copies));
    writeWord(static_cast<std::int16_t>(mode->PaperSize));
    writeWord(static_cast<std::int16_t>(mode->PaperWidth));
    writeWord(static_cast<std::int16_t>(mode->PaperLength));
    writeString(DeviceName());
}

// Layout is code, previous page start (0 for the first page), a zero next link at start plus 5
// that pageEnd patches, page number, page size, then all state forced. Each named value is
// announced again with a 4-byte link to its current block, whatever its sign.
void TReportFiler::pageStart() {
    if (noOutput_ || pageSkipped() || !output_) return;
    flush();
    const std::int64_t start = position();
    writeByte(rcPageStart);
    writeLong(static_cast<std::int32_t>(pageStartPos_));
    previousPageStart_ = pageStartPos_;
    pageStartPos_ = start;
    flush();
    nextLinkPos_ = start + 5;
    writeLong(0);
    writeWord(static_cast<std::int16_t>(nextPageNumber_));
    // Page size is read with noOutput_ set so any record the reading triggers is dropped.
    noOutput_ = true;
    const double width = unitsToInch(PageWidth()), height = unitsToInch(PageHeight());
    noOutput_ = false;
    writeSingle(width);
    writeSingle(height);
    forceState_ = true;
    writeBrushState();
    writeFontState();
    writePenState();
    forceState_ = false;
    writeByte(rcScaleX);
    writeSingle(ScaleX());
    writeByte(rcScaleY);
    writeSingle(ScaleY());
    writeByte(rcTextBKMode);
    writeByte(static_cast<std::uint8_t>(TextBKMode()));
    writeByte(rcBKColor);
    writeLong(static_cast<std::int32_t>(GetBKColor()));
    for (const NamedEntry& entry : namedValues_) {
        writeByte(rcNamedValue);
        writeString(entry.Name);
        writeValueBlock(NamedValueLink, linkBytes(std::llabs(entry.Position)), 4);
    }
}

// rcPageEnd goes out only for a page that was written. The link is set to the flushed stream end,
// where the next pageStart begins since nothing is written in between, or to 0 on the last page.
void TReportFiler::pageEnd(bool IsLastPage) {
    if (noOutput_ || !output_) return;
    if (!pageSkipped()) writeByte(rcPageEnd);
    if (nextLinkPos_ > 0) {
        flush();
        const std::string link = linkBytes(IsLastPage ? 0 : output_->Position());
        patch(nextLinkPos_, link.data(), link.size());
    }
}

// Each hook calls the handler it replaced before writing state, so earlier listeners still run;
// the flag keeps a second call from wrapping the hooks again.
void TReportFiler::hookPenAndBrush() {
    if (penBrushHooked_) return;
    TCanvas* canvas = GetCanvas();
    savedBrushHandler_ = canvas->Brush()->OnChange;
    savedPenHandler_ = canvas->Pen()->OnChange;
    canvas->Brush()->OnChange = [this](TGraphicsObject* sender) {
        if (savedBrushHandler_) savedBrushHandler_(sender);
        writeBrushState();
    };
    canvas->Pen()->OnChange = [this](TGraphicsObject* sender) {
        if (savedPenHandler_) savedPenHandler_(sender);
        writePenState();
    };
    penBrushHooked_ = true;
}

// The flag is cleared first so this runs once; a failure to reach the canvas is swallowed so
// destruction and endRun can go on.
void TReportFiler::unhookPenAndBrush() {
    if (!penBrushHooked_) return;
    penBrushHooked_ = false;
    try {
        TCanvas* canvas = GetCanvas();
        canvas->Brush()->OnChange = savedBrushHandler_;
        canvas->Pen()->OnChange = savedPenHandler_;
    } catch (const Exception&) {
    }
    savedBrushHandler_ = nullptr;
    savedPenHandler_ = nullptr;
}

void TReportFiler::Execute() {
    Start();
    // Events run only when Start left Printing set; a stream that failed to open leaves it clear.
    if (Printing()) runPrintEvents();
}

void TReportFiler::Start() {
    idleGuard();
    setStartDateTime(Now());
    // Every cache starts empty so the first records of the run are written, with the restriction
    // assumed to be rcAllDevices.
    cache_ = StateCache();
    cache_.Font.Name.clear();
    cache_.Restriction = rcAllDevices;
    closeStream();
    setCurrentPage(0);
    nextPageNumber_ = 0;
    pageStartPos_ = previousPageStart_ = nextLinkPos_ = pageCountPos_ = 0;
    pagesWritten_ = 0;
    namedValues_.clear();
    slots_.fill(0);
    lastGraphicPos_ = reuseGraphicPos_ = 0;
    setAborted(false);
    DoBeforePrint();
    if (NoPrinters() && !dynamic_cast<TForm*>(Owner())) RaiseReportError(throughMessageHook(OwnerMessage));
    if (!openStream()) return;
    // closeStream released the buffer, so it is sized again once the stream is open.
    buffer_.assign(BufferSize, '\0');
    bufferCount_ = 0;
    try {
        marginRefresh();
        setPrinting(true);
        writeHeader();
        // Setup and the first page change run with noOutput_ set so they write no records;
        // pageStart then writes the first page.
        noOutput_ = true;
        startRunState();
        hookPenAndBrush();
        TBaseReport::NewPage();
        if (!pageSkipped()) {
            ++pagesWritten_;
            ++nextPageNumber_;
        }
        noOutput_ = false;
        pageStart();
        if (!Aborted()) {
            CallReportEvents(ReportEventPageBegin);
            DoNewPage();
            if (!Aborted()) DoPrintHeader();
        }
    } catch (...) {
        noOutput_ = false;
        endRun();
        throw;
    }
}

// The page limit is checked only when the next page is selected and the run is not aborted. Footer
// and page-end events still write to the current page before pageEnd closes it.
void TReportFiler::NewPage() {
    if (pagesWritten_ >= MaxStreamPages && PageSelected(CurrentPage() + 1) && !Aborted())
        RaiseReportError(throughMessageHook(TooManyPagesMessage));
    DoPrintFooter();
    CallReportEvents(ReportEventPageEnd);
    pageEnd(false);
    // The base page change and device mode update run with output suppressed.
    noOutput_ = true;
    TBaseReport::NewPage();
    if (!NoPrinters()) Device()->UpdateDevMode(false);
    noOutput_ = false;
    if (!pageSkipped()) {
        ++pagesWritten_;
        ++nextPageNumber_;
    }
    pageStart();
    CallReportEvents(ReportEventPageBegin);
    DoNewPage();
    DoPrintHeader();
}

void TReportFiler::AbortPage() {
    // Taken before the base call, since that call may change whether the page counts as skipped.
    const bool written = !pageSkipped() && output_ && !noOutput_;
    TBaseReport::AbortPage();
    if (!written) return;
    // The page's bytes go; the previous page's next link is patched again
    // when the next page starts or the run ends.
    bufferCount_ = 0;
    // Pages at 100 and 900: aborting the second cuts the stream at 900, sets nextLinkPos_ to 105
    // and pageStartPos_ to 100.
    const std::int64_t cut = pageStartPos_;
    output_->SetSize(cut);
    output_->SetPosition(cut);
    // Nothing may point into the bytes that are gone: later pages write there.
    std::erase_if(namedValues_, [cut](const NamedEntry& e) { return std::llabs(e.Position) >= cut; });
    for (std::int64_t& slot : slots_)
        if (slot >= cut) slot = 0;
    if (lastGraphicPos_ >= cut) lastGraphicPos_ = 0;
    if (reuseGraphicPos_ >= cut) reuseGraphicPos_ = 0;
    nextLinkPos_ = previousPageStart_ > 0 ? previousPageStart_ + 5 : 0;
    pageStartPos_ = previousPageStart_;
    --pagesWritten_;
    --nextPageNumber_;
}

void TReportFiler::Finish() {
    if (!Printing()) return;
    // endLastPage hands back its failure instead of throwing, so the page count is still patched
    // and the run still ended.
    std::exception_ptr failure = endLastPage();
    try {
        pageEnd(true);
        if (output_) {
            // The count goes into the header word as two bytes, low first.
            const std::int16_t count = static_cast<std::int16_t>(pagesWritten_);
            const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(count & 0xFF),
                                           static_cast<std::uint8_t>((count >> 8) & 0xFF)};
            patch(pageCountPos_, bytes, 2);
            flush();
        }
    } catch (...) {
        // The first failure is kept; endRun always runs before it is rethrown.
        if (!failure) failure = std::current_exception();
    }
    endRun();
    if (failure) std::rethrow_exception(failure);
}

void TReportFiler::endRun() {
    unhookPenAndBrush();
    // In memory mode with a file name the stream is saved to that file first; a failed save is
    // shown as a dialog, not thrown, and the stream is closed either way.
    closeRun([this] {
        if (streamMode_ == smMemory && memory_ && !fileName_.empty()) {
            try {
                memory_->SaveToFile(fileName_);
            } catch (const Exception&) {
                MessageDlg(throughMessageHook(Format("Error initializing stream \"%s\"", {fileName_})), mtError,
                           {mbOK});
            }
        }
        closeStream();
    });
}

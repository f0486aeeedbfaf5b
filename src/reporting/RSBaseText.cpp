// TBaseReport: the font state and its device fonts, line height, the text
// operations, text measurement, macros and named-value tokens.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "base/SysUtils.h"
#include "reporting/RSBase.h"
#include "reporting/ReportRounding.h"
#include "reporting/TextFormatCodes.h"

namespace {

// Tokens a stream player expands when it plays the page.
const std::string MacroToken = "\xFD$RSCM";
const std::string NamedValueTokenStart = "\xFD$RSCV";
const std::string TokenMark = "\xFD$RSC";
constexpr char NameStart = '\xFC';
constexpr char NameEnd = '\xFB';

// A macro whose text holds tokens again is expanded again; this bounds a
// text that expands to itself.
constexpr int MaxExpansionRounds = 1000;

constexpr std::size_t CanvasFontNameLength = 255;
constexpr std::size_t StateFontNameLength = 60;

constexpr double Pi = 3.14159265358979323846;

// No device font is made taller than this.
constexpr int MaxFontPixels = 32767;

}  // namespace

// ---------------------------------------------------------------- font properties

int TBaseReport::canvasHeightFor(double inches) const {
    // The scale and zoom factors are multiplied by 0.0001, so with both at 100 the result is
    // inches times dpi. Example: 0.5 inch at 600 dpi gives 300 pixels. The result is kept between
    // 1 and MaxFontPixels.
    int pixels = roundToInt(inches * ydpi_ * scaleY_ * zoomFactor_ * 0.0001);
    return std::clamp(pixels, 1, MaxFontPixels);
}

void TBaseReport::updateFont() { FontChanged(this); }

// Charset, script and rotation live only in font_ and change nothing on the canvas font, so the
// change flag is set here directly. It makes selectFont drop the current device font.
void TBaseReport::fontStateChanged() {
    fontChanged_ = true;
    updateFont();
}

void TBaseReport::SetFontName(const std::string& Value) {
    canvasFont()->SetName(Value.substr(0, CanvasFontNameLength));
    updateFont();
}

void TBaseReport::SetFontColor(TColor Value) {
    canvasFont()->SetColor(Value);
    updateFont();
}

void TBaseReport::SetFontPitch(TFontPitch Value) {
    canvasFont()->SetPitch(Value);
    updateFont();
}

void TBaseReport::SetFontCharSet(TFontCharset Value) {
    font_.CharSet = Value;
    fontStateChanged();
}

// The canvas font holds character heights (negative), as its Size does;
// FontChanged reads the magnitude.
void TBaseReport::SetFontSize(double Value) {
    // The size is in points, so dividing by 72 gives inches. Example: 12 points at 600 dpi with
    // scales of 100 gives a height of -100.
    canvasFont()->SetHeight(-canvasHeightFor(Value / 72.0));
    updateFont();
}

void TBaseReport::SetFontHeight(double Value) {
    canvasFont()->SetHeight(-canvasHeightFor(unitsToInch(Value)));
    updateFont();
}

void TBaseReport::setCanvasStyle(TFontStyle Style, bool On) {
    TFont* font = canvasFont();
    TFontStyles styles = font->Style();
    if (On) styles.Include(Style);
    else styles.Exclude(Style);
    font->SetStyle(styles);
    updateFont();
}

void TBaseReport::SetBold(bool Value) { setCanvasStyle(fsBold, Value); }
void TBaseReport::SetUnderline(bool Value) { setCanvasStyle(fsUnderline, Value); }
void TBaseReport::SetItalic(bool Value) { setCanvasStyle(fsItalic, Value); }
void TBaseReport::SetStrikeout(bool Value) { setCanvasStyle(fsStrikeOut, Value); }

// Super- and subscript exclude each other: setting one clears the other.
void TBaseReport::setScript(bool& Script, bool& Other, bool Value) {
    if (Value) Other = false;
    Script = Value;
    fontStateChanged();
}

void TBaseReport::SetSuperscript(bool Value) { setScript(font_.Superscript, font_.Subscript, Value); }
void TBaseReport::SetSubscript(bool Value) { setScript(font_.Subscript, font_.Superscript, Value); }

void TBaseReport::SetFontRotation(int Value) {
    // The result stays between -359 and 359 and keeps the sign. Example: 450 becomes 90, and -30
    // stays -30.
    font_.Rotation = static_cast<std::int16_t>(Value % 360);
    fontStateChanged();
}

void TBaseReport::loadCanvasFont(const std::string& Name, TColor Color, TFontPitch Pitch, double Size,
                                 TFontStyles Styles) {
    TFont* font = canvasFont();
    // While the lock is set, FontChanged only calls the saved handler. Intermediate canvas states
    // are therefore not taken into font_, and the one FontChanged call at the end takes in all of
    // them at once.
    updateLock_ = true;
    font->SetName(Name);
    font->SetColor(Color);
    font->SetPitch(Pitch);
    // The charset is not a canvas property, so it is reset in the state itself.
    font_.CharSet = DEFAULT_CHARSET;
    SetFontSize(Size);
    font->SetStyle(Styles);
    updateLock_ = false;
    font_.Superscript = font_.Subscript = false;
    font_.Rotation = 0;
    fontChanged_ = true;
    FontChanged(this);
}

void TBaseReport::SetFont(const std::string& Name, double Size) {
    // Also rejects zero, negative and NaN sizes, leaving the font unchanged.
    if (!(Size > 0)) return;
    font_.Width = 0;
    font_.Align = FontAlignBaseline;
    loadCanvasFont(Name.substr(0, CanvasFontNameLength), clBlack, fpDefault, Size, TFontStyles());
}

// The font's Size is taken as points, as SetFontSize expects.
void TBaseReport::AssignFont(const TFont* Font) {
    loadCanvasFont(Font->Name(), Font->Color(), Font->Pitch(), Font->Size(), Font->Style());
}

void TBaseReport::SetFontState(const TFontState& State) {
    TFont* font = canvasFont();
    updateLock_ = true;
    font->SetName(State.Name);
    font->SetColor(State.Color);
    font->SetPitch(State.Pitch);
    font_.CharSet = State.CharSet;
    // The state height is in inches. It is converted to units because SetFontHeight takes units
    // and converts them back.
    SetFontHeight(inchToUnits(State.Height));
    TFontStyles styles;
    if (State.Bold) styles.Include(fsBold);
    if (State.Italic) styles.Include(fsItalic);
    if (State.Underline) styles.Include(fsUnderline);
    if (State.Strikeout) styles.Include(fsStrikeOut);
    font->SetStyle(styles);
    updateLock_ = false;
    font_.Subscript = State.Subscript;
    font_.Superscript = State.Superscript;
    font_.Rotation = State.Rotation;
    font_.Align = State.Align;
    // The canvas holds whole pixels: the state keeps its exact size.
    font_.Height = State.Height;
    // Height is set before FontChanged runs, so canvasHeightFor(font_.Height) matches the canvas
    // pixels and the exact state height is not recomputed from them.
    font_.Size = State.Size;
    fontChanged_ = true;
    FontChanged(this);
}

bool TBaseReport::PushFont() {
    // Inside printLeftWithTabs, pushes and pops do nothing and report success, so a push and its
    // pop stay paired.
    if (inLeftPrint_) return true;
    fontStack_.push_back(font_);
    return true;
}

bool TBaseReport::PopFont() {
    if (inLeftPrint_) return true;
    if (fontStack_.empty()) return false;
    TFontState state = fontStack_.back();
    fontStack_.pop_back();
    SetFontState(state);
    return true;
}

// Slots 1 to 10 map to array indices 0 to 9.
bool TBaseReport::SaveFont(int N) {
    if (N < 1 || N > 10) return false;
    savedFonts_[N - 1] = font_;
    return true;
}

bool TBaseReport::RestoreFont(int N) {
    // A slot whose name is empty counts as never saved.
    if (N < 1 || N > 10 || savedFonts_[N - 1].Name.empty()) return false;
    SetFontState(savedFonts_[N - 1]);
    return true;
}

void TBaseReport::FontChanged(TObject* /*Sender*/) {
    TFont* font = canvasFont();
    // The previous OnChange handler is called even while locked, so it keeps getting every canvas
    // font change.
    if (savedFontHandler_) savedFontHandler_(font);
    if (updateLock_) return;
    // Each property of the canvas font that differs is taken into the state.
    auto take = [&](auto& Field, const auto& Value) {
        if (Value == Field) return;
        Field = Value;
        fontChanged_ = true;
    };
    // The state keeps at most 60 characters of the name.
    take(font_.Name, font->Name().substr(0, StateFontNameLength));
    take(font_.Color, font->Color());
    take(font_.Pitch, font->Pitch());
    const int height = std::abs(font->Height());
    // Pixels are compared, so a state height that rounds to the canvas height keeps its exact
    // value. Otherwise it is recomputed: 100 pixels at 600 dpi with scales of 100 gives 100 *
    // 10000 / 6,000,000 = 0.1667 inch and a size of 12 points.
    if (height != canvasHeightFor(font_.Height)) {
        font_.Height = height * 10000.0 / (ydpi_ * scaleY_ * zoomFactor_);
        font_.Size = font_.Height * 72;
        fontChanged_ = true;
    }
    const TFontStyles styles = font->Style();
    take(font_.Bold, styles.Contains(fsBold));
    take(font_.Italic, styles.Contains(fsItalic));
    take(font_.Underline, styles.Contains(fsUnderline));
    take(font_.Strikeout, styles.Contains(fsStrikeOut));
}

void TBaseReport::HookFont() {
    TFont* font = canvasFont();
    // Only the first hook saves the canvas's handler. Hooking again would otherwise save this
    // report's own handler in its place.
    if (!fontHooked_) savedFontHandler_ = font->OnChange;
    font->OnChange = [this](TGraphicsObject* sender) { FontChanged(sender); };
    fontHooked_ = true;
    updateLock_ = false;
}

void TBaseReport::UnhookFont() {
    if (!fontHooked_) return;
    canvasFont()->OnChange = savedFontHandler_;
    savedFontHandler_ = nullptr;
    fontHooked_ = false;
}

// ---------------------------------------------------------------- device fonts

bool TBaseReport::fontMatches(const TFontState& cached) const {
    // All fields that shape the device font are compared. Colour is not among them, because it is
    // set on the device context by SetTextColor.
    return cached.Name == font_.Name && cached.Pitch == font_.Pitch && cached.Height == font_.Height &&
           cached.Bold == font_.Bold && cached.Underline == font_.Underline && cached.Italic == font_.Italic &&
           cached.Strikeout == font_.Strikeout && cached.Rotation == font_.Rotation &&
           cached.Subscript == font_.Subscript && cached.Superscript == font_.Superscript &&
           cached.CharSet == font_.CharSet;
}

void TBaseReport::selectFont() {
    // Any change drops the current handle, so the font is looked up in the cache again.
    if (fontChanged_) {
        currentFont_.reset();
        fontChanged_ = false;
    }
    if (!currentFont_) {
        for (auto it = fontCache_.begin(); it != fontCache_.end(); ++it) {
            if (!fontMatches(it->State)) continue;
            currentFont_ = it->Handle;
            font_.Ascent = it->State.Ascent;
            font_.Descent = it->State.Descent;
            font_.TopOffset = it->State.TopOffset;
            // A hit moves to the front of the cache, so recently used fonts are found first.
            // Nothing is evicted until FreeFontCache.
            fontCache_.splice(fontCache_.begin(), fontCache_, it);
            break;
        }
    }
    if (!currentFont_) {
        const bool script = font_.Superscript || font_.Subscript;
        const double pixelsPerInch = ydpi_ * scaleY_ * zoomFactor_ * 0.0001;
        TLogFont logFont;
        // Super- and subscript fonts are scaled by ScriptHeightFactor. The height is then given as
        // a negative number, which GDI reads as the character height.
        int height = roundToInt((script ? ScriptHeightFactor : 1.0) * font_.Height * pixelsPerInch);
        logFont.Height = -std::clamp(height, 1, MaxFontPixels);
        // A width of 0 lets the device choose the width for the height.
        logFont.Width = std::clamp(roundToInt(xdpi_ * font_.Width * scaleX_ * zoomFactor_ * 0.0001), 0, MaxFontPixels);
        // The escapement is in tenths of a degree.
        logFont.Escapement = font_.Rotation * 10;
        logFont.Orientation = 0;
        logFont.Weight = font_.Bold ? FW_BOLD : FW_NORMAL;
        logFont.Italic = font_.Italic;
        logFont.Underline = font_.Underline;
        logFont.StrikeOut = font_.Strikeout;
        logFont.CharSet = font_.CharSet;
        logFont.PitchAndFamily = font_.Pitch == fpVariable ? VARIABLE_PITCH
                                 : font_.Pitch == fpFixed  ? FIXED_PITCH
                                                           : DEFAULT_PITCH;
        logFont.FaceName = font_.Name;
        currentFont_ = CreateFontIndirect(logFont);
        const TTextMetric metrics = currentFont_->Metrics();
        // For script fonts, ascent, descent and top offset are halved. Metrics in pixels are
        // divided by pixels per inch to give inches.
        const double share = script ? 0.5 : 1.0;
        font_.Ascent = metrics.Ascent / pixelsPerInch * share;
        font_.Descent = metrics.Descent / pixelsPerInch * share;
        font_.TopOffset = metrics.InternalLeading / pixelsPerInch * share;
        // The cached state holds the metrics just computed, so a later cache hit copies them
        // without measuring again.
        fontCache_.push_front({font_, currentFont_});
    }
    TDeviceContext* dc = GetCanvas()->Handle();
    if (!dc) return;
    // Only the first select keeps the font it displaced, so releaseFont restores the device's own
    // font and not one of this report's fonts.
    if (!fontSelected_) {
        displacedFont_ = dc->SelectFont(currentFont_);
        fontSelected_ = true;
    } else {
        dc->SelectFont(currentFont_);
    }
    TColor color = ColorToRGB(font_.Color);
    // On a two-colour printer, any colour other than white is printed as black.
    if (Destination() == DestPrinter && dc->GetDeviceCaps(NUMCOLORS) == 2 && color != clWhite) color = clBlack;
    dc->SetTextColor(color);
}

void TBaseReport::releaseFont() {
    if (!fontSelected_) return;
    fontSelected_ = false;
    TCanvas* canvas = GetCanvas();
    TDeviceContext* dc = canvas->Handle();
    if (!dc) return;
    dc->SelectFont(displacedFont_);
    displacedFont_.reset();
    dc->SetTextColor(ColorToRGB(canvas->Font()->Color()));
}

void TBaseReport::FreeFontCache() {
    if (fontSelected_) {
        // Exceptions from the release are swallowed, so the cache is still cleared.
        try { releaseFont(); } catch (const Exception&) {}
    }
    fontCache_.clear();
    currentFont_.reset();
    // Forces a new lookup or creation on the next selectFont.
    fontChanged_ = true;
}

void TBaseReport::UpdateLineHeight() {
    if (!printing_) return;
    if (fontChanged_) {
        // The font is selected only to fill in font_'s ascent, descent and top offset, then
        // released at once.
        selectFont();
        releaseFont();
    }
    ascent_ = font_.Ascent;
    descent_ = font_.Descent;
    topOffset_ = font_.TopOffset;
    switch (lineHeightMethod_) {
        case lhmLinesPerInch: lineHeight_ = 1.0 / linesPerInch_; break;
        // Example: a 12-point font gives 12 / 60 = 0.2 inch, the size times 1.2 in inches.
        case lhmFont: lineHeight_ = font_.Size / 60.0; break;
        // A user line height keeps whatever value was set last.
        case lhmUser: break;
    }
}

// ---------------------------------------------------------------- measuring

TSize TBaseReport::GetTextExtent(const std::string& Text) {
    if (Text.empty()) return {0, 0};
    TCanvas* canvas = GetCanvas();
    TDeviceContext* dc = canvas->Handle();
    // The device context is preferred, and the canvas measures when there is no handle.
    if (dc) return dc->GetTextExtentPoint(Text);
    return canvas->TextExtent(Text);
}

double TBaseReport::TextWidth(const std::string& Text) {
    outputGuard();
    // Empty text measures one pixel, never zero.
    int pixels = 1;
    if (Text.find(FormatRunStart) != std::string::npos) {
        pixels = CodedTextWidth(this, Text);
    } else if (!Text.empty()) {
        pixels = textPixels(Text);
    }
    // Example: 300 pixels at 600 dpi with scales of 100 gives 0.5 inch, returned in units.
    return inchToUnits(static_cast<double>(pixels) / xdpi_ * 10000.0 / (scaleX_ * zoomFactor_));
}

int TBaseReport::textPixels(const std::string& Text) {
    if (Text.empty()) return 1;
    selectFont();
    int pixels = currentFont_->TextWidth(Text);
    releaseFont();
    // A zero width is returned as 1.
    return pixels == 0 ? 1 : pixels;
}

void TBaseReport::AdvancePos(double Width) {
    const double w = unitsToInch(Width);
    if (font_.Rotation == 0) {
        // With ScaleX and zoom at 100 each, the position moves by exactly the width in inches.
        xPos_ += w * 10000.0 / (scaleX_ * zoomFactor_);
        return;
    }
    // Rotated text moves along its angle. At 90 degrees, x stays almost the same and y decreases
    // by the width, since device y grows downward.
    const double angle = font_.Rotation * Pi / 180.0;
    xPos_ += std::cos(angle) * w * 10000.0 / (scaleX_ * zoomFactor_);
    yPos_ -= std::sin(angle) * w * 10000.0 / (scaleY_ * zoomFactor_);
}

// ---------------------------------------------------------------- text output

void TBaseReport::PrintJustify(const std::string& Text, TPrintJustify Justify, double X, double Margin,
                               double Width) {
    outputGuard();
    switch (Justify) {
        // Centred text uses the box's midpoint. Right-aligned text uses its right edge less the
        // margin. Block text is inset by the margin on both sides.
        case pjCenter: PrintCenterInch(Text, X + Width * 0.5); break;
        case pjLeft: printLeftWithTabs(Text, X, Margin); break;
        case pjRight: PrintRightInch(Text, X + Width - Margin); break;
        case pjBlock: PrintBlockInch(Text, X + Margin, Width - 2 * Margin); break;
    }
}

void TBaseReport::printLeftWithTabs(const std::string& Text, double X, double Margin) {
    // The flag is cleared even if printing throws. While it is set, PushFont and PopFont do
    // nothing.
    struct LeftPrintFlag {
        bool& flag;
        explicit LeftPrintFlag(bool& f) : flag(f) { flag = true; }
        ~LeftPrintFlag() { flag = false; }
    } inLeftPrint(inLeftPrint_);
    double pos = X + Margin;
    const double spacing = unitsToInch(tabSpacing_);
    std::size_t start = 0;
    for (std::size_t tab = Text.find('\t'); tab != std::string::npos; tab = Text.find('\t', start)) {
        if (tab > start) {
            PrintLeftInch(Text.substr(start, tab - start), pos);
            // The next piece or tab continues from where the printed text ended.
            pos = xPos_;
        }
        // Stops are counted from X, and a position exactly on a stop moves on to the next one
        // because of the 0.001. Example: X 1, spacing 0.5, pos 1.3 gives 1.5, and pos 1.5 gives
        // 2.0. With no spacing the tab is skipped.
        if (spacing > 0) pos = X + (truncToInt((pos - X + 0.001) / spacing) + 1) * spacing;
        start = tab + 1;
    }
    PrintLeftInch(Text.substr(start), pos);
}

void TBaseReport::PrintCenter(const std::string& Text, double X) { PrintJustify(Text, pjCenter, unitsToInch(X), 0, 0); }

void TBaseReport::PrintLeft(const std::string& Text, double X) { PrintJustify(Text, pjLeft, unitsToInch(X), 0, 0); }

void TBaseReport::PrintRight(const std::string& Text, double X) { PrintJustify(Text, pjRight, unitsToInch(X), 0, 0); }

// Y is set first, so the text is printed on that baseline.
void TBaseReport::PrintXY(double X, double Y, const std::string& Text) {
    SetYPos(Y);
    PrintLeft(Text, X);
}

void TBaseReport::printTabPiece(const std::string& Text) {
    // Only the first piece after Tab uses the stop, because tabPending_ is cleared. The stop is
    // shifted by (columnNum_ - 1) * columnWidth_ for the current column.
    if (tabPending_ && tabs_ && currentTab_ >= 0) {
        const TTab stop = (*tabs_)[currentTab_];
        PrintJustify(Text, stop.Justify, stop.Pos + (columnNum_ - 1) * columnWidth_, stop.Margin, stop.Width);
        tabPending_ = false;
        return;
    }
    PrintJustify(Text, pjLeft, xPos_, 0, 0);
}

void TBaseReport::PrintTabbedText(const std::string& Text) {
    outputGuard();
    std::size_t start = 0;
    // Each tab character calls Tab() before the next piece, and a piece is printed only if it is
    // not empty.
    for (std::size_t tab = Text.find('\t'); tab != std::string::npos; tab = Text.find('\t', start)) {
        if (tab > start) printTabPiece(Text.substr(start, tab - start));
        Tab();
        start = tab + 1;
    }
    // The rest after the last tab is printed even when empty, so a pending stop is still used up.
    printTabPiece(Text.substr(start));
}

void TBaseReport::PrintLn(const std::string& Text) {
    PrintTabbedText(Text);
    NewLine();
}

// A stop without a box has no width to fit into: its text prints whole.
void TBaseReport::PrintTab(const std::string& Text) {
    // Tab runs first, so GetTab(0) and TabWidth(0) are read after it.
    Tab();
    std::string fitted = Text;
    const TTab* stop = GetTab(0);
    // Text holding a token mark is printed whole, without trimming. Otherwise characters are
    // dropped from the end until the text fits, and the text may end up empty.
    if (stop && stop->Width > 0 && Text.find(TokenMark) == std::string::npos) {
        const double width = TabWidth(0);
        while (!fitted.empty() && TextWidth(fitted) > width) fitted.pop_back();
    }
    PrintTabbedText(fitted);
}

// ---------------------------------------------------------------- macros

std::string TBaseReport::Macro(int ID) {
    // For a stream, every ID but 12 becomes the token followed by two digits, for the stream
    // player to expand. Example: ID 7 gives the token followed by "07". ID 12 is always resolved
    // at once.
    if (Destination() == DestStream && ID != 12) {
        std::string digits = IntToStr(ID);
        // The ID is padded to two digits because ExpandMacros reads exactly two digits after the
        // token.
        if (digits.size() < 2) digits = "0" + digits;
        return MacroToken + digits;
    }
    switch (ID) {
        case 0: return FormatDateTime("ddddd", startDateTime_);
        case 1: return FormatDateTime("dddddd", startDateTime_);
        case 2: return FormatDateTime("mm/dd/yy", startDateTime_);
        case 3: return FormatDateTime("dd/mm/yy", startDateTime_);
        case 4: return FormatDateTime("t", startDateTime_);
        case 5: return FormatDateTime("tt", startDateTime_);
        case 6: return FormatDateTime("hh:nn ampm", startDateTime_);
        case 7: return FormatDateTime("hh:nn", startDateTime_);
        case 8: return IntToStr(firstPage_);
        case 9: return IntToStr(lastPage_);
        case 10: return IntToStr(totalPages_);
        case 11: return IntToStr(currentPage_);
        case 12: return IntToStr(currentPage_ + pageNumOffset_);
        case 13: return DeviceName();
        case 14: return DriverName();
        case 15: return Port();
        default: break;
    }
    if (ID >= 16 && ID <= 35 && ID - 16 < macroData_->Count()) return macroData_->Strings(ID - 16);
    return {};
}

// A macro token whose ID is not a number leaves the text as it is.
void TBaseReport::ExpandMacros(std::string& Text) {
    // Each round replaces at most one macro token and one named-value token. Tokens that a
    // replacement brings in are handled in later rounds.
    for (int round = 0; round < MaxExpansionRounds; ++round) {
        bool found = false;
        std::size_t macro = Text.find(MacroToken);
        if (macro != std::string::npos) {
            const std::size_t idAt = macro + MacroToken.size();
            int id;
            // Exactly two digits must follow the token. Otherwise expansion stops, and tokens
            // further on are left as they are too.
            if (idAt + 2 > Text.size() || !std::isdigit(static_cast<unsigned char>(Text[idAt])) ||
                !std::isdigit(static_cast<unsigned char>(Text[idAt + 1])) ||
                !TryStrToInt(Text.substr(idAt, 2), id))
                return;
            Text.replace(macro, MacroToken.size() + 2, Macro(id));
            found = true;
        }
        std::size_t named = Text.find(NamedValueTokenStart);
        if (named != std::string::npos) {
            std::size_t end = named + NamedValueTokenStart.size();
            std::string name;
            // The name runs from NameStart to NameEnd. With no NameEnd it runs to the end of the
            // text. Without NameStart the name is empty, and only the token itself is replaced.
            if (end < Text.size() && Text[end] == NameStart) {
                std::size_t close = Text.find(NameEnd, end + 1);
                name = Text.substr(end + 1, close == std::string::npos ? std::string::npos : close - end - 1);
                end = close == std::string::npos ? Text.size() : close + 1;
            }
            Text.replace(named, end - named, NamedValue(name));
            found = true;
        }
        if (!found) return;
    }
}

std::string TBaseReport::NamedValueToken(const std::string& /*Name*/) { return {}; }

void TBaseReport::SetNamedValue(const std::string& /*Name*/, const std::string& /*Value*/) {}

// Here a named-value token is replaced by its own name, and an empty name by nothing.
std::string TBaseReport::NamedValue(const std::string& Name) { return Name; }

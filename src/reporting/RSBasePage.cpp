// TBaseReport: pens and brushes, the merging of straight lines, the
// destination filter, run and page control, page selection, page-event
// lists, the event dispatchers and the status text.
#include <algorithm>
#include <cmath>

#include "base/SysUtils.h"
#include "reporting/RSBase.h"
#include "reporting/ReportRounding.h"
#include "ui/Application.h"
#include "ui/StdCtrls.h"

namespace {

// Lines closer than this count as one.
constexpr double LineTolerance = 0.0001;

// Each destination kind owns one bit of an 8-bit mask, so kinds from 0 to 7 fit; OutputSuppressed
// checks that bound before it calls this.
std::uint8_t destinationBit(int kind) { return static_cast<std::uint8_t>(1u << kind); }

}  // namespace

// ---------------------------------------------------------------- pens and brushes

void TBaseReport::SetPen(TColor Color, TPenStyle Style, int Width, TPenMode Mode) {
    TPen* pen = GetCanvas()->Pen();
    pen->SetColor(Color);
    pen->SetMode(Mode);
    int width = Width;
    // A negative width is a size scaled by device resolution, scale and zoom rather than a pixel
    // count; zero and positive widths pass through unchanged.
    if (Width < 0) {
        const double factor = xdpi_ * scaleX_ * zoomFactor_ * 0.0001;
        // Widths from -1 to -10000 use a hundredth step and widths below -10000 use a
        // ten-thousandth step after removing the 10000 offset; with factor 600, -50 gives
        // 50*0.01*600 = 300 and -15000 gives 5000*0.0001*600 = 300.
        width = Width >= -10000 ? roundToInt(-static_cast<double>(Width) * 0.01 * factor)
                                : roundToInt((-static_cast<double>(Width) - 10000) * 0.0001 * factor);
        // A scaled width that rounds to zero becomes 1 so the line still shows.
        if (width == 0) width = 1;
    }
    pen->SetWidth(width);
    pen->SetStyle(Style);
}

void TBaseReport::SetBrush(TColor Color, TBrushStyle Style, TBitmap* Bitmap) {
    TBrush* brush = GetCanvas()->Brush();
    brush->SetColor(Color);
    brush->SetStyle(Style);
    // A null bitmap leaves whatever bitmap the brush already holds.
    if (Bitmap) brush->SetBitmap(Bitmap);
}

void TBaseReport::SetBKColor(TColor Color) {
    outputGuard();
    if (TDeviceContext* dc = GetCanvas()->Handle()) dc->SetBkColor(ColorToRGB(Color));
}

TColor TBaseReport::GetBKColor() {
    outputGuard();
    TDeviceContext* dc = GetCanvas()->Handle();
    // With no device handle there is no background to read, so white is reported.
    return dc ? dc->BkColor() : clWhite;
}

// ---------------------------------------------------------------- line merging

void TBaseReport::setPenPosition(double X, double Y) {
    // The pen position is kept with the origin added, in the same absolute coordinates as the
    // queued segments.
    penX_ = X + OriginX();
    penY_ = Y + OriginY();
}

// Returns true when the line from the pen position to (X, Y) was queued as a vertical or
// horizontal segment; diagonal lines, and every line while directLines_ is set, are not queued,
// but the pen still moves to the end point.
bool TBaseReport::CheckLine(double X, double Y) {
    X += OriginX();
    Y += OriginY();
    bool merged = false;
    if (!directLines_) {
        // Exact equality decides the direction, so a line off by any amount counts as diagonal.
        if (X == penX_) {
            addSegment(verticalLines_, std::min(Y, penY_), std::max(Y, penY_), X);
            merged = true;
        } else if (Y == penY_) {
            addSegment(horizontalLines_, std::min(X, penX_), std::max(X, penX_), Y);
            merged = true;
        }
    }
    penX_ = X;
    penY_ = Y;
    return merged;
}

void TBaseReport::addSegment(LineList& List, double Lo, double Hi, double Pos) {
    const TPen* pen = GetCanvas()->Pen();
    const LineSegment fresh{Lo, Hi, Pos, pen->Color(), pen->Mode(), pen->Style(), pen->Width()};
    auto within = [](double v, const LineSegment& s) {
        return v >= s.Lo - LineTolerance && v <= s.Hi + LineTolerance;
    };
    // The new segment grows as it absorbs overlapping stored segments with the same pen and
    // position, so one call can join several pieces into one.
    LineSegment added = fresh;
    for (auto it = List.begin(); it != List.end();) {
        const LineSegment& stored = *it;
        const bool samePen = stored.Color == fresh.Color && stored.Mode == fresh.Mode &&
                             stored.Style == fresh.Style && stored.Width == fresh.Width;
        // Segments drawn with a different pen, or on a different line, are never merged.
        if (!samePen || std::fabs(stored.Pos - fresh.Pos) > LineTolerance) {
            ++it;
            continue;
        }
        const bool loIn = within(added.Lo, stored);
        const bool hiIn = within(added.Hi, stored);
        // A segment that already lies wholly inside a stored one adds nothing.
        if (loIn && hiIn) return;
        // Overlap at one end takes over the stored end and drops the stored entry; stored [0,5]
        // and new [4,10] on the same line become one [0,10].
        if (loIn) {
            added.Lo = stored.Lo;
            it = List.erase(it);
        } else if (hiIn) {
            added.Hi = stored.Hi;
            it = List.erase(it);
        } else if (added.Lo < stored.Lo && added.Hi > stored.Hi) {
            it = List.erase(it);
        } else {
            ++it;
        }
    }
    List.push_front(added);
}

void TBaseReport::drawSegments(LineList& List, bool Vertical) {
    const bool wasDirect = directLines_;
    // Setting directLines_ makes CheckLine queue nothing while the queued segments are drawn.
    directLines_ = true;
    TPen* pen = GetCanvas()->Pen();
    for (const LineSegment& s : List) {
        pen->SetColor(s.Color);
        pen->SetMode(s.Mode);
        pen->SetStyle(s.Style);
        pen->SetWidth(s.Width);
        if (Vertical) {
            // Stored coordinates include the origin, so it is subtracted to give coordinates in
            // the form CheckLine and setPenPosition take.
            MoveTo(s.Pos - OriginX(), s.Lo - OriginY());
            LineTo(s.Pos - OriginX(), s.Hi - OriginY());
        } else {
            MoveTo(s.Lo - OriginX(), s.Pos - OriginY());
            LineTo(s.Hi - OriginX(), s.Pos - OriginY());
        }
    }
    List.clear();
    directLines_ = wasDirect;
}

void TBaseReport::FlushLines() {
    if (verticalLines_.empty() && horizontalLines_.empty()) return;
    // drawSegments sets the pen from each segment, so the caller's pen is saved and put back
    // afterwards.
    TPen saved;
    saved.Assign(*GetCanvas()->Pen());
    // Vertical segments are drawn before horizontal ones.
    drawSegments(verticalLines_, true);
    drawSegments(horizontalLines_, false);
    GetCanvas()->Pen()->Assign(saved);
}

void TBaseReport::DiscardLines() {
    verticalLines_.clear();
    horizontalLines_.clear();
}

// ---------------------------------------------------------------- destinations

void TBaseReport::AllowPreviewOnly() {
    // Only the printer and preview bits change; other destination bits keep their state.
    destinations_ &= static_cast<std::uint8_t>(~destinationBit(DestPrinter));
    destinations_ |= destinationBit(DestPreview);
}

void TBaseReport::AllowPrinterOnly() {
    destinations_ &= static_cast<std::uint8_t>(~destinationBit(DestPreview));
    destinations_ |= destinationBit(DestPrinter);
}

void TBaseReport::AllowAll() { destinations_ |= destinationBit(DestPrinter) | destinationBit(DestPreview); }

bool TBaseReport::OutputSuppressed() {
    const std::uint8_t destination = Destination();
    // Output is suppressed on a skipped page, for a destination outside the mask, or for a
    // destination whose bit is cleared.
    return pageSkipped_ || destination > 7 || (destinations_ & destinationBit(destination)) == 0;
}

// ---------------------------------------------------------------- run and pages

void TBaseReport::Execute() {
    Start();
    runPrintEvents();
}

void TBaseReport::runPrintEvents() {
    try {
        // OnPrint wins over OnPrintPage; with OnPrintPage, each true return opens another page,
        // and the loop ends on false or after an abort.
        if (OnPrint) {
            DoPrint();
        } else if (OnPrintPage) {
            while (DoPrintPage() && !Aborted()) NewPage();
        } else {
            DoPrint();
        }
    } catch (...) {
        // A run that failed is not finished as printed: its job is dropped.
        Abort();
        Finish();
        throw;
    }
    Finish();
}

std::exception_ptr TBaseReport::endLastPage() {
    // An aborted run gets no footer and no page-end events.
    if (Aborted()) return nullptr;
    try {
        DoPrintFooter();
        CallReportEvents(ReportEventPageEnd);
    } catch (const EAbort&) {
        // aborted while the last page closed: the run ends as aborted
    } catch (...) {
        // Other failures are handed back to the caller instead of being thrown here.
        return std::current_exception();
    }
    return nullptr;
}

void TBaseReport::closeRun(const std::function<void()>& CloseOutput) {
    DiscardLines();
    FreeFontCache();
    UnhookFont();
    CloseOutput();
    // Printing is read before it is cleared, so DoAfterPrint fires only for a run that was
    // printing.
    const bool wasPrinting = Printing();
    setPrinting(false);
    if (wasPrinting) DoAfterPrint();
}

void TBaseReport::NewPage() {
    outputGuard();
    ++currentPage_;
    FormatStatusText();
    // The page is skipped when the selection excludes its number or the run is aborted.
    pageSkipped_ = !(PageSelected(currentPage_) && !aborted_);
    originX_ = originY_ = 0;
    resetTabState();
    // The stored bottom and right margins are set again for the new page.
    SetMarginBottom(marginBottom_);
    SetMarginRight(marginRight_);
    ResetSection();
    if (columns_ > 1) DoNewColumn();
    Home();
}

void TBaseReport::AbortPage() {
    outputGuard();
    if (pageSkipped_) return;
    pageSkipped_ = true;
    // The page number is taken back, so the next NewPage reuses it; page 3 aborted leaves 2, and
    // the following page is 3 again.
    --currentPage_;
}

void TBaseReport::Abort() {
    aborted_ = true;
    // NewPage keeps pageSkipped_ true from then on, because it checks aborted_.
    pageSkipped_ = true;
}

void TBaseReport::ResetPrintState() {
    SetBrush(clBlack, bsClear, nullptr);
    SetPen(clBlack, psSolid, 1, pmCopy);
    originX_ = originY_ = 0;
    ClearColumns();
    ClearTabs();
    ResetSection();
    Home();
}

void TBaseReport::startRunState() {
    HookFont();
    SetFontState(GetFontState());
    // PushTabs reports whether tabs were saved; they are restored after ResetPrintState clears
    // them.
    const bool keepTabs = PushTabs();
    ResetPrintState();
    if (keepTabs) PopTabs();
}

// "R" orders the pages and is no page item; items that are not numbers are
// ignored; a selection without page items selects every page.
bool TBaseReport::PageSelected(int PageNum) const {
    // With no selection text, the first-to-last page range decides.
    if (pageSelection_.empty()) return PageNum >= firstPage_ && PageNum <= lastPage_;
    bool anyItem = false;
    bool result = false;
    std::string item;
    bool hasRangeStart = false;
    std::string rangeStart;
    auto number = [](const std::string& text, int& value) { return TryStrToInt(Trim(text), value); };
    auto endItem = [&]() {
        const std::string word = UpperCase(Trim(item));
        int start = 1;
        // An empty range start means 1; a range start that is not a number drops the item.
        bool rangeOk = !hasRangeStart || Trim(rangeStart).empty() || number(rangeStart, start);
        int last;
        // "4-" selects page 4 onward; "-5" selects pages 1 to 5.
        if (hasRangeStart && word.empty()) {
            if (rangeOk) {
                anyItem = true;
                result = PageNum >= start;
            }
        } else if (word == "E" || word == "EVEN") {
            anyItem = true;
            result = PageNum % 2 == 0;
        } else if (word == "O" || word == "ODD") {
            anyItem = true;
            result = PageNum % 2 != 0;
        } else if (word == "A" || word == "ALL") {
            anyItem = true;
            result = true;
        } else if (!word.empty() && word != "R" && number(word, last) && rangeOk) {
            anyItem = true;
            result = hasRangeStart ? PageNum >= start && PageNum <= last : PageNum == last;
        }
        item.clear();
        rangeStart.clear();
        hasRangeStart = false;
    };
    for (char c : pageSelection_) {
        if (c == ',') {
            endItem();
            // The first item that selects the page settles it; for "1,4-6,EVEN", page 5 matches at
            // "4-6" and page 9 matches nothing.
            if (result) return true;
        } else if (c == '-' && !hasRangeStart) {
            rangeStart = item;
            hasRangeStart = true;
            item.clear();
        } else {
            item += c;
        }
    }
    endItem();
    return result || !anyItem;
}

// ---------------------------------------------------------------- page events

void TBaseReport::AddReportEvent(int Kind, TReportEventMethod Method) {
    // The list is picked before the kind is checked; kinds other than page begin and page end are
    // ignored.
    auto& list = Kind == ReportEventPageBegin ? pageBeginEvents_ : pageEndEvents_;
    if (Kind != ReportEventPageBegin && Kind != ReportEventPageEnd) return;
    // New methods go to the front, so the latest added runs first.
    list.insert(list.begin(), std::move(Method));
}

void TBaseReport::RemoveReportEvent(int Kind, const TReportEventMethod& Method) {
    // Any kind other than page begin is looked up in the page-end list, and only the first entry
    // matching both object and name is removed.
    auto& list = Kind == ReportEventPageBegin ? pageBeginEvents_ : pageEndEvents_;
    auto it = std::find_if(list.begin(), list.end(), [&](const TReportEventMethod& m) {
        return m.Object == Method.Object && m.Name == Method.Name;
    });
    if (it != list.end()) list.erase(it);
}

void TBaseReport::CallReportEvents(int Kind) {
    // A copy: a method may add or remove entries while the list runs.
    const auto list = Kind == ReportEventPageBegin ? pageBeginEvents_ : pageEndEvents_;
    for (const TReportEventMethod& method : list)
        if (method.Call) method.Call(this);
}

// ---------------------------------------------------------------- dispatchers

void TBaseReport::DoPrint() { fireEvent(OnPrint, this); }

// With no handler, false is returned, which ends the page loop in runPrintEvents.
bool TBaseReport::DoPrintPage() { return OnPrintPage ? OnPrintPage(this, currentPage_) : false; }

void TBaseReport::DoBeforePrint() { fireEvent(OnBeforePrint, this); }

void TBaseReport::DoAfterPrint() { fireEvent(OnAfterPrint, this); }

void TBaseReport::DoNewPage() { fireEvent(OnNewPage, this); }

void TBaseReport::DoNewColumn() { fireEvent(OnNewColumn, this); }

void TBaseReport::DoPrintHeader() { fireEvent(OnPrintHeader, this); }

void TBaseReport::DoPrintFooter() { fireEvent(OnPrintFooter, this); }

void TBaseReport::DoEndOfSection() { fireEvent(OnEndOfSection, this); }

// ---------------------------------------------------------------- status text

std::string TBaseReport::StatusFormatText() const {
    auto* self = const_cast<TBaseReport*>(this);  // the device names are read through the device
    std::string text = statusFormat_;
    std::size_t at = text.find('%');
    // A lone trailing percent sign is left as it is.
    while (at != std::string::npos && at + 1 < text.size()) {
        const char code = text[at + 1];
        std::string value;
        // Codes are matched case-insensitively; "Page %p of %l" with page 3 and last page 10 gives
        // "Page 3 of 10".
        switch (std::toupper(static_cast<unsigned char>(code))) {
            case '%': value = "%"; break;
            case '0': case '1': case '2': case '3': case '4':
            case '5': case '6': case '7': case '8': case '9': {
                const int line = code - '0';
                // A digit picks that line of the status text; a missing line gives empty text.
                if (line < statusText_->Count()) value = statusText_->Strings(line);
                break;
            }
            case 'C': value = IntToStr(currentCopy_); break;
            case 'D': value = self->DeviceName(); break;
            case 'F': value = IntToStr(firstPage_); break;
            case 'L': value = IntToStr(lastPage_); break;
            case 'N': value = "\r"; break;
            case 'P': value = IntToStr(currentPage_); break;
            case 'R': value = self->DriverName(); break;
            case 'S': value = IntToStr(totalCopies_); break;
            case 'T': value = self->Port(); break;
            default:
                value = std::string("<ERROR-%") + static_cast<char>(std::toupper(static_cast<unsigned char>(code))) + ">";
                break;
        }
        text.replace(at, 2, value);
        // The search resumes after the inserted value, so a percent sign inside a value is not
        // expanded.
        at = text.find('%', at + value.size());
    }
    return text;
}

void TBaseReport::FormatStatusText() {
    if (!statusLabel_) return;
    statusLabel_->SetCaption(StatusFormatText());
    // Pending messages are handled so the label can repaint while the report runs.
    if (Application) Application->ProcessMessagesNowAndThen();
}

/*
 * Lays out report bands in regions page by page, with breaks that resume where they stopped. A
 * region prints its own bands top to bottom in each column. An iterate band runs a body: body
 * headers, then per row its group and row headers, itself, details and footers, then body footers;
 * phase_ and step_ let a break resume mid-body. PrintBand decides whether a band fits, splits it
 * at a line no child crosses, or returns Break, and after a break the chosen headers print again
 * first. Keep-together, orphan and widow rules run printing as a trial with page output suppressed
 * and all state restored afterwards.
 */
#include "reporting/project/DZCsRpt.h"

#include <algorithm>

#include "base/SysUtils.h"
#include "reporting/project/DZData.h"
#include "reporting/project/DesignerUtils.h"
#include "reporting/project/DuzuProperties.h"
#include "reporting/RSBase.h"

namespace {

// These are the only two events Subscribe accepts.
const char* const kCalcNewData = "CalcNewData";
const char* const kCalcInitData = "CalcInitData";

// Trials under way (a trial never starts inside another).
int trialDepth = 0;

}  // namespace

// True during TDuzuRegion::Trial. Fire and the keep checks read it, so a trial notifies no
// listeners and starts no trial of its own.
bool DuzuTrialRunning() { return trialDepth > 0; }

// ---------------------------------------------------------------------------

void TDuzuCalcPublisher::Subscribe(const std::string& Event, TDuzuCalcListener* Listener) {
    // An unknown event name raises a designer error, and a listener already subscribed to the
    // event is not added twice.
    if (Event != kCalcNewData && Event != kCalcInitData)
        RaiseDesignerError("Unknown calculation event \"" + Event + "\".");
    std::vector<TDuzuCalcListener*>& list = subscribers_[Event];
    if (std::find(list.begin(), list.end(), Listener) == list.end()) list.push_back(Listener);
}

// An unknown event is ignored, and every entry for Listener is removed.
void TDuzuCalcPublisher::Unsubscribe(const std::string& Event, TDuzuCalcListener* Listener) {
    auto it = subscribers_.find(Event);
    if (it == subscribers_.end()) return;
    it->second.erase(std::remove(it->second.begin(), it->second.end(), Listener), it->second.end());
}

void TDuzuCalcPublisher::Fire(const std::string& Event, bool HasValue, double Value) {
    // Listeners hear nothing while a trial prints, so rows measured in a trial are not counted
    // again when the real printing follows.
    if (DuzuTrialRunning()) return;
    auto it = subscribers_.find(Event);
    if (it == subscribers_.end()) return;
    // Listeners are called from a copy, so one that subscribes or unsubscribes inside CalcNotify
    // does not disturb the loop.
    std::vector<TDuzuCalcListener*> listeners = it->second;
    for (TDuzuCalcListener* listener : listeners) listener->CalcNotify(Event, HasValue, Value);
}

// Copies only the print locations and occasions from another band style; any other source goes to
// the base Assign.
void TDuzuBandStyle::Assign(const TPersistent* Source) {
    if (const auto* style = dynamic_cast<const TDuzuBandStyle*>(Source)) {
        printLoc_ = style->printLoc_;
        printOcc_ = style->printOcc_;
        return;
    }
    TPersistent::Assign(Source);
}

// ---------------------------------------------------------------------------

TDuzuBand::TDuzuBand(TComponent* AOwner)
    : TDuzuContainerControl(AOwner), bandStyle_(std::make_unique<TDuzuBandStyle>()) {
    SetHeight(0.2);
}

TDuzuBand::~TDuzuBand() = default;

bool TDuzuBand::AcceptParent(const TDuzuComponent* NewParent) const {
    // A band may only sit inside a region.
    return dynamic_cast<const TDuzuRegion*>(NewParent) != nullptr;
}

void TDuzuBand::SetControllerBand(TDuzuIterateBand* Value) { controllerBand_.set(Value); }

void TDuzuBand::SetGroupDataView(TDuzuProjectItem* Value) { groupDataView_.set(Value); }

// Builds the key from the current row's values of the GroupKey fields, each followed by '|'.
// Fields A and B holding 1 and x give "1|x|". A field that is not found adds '|' before
// kInvalidText, and with no view every field counts as not found. At the end of the view each
// value is empty.
std::string TDuzuBand::GroupKeyText() {
    auto* view = dynamic_cast<TDuzuDataView*>(groupDataView_.get());
    std::string key;
    for (const std::string& name : keyTokens(groupKey_)) {
        TDuzuDataField* field = view != nullptr ? view->FindField(name) : nullptr;
        if (field == nullptr)
            key += "|" + std::string(kInvalidText);
        else
            key += (view->Eof() ? std::string() : field->AsString()) + "|";
    }
    return key;
}

// Reads the key of the next row by moving ahead inside a look-ahead mark and going back with
// EndLookAhead, also when reading throws. Without a view it returns the current key, so PrintBand
// skips the group footer.
std::string TDuzuBand::NextGroupKeyText() {
    auto* view = dynamic_cast<TDuzuDataView*>(groupDataView_.get());
    if (view == nullptr) return GroupKeyText();
    TDuzuDataView::TLookAheadMark mark = view->BeginLookAhead();
    std::string key;
    try {
        view->Next();
        key = GroupKeyText();
    } catch (...) {
        view->EndLookAhead(mark);
        throw;
    }
    view->EndLookAhead(mark);
    return key;
}

// Saves and restores must pair one to one: a second save before a restore, or a restore without a
// save, raises a designer error. The subclass hooks save the rest of the state.
void TDuzuBand::SaveState() {
    if (saving_) RaiseDesignerError("SaveState called while already saving.");
    savedGroupKey_ = LastGroupKey;
    savedSplitAt_ = splitAt_;
    savePrintState();
    saving_ = true;
}

void TDuzuBand::RestoreState() {
    if (!saving_) RaiseDesignerError("RestoreState called while not saving.");
    // saving_ is cleared first, so a throwing restorePrintState still leaves the band ready for
    // its next save.
    saving_ = false;
    LastGroupKey = savedGroupKey_;
    splitAt_ = savedSplitAt_;
    restorePrintState();
}

// Clears the group key and the split point, so the band prints from its top with a fresh group.
void TDuzuBand::ResetPrintState() {
    LastGroupKey.clear();
    splitAt_ = 0;
}

std::vector<double> TDuzuBand::cutsBelow(double From) const {
    struct Span {
        double Top, Bottom;
    };
    std::vector<Span> rest;
    std::vector<double> lines;
    for (int i = 0; i < GetChildCount(); ++i) {
        const auto* control = dynamic_cast<const TDuzuControl*>(GetChild(i));
        if (control == nullptr || FloatGreater(From, control->Top())) continue;
        rest.push_back({control->Top(), control->Bottom()});
        lines.push_back(control->Top());
        lines.push_back(control->Bottom());
    }
    std::vector<double> cuts;
    for (double line : lines) {
        if (!FloatGreater(line, From) || !FloatGreater(Height(), line)) continue;
        const bool crosses = std::any_of(rest.begin(), rest.end(), [&](const Span& s) {
            return FloatGreater(line, s.Top) && FloatGreater(s.Bottom, line);
        });
        if (!crosses) cuts.push_back(line);
    }
    std::sort(cuts.begin(), cuts.end());
    return cuts;
}

// Picks the lowest cut that is no more than Space below From, or 0 when none fits. Cuts 0.1 and
// 0.5 with From 0 and Space 0.4 give 0.1.
double TDuzuBand::SplitLine(double From, double Space) const {
    double best = 0;
    for (double cut : cutsBelow(From))
        if (!FloatGreater(cut - From, Space)) best = cut;
    return best;
}

// Gives the nearest cut below From, for a band that must move on even when no cut fits; it is 0
// when the band has no cut.
double TDuzuBand::FirstSplitLine(double From) const {
    std::vector<double> cuts = cutsBelow(From);
    return cuts.empty() ? 0 : cuts.front();
}

// Pins the band's page position for one PrintContents call. Until Unplace, PageLeft and PageTop
// return it, so children lay out from where the region put the band.
void TDuzuBand::Place(double Left, double Top) {
    placed_ = true;
    grownHeight_ = 0;
    placedLeft_ = Left;
    placedTop_ = Top;
}

double TDuzuBand::PageLeft() const { return placed_ ? placedLeft_ : TDuzuContainerControl::PageLeft(); }

double TDuzuBand::PageTop() const { return placed_ ? placedTop_ : TDuzuContainerControl::PageTop(); }

// Prints the children whose top lies in [From, To), where kWholeBand as To means to the end.
// OnBeforePrint runs only with the first part and OnAfterPrint only with the last, so a split band
// runs each once.
void TDuzuBand::PrintContents(TBaseReport* Engine, double From, double To) {
    const bool first = From <= 0, last = To >= kWholeBand;
    if (first) OnBeforePrint()->Run();
    selectOutputs(Engine);
    for (int i = 0; i < GetChildCount(); ++i) {
        TDuzuComponent* child = GetChild(i);
        // What is not placed (a calculation) goes with the first part.
        const auto* control = dynamic_cast<const TDuzuControl*>(child);
        const double top = control != nullptr ? control->Top() : 0;
        // A child that is not a control counts as top 0, so it prints only in the first part; a
        // child starting exactly at To waits for the next part.
        const bool inPart = (first || !FloatGreater(From, top)) && FloatGreater(To, top);
        if (!inPart) continue;
        child->Print(Engine);
        selectOutputs(Engine);
    }
    if (last) OnAfterPrint()->Run();
}

// Each report starts with the band unplaced, unsplit and with no save pending.
void TDuzuBand::BeforeReport() {
    TDuzuContainerControl::BeforeReport();
    ResetPrintState();
    placed_ = false;
    saving_ = false;
}

// ---------------------------------------------------------------------------

TDuzuIterateBand::TDuzuIterateBand(TComponent* AOwner) : TDuzuBand(AOwner) {}

// phase_ kIdle makes the next PrintBody start the body afresh.
void TDuzuIterateBand::ResetPrintState() {
    TDuzuBand::ResetPrintState();
    phase_ = kIdle;
    step_ = 0;
    rowCount_ = 0;
    newRow_ = true;
    widowChecked_ = false;
}

// The whole print state is copied, so a trial can run rows and return to the same phase, step and
// counts.
void TDuzuIterateBand::savePrintState() { saved_ = printState(); }

void TDuzuIterateBand::restorePrintState() { printState() = saved_; }

// A band with no width of its own takes the region's column width, and the columns share what is
// left after the gaps. Width 6, 3 columns and spacing 0.3 give (6 − 0.6) / 3 = 1.8.
double TDuzuIterateBand::RowColumnWidth(double RegionColumnWidth) const {
    const double width = Width() > 0 ? Width() : RegionColumnWidth;
    return (width - (columns_ - 1) * columnSpacing_) / columns_;
}

double TDuzuIterateBand::RowColumnLeft(int Column, double RegionColumnWidth) const {
    return (RowColumnWidth(RegionColumnWidth) + columnSpacing_) * (Column - 1);
}

// Orders one row's bands: the group and row headers controlled by this band, then this band as
// plMaster, then details, row footers and group footers. Outside a region a row has no steps.
std::vector<std::pair<TDuzuBand*, TBandPrintLoc>> TDuzuIterateBand::rowSteps() const {
    std::vector<std::pair<TDuzuBand*, TBandPrintLoc>> steps;
    auto* region = dynamic_cast<TDuzuRegion*>(Parent());
    if (region == nullptr) return steps;
    for (TBandPrintLoc loc : {plGroupHeader, plRowHeader}) {
        for (TDuzuBand* band : region->BandsAt(this, loc, false)) steps.emplace_back(band, loc);
    }
    steps.emplace_back(const_cast<TDuzuIterateBand*>(this), plMaster);
    for (TBandPrintLoc loc : {plDetail, plRowFooter, plGroupFooter}) {
        for (TDuzuBand* band : region->BandsAt(this, loc, false)) steps.emplace_back(band, loc);
    }
    return steps;
}

// Resumes at step_, so a row broken midway goes on with its next band. A nested iterate band
// prints its whole body as one step. Break leaves step_ on the broken band so it prints or goes on
// later; BreakAfter moves past it first.
TBandResult TDuzuIterateBand::printRow(TDuzuRegion* Region, TBaseReport* Engine) {
    std::vector<std::pair<TDuzuBand*, TBandPrintLoc>> steps = rowSteps();
    for (; step_ < steps.size(); ++step_) {
        auto [band, loc] = steps[step_];
        TBandResult result;
        if (band == this) {
            result = Region->PrintBand(this, plMaster);
        } else if (auto* iterate = dynamic_cast<TDuzuIterateBand*>(band)) {
            result = iterate->PrintBody(Region, Engine);
        } else {
            result = Region->PrintBand(band, loc);
        }
        if (result == TBandResult::Break) return result;
        if (result == TBandResult::BreakAfter) {
            ++step_;
            return TBandResult::Break;
        }
    }
    return TBandResult::Printed;
}

// After a break, prints again the headers the new page or column should repeat: body headers
// already printed and, mid-rows, the current group's headers and the row headers of a row broken
// after them. A repeat that does not print whole returns Break.
TBandResult TDuzuIterateBand::Reprint(TDuzuRegion* Region, TBaseReport* Engine) {
    (void)Engine;
    std::vector<std::pair<TDuzuBand*, TBandPrintLoc>> again;
    std::vector<TDuzuBand*> headers = Region->BandsAt(this, plBodyHeader, false);
    // Headers not printed yet print in their turn, not here.
    const std::size_t printed = phase_ == kHeaders ? std::min(step_, headers.size()) : headers.size();
    for (std::size_t i = 0; i < printed; ++i) again.emplace_back(headers[i], plBodyHeader);
    if (phase_ == kRows) {
        std::vector<std::pair<TDuzuBand*, TBandPrintLoc>> steps = rowSteps();
        for (std::size_t i = 0; i < steps.size(); ++i) {
            auto [band, loc] = steps[i];
            // A group header that headed the current row's group would not
            // print in its turn; one of a new group will.
            if (loc == plGroupHeader && !band->LastGroupKey.empty() && band->GroupKeyText() == band->LastGroupKey)
                again.emplace_back(band, loc);
            // Row headers only of a row broken after them.
            if (loc == plRowHeader && !newRow_ && i < step_) again.emplace_back(band, loc);
        }
    }
    // PrintsAgain filters by each band's own repeat settings.
    for (auto [band, loc] : again) {
        if (!Region->PrintsAgain(band, loc)) continue;
        if (Region->PrintBand(band, loc, true) != TBandResult::Printed) return TBandResult::Break;
    }
    return TBandResult::Printed;
}

// The first call fires CalcInitData, starts the data and enters the header phase. A later call at
// the top of a pass follows a break, so it reprints the repeated headers first.
TBandResult TDuzuIterateBand::PrintBody(TDuzuRegion* Region, TBaseReport* Engine) {
    if (phase_ == kIdle) {
        rowCount_ = 0;
        widowChecked_ = false;
        Fire(kCalcInitData, false, 0);
        StartData();
        phase_ = kHeaders;
        step_ = 0;
        newRow_ = true;
    } else if (Region->FirstInPass()) {
        // Going on after a break: only the region's own repeats printed so far.
        if (Reprint(Region, Engine) != TBandResult::Printed) return TBandResult::Break;
    }
    // Before anything of the body prints: the whole body, or its headers
    // with the first OrphanRows rows, must fit where it stands.
    if (phase_ == kHeaders && step_ == 0 && !Region->FirstInPass() && !DuzuTrialRunning()) {
        // This check is skipped at the top of a pass and inside another trial. The trial only
        // measures, and the real printing follows in printPhases.
        bool kept = true;
        // KeepBodyTogether tries the whole body, so when it is set OrphanRows is not checked.
        if (keepBodyTogether_)
            kept = Region->Trial([&] { return printPhases(Region, Engine, 0); });
        else if (orphanRows_ > 0)
            kept = Region->Trial([&] { return printPhases(Region, Engine, orphanRows_); });
        // Breaking here leaves phase_ kHeaders and step_ 0, so the next pass runs from its top,
        // where the check is skipped.
        if (!kept) return TBandResult::Break;
    }
    return printPhases(Region, Engine, 0);
}

// Decides before a row starts whether it may print here; false makes printPhases return Break, so
// the row starts the next pass. At the top of a pass, or inside a trial, a row may always start.
bool TDuzuIterateBand::rowMayStartHere(TDuzuRegion* Region, TBaseReport* Engine) {
    if (Region->FirstInPass() || DuzuTrialRunning()) return true;
    // At the first of the last WidowRows rows, they and the footers go on
    // together or not at all; the rows before them stay where they are.
    if (widowRows_ > 0 && !widowChecked_ && rowCount_ > 0) {
        // The last rows are reached when MaxRows leaves at most WidowRows to print, or when
        // RowsRemainAfter(WidowRows) is false. With MaxRows 10, WidowRows 2 and 8 rows printed,
        // the check runs here.
        const bool lastRows =
            (maxRows_ > 0 && maxRows_ - rowCount_ <= widowRows_) || !RowsRemainAfter(widowRows_);
        if (lastRows) {
            // The check is made once per body, so after it passes the remaining rows are not
            // tested again.
            widowChecked_ = true;
            if (!Region->Trial([&] { return printPhases(Region, Engine, 0); })) return false;
        }
    }
    // KeepRowTogether tries the row in its column, and a row that would split or break moves to
    // the next pass.
    if (keepRowTogether_ && !Region->Trial([&] { return printRowInColumn(Region, Engine); })) return false;
    return true;
}

// With several row columns, rows fill the columns left to right: with 3 columns, rowCount_ 4 goes
// to column 4 % 3 + 1 = 2. The columns of one line share lineTop_, and the next line starts at
// lineBottom_, the lowest bottom so far.
TBandResult TDuzuIterateBand::printRowInColumn(TDuzuRegion* Region, TBaseReport* Engine) {
    if (columns_ <= 1) return printRow(Region, Engine);
    const int column = rowCount_ % columns_ + 1;
    // step_ 0 means the row is just starting; a resumed row keeps the position it broke at.
    if (step_ == 0) {
        // A line of row columns starts at the position; its other columns
        // print at the same height.
        if (column == 1 || Region->FirstInPass()) {
            // The first column, or any column at the top of a pass, starts a new line at the
            // current position.
            lineTop_ = lineBottom_ = Region->PrintPosition();
        } else {
            Region->SetPrintPosition(lineTop_);
        }
    }
    Region->SetRowColumnOffset(RowColumnLeft(column, Region->ColumnWidth()));
    TBandResult result;
    // The offset is cleared also when printing throws, so later bands are not shifted.
    try {
        result = printRow(Region, Engine);
    } catch (...) {
        Region->SetRowColumnOffset(0);
        throw;
    }
    Region->SetRowColumnOffset(0);
    // A broken row leaves the position where it stopped.
    if (result == TBandResult::Printed) {
        // What follows the line starts below its tallest row.
        lineBottom_ = std::max(lineBottom_, Region->PrintPosition());
        Region->SetPrintPosition(lineBottom_);
    }
    return result;
}

// Runs the body from its current phase and step. Headers that print on poFirst come first, then
// rows until the data ends or MaxRows is reached, then body footers, and then kIdle again. A break
// returns Break with phase_ and step_ left for resuming. RowLimit above 0 ends the rows phase
// early, after that many rows, for the orphan trial.
TBandResult TDuzuIterateBand::printPhases(TDuzuRegion* Region, TBaseReport* Engine, int RowLimit) {
    if (phase_ == kHeaders) {
        std::vector<TDuzuBand*> headers = Region->BandsAt(this, plBodyHeader, false);
        for (; step_ < headers.size(); ++step_) {
            TBandResult result = headers[step_]->PrintsOn(poFirst) ? Region->PrintBand(headers[step_], plBodyHeader)
                                                                  : TBandResult::Printed;
            // BreakAfter means the band printed whole, so step_ moves past it before breaking.
            if (result == TBandResult::BreakAfter) ++step_;
            if (result != TBandResult::Printed) return TBandResult::Break;
        }
        phase_ = kRows;
        step_ = 0;
    }
    if (phase_ == kRows) {
        int rows = 0;
        while (!AtEnd()) {
            // newRow_ makes the start checks and CalcNewData run once per row, and not again when
            // a broken row resumes.
            if (newRow_) {
                if (!rowMayStartHere(Region, Engine)) return TBandResult::Break;
                Fire(kCalcNewData, false, 0);
                newRow_ = false;
            }
            if (printRowInColumn(Region, Engine) != TBandResult::Printed) return TBandResult::Break;
            ++rowCount_;
            ++rows;
            step_ = 0;
            newRow_ = true;
            // At MaxRows the view is not advanced past the last row printed.
            if (maxRows_ > 0 && rowCount_ >= maxRows_) break;
            NextRow();
            // An orphan trial is complete once its rows printed.
            if (RowLimit > 0 && rows >= RowLimit && !AtEnd()) return TBandResult::Printed;
        }
        phase_ = kFooters;
        step_ = 0;
    }
    // Footers print without a poFirst check, unlike the headers.
    std::vector<TDuzuBand*> footers = Region->BandsAt(this, plBodyFooter, false);
    for (; step_ < footers.size(); ++step_) {
        TBandResult result = Region->PrintBand(footers[step_], plBodyFooter);
        if (result == TBandResult::BreakAfter) ++step_;
        if (result != TBandResult::Printed) return TBandResult::Break;
    }
    // Back to kIdle, so the body starts afresh when printed again, for example at a controller's
    // next row.
    phase_ = kIdle;
    step_ = 0;
    return TBandResult::Printed;
}

// ---------------------------------------------------------------------------

TDuzuDataView* TDuzuViewLink::view() const { return dynamic_cast<TDuzuDataView*>(dataView_.get()); }

void TDuzuViewLink::SetDataView(TDuzuProjectItem* Value) { dataView_.set(Value); }

void TDuzuViewLink::SetMasterDataView(TDuzuProjectItem* Value) { masterDataView_.set(Value); }

// With a master view set, the view is linked with the sort, detail and master keys, and neither
// SetSort nor First runs here. Otherwise a non-blank SortKey sets the sort, and InitToFirst moves
// to the first row.
void TDuzuViewLink::linkView(TDuzuDataView* View, bool InitToFirst) const {
    if (auto* master = dynamic_cast<TDuzuDataView*>(masterDataView_.get())) {
        View->LinkTo(master, sortKey_, detailKey_, masterKey_);
        return;
    }
    if (!Trim(sortKey_).empty()) View->SetSort(keyTokens(sortKey_));
    if (InitToFirst) View->First();
}

// ---------------------------------------------------------------------------

void TDuzuDataBand::StartData() {
    if (TDuzuDataView* v = view()) linkView(v, InitToFirst());
}

// No view means no rows remain.
bool TDuzuDataBand::RowsRemainAfter(int Count) {
    TDuzuDataView* v = view();
    return v != nullptr && v->Skip(Count);
}

// Keeps the view's look-ahead mark, so the row moves of a trial are undone.
void TDuzuDataBand::savePrintState() {
    TDuzuIterateBand::savePrintState();
    marks_.clear();
    // A view not opened yet has no place to keep: it is linked when its band starts.
    if (TDuzuDataView* v = view(); v != nullptr && v->IsActive()) marks_.push_back(v->BeginLookAhead());
}

void TDuzuDataBand::restorePrintState() {
    TDuzuIterateBand::restorePrintState();
    // The marks are dropped even when the view is gone.
    if (!marks_.empty() && view() != nullptr) view()->EndLookAhead(marks_.back());
    marks_.clear();
}

void TDuzuDataBand::NextRow() {
    if (view() != nullptr) view()->Next();
}

// Opens the view before testing Eof, so a body whose view has not been opened still sees its rows;
// no view counts as ended.
bool TDuzuDataBand::AtEnd() {
    TDuzuDataView* v = view();
    if (v == nullptr) return true;
    v->Open();
    return v->Eof();
}

// ---------------------------------------------------------------------------

TDuzuRegion::TDuzuRegion(TComponent* AOwner) : TDuzuContainerControl(AOwner) {}

double TDuzuRegion::ColumnWidth() const {
    return (Width() - (columns_ - 1) * columnSpacing_) / columns_;
}

// Gives the room from y_, the next print position on the page, down to the region's bottom edge.
double TDuzuRegion::SpaceLeft() const { return TDuzuContainerControl::PageTop() + Height() - y_; }

void TDuzuRegion::BeforeReport() {
    TDuzuContainerControl::BeforeReport();
    finished_ = false;
    resumeIndex_ = 0;
    column_ = 1;
}

// Unlike BeforeReport, this also resets every band's print state, so the region prints from its
// first band when a data cycle moves to its next row.
void TDuzuRegion::Restart() {
    finished_ = false;
    resumeIndex_ = 0;
    column_ = 1;
    for (int i = 0; i < GetChildCount(); ++i)
        if (auto* band = dynamic_cast<TDuzuBand*>(GetChild(i))) band->ResetPrintState();
}

// Runs Body as a measurement. Page output is suppressed, every band's state is saved, and y_, the
// column offset and the pass flags are kept; all are restored afterwards, so real printing starts
// from the same place. The result is true unless trialBroke_ was set during Body, as PrintBand
// does when it splits a band; Body's own result is ignored.
bool TDuzuRegion::Trial(const std::function<TBandResult()>& Body) {
    std::vector<TDuzuBand*> bands;
    for (int i = 0; i < GetChildCount(); ++i)
        if (auto* band = dynamic_cast<TDuzuBand*>(GetChild(i))) bands.push_back(band);
    const double savedY = y_, savedOffset = rowColumnOffset_;
    const bool savedPassStart = passStart_, savedPrinted = printedInPass_;
    for (TDuzuBand* band : bands) band->SaveState();
    ++trialDepth;
    trialBroke_ = false;
    // wasSuppressed holds what SuppressPageOutput returned, and that setting is put back
    // afterwards.
    const bool wasSuppressed = engine_ != nullptr && engine_->SuppressPageOutput(true);
    auto restore = [&] {
        if (engine_ != nullptr) engine_->SuppressPageOutput(wasSuppressed);
        --trialDepth;
        // Views shared by bands were marked in band order: back in reverse.
        for (auto it = bands.rbegin(); it != bands.rend(); ++it) (*it)->RestoreState();
        y_ = savedY;
        rowColumnOffset_ = savedOffset;
        passStart_ = savedPassStart;
        printedInPass_ = savedPrinted;
    };
    try {
        Body();
    } catch (...) {
        // A failing restore is swallowed, so the first exception is the one rethrown.
        try {
            restore();
        } catch (...) {
        }
        throw;
    }
    const bool complete = !trialBroke_;
    restore();
    return complete;
}

// Returns, in child order, the bands controlled by Controller that print at Loc; nullptr selects
// the region's own bands. OwnPass takes them whatever their locations.
std::vector<TDuzuBand*> TDuzuRegion::BandsAt(const TDuzuIterateBand* Controller, TBandPrintLoc Loc,
                                             bool OwnPass) const {
    std::vector<TDuzuBand*> bands;
    for (int i = 0; i < GetChildCount(); ++i) {
        auto* band = dynamic_cast<TDuzuBand*>(GetChild(i));
        if (band == nullptr || band->ControllerBand() != Controller) continue;
        if (OwnPass || band->PrintsAt(Loc)) bands.push_back(band);
    }
    return bands;
}

// Prints one band at y_ in the current column. It returns Printed, BreakAfter for a band that
// finishes its page, or Break when the band must wait for the next pass or was split. Reprint
// prints a repeat: it skips the group-key test for headers, the new-page rule and splitting.
TBandResult TDuzuRegion::PrintBand(TDuzuBand* Band, TBandPrintLoc Loc, bool Reprint) {
    if (!Band->Printable()) return TBandResult::Printed;
    // The rest of a split band goes on where the break left it: its group
    // and new-page rules were met when it began.
    const bool continuing = Band->Continuing() && !Reprint;
    std::string key;
    if (!continuing) {
        if (Loc == plGroupHeader && !Reprint) {
            key = Band->GroupKeyText();
            // A group header prints only when the key changes. The key is stored after printing,
            // so a header that broke before printing is tried again.
            if (key == Band->LastGroupKey) return TBandResult::Printed;
        } else if (Loc == plGroupFooter) {
            // A group footer prints only when the next row's key differs from the current one.
            if (Band->NextGroupKeyText() == Band->GroupKeyText()) return TBandResult::Printed;
        }
        // StartNewPage breaks first unless the band already heads the pass.
        if (Band->StartNewPage() && !passStart_ && !Reprint) return breakBefore();
    }
    const double from = continuing ? Band->SplitAt() : 0;
    const bool absolute = Band->PositionMode() == pmAbsolute;
    const double offset = absolute || continuing ? 0 : Band->PositionValue();
    // The band fits when the offset, the part still to print and MinHeightLeft fit in SpaceLeft;
    // absolute bands always count as fitting. Height 1, From 0.4, offset 0.1 and MinHeightLeft 0.2
    // need 0.1 + 0.6 + 0.2 = 0.9.
    const bool fits = absolute || !FloatGreater(offset + Band->Height() - from + Band->MinHeightLeft(), SpaceLeft());
    // Where a band that does not fit is cut; 0 prints the rest whole.
    double cut = 0;
    // The cut leaves room for the offset: SpaceLeft 0.5 and offset 0.1 allow cuts up to 0.4 below
    // From.
    if (!fits && Band->AllowSplit() && !absolute && !Reprint) {
        cut = Band->SplitLine(from, SpaceLeft() - offset);
        // First in its pass a band moves on by at least its first child,
        // or every page would break before it.
        if (cut == 0 && FirstInPass()) cut = Band->FirstSplitLine(from);
    }
    // Below bands printed again on a new page a band too tall for the page
    // prints anyway, or every page would break before it.
    if (!fits && cut == 0 && !FirstInPass()) return breakBefore();
    // Columns step by ColumnWidth plus spacing from the region's left, plus any row column offset:
    // column 2 of 3.5-wide columns with spacing 0.5 starts 4 to the right.
    double columnLeft = TDuzuContainerControl::PageLeft() + (column_ - 1) * (ColumnWidth() + columnSpacing_) +
                        rowColumnOffset_;
    // Absolute bands sit PositionValue below the region's top; other bands sit at y_ plus their
    // offset.
    double top = absolute ? TDuzuContainerControl::PageTop() + Band->PositionValue() : y_ + offset;
    // Children print relative to the band's top; the rest of a split band
    // moves up by what printed before.
    Band->Place(columnLeft, top - from);
    Band->PrintContents(engine_, from, cut > 0 ? cut : TDuzuBand::kWholeBand);
    Band->Unplace();
    // bottom is where the printed part ends on the page; a split part ends at its cut.
    const double bottom = cut > 0 ? top - from + cut : top - from + Band->PrintedHeight();
    // Absolute bands push y_ down only if they end lower, and pmOffset bands move it to their
    // bottom. Other modes leave it, so the next band prints at the same place.
    if (absolute)
        y_ = std::max(y_, bottom);
    else if (Band->PositionMode() == pmOffset)
        y_ = bottom;
    // Repeats do not count as printing in the pass.
    passStart_ = false;
    if (!Reprint) printedInPass_ = true;
    if (Loc == plGroupHeader && !Reprint && !continuing) Band->LastGroupKey = key;
    if (cut > 0) {
        // The rest follows after the break; a keep-together trial fails on it.
        Band->SetSplitAt(cut);
        trialBroke_ = true;
        return TBandResult::Break;
    }
    Band->SetSplitAt(0);
    // FinishNewPage asks for a break after the band, except when the band was only repeated.
    return Band->FinishNewPage() && !Reprint ? TBandResult::BreakAfter : TBandResult::Printed;
}

// Repeats after a column change use poNewColumn, otherwise poNewPage.
TBandPrintOcc TDuzuRegion::ReprintOccasion() const { return NewColumnPass() ? poNewColumn : poNewPage; }

// A band prints again only if it is not an iterate band, is not partway through a split, prints on
// this occasion and has Loc among its ReprintLocs.
bool TDuzuRegion::PrintsAgain(const TDuzuBand* Band, TBandPrintLoc Loc) const {
    return dynamic_cast<const TDuzuIterateBand*>(Band) == nullptr && !Band->Continuing() &&
           Band->PrintsOn(ReprintOccasion()) && (Band->ReprintLocs() & locBit(Loc)) != 0;
}

void TDuzuRegion::reprintOwnBands(const std::vector<TDuzuBand*>& Bands) {
    // Only a pass that goes on after a break repeats what came before it.
    for (std::size_t i = 0; i < resumeIndex_ && i < Bands.size(); ++i)
        if (PrintsAgain(Bands[i], plMaster)) PrintBand(Bands[i], plMaster, true);
}

// Prints the region's own bands column by column, from resumeIndex_. A band that breaks ends its
// column, and the next column resumes at that band. When the columns run out the call ends,
// keeping resumeIndex_ for the next call. finished_ marks that every band printed, after which
// Print does nothing until BeforeReport or Restart.
void TDuzuRegion::Print(TBaseReport* Engine) {
    if (!IsPrintable() || finished_) return;
    engine_ = Engine;
    // PrintingRegion is set for the call and put back afterwards, also on an exception.
    TDuzuComponent* savedRegion = PrintingRegion;
    PrintingRegion = this;
    try {
        for (column_ = 1; column_ <= columns_; ++column_) {
            y_ = TDuzuContainerControl::PageTop();
            passStart_ = true;
            printedInPass_ = false;
            rowColumnOffset_ = 0;
            std::vector<TDuzuBand*> bands = BandsAt(nullptr, plMaster, true);
            reprintOwnBands(bands);
            bool broke = false;
            for (; resumeIndex_ < bands.size(); ++resumeIndex_) {
                TDuzuBand* band = bands[resumeIndex_];
                TBandResult result;
                if (auto* iterate = dynamic_cast<TDuzuIterateBand*>(band))
                    result = iterate->PrintBody(this, Engine);
                else if (band->PrintsOn(poFirst) || band->Continuing())
                    result = PrintBand(band, plMaster);
                else
                    result = TBandResult::Printed;  // only for new pages or columns
                if (result == TBandResult::Printed) continue;
                // BreakAfter moves past its band, so the next column or call starts with the band
                // after it.
                if (result == TBandResult::BreakAfter) ++resumeIndex_;
                broke = true;
                break;
            }
            if (!broke) {
                finished_ = true;
                break;
            }
        }
    } catch (...) {
        PrintingRegion = savedRegion;
        // column_ goes back to 1, so the next call starts in the first column.
        column_ = 1;
        throw;
    }
    PrintingRegion = savedRegion;
    column_ = 1;
    // Anchored children print as the page prints them.
    for (int i = 0; i < GetChildCount(); ++i)
        if (dynamic_cast<TDuzuBand*>(GetChild(i)) == nullptr) GetChild(i)->Print(Engine);
}

// ---------------------------------------------------------------------------

namespace {

// Restarts the regions at any depth below Component.
void restartRegions(TDuzuComponent* Component) {
    for (int i = 0; i < Component->GetChildCount(); ++i) {
        TDuzuComponent* child = Component->GetChild(i);
        if (auto* region = dynamic_cast<TDuzuRegion*>(child)) region->Restart();
        restartRegions(child);
    }
}

}  // namespace

void TDuzuDataCycle::BeforeReport() {
    TDuzuComponent::BeforeReport();
    started_ = false;
    rowCount_ = 0;
}

// Links the view again, to its master or through its sort, opens it, and counts its rows from
// zero.
void TDuzuDataCycle::start(TDuzuDataView* View) {
    rowCount_ = 0;
    linkView(View, initToFirst_);
    View->Open();
}

// True when every other child of the page reports IsDone, so the next row may begin; a cycle with
// no page counts as done.
bool TDuzuDataCycle::pageDone() const {
    TDuzuComponent* page = Parent();
    if (page == nullptr) return true;
    for (int i = 0; i < page->GetChildCount(); ++i) {
        TDuzuComponent* child = page->GetChild(i);
        if (child != this && !child->IsDone()) return false;
    }
    return true;
}

// Moves the cycle on one row per run of the page. The first call, or one made after the rows ran
// out, starts the view; later calls take the next row once the rest of the page has finished. Each
// move restarts the page's regions, so they print the new row from their first band.
void TDuzuDataCycle::Print(TBaseReport* Engine) {
    (void)Engine;
    TDuzuDataView* v = view();
    if (v == nullptr || !IsPrintable()) return;
    if (started_ && !pageDone()) return;  // the page goes on with the same row
    if (!started_ || IsDone()) {
        // A page printed again after its rows ran out starts over, linked
        // to the master's row of now.
        start(v);
        started_ = true;
    } else {
        v->Next();
    }
    if (TDuzuComponent* page = Parent()) restartRegions(page);
    // rowCount_ counts the rows reached, not the end position.
    if (!v->Eof()) ++rowCount_;
}

// The cycle is done with no view, before it starts, at Eof, or at MaxRows; otherwise Peek gives
// the answer.
bool TDuzuDataCycle::IsDone() const {
    TDuzuDataView* v = view();
    if (v == nullptr || !started_ || v->Eof()) return true;
    if (maxRows_ > 0 && rowCount_ >= maxRows_) return true;
    return v->Peek();
}

// ---------------------------------------------------------------------------

namespace {

using namespace duzu_props;

// The published properties of a view link, as class C has them.
template <class C>
std::vector<TDuzuPropInfo> viewLinkProperties() {
    // Shared by data bands and data cycles, which both expose these view link accessors.
    return {object<C, TDuzuProjectItem>("DataView", &C::DataView, &C::SetDataView),
            string<C>("DetailKey", &C::DetailKey, &C::SetDetailKey),
            object<C, TDuzuProjectItem>("MasterDataView", &C::MasterDataView, &C::SetMasterDataView),
            string<C>("MasterKey", &C::MasterKey, &C::SetMasterKey),
            string<C>("SortKey", &C::SortKey, &C::SetSortKey)};
}

// The names of the print locations, used by both PrintLoc and ReprintLocs.
const std::vector<std::string> kPrintLocNames = {"plBodyHeader", "plGroupHeader", "plRowHeader", "plMaster",
                                                 "plDetail",     "plRowFooter",   "plGroupFooter", "plBodyFooter"};

void registerBandClasses() {
    // PrintLoc starts empty and PrintOcc holds only poFirst, so a controlled band with a new style
    // prints at no location until it is given one.
    RegisterDuzuClassInfo(
        {"TDuzuBandStyle", "",
         {setMembers<TDuzuBandStyle>("PrintLoc", &TDuzuBandStyle::PrintLoc, &TDuzuBandStyle::SetPrintLoc, kPrintLocNames,
                                     0),
          setMembers<TDuzuBandStyle>("PrintOcc", &TDuzuBandStyle::PrintOcc, &TDuzuBandStyle::SetPrintOcc,
                                     {"poFirst", "poNewPage", "poNewColumn"}, occBit(poFirst))},
         {}});
    RegisterDuzuClassInfo(
        {"TDuzuRegion", "TDuzuContainerControl",
         {integer<TDuzuRegion>("Columns", &TDuzuRegion::Columns, &TDuzuRegion::SetColumns, 1),
          floating<TDuzuRegion>("ColumnSpacing", &TDuzuRegion::ColumnSpacing, &TDuzuRegion::SetColumnSpacing)},
         {}});
    RegisterDuzuClassInfo(
        {"TDuzuBand", "TDuzuContainerControl",
         {boolean<TDuzuBand>("AllowSplit", &TDuzuBand::AllowSplit, &TDuzuBand::SetAllowSplit, false),
          object<TDuzuBand, TDuzuBandStyle>("BandStyle", &TDuzuBand::BandStyle, &TDuzuBand::SetBandStyle),
          object<TDuzuBand, TDuzuIterateBand>("ControllerBand", &TDuzuBand::ControllerBand,
                                              &TDuzuBand::SetControllerBand),
          boolean<TDuzuBand>("DesignerHide", &TDuzuBand::DesignerHide, &TDuzuBand::SetDesignerHide, false),
          boolean<TDuzuBand>("FinishNewPage", &TDuzuBand::FinishNewPage, &TDuzuBand::SetFinishNewPage, false),
          object<TDuzuBand, TDuzuProjectItem>("GroupDataView", &TDuzuBand::GroupDataView,
                                              &TDuzuBand::SetGroupDataView),
          string<TDuzuBand>("GroupKey", &TDuzuBand::GroupKey, &TDuzuBand::SetGroupKey),
          floating<TDuzuBand>("MinHeightLeft", &TDuzuBand::MinHeightLeft, &TDuzuBand::SetMinHeightLeft),
          enumeration<TDuzuBand>("PositionMode", &TDuzuBand::PositionMode, &TDuzuBand::SetPositionMode,
                                 {"pmOffset", "pmOverlay", "pmAbsolute"}, pmOffset),
          floating<TDuzuBand>("PositionValue", &TDuzuBand::PositionValue, &TDuzuBand::SetPositionValue),
          setMembers<TDuzuBand>("ReprintLocs", &TDuzuBand::ReprintLocs, &TDuzuBand::SetReprintLocs, kPrintLocNames,
                                kAllPrintLocs),
          boolean<TDuzuBand>("StartNewPage", &TDuzuBand::StartNewPage, &TDuzuBand::SetStartNewPage, false)},
         {}});
    RegisterDuzuClassInfo(
        {"TDuzuIterateBand", "TDuzuBand",
         {integer<TDuzuIterateBand>("Columns", &TDuzuIterateBand::Columns, &TDuzuIterateBand::SetColumns, 1),
          floating<TDuzuIterateBand>("ColumnSpacing", &TDuzuIterateBand::ColumnSpacing,
                                     &TDuzuIterateBand::SetColumnSpacing),
          boolean<TDuzuIterateBand>("KeepBodyTogether", &TDuzuIterateBand::KeepBodyTogether,
                                    &TDuzuIterateBand::SetKeepBodyTogether, false),
          boolean<TDuzuIterateBand>("KeepRowTogether", &TDuzuIterateBand::KeepRowTogether,
                                    &TDuzuIterateBand::SetKeepRowTogether, false),
          integer<TDuzuIterateBand>("MaxRows", &TDuzuIterateBand::MaxRows, &TDuzuIterateBand::SetMaxRows, 0),
          boolean<TDuzuIterateBand>("InitToFirst", &TDuzuIterateBand::InitToFirst, &TDuzuIterateBand::SetInitToFirst,
                                    true),
          integer<TDuzuIterateBand>("OrphanRows", &TDuzuIterateBand::OrphanRows, &TDuzuIterateBand::SetOrphanRows, 0),
          integer<TDuzuIterateBand>("WidowRows", &TDuzuIterateBand::WidowRows, &TDuzuIterateBand::SetWidowRows, 0)},
         {}});
    RegisterDuzuClassInfo({"TDuzuDataBand", "TDuzuIterateBand", viewLinkProperties<TDuzuDataBand>(), {}});
    // Data cycles add InitToFirst and MaxRows to the view link properties; data bands get theirs
    // from TDuzuIterateBand.
    std::vector<TDuzuPropInfo> cycleProperties = viewLinkProperties<TDuzuDataCycle>();
    cycleProperties.push_back(boolean<TDuzuDataCycle>("InitToFirst", &TDuzuDataCycle::InitToFirst,
                                                      &TDuzuDataCycle::SetInitToFirst, true));
    cycleProperties.push_back(
        integer<TDuzuDataCycle>("MaxRows", &TDuzuDataCycle::MaxRows, &TDuzuDataCycle::SetMaxRows, 0));
    RegisterDuzuClassInfo({"TDuzuDataCycle", "TDuzuComponent", std::move(cycleProperties), {}});
    RegisterClasses<TDuzuBandStyle, TDuzuRegion, TDuzuBand, TDuzuIterateBand, TDuzuDataBand, TDuzuDataCycle>();
}

}  // namespace

// The band class info is registered once, with the data class registration listed before it in
// registerOnce.
void DuzuRegisterBandClasses() { registerOnce<DuzuRegisterDataClasses, registerBandClasses>(); }

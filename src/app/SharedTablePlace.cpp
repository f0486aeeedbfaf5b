#include "app/SharedTablePlace.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "app/DataModule.h"
#include "app/TypingRefusal.h"
#include "data/DbTables.h"
#include "reporting/ReportRunPlace.h"
#include "ui/Application.h"
#include "ui/Forms.h"
#include "ui/UserCommand.h"
#include "xbase/Xbase.h"
#include "xbengine/XbCodes.h"

TSharedTablePlace::TSharedTablePlace(TTable& Table, TXbase& Engine, TKept Kept)
    : table_(Table), engine_(Engine), kept_(Kept) {
    wasActive_ = Table.Active();
    indexName_ = Table.IndexName();
    controlsDisabled_ = Table.ControlsDisabled();
    if (!wasActive_) return;
    wasEditing_ = Table.State() == dsEdit;
    Engine.GetScope(XB_SCOPE_LOW, low_);
    Engine.GetScope(XB_SCOPE_HIGH, high_);
    filter_ = Engine.Filter();
    tableFilter_ = Table.Filter();
    filtered_ = Table.Filtered();
    // After Last the table reports its end while it stands on the last record.
    atRecord_ = !(Table.Bof() && Table.Eof());
    atEnd_ = Table.Eof();
    if (atRecord_) recNo_ = Engine.RecNo();
}

TSharedTablePlace::~TSharedTablePlace() {
    try {
        const bool editing = table_.State() == dsEdit || table_.State() == dsInsert;
        if (!editing && moved()) putBack();
        // A window that stood editing its record (with nothing typed: a
        // change is never let go) edits it again, if it is still open.
        const bool shown = kept_ == WholePlace || !table_.ShowingWindows().empty();
        if (wasEditing_ && shown && table_.State() == dsBrowse && !table_.IsEmpty()) table_.Edit();
        // Controls left deaf hear their table again, and show where it is.
        while (!controlsDisabled_ && table_.ControlsDisabled()) table_.EnableControls();
    } catch (...) {
        // The run's own error, if any, is the one the user sees.
    }
}

bool TSharedTablePlace::moved() {
    if (kept_ == RecordOnly && !(wasActive_ && table_.Active())) return false;
    if (kept_ == WholePlace && (table_.Active() != wasActive_ || table_.IndexName() != indexName_)) return true;
    if (!wasActive_) return false;
    std::string low, high;
    engine_.GetScope(XB_SCOPE_LOW, low);
    engine_.GetScope(XB_SCOPE_HIGH, high);
    const bool narrowed = low != low_ || high != high_ || engine_.Filter() != filter_ ||
                          table_.Filter() != tableFilter_ || table_.Filtered() != filtered_;
    // Only the record kept: a table scoped or filtered anew by the window
    // being made stays as that window needs it, the record perhaps outside.
    if (narrowed) return kept_ == WholePlace;
    // A walk to the end stops on the last record with the end flag set.
    return atRecord_ && (engine_.RecNo() != recNo_ || table_.Eof() != atEnd_);
}

void TSharedTablePlace::putBack() {
    if (kept_ == RecordOnly) {
        engine_.Go(recNo_);
        return;
    }
    if (!wasActive_) {
        if (table_.Active()) {
            engine_.SetScope("", "");
            engine_.SetFilter("");
            table_.Close();
        }
        table_.SetIndexName(indexName_);
        return;
    }
    if (!table_.Active()) table_.Open();
    engine_.SetScope("", "");
    engine_.SetFilter(filter_);
    table_.SetFilter(tableFilter_);
    table_.SetFiltered(filtered_);
    table_.SetIndexName(indexName_);
    if (!low_.empty() || !high_.empty()) engine_.SetScope(low_, high_);
    if (atRecord_) engine_.Go(recNo_);
}

namespace {

bool contains(const std::vector<TComponent*>& Windows, const TComponent* Window) {
    return std::find(Windows.begin(), Windows.end(), Window) != Windows.end();
}

// How many windows are being made now, the records of the shown tables
// kept around each (TModuleTablesPlace::ShownRecords).
int& windowsBeingMade() {
    static int count = 0;
    return count;
}

}  // namespace

std::vector<TModuleTable> moduleTables(TComponent* Module) {
    std::vector<TModuleTable> tables;
    for (int i = 0; Module && i < Module->ComponentCount(); ++i) {
        auto* engine = dynamic_cast<TXbase*>(Module->Components(i));
        TDataSource* source = engine ? engine->DataSource() : nullptr;
        if (auto* table = dynamic_cast<TTable*>(source ? source->DataSet() : nullptr))
            tables.push_back({table, engine});
    }
    return tables;
}

TModuleTablesPlace::TModuleTablesPlace(TComponent* Module, TWhich Which) : making_(Which == ShownRecords) {
    if (making_) ++windowsBeingMade();
    for (const auto& [table, engine] : moduleTables(Module)) {
        if (Which == AllTables)
            places_.push_back(std::make_unique<TSharedTablePlace>(*table, *engine));
        else if (!table->ShowingWindows().empty())
            places_.push_back(std::make_unique<TSharedTablePlace>(*table, *engine, TSharedTablePlace::RecordOnly));
    }
}

TModuleTablesPlace::TModuleTablesPlace(const std::vector<TModuleTable>& Tables, const TComponent* Source) {
    for (const auto& [table, engine] : Tables) {
        const std::vector<TComponent*> windows = table->ShowingWindows();
        if (!windows.empty() && !contains(windows, Source))
            places_.push_back(std::make_unique<TSharedTablePlace>(*table, *engine, TSharedTablePlace::RecordOnly));
    }
}

TModuleTablesPlace::~TModuleTablesPlace() {
    // Put back while the making still counts: the putting back is its own.
    places_.clear();
    if (making_) --windowsBeingMade();
}

void keepModuleTablesForReports() {
    setReportPlaceKeeper([]() -> TPlacePutBack {
        if (!DataModule1) return {};
        auto places = std::make_shared<std::unique_ptr<TModuleTablesPlace>>(
            std::make_unique<TModuleTablesPlace>(DataModule1));
        return [places] { places->reset(); };
    });
}

const TForm* othersTypingWindow(const TDataSet& DataSet) {
    const std::vector<TComponent*> typing = TDataSet::AllTypingWindows();
    if (typing.empty()) return nullptr;
    for (TComponent* window : DataSet.TypingWindows())
        if (const auto* form = static_cast<const TForm*>(window); !runningForWindow(form)) return form;
    if (windowsBeingMade() > 0) return nullptr;
    for (TComponent* window : DataSet.ShowingWindows())
        if (const auto* form = static_cast<const TForm*>(window); contains(typing, window) && !runningForWindow(form))
            return form;
    return nullptr;
}

namespace {

// A post or move of a table a window shows while it holds typing, made by
// anything but that window's own command: refused, naming the window.
void refuseOthersTyping(const TDataSet& DataSet) {
    if (const TForm* window = othersTypingWindow(DataSet))
        throw EDatabaseError(unsavedChangeNotice(*window));
}

}  // namespace

void keepWindowsOnTheirRecords() {
    setUserCommandKeeper([](TForm* Source) -> TCommandPutBack {
        if (!DataModule1) return {};
        auto kept = std::make_unique<TModuleTablesPlace>(DataModule1->SharedTables(), Source);
        if (kept->Empty()) return {};
        auto places = std::make_shared<std::unique_ptr<TModuleTablesPlace>>(std::move(kept));
        return [places] { places->reset(); };
    });
    TDataSet::SetPostOrMoveGuard(refuseOthersTyping);
}

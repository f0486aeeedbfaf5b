#include "app/SharedTablePlace.h"

#include <memory>
#include <vector>

#include "app/DataModule.h"
#include "data/DbTables.h"
#include "reporting/ReportRunPlace.h"
#include "xbase/Xbase.h"
#include "xbengine/XbCodes.h"

TSharedTablePlace::TSharedTablePlace(TTable& Table, TXbase& Engine) : table_(Table), engine_(Engine) {
    wasActive_ = Table.Active();
    indexName_ = Table.IndexName();
    controlsDisabled_ = Table.ControlsDisabled();
    if (!wasActive_) return;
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
        // Controls the run left deaf hear their table again, and show where it is.
        while (!controlsDisabled_ && table_.ControlsDisabled()) table_.EnableControls();
    } catch (...) {
        // The run's own error, if any, is the one the user sees.
    }
}

bool TSharedTablePlace::moved() {
    if (table_.Active() != wasActive_ || table_.IndexName() != indexName_) return true;
    if (!wasActive_) return false;
    std::string low, high;
    engine_.GetScope(XB_SCOPE_LOW, low);
    engine_.GetScope(XB_SCOPE_HIGH, high);
    if (low != low_ || high != high_ || engine_.Filter() != filter_) return true;
    if (table_.Filter() != tableFilter_ || table_.Filtered() != filtered_) return true;
    // A walk to the end stops on the last record with the end flag set.
    return atRecord_ && (engine_.RecNo() != recNo_ || table_.Eof() != atEnd_);
}

void TSharedTablePlace::putBack() {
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

void keepModuleTablesForReports() {
    setReportPlaceKeeper([]() -> TPlacePutBack {
        if (!DataModule1) return {};
        // Every table of the module has its engine component beside it.
        auto places = std::make_shared<std::vector<std::unique_ptr<TSharedTablePlace>>>();
        for (int i = 0; i < DataModule1->ComponentCount(); ++i) {
            auto* engine = dynamic_cast<TXbase*>(DataModule1->Components(i));
            TDataSource* source = engine ? engine->DataSource() : nullptr;
            if (auto* table = dynamic_cast<TTable*>(source ? source->DataSet() : nullptr))
                places->push_back(std::make_unique<TSharedTablePlace>(*table, *engine));
        }
        return [places] { places->clear(); };
    });
}

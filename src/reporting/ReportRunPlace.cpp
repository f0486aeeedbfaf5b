#include "reporting/ReportRunPlace.h"

#include <utility>

namespace {

TPlaceKeeper& placeKeeper() {
    static TPlaceKeeper keeper;
    return keeper;
}

// Holders alive now; runs happen on the main thread only.
int holders = 0;

}  // namespace

void setReportPlaceKeeper(TPlaceKeeper Keeper) { placeKeeper() = std::move(Keeper); }

TReportRunPlace::TReportRunPlace() {
    if (holders++ > 0 || !placeKeeper()) return;
    try {
        putBack_ = placeKeeper()();
    } catch (...) {
        // A place that cannot be read is not kept; the run itself goes on.
    }
}

TReportRunPlace::~TReportRunPlace() {
    --holders;
    if (!putBack_) return;
    try {
        putBack_();
    } catch (...) {
        // The run's own error, if any, is the one the user sees.
    }
}

#pragma once
// TReportRunPlace: the one place that keeps, for a report run, the place of
// the tables the program's windows show. Every run holds one for its
// length: the runner's Execute and a project report's run take one, and a
// form that readies a shared table before its run (or walks one to fill its
// choices) holds one around that too. The outermost holder asks the place
// keeper the program set to remember, and has what it remembered put back
// when the holder goes: after a print, a Cancel or a failure alike. Holders
// inside it (the runner of a project report's run) add nothing.
//
// The keeper lives above this folder (the data module and its tables); it
// is handed down here as a function: it remembers, and returns what puts
// back. Putting back never raises: the run's own error is the one to tell.
#include <functional>

using TPlacePutBack = std::function<void()>;
using TPlaceKeeper = std::function<TPlacePutBack()>;

// The keeper of every run from now on; an empty one keeps nothing.
void setReportPlaceKeeper(TPlaceKeeper Keeper);

class TReportRunPlace {
public:
    TReportRunPlace();
    ~TReportRunPlace();
    TReportRunPlace(const TReportRunPlace&) = delete;
    TReportRunPlace& operator=(const TReportRunPlace&) = delete;

private:
    TPlacePutBack putBack_;
};

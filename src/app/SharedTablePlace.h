#pragma once
// TSharedTablePlace: a table of the data module as a report run found it
// (open or closed, index, scope, filters, current record, whether its bound
// controls heard it), put back when the keeper goes, also after an error or
// a cancelled run. Only what the run changed is put back: a table the run
// did not move is not touched, and a table left editing (a window's edit
// the run could not store) is not moved, so what the user typed stays
// there, pending, for the window to store or to refuse in words.
//
// keepModuleTablesForReports makes every report run keep each table of the
// program's data module so (src/reporting/ReportRunPlace.h): the windows
// that stand on them find them as they left them.
#include <string>

class TTable;
class TXbase;

class TSharedTablePlace {
public:
    TSharedTablePlace(TTable& Table, TXbase& Engine);
    ~TSharedTablePlace();
    TSharedTablePlace(const TSharedTablePlace&) = delete;
    TSharedTablePlace& operator=(const TSharedTablePlace&) = delete;

private:
    bool moved();
    void putBack();

    TTable& table_;
    TXbase& engine_;
    bool wasActive_ = false;
    bool controlsDisabled_ = false;
    std::string indexName_, low_, high_, filter_, tableFilter_;
    bool filtered_ = false;
    bool atRecord_ = false;
    bool atEnd_ = false;
    int recNo_ = 0;
};

// Sets the place keeper of the report runs to the tables of DataModule1,
// whichever module that is when a run starts.
void keepModuleTablesForReports();

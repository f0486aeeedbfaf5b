#pragma once
// TSharedTablePlace: a table of the data module as it stood when kept (open
// or closed, index, scope, filters, current record, whether it stood in
// edit, whether its bound controls heard it), put back when the keeper goes,
// also after an error or a cancelled run. The place survives the table's
// close and reopen (a rebuild of the indexes): it is kept as record number,
// index name, scope and filters, not as buffers. Only what changed is put
// back: a table that did not move is not touched, and a table left editing
// (a window's edit that could not be stored) is not moved, so what the user
// typed stays there, pending, for the window to store or to refuse in words.
//
// TModuleTablesPlace keeps every table of the program's data module so, or
// the records of those the open windows show. It is the one keeper for what
// moves the shared tables under the windows: a report run
// (keepModuleTablesForReports makes every run keep them,
// src/reporting/ReportRunPlace.h), a rebuild of the indexes, the making of
// a window (OpenForm) and every command of the user (keepWindowsOnTheirRecords
// keeps, around each, the records of the tables that other windows show and
// the command's own window does not, src/ui/UserCommand.h).
#include <memory>
#include <string>
#include <vector>

class TComponent;
class TDataSet;
class TForm;
class TTable;
class TXbase;

class TSharedTablePlace {
public:
    // WholePlace keeps all of it; RecordOnly only the record and whether it
    // stood in edit, leaving the order, scope and filter to what set them
    // (and the record too, once the table is scoped or filtered anew).
    enum TKept { WholePlace, RecordOnly };
    TSharedTablePlace(TTable& Table, TXbase& Engine, TKept Kept = WholePlace);
    ~TSharedTablePlace();
    TSharedTablePlace(const TSharedTablePlace&) = delete;
    TSharedTablePlace& operator=(const TSharedTablePlace&) = delete;

private:
    bool moved();
    void putBack();

    TTable& table_;
    TXbase& engine_;
    TKept kept_;
    bool wasActive_ = false;
    bool wasEditing_ = false;
    bool controlsDisabled_ = false;
    std::string indexName_, low_, high_, filter_, tableFilter_;
    bool filtered_ = false;
    bool atRecord_ = false;
    bool atEnd_ = false;
    int recNo_ = 0;
};

// A table of a data module and the engine component beside it.
struct TModuleTable {
    TTable* Table;
    TXbase* Engine;
};

// The tables of Module that have an engine component beside them, in the
// order of Module's components; none for a null Module. A walk over every
// component (the fields too): a module that is asked often finds them once.
std::vector<TModuleTable> moduleTables(TComponent* Module);

class TModuleTablesPlace {
public:
    enum TWhich { AllTables, ShownRecords };
    // Keeps the tables of Module (each with the engine component beside it)
    // whole. ShownRecords keeps only the records of those a shown window is
    // bound to: a window being made may order, scope or filter a shared
    // table for itself, but the record another window shows and edits stays
    // under it; meanwhile a window's typing on its other tables does not
    // refuse the making's moves (they are put back). A null Module keeps
    // nothing.
    explicit TModuleTablesPlace(TComponent* Module, TWhich Which = AllTables);
    // The records of those of Tables that a window other than Source shows
    // and Source does not: what a command of Source may move for itself but
    // not under another window. Only the tables are asked, so a command
    // beside no other window keeps nothing and costs next to nothing.
    TModuleTablesPlace(const std::vector<TModuleTable>& Tables, const TComponent* Source);
    // Puts them back.
    ~TModuleTablesPlace();
    TModuleTablesPlace(const TModuleTablesPlace&) = delete;
    TModuleTablesPlace& operator=(const TModuleTablesPlace&) = delete;

    // No table was kept: there is nothing to put back.
    bool Empty() const { return places_.empty(); }

private:
    // Kept for a window's making (ShownRecords).
    bool making_ = false;
    std::vector<std::unique_ptr<TSharedTablePlace>> places_;
};

// Sets the place keeper of the report runs to the tables of DataModule1,
// whichever module that is when a run starts.
void keepModuleTablesForReports();

// Every window stays on its record whatever another window's command does:
// around each command of the user (every act the class library receives,
// src/ui/UserCommand.h) the records the other windows show in the tables of
// DataModule1 are kept and put back. And while a window holds typing (all
// it holds unposted: the text of the control being typed in, every changed
// field, every changed row of its grids, detail grids included), whatever
// posts or moves a table it shows (its master record included), inside a
// command or outside every command, is refused unless a command of that
// window (its OK, Save, close or a move made in it) is running: the post-or-move
// guard (TDataSet::SetPostOrMoveGuard) raises unsavedChangeNotice, and nothing
// moves.
void keepWindowsOnTheirRecords();

// The window whose typing refuses a post or move of DataSet now: the one
// showing it that holds typing, on it or on any other table it shows, and
// that no command of its own is running for; null when none. While a window
// is made, only typing on DataSet itself counts: the making's moves are put
// back before any window acts on them. The post-or-move guard above raises
// its notice; a command asks it first through refusedForOthersTyping
// (src/app/TypingRefusal.h).
const TForm* othersTypingWindow(const TDataSet& DataSet);

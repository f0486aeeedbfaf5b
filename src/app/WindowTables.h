#pragma once
// The company tables this workstation's own windows hold open (the item
// dialog's view of the sales lines, a calendar's days), once the company
// itself is closed. An index rebuild needs every table for exclusive use: it
// lets these go for its run and the windows have them back after it, each
// on the record it stood on, so that a user alone is never sent looking for
// another workstation. A table with a change not yet posted is not let go
// (closing it would lose the change): its window is named instead.
//
// typingWindows names, before anything is closed, the windows whose
// controls hold what the user typed into a company table and has not yet
// saved, as the tables' data links answer it (TDataSet::TypingWindows):
// an edit's or a grid cell's text not yet written to its field, or, for a
// record's edits, text written into the field of a record still in edit or
// insert. Closing the table
// would drop the change, and posting it would store it without the
// window's OK.
#include <memory>
#include <string>
#include <vector>

#include "base/Classes.h"
#include "data/Db.h"

class TForm;
class TTable;

// The windows holding typing not yet saved in the tables of the company in
// DataDirectory, in the order they were made; empty when none.
std::vector<const TForm*> typingWindows(const std::string& DataDirectory);

// A component only to hear of a window freed, with its tables, meanwhile.
class TWindowTablesLetGo : public TComponent {
public:
    // Lets go of the windows' tables of the company in DataDirectory, unless
    // one of them holds a change not yet posted.
    explicit TWindowTablesLetGo(const std::string& DataDirectory);
    // The windows have their tables back.
    ~TWindowTablesLetGo() override;
    TWindowTablesLetGo(const TWindowTablesLetGo&) = delete;
    TWindowTablesLetGo& operator=(const TWindowTablesLetGo&) = delete;

    // The captions of the windows whose changes kept their tables open
    // (the table's name where no window owns it); empty when all were let go.
    const std::vector<std::string>& Unposted() const { return unposted_; }

private:
    struct TLetGo {
        std::unique_ptr<TComponentRef<TTable>> Table;  // empty once its window is freed
        TBookmark Record;
    };
    std::vector<TLetGo> letGo_;
    std::vector<std::string> unposted_;
};

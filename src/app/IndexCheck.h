#pragma once
// Whether the index files of the company tables can be trusted, measured
// against the tag catalogue (IndexCatalog.h): at opening, each table's index
// file on disk; before a document writes, the tags of an open table.
//
// An index is unusable when its file is missing (for the patients, also
// their search index Patient.ia when a rebuild left it set aside), when the
// engine could not read or build it, or when it lacks a tag of the
// catalogue (a rebuild cut short by a full disk leaves a file with fewer
// tags).
#include <string>
#include <vector>

class TTable;

namespace IndexCheck {

// The catalogue's tables by what their index files needed, named as the
// catalogue names them ("Sales.dbf").
struct TIndexStates {
    // Unusable: to be rebuilt from the catalogue.
    std::vector<std::string> Unusable;
    // Built again by the engine as the check opened them: damaged, or left
    // behind their tables by a write that stopped. One built again only
    // because writes that failed marked it is not among them: that failure
    // was told when it happened, and its tags may well have matched.
    std::vector<std::string> Rebuilt;
};

// Checks the index of every catalogue table in DataDirectory. A table that
// is missing or cannot be opened is left to the opening of the tables, which
// reports it.
TIndexStates CheckIndexes(const std::string& DataDirectory);

// The open table's work area has every tag the catalogue lists for it in use
// (true for a table the catalogue has no tags for).
bool TagsInUse(TTable* Table);

// Puts the index of an open table back in use when its tags are not (a
// write that failed on a full disk put it out of use): it is opened again,
// and built again from the table when it is marked, as the next open of the
// table would; the table keeps its order. Whether every tag is in use now;
// a file that could not be written is kept as the file layer's failure.
bool ReopenIndex(TTable* Table);

// The catalogue's name of the open table ("Patient.dbf") when the engine
// built its index file again as the table opened; "" otherwise.
std::string RebuiltAtOpen(TTable* Table);

}  // namespace IndexCheck

#pragma once
// Opening a company table that another workstation holds alone for a moment
// (the exclusive probe of its open, a rebuild's check that every table is
// free): the open is tried again for a short while before the table counts
// as held, so that workstations starting together never tell each other
// "Could not open". The company's open and its checks, the rebuild, and the
// windows taking their tables back after it all wait this way.
#include <functional>
#include <memory>
#include <string>

#include "xbengine/DbfFile.h"

namespace TableWait {

// How long a table held alone elsewhere is waited for before it counts as held.
constexpr int WaitMs = 2000;

// Runs Open until it returns true or WaitMs have passed, pausing between
// tries; its last result.
bool within(const std::function<bool()>& Open);

// Opens the table file at Path in Mode, waited for while another
// workstation holds it alone; null, with Status saying why (InUse: still
// held after the wait), when it does not open.
std::unique_ptr<xb::DbfFile> openTableFile(const std::string& Path, xb::OpenMode Mode,
                                           xb::DbfStatus* Status = nullptr);

}  // namespace TableWait

#pragma once
// Which data upgrades a company needs: the steps of each build band, as data,
// each naming the tables it lays out anew; the carry-over of one table into
// its new layout is TDataModule1::upgradeTable (Upgrades.cpp). The band comes
// from the build stamped in the workstation's registry; a company whose
// tables are in an older layout is upgraded whatever the registry says (a
// restored backup). A step is still needed only while one of its tables is
// not whole in the current layout: another workstation whose registry was
// stamped first may have run it already, or a stopped upgrade left it part
// done.
#include <array>
#include <span>
#include <string>
#include <vector>

// A table an upgrade step lays out anew, and the name of the copy of it as it
// was (BackupName.dbf, with its memo file) the step leaves beside it.
struct TCarriedTable {
    const char* FileName;
    const char* BackupName;
};

struct TUpgradeStep {
    const char* Name;
    // FileName nullptr after the last.
    std::array<TCarriedTable, 2> Tables;
};

// Builds below Below (and at or above the previous band's) run those of
// Steps that their tables still need, in order, after the upgrade question
// when Asks is set and a step is left; then the indexes are rebuilt and the
// program's build is stamped. A band with no steps only rebuilds and stamps.
struct TBuildBand {
    int Below;
    bool Asks;
    std::span<const TUpgradeStep> Steps;
};

namespace Upgrades {

// The band a company of Build falls in; nullptr when it needs nothing.
const TBuildBand* bandOf(int Build);

// False when the company table FileName in DataDirectory is on the disk in
// the current layout (Schemas.h): same fields, kinds, widths and decimals,
// in order. A missing table needs its step (it is created).
bool needsNewLayout(const std::string& DataDirectory, const char* FileName);

// The band's steps that still have a table to lay out anew or to finish, in
// order. With CountRecords, a table in the current layout that holds fewer
// records than its backup (a carry-over stopped by an older program) is
// still to do; asked only while the company's upgrade is not recorded as
// done, since a backup may be kept for years.
std::vector<const TUpgradeStep*> stepsNeeded(const TBuildBand& Band, const std::string& DataDirectory,
                                             bool CountRecords);

// Whether the company's own tables show an upgrade to do or under way: a
// table in an older layout, a carry-over set aside, a table missing or
// unreadable beside its backup, or, with CountRecords (as for stepsNeeded), one short of its
// backup's records.
bool tablesShowUpgrade(const std::string& DataDirectory, bool CountRecords);

// Whether a backup an upgrade step leaves is in the company's folder.
bool backupsFound(const std::string& DataDirectory);

// The tables of Steps that another workstation has open, by file name: laid
// out anew under it, its later writes would go to the backup copy.
std::vector<std::string> tablesInUse(const std::vector<const TUpgradeStep*>& Steps,
                                     const std::string& DataDirectory);

}  // namespace Upgrades

#pragma once
// Which data upgrades a company needs: the steps of each build band, as data,
// each naming the tables it lays out anew; the carry-over of one table into
// its new layout is TDataModule1::upgradeTable (Upgrades.cpp). The band
// comes from the build stamped in the workstation's registry; a company
// whose tables are in an older layout is upgraded whatever the registry says
// (a restored backup), and one recorded as upgraded by a newer build is left
// as it is. Only a layout taken as an older one of a table is carried over
// (which are, TCompanyRecord says); a table in any other is named, and so is
// any company table missing or damaged, before anything changes. A step is
// still needed only while one of its tables is in an older layout or its
// carry-over is recorded as under way: another workstation whose registry
// was stamped first may have run it already, or a stopped upgrade left it
// part done.
//
// What the files of one carried table mean is judged in one place,
// carryStateOf, by the table of states at the top of Upgrades.cpp. A stopped
// carry-over is finished or undone only when it recorded itself as under way;
// a table without such a record is taken as it is, however few records it
// holds beside an old backup (the Clear utilities empty tables on purpose),
// and one missing or damaged is named, never replaced by its backup.
#include <array>
#include <span>
#include <string>
#include <vector>

// A table an upgrade step lays out anew, and the name of the copy of it as it
// was (BackupName.dbf, with its memo file) the step leaves beside it.
struct TCarriedTable {
    const char* FileName;
    const char* BackupName;
    // New in the step's build: a company without it gets it, empty.
    bool NewInStep = false;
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

// What the company's own record says of its tables: Company.ini's build, or
// without one the workstation's registry's. Either way a layout whose
// fields the current one has, of the same types and no wider, is an older
// one. Where an upgrade is due, a field the current layout no longer has,
// or has of another type, is an older build's too: the carry-over matches
// fields by name, loses that field from the table and keeps it in the
// backup. In a company recorded at this build or a newer one (older tables
// restored into it) such a field is none this build knows: the table is
// named and left as it is. A company whose Company.ini records a newer build
// is never carried over at all.
enum class TCompanyRecord { UpgradeDue, AtThisBuild };

// The state of one carried table, as its files show it (the table of states
// in Upgrades.cpp says what each means and what the upgrade does with it).
enum class TCarryState {
    Current,      // no carry-over recorded; the table whole in the current layout
    Older,        // no carry-over recorded; the table readable in an older layout
    Unknown,      // no carry-over recorded; the table readable in a layout this build does not know
    Missing,      // no carry-over recorded; no table file
    Unreadable,   // no carry-over recorded; the table damaged, or without its memo file
    Held,         // no carry-over recorded; another workstation holds the table alone
    AsideWhole,   // recorded; the new table whole aside, the table's own file gone
    InPlace,      // recorded; the new table in place with every record: only the record left
    Unfinished,   // recorded; anything else: the backup is the whole copy
};

namespace Upgrades {

// The band a company of Build falls in; nullptr when it needs nothing.
const TBuildBand* bandOf(int Build);

// The record of a company whose Company.ini records UpgradedBuild (0 for
// none) and whose registry records RegistryBuild.
TCompanyRecord recordOf(int UpgradedBuild, int RegistryBuild);

// Reads the files of Carried's table in DataDirectory and says which state
// its carry-over is in, its layout judged by Record.
TCarryState carryStateOf(const std::string& DataDirectory, const TCarriedTable& Carried, TCompanyRecord Record);

// A carry-over of the table is recorded as under way.
bool recorded(TCarryState State);

// The band's steps that still have a table to lay out anew, to create (new
// in the step) or to finish, in order.
std::vector<const TUpgradeStep*> stepsNeeded(const TBuildBand& Band, const std::string& DataDirectory,
                                             TCompanyRecord Record);

// Whether the company's own tables show an upgrade to do or under way, or
// a table it must name first: a table in an older layout, a carry-over
// recorded as under way, or a table in a layout this build does not know.
bool tablesShowUpgrade(const std::string& DataDirectory, TCompanyRecord Record);

// Whether the files of the table FileName record a carry-over of it as
// under way: they are the upgrade's to finish or undo, not damage.
bool carryOverRecorded(const std::string& DataDirectory, const std::string& FileName);

// A carried table in a layout not taken as an older one under Record (a
// newer build's field, a damaged field description), in words ("Patient.dbf
// could not be read in Data/Shop: its field CITX is not one this version of
// the program knows."); "" when none is. Such a table is never carried over.
std::string unknownLayoutTable(const std::string& DataDirectory, TCompanyRecord Record);

// A company table that the upgrade of Steps cannot work on and that no
// carry-over explains, in words ("Patient.dbf is missing from Data/Shop."):
// missing (unless one of Steps makes it, new in its build), damaged, or
// without its memo file; "" when none is. Every table is judged, those no
// step carries too, so that none is found damaged once tables have changed.
std::string damagedTable(const std::vector<const TUpgradeStep*>& Steps, const std::string& DataDirectory,
                         TCompanyRecord Record);

// Whether a backup an upgrade step leaves is in the company's folder.
bool backupsFound(const std::string& DataDirectory);

// The tables of Steps that another workstation has open, by file name: laid
// out anew under it, its later writes would go to the backup copy. Also any
// carried table another workstation holds alone: its layout cannot be read,
// so whether its step is needed is not known.
std::vector<std::string> tablesInUse(const std::vector<const TUpgradeStep*>& Steps, const std::string& DataDirectory,
                                     TCompanyRecord Record);

}  // namespace Upgrades

#pragma once
// Which data upgrades a company needs, by the build stamped in its registry
// file: the steps of each build band, as data. The steps themselves are
// methods of the data module (DataModule.h). A step is still needed only
// while one of its tables is not in the current layout: another workstation
// whose registry was stamped first may have run it already.
#include <array>
#include <span>
#include <string>
#include <vector>

class TDataModule1;

struct TUpgradeStep {
    const char* Name;
    bool (TDataModule1::*Run)();
    // The tables it lays out anew; nullptr after the last.
    std::array<const char*, 2> Tables;
};

// Builds below Below (and at or above the previous band's) run Steps, in
// order, after the upgrade question when Asks is set; then the indexes are
// rebuilt and the program's build is stamped.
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

// The band's steps that still have a table to lay out anew, in order.
std::vector<const TUpgradeStep*> stepsNeeded(const TBuildBand& Band, const std::string& DataDirectory);

// The tables of Steps that another workstation has open, by file name: laid
// out anew under it, its later writes would go to the backup copy.
std::vector<std::string> tablesInUse(const std::vector<const TUpgradeStep*>& Steps,
                                     const std::string& DataDirectory);

}  // namespace Upgrades

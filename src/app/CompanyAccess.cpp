#include "app/CompanyAccess.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "app/Schemas.h"
#include "app/TableWait.h"
#include "app/Upgrades.h"
#include "os/FileIo.h"
#include "os/Paths.h"
#include "xbengine/DbfFile.h"
#include "xbengine/NsxCursor.h"
#include "xbengine/NsxFile.h"

namespace {

// True when this process may write Path as it runs now (its effective
// rights); errno says why not.
bool writable(const std::string& Path) { return faccessat(AT_FDCWD, Path.c_str(), W_OK, AT_EACCESS) == 0; }

// The folder as a message names it: below the installation root, from there.
std::string shownFolder(const std::string& Folder) {
    const std::string root = os::IncludeTrailingPathDelimiter(os::InstallRoot());
    return Folder.compare(0, root.size(), root) == 0 ? Folder.substr(root.size()) : Folder;
}

// What is wrong with a table's header, in words; "" for none.
std::string headerFault(xb::DbfFault Fault, const std::string& Field) {
    switch (Fault) {
    case xb::DbfFault::EndsInHeader: return "its file ends inside its header.";
    case xb::DbfFault::NotATable: return "it is not a table.";
    case xb::DbfFault::HeaderNotFields: return "its header does not match its fields.";
    case xb::DbfFault::FieldPastRecord: return "its field " + Field + " is wider than its record allows.";
    case xb::DbfFault::RecordNotFields: return "its record length does not match its fields.";
    case xb::DbfFault::None: break;
    }
    return "";
}

// The last record the header counts is in the file but holds no whole
// record: the file grew, and the page of the record never reached the disk.
bool lastRecordBlank(xb::DbfFile& File, const xb::DbfExtent& Extent) {
    if (Extent.counted == 0 || Extent.counted > Extent.held)
        return false;
    std::string image(static_cast<size_t>(File.recordSize()), '\0');
    return File.readRecord(Extent.counted, image.data()) && !File.holdsWholeRecord(image.data());
}

bool hasMemo(const TTableSchema& Table) {
    return std::any_of(Table.Fields.begin(), Table.Fields.end(),
                       [](const TFieldSchema& f) { return f.FieldType[0] == 'M'; });
}

}  // namespace

namespace CompanyAccess {

std::string Problem(const std::string& DataDirectory) {
    const std::string folder = os::MapPath(DataDirectory);
    if (!writable(folder))
        return "The company folder " + shownFolder(folder) + " is read-only: nothing can be saved in it.";
    for (const TTableSchema& table : Schemas::CompanyTables()) {
        const std::string path = os::MapPath(Schemas::tableFileName(folder, table.FileName));
        if (!os::FileExists(path))
            continue;
        std::vector<std::string> files{path};
        if (hasMemo(table)) {
            const std::string memo = os::MapPath(os::ChangeFileExt(path, ".smt"));
            if (!os::FileExists(memo))
                return os::ExtractFileName(memo) + ", the memo file of " + os::ExtractFileName(path) +
                       ", is missing from " + shownFolder(folder) + ".";
            files.push_back(memo);
        }
        for (const std::string& file : files)
            if (!writable(file))
                return os::DescribeFileFailure({os::FileOp::Open, file, errno});
    }
    return "";
}

std::string DamagedTable(const std::string& DataDirectory, TTableMends* Mends) {
    const std::string folder = os::MapPath(DataDirectory);
    for (const TTableSchema& table : Schemas::CompanyTables()) {
        const std::string path = os::MapPath(Schemas::tableFileName(folder, table.FileName));
        // A carry-over under way is the upgrade's to finish or undo.
        if (!os::FileExists(path) || Upgrades::carryOverRecorded(folder, table.FileName))
            continue;
        const std::string named = std::string(table.FileName) + " could not be read in " + shownFolder(folder) + ": ";
        // Another workstation opening at this moment holds a table alone
        // for a moment (its exclusive probe): it is waited for.
        xb::DbfStatus status = xb::DbfStatus::Ok;
        const auto file = TableWait::openTableFile(path, xb::OpenMode::Shared, &status);
        if (status == xb::DbfStatus::Damaged) {
            std::string field;
            if (const std::string fault = headerFault(xb::DbfFile::HeaderFault(path, &field), field); !fault.empty())
                return named + fault;
        }
        const std::string index = os::ChangeFileExt(path, ".nsx");
        xb::DbfExtent extent;
        bool indexPastCount = false;
        const auto lookAtIndex = [&](const xb::DbfExtent& Read) {
            indexPastCount = xb::IndexEndsPastCount(index, Read.counted);
        };
        if (!file || !file->judgeExtent(&extent, TableWait::WaitMs, lookAtIndex))
            continue;
        if (extent.recordsPastCount) {
            Mends->RecordsPastCount.push_back(path);
            continue;
        }
        // A count read in part while another workstation appends is looked at again.
        if (extent.counted > extent.held && !file->cutShort())
            continue;
        if (extent.counted == extent.held + 1 || lastRecordBlank(*file, extent)) {
            // The page of the count kept and not the record's, unless an
            // index names the record: then it was there, and is lost.
            if (!xb::IndexNamesRecord(index, extent.counted)) {
                Mends->CountedSlots.push_back(path);
                continue;
            }
            return named + "its last record is cut short.";
        }
        if (extent.counted > extent.held)
            return named + "its header counts " + std::to_string(extent.counted) + " records and its file holds " +
                   std::to_string(extent.held) + ".";
        if (indexPastCount)
            Mends->IndexesPastCount.push_back(path);
    }
    return "";
}

std::vector<std::string> MendTables(const TTableMends& Mends) {
    std::vector<std::string> said;
    for (const std::string& path : Mends.CountedSlots) {
        const auto file = TableWait::openTableFile(path, xb::OpenMode::Shared);
        xb::DbfExtent extent;
        if (!file || !file->judgeExtent(&extent, TableWait::WaitMs) || !file->fillCountedSlot(extent.counted) ||
            !file->flush())
            continue;
        // Its tags take the blank record as a build from the table would.
        xb::NsxFile::MarkForRebuild(os::ChangeFileExt(path, ".nsx"), xb::NsxFile::MarkReason::Behind);
        said.push_back("A record being added to " + os::ExtractFileName(path) +
                       " when the program stopped did not reach the disk; its place is kept empty.");
    }
    for (const std::string& path : Mends.RecordsPastCount) {
        const auto file = TableWait::openTableFile(path, xb::OpenMode::Shared);
        if (!file || !file->countRecordsPastCount(TableWait::WaitMs) || !file->flush())
            continue;
        // Their keys are not in the tags: the next open of the index builds it again.
        xb::NsxFile::MarkForRebuild(os::ChangeFileExt(path, ".nsx"), xb::NsxFile::MarkReason::Behind);
        said.push_back(os::ExtractFileName(path) +
                       " held records past the count in its header (a copy taken while records were added, or "
                       "a stop); they are counted now.");
    }
    for (const std::string& path : Mends.IndexesPastCount) {
        // Its numbers are read from the table again, never from a key of a
        // record the table does not hold.
        xb::NsxFile::MarkForRebuild(os::ChangeFileExt(path, ".nsx"), xb::NsxFile::MarkReason::Behind);
        said.push_back("The index of " + os::ExtractFileName(path) +
                       " named records its table does not hold (a copy taken while records were added); "
                       "it is built again from the table.");
    }
    return said;
}

}  // namespace CompanyAccess

#include "app/CompanyAccess.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "app/Schemas.h"
#include "app/TableWait.h"
#include "os/FileIo.h"
#include "os/Paths.h"
#include "xbengine/DbfFile.h"

namespace {

// True when this process may write Path as it runs now (its effective
// rights); errno says why not.
bool writable(const std::string& Path) { return faccessat(AT_FDCWD, Path.c_str(), W_OK, AT_EACCESS) == 0; }

// The folder as a message names it: below the installation root, from there.
std::string shownFolder(const std::string& Folder) {
    const std::string root = os::IncludeTrailingPathDelimiter(os::InstallRoot());
    return Folder.compare(0, root.size(), root) == 0 ? Folder.substr(root.size()) : Folder;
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

std::string CutShortTable(const std::string& DataDirectory) {
    const std::string folder = os::MapPath(DataDirectory);
    for (const TTableSchema& table : Schemas::CompanyTables()) {
        const std::string path = os::MapPath(Schemas::tableFileName(folder, table.FileName));
        if (!os::FileExists(path))
            continue;
        // Another workstation opening at this moment holds a table alone
        // for a moment (its exclusive probe): it is waited for.
        const auto file = TableWait::openTableFile(path, xb::OpenMode::ReadOnly);
        if (file && file->cutShort())
            return std::string(table.FileName) + " could not be read in " + shownFolder(folder) +
                   ": its last record is cut short.";
    }
    return "";
}

}  // namespace CompanyAccess

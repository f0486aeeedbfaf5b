#pragma once
// While it lasts the scratch folder takes no change, to the test as to a
// shop's user, so the windows' scratch tables cannot be made anew: their old
// files stay in it, as a shop finds them. The files of the tables Gone go
// first, so that a create meets the refusal itself.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "app/ScratchTables.h"
#include "os/Paths.h"
#include "support/PermissionsBind.h"

class ScratchReadOnly {
public:
    explicit ScratchReadOnly(const std::vector<const TTableSchema*>& Gone = {}) {
        for (const TTableSchema* table : Gone)
            for (const char* extension : {".dbf", ".nsx", ".smt"})
                os::DeleteFile(os::ChangeFileExt(ScratchTables::FileName(*table), extension));
        chmod(folder().c_str(), 0555);
    }
    ~ScratchReadOnly() { chmod(folder().c_str(), 0755); }
    ScratchReadOnly(const ScratchReadOnly&) = delete;
    ScratchReadOnly& operator=(const ScratchReadOnly&) = delete;

private:
    static std::string folder() { return os::MapPath(ScratchTables::Folder); }
    PermissionsBind asAUser_;
};

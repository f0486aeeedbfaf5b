#pragma once
// While it lasts the scratch folder takes no new file, to the test as to a
// shop's user, so the window's scratch tables cannot be made anew. Their
// files go first: a create would meet them, not the refusal.
#include <sys/stat.h>

#include <initializer_list>
#include <string>

#include "app/ScratchTables.h"
#include "os/Paths.h"
#include "support/PermissionsBind.h"

class ScratchReadOnly {
public:
    explicit ScratchReadOnly(std::initializer_list<const TTableSchema*> Tables) {
        for (const TTableSchema* table : Tables)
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

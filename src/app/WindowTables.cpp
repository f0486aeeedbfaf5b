/*
 * Finds this process's open tables on the company's indexed table files by comparing device and
 * inode, so a table opened under another path or name still counts. typingWindows gathers the
 * windows that those tables' data links report as holding unsaved typing, and returns them in
 * Screen's form order. TWindowTablesLetGo's constructor checks every such table for edit or insert
 * state before closing anything. If one is in that state, it records captions and leaves all
 * tables open; otherwise it closes each, keeping its bookmark and a reference that clears if the
 * table is freed. The destructor reopens each surviving table within TableWait and returns it to
 * its record.
 */
#include "app/WindowTables.h"

#include <sys/stat.h>

#include <algorithm>
#include <utility>

#include "app/IndexCatalog.h"
#include "app/Schemas.h"
#include "app/TableWait.h"
#include "base/Exceptions.h"
#include "data/DbTables.h"
#include "os/Paths.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/Forms.h"
#include "xbengine/Engine.h"

namespace {

// Identifies a file by device and inode, so two paths naming the same file compare equal.
struct TFileId {
    dev_t Device;
    ino_t Inode;
    bool operator==(const TFileId&) const = default;
};

// Fills Id from stat; returns false when stat fails (for instance a missing file) and leaves Id
// untouched.
bool fileId(const std::string& Path, TFileId& Id) {
    struct stat info {};
    if (stat(Path.c_str(), &info) != 0)
        return false;
    Id = {info.st_dev, info.st_ino};
    return true;
}

// The files of the company's indexed tables, whatever name an open gave them.
std::vector<TFileId> companyTables(const std::string& DataDirectory) {
    std::vector<TFileId> files;
    for (const TIndexedTable& table : IndexCatalog::Tables()) {
        TFileId id{};
        // A table whose file cannot be stat'ed is left out, so it never matches an open table.
        if (fileId(os::MapPath(Schemas::tableFileName(DataDirectory, table.FileName)), id))
            files.push_back(id);
    }
    return files;
}

// The open tables of this process on one of Files.
std::vector<TTable*> openOn(const std::vector<TFileId>& Files) {
    std::vector<TTable*> tables;
    TSession* session = Session();
    for (int d = 0; session && d < session->DatabaseCount(); ++d) {
        TDatabase* database = session->Databases(d);
        for (int i = 0; i < database->DataSetCount(); ++i) {
            // Data sets that are not TTable are skipped; a table counts only when an engine work
            // area is found for its handle and that area's path stats to one of Files.
            auto* table = dynamic_cast<TTable*>(database->DataSets(i));
            // The table's cursor is its engine work area.
            const xb::WorkArea* area =
                table ? xb::Engine::Instance().Area(static_cast<int>(table->Handle())) : nullptr;
            TFileId id{};
            if (area && fileId(area->path(), id) && std::find(Files.begin(), Files.end(), id) != Files.end())
                tables.push_back(table);
        }
    }
    return tables;
}

// The caption of the window the table belongs to; its file's name without one.
std::string windowOf(TTable* Table) {
    // Walks up the owner chain, so a table owned by a data module or frame inside a form still
    // finds that form.
    for (TComponent* owner = Table->Owner(); owner; owner = owner->Owner())
        if (auto* form = dynamic_cast<TForm*>(owner))
            return form->Caption();
    return os::ExtractFileName(Table->TableName());
}

}  // namespace

std::vector<const TForm*> typingWindows(const std::string& DataDirectory) {
    std::vector<TComponent*> typing;
    for (TTable* table : openOn(companyTables(DataDirectory)))
        for (TComponent* window : table->TypingWindows())
            typing.push_back(window);
    // In the order the windows were made.
    std::vector<const TForm*> windows;
    for (int i = 0; i < Screen->FormCount(); ++i)
        if (TForm* form = Screen->Forms(i); std::find(typing.begin(), typing.end(), form) != typing.end())
            windows.push_back(form);
    return windows;
}

TWindowTablesLetGo::TWindowTablesLetGo(const std::string& DataDirectory) : TComponent(nullptr) {
    // Every table is checked before any is closed, so either all are let go or none is.
    const std::vector<TTable*> tables = openOn(companyTables(DataDirectory));
    for (TTable* table : tables)
        if (table->State() == dsEdit || table->State() == dsInsert)
            unposted_.push_back(windowOf(table));
    if (!unposted_.empty())
        return;
    for (TTable* table : tables) {
        // The reference is held by this component, so freeing the table with its window clears it
        // and the destructor skips that entry.
        auto ref = std::make_unique<TComponentRef<TTable>>(this);
        ref->set(table);
        // The bookmark is taken before Close, while the cursor still stands on its record.
        letGo_.push_back({std::move(ref), table->GetBookmark()});
        table->Close();
    }
}

TWindowTablesLetGo::~TWindowTablesLetGo() {
    for (TLetGo& letGo : letGo_) {
        TTable* table = letGo.Table->get();
        if (!table)
            continue;
        // A workstation starting now holds a table a moment (its probe).
        const bool opened = TableWait::within([&] {
            try {
                // Open may throw while another workstation briefly holds the file; the exception
                // is swallowed and Active decides, so TableWait can try again.
                table->Open();
            } catch (const Exception&) {
            }
            return table->Active();
        });
        try {
            if (!opened)
                MessageDlg("Could not open " + os::ExtractFileName(table->TableName()), mtWarning, {mbOK});
            else if (!letGo.Record.empty() && table->BookmarkValid(letGo.Record))
                table->GotoBookmark(letGo.Record);
        } catch (const Exception&) {
            // A destructor must not raise: the window stays as it is.
        }
    }
}

/*
 * Keeps the engine's numbered work areas, 1 to MaxAreas, each a slot holding an open table with
 * its alias and indexes, or a table definition still being built. Use opens a table into the first
 * free area under a unique alias and selects it. A new table takes three steps: CreateNew reserves
 * an area and alias, CreateField adds fields to the selected area's definition, and CreateExec
 * writes and opens the table. Close and CloseAll empty slots.
 */
#include "xbengine/Engine.h"

#include <strings.h>

#include <cctype>

namespace xb {

void Engine::clear(Slot& slot) {
    // The indexes are built on the slot's table, so they go before the table does.
    slot.indexes.reset();
    slot = Slot();
}

void Engine::attachIndexes(Slot& slot) {
    slot.indexes = std::make_unique<AreaIndexes>(*slot.table, settings_);
    slot.indexes->OpenStructural(gauge_);
}

int Engine::AreaOfAlias(const std::string& alias) const {
    // Zero stands for no area: real areas start at 1, and the alias match ignores case.
    if (alias.empty())
        return 0;
    for (int i = 1; i <= MaxAreas; ++i)
        if (!slots_[i].free() && strcasecmp(slots_[i].alias.c_str(), alias.c_str()) == 0)
            return i;
    return 0;
}

std::string Engine::Alias(int area) const {
    if (area < 1 || area > MaxAreas || slots_[area].free())
        return std::string();
    return slots_[area].alias;
}

std::string Engine::BaseName(int area) const {
    WorkArea* table = Area(area);
    if (!table)
        return std::string();
    const std::string& path = table->path();
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Engine::DefaultAlias(const std::string& path) {
    // Both slash kinds split the folder here, unlike BaseName: "data\Cust.dbf" gives "CUST". A
    // leading dot is kept, so ".cfg" stays ".CFG".
    size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

int Engine::freeArea() const {
    for (int i = 1; i <= MaxAreas; ++i)
        if (slots_[i].free())
            return i;
    return 0;
}

std::string Engine::aliasFor(const std::string& path, const std::string& alias) const {
    if (!alias.empty())
        return AreaOfAlias(alias) == 0 ? alias : std::string();
    // A name of the engine's own choosing is made unique.
    std::string base = DefaultAlias(path);
    std::string name = base;
    // If CUST is taken, CUST_1 is tried, then CUST_2, and so on until one is free.
    for (int n = 1; AreaOfAlias(name) != 0; ++n)
        name = base + "_" + std::to_string(n);
    return name;
}

int Engine::Use(const std::string& path, const std::string& alias, OpenMode mode, int driver) {
    std::string name = aliasFor(path, alias);
    int area = freeArea();
    // An area and alias are only reserved here; nothing is stored unless the open succeeds.
    if (area == 0 || name.empty())
        return 0;
    DbfStatus status;
    std::unique_ptr<WorkArea> table = WorkArea::Open(path, mode, driver, settings_, &status);
    if (!table)
        return 0;
    slots_[area].table = std::move(table);
    slots_[area].alias = name;
    attachIndexes(slots_[area]);
    selected_ = area;
    return area;
}

void Engine::Close(int area) {
    if (area < 1 || area > MaxAreas)
        return;
    clear(slots_[area]);
}

void Engine::CloseAll() {
    for (int i = 1; i <= MaxAreas; ++i)
        clear(slots_[i]);
}

int Engine::CreateNew(const std::string& path, const std::string& alias, int driver, int fieldCount) {
    std::string name = aliasFor(path, alias);
    int area = freeArea();
    // Only the definition is kept; no file exists until CreateExec.
    if (area == 0 || name.empty() || path.empty())
        return 0;
    auto definition = std::make_unique<Definition>();
    definition->path = path;
    definition->driver = driver;
    if (fieldCount > 0)
        definition->fields.reserve(static_cast<size_t>(fieldCount));
    slots_[area].definition = std::move(definition);
    slots_[area].alias = name;
    selected_ = area;
    return area;
}

bool Engine::CreateField(const std::string& name, char type, int width, int decimals) {
    // Fields go to the selected area, so CreateNew must come first and nothing may change the
    // selection between the calls.
    Definition* definition = slots_[selected_].definition.get();
    if (!definition)
        return false;
    std::vector<FieldInfo> one{FieldInfo{name, type, width, decimals, 0}};
    // A field that cannot be written spoils the whole definition, so that a
    // table is never made with a field missing.
    if (!DbfFile::PrepareLayout(one)) {
        definition->valid = false;
        return false;
    }
    definition->fields.push_back(one.front());
    return true;
}

bool Engine::CreateExec() {
    Slot& slot = slots_[selected_];
    if (!slot.definition)
        return false;
    // The definition is taken out of the slot, so it is used up whether the table is made or not.
    std::unique_ptr<Definition> definition = std::move(slot.definition);
    bool created = definition->valid && WorkArea::Create(definition->path, definition->fields,
                                                         definition->driver, settings_);
    DbfStatus status;
    if (created)
        slot.table = WorkArea::Open(definition->path, OpenMode::Shared, definition->driver, settings_, &status);
    if (!slot.table) {
        // On failure the slot is emptied, which frees both its area and its alias.
        clear(slot);
        return false;
    }
    attachIndexes(slot);
    return true;
}

}  // namespace xb

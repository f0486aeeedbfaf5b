/*
 * Reads and writes the binary project format of report components. A component record is marker 0,
 * class name, component name, then a property block and a child count followed by that many child
 * records. A property block is opened by marker 8 and closed by an empty name, and each property
 * inside it is a name, a tag and a value. The reader walks the same layout and creates each
 * registered class under its parent; rejected components and unknown properties are read with
 * skipDepth_ raised, so the stream advances without anything being applied. References to
 * components not yet read wait in a process-wide map until the component is named or
 * ResolveForwardRefs runs.
 */
#include "reporting/project/DZFiler.h"

#include <map>

#include "base/SysUtils.h"
#include "reporting/project/DZProj.h"
#include "reporting/project/Extended80.h"
#include "reporting/RunFinally.h"

namespace {

// The marker that opens a property block doubles as tagObject, so a nested object's block reads as
// a tagged value.
constexpr std::uint8_t kComponentMarker = 0;
constexpr std::uint8_t kPropertiesMarker = 8;

// Value tags; kinds without one fixed tag (integers, classes) choose among several of these when
// written.
constexpr std::uint8_t tagIdent = 0;
constexpr std::uint8_t tagInteger = 1;
constexpr std::uint8_t tagNegative = 2;
constexpr std::uint8_t tagInt32 = 3;
constexpr std::uint8_t tagChar = 4;
constexpr std::uint8_t tagFloat = 5;
constexpr std::uint8_t tagString = 6;
constexpr std::uint8_t tagSet = 7;
constexpr std::uint8_t tagObject = 8;
constexpr std::uint8_t tagComponentList = 9;
constexpr std::uint8_t tagPersistentList = 10;

// Integers whose magnitude is at most this are written as an index after tagInteger or
// tagNegative; larger ones fall back to tagInt32.
constexpr std::int64_t kCompactIntegerMax = 268435455;
constexpr int kSetMembers = 32;
// Deeper nesting than any project holds is a damaged stream.
constexpr int kMaxDepth = 200;

// A property or list slot waiting for a component that had not been read yet; Index is only used
// when PropInfo is nullptr.
struct TDuzuForwardRef {
    int Index = 0;
    TObject* Instance = nullptr;
    const TDuzuPropInfo* PropInfo = nullptr;  // nullptr: Instance is a component list
    const TDuzuProjectManager* Manager = nullptr;
};

// Keys compare without regard to case, so "page1.sales" finds a ref stored as "Page1.Sales".
struct NoCase {
    bool operator()(const std::string& a, const std::string& b) const { return CompareText(a, b) < 0; }
};

// Process-wide, as a data view's reader and the project reader share it.
std::multimap<std::string, TDuzuForwardRef, NoCase>& forwardRefs() {
    // A function-local static, so the map is built on first use and kept until the process ends.
    static std::multimap<std::string, TDuzuForwardRef, NoCase> refs;
    return refs;
}

// Walks the owner chain for the nearest project manager; the global ProjectManager is the fallback
// when the chain has none.
const TDuzuProjectManager* managerOf(const TComponent* Component) {
    for (const TComponent* c = Component; c != nullptr; c = c->Owner())
        if (auto* manager = dynamic_cast<const TDuzuProjectManager*>(c)) return manager;
    return ProjectManager;
}

TComponent* findComponent(const TDuzuProjectManager* Manager, const std::string& Name, const TComponent* Owner) {
    return Manager != nullptr ? Manager->FindDuzuComponent(Name, Owner) : nullptr;
}

// A list slot is only set when its index still lies inside the list; otherwise the ref is dropped
// without effect.
void patch(const TDuzuForwardRef& Ref, TComponent* Component) {
    if (Ref.PropInfo == nullptr) {
        auto* list = static_cast<TDuzuComponentList*>(Ref.Instance);
        if (Ref.Index >= 0 && Ref.Index < list->Count()) list->SetItems(Ref.Index, Component);
    } else {
        Ref.PropInfo->SetObject(Ref.Instance, Component);
    }
}

// An unqualified name is prefixed with the parent's name to match namedComponent's "owner.name"
// key; for example "Sales" read under "Page1" waits as "Page1.Sales", and with no parent as
// ".Sales".
void addForwardRef(const std::string& Name, const TDuzuComponent* Parent, TDuzuForwardRef Ref) {
    std::string key = Name;
    if (key.find('.') == std::string::npos) key = (Parent != nullptr ? Parent->Name() : std::string()) + "." + key;
    forwardRefs().emplace(key, Ref);
}

// The one tag a value of each kind but integers and classes is stored
// with; the reader refuses any other.
std::uint8_t fixedTag(TDuzuPropKind Kind) {
    switch (Kind) {
        case pkChar: return tagChar;
        case pkEnumeration: return tagIdent;
        case pkFloat: return tagFloat;
        case pkString: return tagString;
        case pkSet: return tagSet;
        case pkInteger:
        case pkClass: break;
    }
    // Integers and classes reach this line too, but hasFixedTag excludes them, so this value is
    // never checked against their tags.
    return tagObject;
}

bool hasFixedTag(TDuzuPropKind Kind) { return Kind != pkInteger && Kind != pkClass; }

// Raises for an ordinal outside Names, which covers enumeration values and set bits with no name.
std::string ordinalName(const TDuzuPropInfo& Prop, std::int64_t Ordinal) {
    if (Ordinal < 0 || Ordinal >= static_cast<std::int64_t>(Prop.Names.size()))
        RaiseDesignerError("Attempt to write invalid property value.");
    return Prop.Names[static_cast<std::size_t>(Ordinal)];
}

}  // namespace

// ---------------------------------------------------------------------------

void TDuzuFiler::DefinePropertyOverride(const std::string& Name, std::function<void(TDuzuReader*)> ReadProc,
                                        std::function<void(TDuzuWriter*)> WriteProc) {
    // Keyed by the upper-cased name, so a later definition under any casing replaces the earlier
    // one.
    overrides_[UpperCase(Name)] = TPropertyOverride{Name, std::move(ReadProc), std::move(WriteProc)};
}

const TPropertyOverride* TDuzuFiler::findOverride(const std::string& Name) const {
    auto it = overrides_.find(UpperCase(Name));
    return it == overrides_.end() ? nullptr : &it->second;
}

// The table is cleared first, so an object that is not a TDuzuComponent ends up with no overrides
// at all.
void TDuzuFiler::collectOverrides(TObject* Instance) {
    overrides_.clear();
    if (auto* component = dynamic_cast<TDuzuComponent*>(Instance)) component->DefineOverrides(this);
}

// ---------------------------------------------------------------------------
// Writer

void TDuzuWriter::WriteComponent(TDuzuComponent* Component, bool WithChildren) {
    // ComponentReference compares owners with this parent to decide whether a reference needs its
    // owner's name.
    SetParentComponent(dynamic_cast<TDuzuComponent*>(Component->Owner()));
    TStreamHelper* out = TypedStream();
    out->WriteByte(kComponentMarker);
    out->WriteString(Component->ClassName());
    out->WriteString(Component->Name());
    WriteProperties(Component);
    if (!WithChildren) {
        // A zero child count keeps the record complete, so the reader's count read still lines up.
        out->WriteIndex(0);
        return;
    }
    int count = Component->GetChildCount();
    out->WriteIndex(static_cast<std::uint32_t>(count));
    for (int i = 0; i < count; ++i) WriteComponent(Component->GetChild(i), true);
}

void TDuzuWriter::WriteProperties(TObject* Object) {
    TStreamHelper* out = TypedStream();
    out->WriteByte(kPropertiesMarker);
    collectOverrides(Object);
    // Moved to a local because nested WriteProperties calls for sub-objects collect their own
    // overrides into overrides_.
    auto overrides = std::move(overrides_);
    TObject* savedInstance = instance_;
    instance_ = Object;
    for (const TDuzuDefinedProp* defined : DuzuDefinedProps(Object)) {
        // A defined property is written as its name followed by its bytes as a counted string; it
        // is skipped when it has no writer or its HasData reports nothing to store.
        if (!defined->Write || (defined->HasData && !defined->HasData(Object))) continue;
        std::string bytes = defined->Write(Object);
        out->WriteString(defined->Name);
        out->WriteString(bytes);
    }
    bool isComponent = dynamic_cast<TComponent*>(Object) != nullptr;
    for (const TDuzuPropInfo* prop : DuzuPublishedProps(Object)) {
        // The component's name is already in the record header, so it is not repeated as a
        // property.
        if (isComponent && SameText(prop->Name, "Name")) continue;
        auto it = overrides.find(UpperCase(prop->Name));
        if (it != overrides.end() && it->second.WriteProc) {
            it->second.WriteProc(this);
            continue;
        }
        if (prop->IsStored(Object)) writeProperty(Object, *prop);
    }
    // The empty name ends the block; the reader's property loop stops on it.
    out->WriteString("");
    instance_ = savedInstance;
}

std::string TDuzuWriter::ComponentReference(const TComponent* Component) const {
    const TComponent* owner = Component->Owner();
    // A bare name is enough when the reader resolves it against the same parent, or when the owner
    // is the manager or absent; any other owner is named as well, as in "Page1.Sales".
    if (owner == ParentComponent() || dynamic_cast<const TDuzuProjectManager*>(owner) != nullptr ||
        owner == nullptr)
        return Component->Name();
    return owner->Name() + "." + Component->Name();
}

void TDuzuWriter::writeInteger(std::int64_t Value) {
    TStreamHelper* out = TypedStream();
    // For example 300 is tagInteger with index 300, -5 is tagNegative with index 5, and 300000000
    // exceeds the limit and goes as tagInt32.
    if (Value >= 0 && Value <= kCompactIntegerMax) {
        out->WriteByte(tagInteger);
        out->WriteIndex(static_cast<std::uint32_t>(Value));
    } else if (Value < 0 && -Value <= kCompactIntegerMax) {
        out->WriteByte(tagNegative);
        out->WriteIndex(static_cast<std::uint32_t>(-Value));
    } else {
        out->WriteByte(tagInt32);
        out->WriteInt32(static_cast<std::int32_t>(Value));
    }
}

// An ordinal property by its name, tag and value: an integer in its most
// compact form, a character as its byte, an enumeration by its name, a set
// by the names of its members up to an empty one.
void TDuzuWriter::writeOrdinal(const TDuzuPropInfo& Prop, std::int64_t Value) {
    TStreamHelper* out = TypedStream();
    // An enumeration out of its names raises before the property is begun.
    const std::string name = Prop.Kind == pkEnumeration ? ordinalName(Prop, Value) : std::string();
    out->WriteString(Prop.Name);
    if (Prop.Kind == pkInteger) {
        writeInteger(Value);
        return;
    }
    out->WriteByte(fixedTag(Prop.Kind));
    if (Prop.Kind == pkChar) {
        out->WriteByte(static_cast<std::uint8_t>(Value));
    } else if (Prop.Kind == pkEnumeration) {
        out->WriteString(name);
    } else {
        // Each of the 32 bits that is set writes its member name, so a set {0, 2} becomes the
        // names at 0 and 2 followed by "".
        for (int i = 0; i < kSetMembers; ++i)
            if ((Value >> i) & 1) out->WriteString(ordinalName(Prop, i));
        out->WriteString("");
    }
}

void TDuzuWriter::writeProperty(TObject* Object, const TDuzuPropInfo& Prop) {
    // Read-only properties are never written, which matches the reader only applying values
    // through setters.
    if (!Prop.HasSetter()) return;
    TStreamHelper* out = TypedStream();
    switch (Prop.Kind) {
        case pkInteger:
        case pkChar:
        case pkEnumeration:
        case pkSet: {
            // An ordinal at its default is not stored.
            const std::int64_t value = Prop.GetOrd(Object);
            if (Prop.HasDefault && value == Prop.Default) return;
            writeOrdinal(Prop, value);
            return;
        }
        case pkFloat: {
            TExtended80 bytes = encodeExtended(Prop.GetFloat(Object));
            out->WriteString(Prop.Name);
            out->WriteByte(tagFloat);
            out->WriteBuf(bytes.data(), static_cast<std::int64_t>(bytes.size()));
            return;
        }
        case pkString: {
            std::string value = Prop.GetStr(Object);
            // An empty string is not stored, so on reading the property keeps whatever value the
            // object already has.
            if (value.empty()) return;
            out->WriteString(Prop.Name);
            out->WriteByte(tagString);
            out->WriteString(value);
            return;
        }
        case pkClass: break;
    }
    // A nil object is not stored; the reader's tagInteger with index 0 is the only way nil is read
    // back.
    TObject* value = Prop.GetObject(Object);
    if (value == nullptr) return;
    out->WriteString(Prop.Name);
    if (auto* component = dynamic_cast<TComponent*>(value)) {
        out->WriteByte(tagIdent);
        out->WriteString(ComponentReference(component));
    } else if (auto* list = dynamic_cast<TDuzuComponentList*>(value)) {
        out->WriteByte(tagComponentList);
        // Nil items are left out, so the list read back is shorter than the one written.
        for (int i = 0; i < list->Count(); ++i)
            if (list->Item(i) != nullptr) out->WriteString(ComponentReference(list->Item(i)));
        out->WriteString("");
    } else if (auto* items = dynamic_cast<TDuzuPersistentList*>(value)) {
        out->WriteByte(tagPersistentList);
        // Each non-nil item is stored as its class name followed by its own property block, and
        // the reader creates the items by that name.
        for (int i = 0; i < items->Count(); ++i) {
            if (items->Item(i) == nullptr) continue;
            out->WriteString(items->Item(i)->ClassName());
            WriteProperties(items->Item(i));
        }
        out->WriteString("");
    } else if (dynamic_cast<TPersistent*>(value) != nullptr) {
        WriteProperties(value);  // its 8 is the tag
    } else {
        RaiseDesignerError(throughMessageHook("Attempt to write invalid class type."));
    }
}

// ---------------------------------------------------------------------------
// Reader

void TDuzuReader::enter() {
    // The depth is reset before raising, so the error leaves the counter usable for the next read.
    if (++depth_ > kMaxDepth) {
        depth_ = 0;
        RaiseDesignerError("Project records nested too deeply.");
    }
}

void TDuzuReader::unreadable() const {
    RaiseDesignerError(throughMessageHook(Format("Error reading property \"%s\".", {propName_})));
}

void TDuzuReader::unknownClass(const std::string& ClassName) const {
    RaiseDesignerError(throughMessageHook(Format(
        "Unknown class \"%s\" found.  You will need to include the unit containing this component to your "
        "uses clause and call the DuzuRegister procedure in that unit (usually \"UnitName.DuzuRegister;\" in "
        "the DuzuProject.OnCreate event).",
        {ClassName})));
}

void TDuzuReader::ReadIntoComponent(TDuzuComponent* Root) {
    // Both counters start at zero here because a previous read may have ended in an exception
    // before unwinding them.
    skipDepth_ = 0;
    depth_ = 0;
    TStreamHelper* in = TypedStream();
    Root->SetDuzuState(Root->DuzuState() | dzsReading);
    SetParentComponent(dynamic_cast<TDuzuComponent*>(Root->Owner()));
    try {
        if (in->ReadByte() != kComponentMarker) unreadable();
        std::string className = in->ReadString();
        std::string name = in->ReadString();
        // Only a record of the root's own class is read into it; a known class of another kind
        // reads nothing further, while an unregistered or unknown name raises.
        if (SameText(className, Root->ClassName())) {
            Root->SetName(name);
            // Patches any references that were waiting for the root's name.
            namedComponent(Root);
            if (in->ReadByte() != kPropertiesMarker) unreadable();
            ReadProperties(Root);
            std::uint32_t count = in->ReadIndex();
            in->CheckRemaining(count);
            for (std::uint32_t i = 0; i < count; ++i) ReadComponent(Root);
        } else if (GetClass(className) == nullptr || FindDuzuClassInfo(className) == nullptr) {
            // A damaged name would otherwise leave the block empty in silence.
            unknownClass(className);
        }
    } catch (...) {
        Root->SetDuzuState(Root->DuzuState() & ~dzsReading);
        throw;
    }
    Root->SetDuzuState(Root->DuzuState() & ~dzsReading);
}

void TDuzuReader::ReadComponent(TDuzuComponent* Parent) {
    enter();
    SetParentComponent(Parent);
    TStreamHelper* in = TypedStream();
    if (in->ReadByte() != kComponentMarker) unreadable();
    std::string className = in->ReadString();
    std::string name = in->ReadString();
    const TPersistentClass* cls = GetClass(className);
    // The class must be registered, be a component class and have Duzu class info before anything
    // is created.
    if (cls == nullptr || !cls->IsComponentClass() || FindDuzuClassInfo(className) == nullptr)
        unknownClass(className);
    TPersistent* made = cls->Create(Parent);
    auto* object = dynamic_cast<TDuzuComponent*>(made);
    if (object == nullptr) {
        delete made;
        RaiseDesignerError(throughMessageHook(Format("Unknown class \"%s\" found.", {className})));
    }
    object->SetDuzuState(object->DuzuState() | dzsReading);
    // Both sides must agree; a refused child is still read fully so the stream stays aligned, then
    // deleted.
    bool accepted = object->AcceptParent(Parent) && Parent->AcceptChild(object);
    try {
        if (accepted) {
            object->SetParent(Parent);
            object->SetName(name);
            namedComponent(object);
        } else {
            // While skipDepth_ is non-zero no property or child value is applied, here or in the
            // children read below.
            ++skipDepth_;
        }
        if (in->ReadByte() != kPropertiesMarker) unreadable();
        ReadProperties(object);
        std::uint32_t count = in->ReadIndex();
        in->CheckRemaining(count);
        for (std::uint32_t i = 0; i < count; ++i) ReadComponent(object);
    } catch (...) {
        // On failure an accepted object stays in its parent with the reading state cleared; a
        // refused one is deleted.
        if (!accepted) {
            --skipDepth_;
            delete object;
        } else {
            object->SetDuzuState(object->DuzuState() & ~dzsReading);
        }
        leave();
        throw;
    }
    object->SetDuzuState(object->DuzuState() & ~dzsReading);
    if (!accepted) {
        --skipDepth_;
        delete object;
    }
    leave();
}

void TDuzuReader::ReadProperties(TObject* Object) {
    enter();
    TStreamHelper* in = TypedStream();
    collectOverrides(Object);
    // Moved to a local for the same reason as in WriteProperties: nested reads for sub-objects
    // collect their own overrides.
    auto overrides = std::move(overrides_);
    for (;;) {
        propName_ = in->ReadString();
        if (propName_.empty()) break;
        propHandled_ = false;
        // "Left" and "Top" never go to defined properties; they fall through to overrides or to
        // published properties.
        if (propName_ != "Left" && propName_ != "Top") {
            for (const TDuzuDefinedProp* defined : DuzuDefinedProps(Object)) {
                if (!SameText(defined->Name, propName_) || !defined->Read) continue;
                std::string bytes = in->ReadString();
                // The bytes are always read, and applied only when nothing above is being skipped.
                if (skipDepth_ == 0) defined->Read(Object, bytes);
                propHandled_ = true;
                break;
            }
        }
        if (propHandled_) continue;
        auto it = overrides.find(UpperCase(propName_));
        if (it != overrides.end() && it->second.ReadProc) {
            // The override reads its own value from the stream, and it runs even while skipDepth_
            // is non-zero.
            it->second.ReadProc(this);
            continue;
        }
        const TDuzuPropInfo* prop = DuzuFindProp(Object, propName_);
        if (prop == nullptr) {
            // A property the object does not have is read under skipping and then dropped.
            skipping([&] { readValue(Object, nullptr); });
        } else {
            readValue(Object, prop);
        }
    }
    leave();
}

// An ordinal's value as writeOrdinal stores it; a name the property does
// not have makes the stream unreadable.
std::int64_t TDuzuReader::readOrdinal(const TDuzuPropInfo& Prop, std::uint8_t Tag) {
    TStreamHelper* in = TypedStream();
    switch (Prop.Kind) {
        case pkChar: return in->ReadByte();
        case pkEnumeration: {
            std::string name = in->ReadString();
            std::int64_t ordinal = -1;
            for (std::size_t i = 0; i < Prop.Names.size(); ++i)
                if (SameText(Prop.Names[i], name)) ordinal = static_cast<std::int64_t>(i);
            if (ordinal < 0) unreadable();
            return ordinal;
        }
        case pkSet: {
            std::int64_t bits = 0;
            for (std::string name = in->ReadString(); !name.empty(); name = in->ReadString()) {
                bool known = false;
                // Only the first 32 names can be members; a name found nowhere among them makes
                // the stream unreadable.
                for (std::size_t i = 0; i < Prop.Names.size() && i < kSetMembers; ++i) {
                    if (!SameText(Prop.Names[i], name)) continue;
                    bits |= std::int64_t(1) << i;
                    known = true;
                }
                if (!known) unreadable();
            }
            return bits;
        }
        default: break;
    }
    // Undoes writeInteger: tagNegative carries the magnitude, so an index of 5 yields -5.
    if (Tag == tagInteger) return in->ReadIndex();
    if (Tag == tagNegative) return -static_cast<std::int64_t>(in->ReadIndex());
    if (Tag == tagInt32) return in->ReadInt32();
    unreadable();
}

void TDuzuReader::readValue(TObject* Object, const TDuzuPropInfo* Prop) {
    TStreamHelper* in = TypedStream();
    std::uint8_t tag = in->ReadByte();
    if (Prop == nullptr) {
        skipValue(tag);
        return;
    }
    // A char, enumeration, float, string or set must carry exactly the tag its kind is written
    // with.
    if (hasFixedTag(Prop->Kind) && tag != fixedTag(Prop->Kind)) unreadable();
    // The value is read either way so the stream advances; only the setter call depends on apply.
    bool apply = skipDepth_ == 0 && Prop->HasSetter();
    switch (Prop->Kind) {
        case pkInteger:
        case pkChar:
        case pkEnumeration:
        case pkSet: {
            const std::int64_t value = readOrdinal(*Prop, tag);
            if (apply) Prop->SetOrd(Object, value);
            return;
        }
        case pkFloat: {
            TExtended80 bytes;
            in->ReadBuf(bytes.data(), static_cast<std::int64_t>(bytes.size()));
            if (apply) Prop->SetFloat(Object, decodeExtended(bytes));
            return;
        }
        case pkString: {
            std::string value = in->ReadString();
            if (apply) Prop->SetStr(Object, value);
            return;
        }
        case pkClass: readClassValue(Object, Prop, tag); return;
    }
}

void TDuzuReader::readClassValue(TObject* Object, const TDuzuPropInfo* Prop, std::uint8_t Tag) {
    TStreamHelper* in = TypedStream();
    bool apply = skipDepth_ == 0 && Prop->HasSetter();
    const TDuzuProjectManager* manager = managerOf(ParentComponent());
    switch (Tag) {
        case tagIdent: {
            std::string name = in->ReadString();
            if (!apply) return;
            TComponent* found = findComponent(manager, name, ParentComponent());
            if (found != nullptr) {
                Prop->SetObject(Object, found);  // a component of another class sets none
            } else {
                // The ref is keyed as in addForwardRef and is patched later by namedComponent or
                // ResolveForwardRefs.
                addForwardRef(name, ParentComponent(), {0, Object, Prop, manager});
            }
            return;
        }
        case tagInteger: {
            std::uint32_t value = in->ReadIndex();
            // Only index 0 is accepted with this tag; it stands for nil.
            if (value != 0) unreadable();
            if (apply) Prop->SetObject(Object, nullptr);
            return;
        }
        case tagObject: {
            TObject* current = Prop->GetObject(Object);
            // An object value is only read into an existing non-component persistent object;
            // otherwise it is skipped.
            if (current == nullptr || dynamic_cast<TPersistent*>(current) == nullptr ||
                dynamic_cast<TComponent*>(current) != nullptr) {
                skipValue(Tag);
                return;
            }
            // apply is not checked here, so a read-only object property is filled in place;
            // skipDepth_ still stops nested values from applying.
            ReadProperties(current);
            return;
        }
        case tagComponentList: {
            TDuzuComponentList list;
            std::vector<std::pair<int, std::string>> missing;
            for (std::string name = in->ReadString(); !name.empty(); name = in->ReadString()) {
                if (!apply) continue;
                TComponent* found = findComponent(manager, name, ParentComponent());
                // A name not found yet keeps its slot as nil and is recorded with its index; for
                // ["A","B"] with B unread the list is [A, nil] and (1,"B") waits.
                if (found == nullptr) missing.emplace_back(list.Count(), name);
                list.Add(found);
            }
            if (!apply) return;
            Prop->SetObject(Object, &list);
            // The setter copies the list: open references patch the copy.
            auto* kept = dynamic_cast<TDuzuComponentList*>(Prop->GetObject(Object));
            if (kept == nullptr) return;
            // Refs point at the kept list, not the local one, which is gone once this case
            // returns.
            for (auto& [index, name] : missing) addForwardRef(name, ParentComponent(), {index, kept, nullptr, manager});
            return;
        }
        case tagPersistentList: {
            auto* items = dynamic_cast<TDuzuPersistentList*>(Prop->GetObject(Object));
            // Items are only read into an existing list on an applied property; otherwise the
            // whole list is read and dropped.
            if (items == nullptr || !apply) {
                skipValue(Tag);
                return;
            }
            // The list's previous items are dropped before the stored ones are added.
            items->Clear();
            auto* owner = dynamic_cast<TComponent*>(Object);
            for (std::string className = in->ReadString(); !className.empty(); className = in->ReadString()) {
                if (in->ReadByte() != kPropertiesMarker) unreadable();
                // The item is added to the list before its properties are read into it.
                TPersistent* item = FindDuzuClassInfo(className) ? TDuzuPersistentList::CreateItem(className, owner)
                                                                 : nullptr;
                if (item == nullptr) unreadable();
                items->Add(item);
                ReadProperties(item);
            }
            return;
        }
        default: unreadable();
    }
}

void TDuzuReader::skipping(const std::function<void()>& Body) {
    ++skipDepth_;
    // withFinally restores the depth even when Body throws, so one failed skip does not silence
    // later reads.
    withFinally(Body, [this] { --skipDepth_; });
}

// A value of a property the object does not have: read and dropped.
void TDuzuReader::skipValue(std::uint8_t Tag) {
    TStreamHelper* in = TypedStream();
    switch (Tag) {
        case tagIdent:
        case tagString: in->ReadString(); return;
        case tagInteger:
        case tagNegative: in->ReadIndex(); return;
        case tagInt32: in->ReadInt32(); return;
        case tagChar: in->ReadByte(); return;
        case tagFloat: {
            TExtended80 bytes;
            in->ReadBuf(bytes.data(), static_cast<std::int64_t>(bytes.size()));
            return;
        }
        case tagSet:
        case tagComponentList:
            // Sets and component lists are runs of strings ended by an empty one.
            while (!in->ReadString().empty()) {
            }
            return;
        case tagObject: {
            TPersistent nothing;
            // The properties are read into a throwaway object under skipping, so none of them
            // applies.
            skipping([&] { ReadProperties(&nothing); });
            return;
        }
        case tagPersistentList:
            skipping([&] {
                while (!in->ReadString().empty()) {
                    if (in->ReadByte() != kPropertiesMarker) unreadable();
                    TPersistent nothing;
                    ReadProperties(&nothing);
                }
            });
            return;
        default: unreadable();
    }
}

void TDuzuReader::namedComponent(TDuzuComponent* Component) {
    const TComponent* owner = Component->Owner();
    // Matches the key addForwardRef builds, owner name then "." then component name.
    std::string key = (owner != nullptr ? owner->Name() : std::string()) + "." + Component->Name();
    auto& refs = forwardRefs();
    auto range = refs.equal_range(key);
    // Every waiting ref for this key is patched and erased, so each one is patched at most once.
    for (auto it = range.first; it != range.second;) {
        patch(it->second, Component);
        it = refs.erase(it);
    }
}

void ResolveForwardRefs() {
    // Moved out first so the global map is empty while patches run; a ref still unresolved is
    // dropped.
    auto refs = std::move(forwardRefs());
    forwardRefs().clear();
    for (auto& [key, ref] : refs) {
        // The stored key, qualified name included, is looked up through the manager recorded with
        // the ref, with no owner.
        TComponent* found = findComponent(ref.Manager, key, nullptr);
        if (found != nullptr) patch(ref, found);
    }
}

void discardForwardRefs() { forwardRefs().clear(); }

bool hasForwardRefs() { return !forwardRefs().empty(); }

/*
 * Builds the component tree of a report project and drives its print run. TDuzuComponent keeps a
 * parent pointer and a child vector, and forwards lifecycle calls (PrepareRun, BeforeReport,
 * layout save and restore, Print) depth-first through GetChild and GetChildCount. TDuzuPage sizes
 * its paper and, before printing children, resets their layout, optionally clamps them into the
 * engine's printable area, and saves that layout. TDuzuControl holds geometry and anchors, and can
 * mirror another control: it prints that control's children shifted to its own position and
 * receives its properties on each change. The globals are shared state read by page construction
 * and by control printability.
 */
#include "reporting/project/DZClass.h"

#include <algorithm>
#include <cmath>

#include "base/SysUtils.h"
#include "reporting/project/DZProj.h"
#include "reporting/project/DuzuProperties.h"
#include "reporting/RSBase.h"

// Read by the TDuzuPage constructor as the fallback source of the units factor.
TDuzuProjectManager* ProjectManager = nullptr;
TBaseReport* PrintEngine = nullptr;
// When set, a control whose parent is this region prints only with the region-print vertical
// anchor (see IsPrintable).
TDuzuComponent* PrintingRegion = nullptr;

// ---------------------------------------------------------------------------
// Events and lists

void TDuzuEvent::Assign(const TPersistent* Source) {
    // A null Source empties the event rather than copying from it.
    if (Source == nullptr) {
        header_.clear();
        body_.clear();
        position_ = 0;
        return;
    }
    // Sources that are not events go to the base Assign.
    auto* event = dynamic_cast<const TDuzuEvent*>(Source);
    if (event == nullptr) {
        TPersistent::Assign(Source);
        return;
    }
    header_ = event->header_;
    body_ = event->body_;
    position_ = event->position_;
}

// Each of the four styles sets the bit at its own enum value; any other style in the set is
// dropped.
std::int64_t TDuzuFont::styleBits() const {
    std::int64_t bits = 0;
    for (TFontStyle style : {fsBold, fsItalic, fsUnderline, fsStrikeOut})
        if (Style().Contains(style)) bits |= std::int64_t(1) << style;
    return bits;
}

// Bits for other positions are ignored, and SetStyle replaces the whole style, so styles not in
// Bits are cleared.
void TDuzuFont::setStyleBits(std::int64_t Bits) {
    TFontStyles styles;
    for (TFontStyle style : {fsBold, fsItalic, fsUnderline, fsStrikeOut})
        if ((Bits >> style) & 1) styles.Include(style);
    SetStyle(styles);
}

// The qualified call runs this class's Clear even though the object is being destroyed.
TDuzuPersistentList::~TDuzuPersistentList() { TDuzuPersistentList::Clear(); }

// An unknown class name yields nullptr. Components get AOwner, which then frees them; other
// persistents are created unowned and are deleted by Clear.
TPersistent* TDuzuPersistentList::CreateItem(const std::string& ClassName, TComponent* AOwner) {
    const TPersistentClass* cls = GetClass(ClassName);
    if (cls == nullptr) return nullptr;
    return cls->IsComponentClass() ? cls->Create(AOwner) : cls->Create(nullptr);
}

void TDuzuPersistentList::Clear() {
    for (int i = 0; i < Count(); ++i) {
        auto* item = static_cast<TPersistent*>(Items(i));
        auto* component = dynamic_cast<TComponent*>(item);
        // Owned components are skipped so their owner frees them; only unowned items are deleted
        // here, which pairs with CreateItem.
        if (component == nullptr || component->Owner() == nullptr) delete item;
    }
    TList::Clear();
}

TDuzuMethodList::~TDuzuMethodList() {
    // The list deletes every item it holds.
    for (int i = 0; i < Count(); ++i) delete Item(i);
}

// ---------------------------------------------------------------------------
// TDuzuComponent

TDuzuComponent::TDuzuComponent(TComponent* AOwner)
    : TComponent(AOwner),
      onBeforePrint_(std::make_unique<TDuzuSimpleEvent>()),
      onAfterPrint_(std::make_unique<TDuzuSimpleEvent>()) {
    DuzuRegisterClasses();
}

// Children are destroyed before this object leaves its parent's list.
TDuzuComponent::~TDuzuComponent() {
    DestroyChildren();
    if (parent_ != nullptr) parent_->RemoveChild(this);
    parent_ = nullptr;
}

TDuzuPage* TDuzuComponent::Page() const {
    if (auto* self = dynamic_cast<const TDuzuPage*>(this)) return const_cast<TDuzuPage*>(self);
    return dynamic_cast<TDuzuPage*>(Owner());
}

bool TDuzuComponent::AcceptParent(const TDuzuComponent*) const { return true; }

bool TDuzuComponent::AcceptChild(const TDuzuComponent*) const { return (duzuState_ & dzsAcceptsChildren) != 0; }

void TDuzuComponent::DestroyChildren() {
    // Through the list itself: this also runs while the object is being
    // destroyed, when the container overrides are gone.
    while (!children_.empty()) {
        // The child is popped and its parent_ cleared before delete, so its destructor does not
        // call RemoveChild back on this list.
        TDuzuComponent* last = children_.back();
        children_.pop_back();
        last->parent_ = nullptr;
        delete last;
    }
}

// parent_ is cleared before AddChild and set only after it returns. If AddChild throws, as the
// base version does, the component ends up with no parent.
void TDuzuComponent::SetParent(TDuzuComponent* Value) {
    if (Value == parent_) return;
    if (parent_ != nullptr) parent_->RemoveChild(this);
    parent_ = nullptr;
    if (Value != nullptr) {
        Value->AddChild(this);
        parent_ = Value;
    }
}

void TDuzuComponent::AddChild(TDuzuComponent*) {
    // Refuses every child by throwing, passing the message through throughMessageHook.
    throw EDuzuClass(throughMessageHook(Format("Class cannot accept children classes: \"%s\"", {ClassName()})));
}

void TDuzuComponent::RemoveChild(TDuzuComponent* Child) { listRemoveChild(Child); }

TDuzuComponent* TDuzuComponent::GetChild(int) const { return nullptr; }

int TDuzuComponent::GetChildCount() const { return 0; }

// Returns 0 both when there is no parent and when this is not found, which matches the first
// child's index.
int TDuzuComponent::GetChildIndex() const {
    if (parent_ == nullptr) return 0;
    for (int i = 0; i < parent_->GetChildCount(); ++i)
        if (parent_->GetChild(i) == this) return i;
    return 0;
}

bool TDuzuComponent::IsDone() const {
    for (int i = 0; i < GetChildCount(); ++i)
        if (!GetChild(i)->IsDone()) return false;
    return true;
}

// The parent's before-event runs before its children's, and its after-event runs after theirs, so
// the two nest.
void TDuzuComponent::DoBeforePrint() {
    onBeforePrint_->Run();
    for (int i = 0; i < GetChildCount(); ++i) GetChild(i)->DoBeforePrint();
}

void TDuzuComponent::DoAfterPrint() {
    for (int i = 0; i < GetChildCount(); ++i) GetChild(i)->DoAfterPrint();
    onAfterPrint_->Run();
}

void TDuzuComponent::PrepareRun() {
    for (int i = 0; i < GetChildCount(); ++i) GetChild(i)->PrepareRun();
}

void TDuzuComponent::FinishRun() {
    for (int i = 0; i < GetChildCount(); ++i) GetChild(i)->FinishRun();
}

// Does nothing on the base; listMoveChild holds the list logic.
void TDuzuComponent::MoveChild(TDuzuComponent*, int) {}

void TDuzuComponent::ChangeReference(TDuzuComponent* OldComponent, TDuzuComponent* NewComponent) {
    for (int i = 0; i < GetChildCount(); ++i) GetChild(i)->ChangeReference(OldComponent, NewComponent);
}

void TDuzuComponent::BeforeReport() {
    for (int i = 0; i < GetChildCount(); ++i) GetChild(i)->BeforeReport();
}

void TDuzuComponent::ResetLayout() {
    for (int i = 0; i < GetChildCount(); ++i) GetChild(i)->ResetLayout();
}

void TDuzuComponent::SaveLayout() {
    for (int i = 0; i < GetChildCount(); ++i) GetChild(i)->SaveLayout();
}

void TDuzuComponent::RestoreLayout() {
    for (int i = 0; i < GetChildCount(); ++i) GetChild(i)->RestoreLayout();
}

// The component prints itself first, then its children in order. A component that is not printable
// still lets its children print.
void TDuzuComponent::Print(TBaseReport* Engine) {
    if (IsPrintable()) PrintSelf(Engine);
    for (int i = 0; i < GetChildCount(); ++i) GetChild(i)->Print(Engine);
}

// Walks up to the root; a root allows any Value.
bool TDuzuComponent::ParentAllows(int Value) const { return parent_ == nullptr || parent_->ParentAllows(Value); }

void TDuzuComponent::SetName(const std::string& NewName) { TComponent::SetName(NewName); }

void TDuzuComponent::listRemoveChild(TDuzuComponent* Child) {
    // Only the first occurrence is removed, and a child not in the list is ignored.
    auto it = std::find(children_.begin(), children_.end(), Child);
    if (it != children_.end()) children_.erase(it);
}

// How 1 moves to the front, 2 one place up, 3 one place down, and anything else to the end. With
// [a,b,c], moving c with 2 gives [a,c,b]. A move past either end, or onto the same slot, does
// nothing.
void TDuzuComponent::listMoveChild(TDuzuComponent* Child, int How) {
    auto it = std::find(children_.begin(), children_.end(), Child);
    if (it == children_.end()) return;
    int from = static_cast<int>(it - children_.begin());
    int last = static_cast<int>(children_.size()) - 1;
    int to;
    switch (How) {
        case 1: to = 0; break;
        case 2: to = from - 1; break;
        case 3: to = from + 1; break;
        default: to = last; break;
    }
    if (to < 0 || to > last || to == from) return;
    children_.erase(children_.begin() + from);
    children_.insert(children_.begin() + to, Child);
}

TDuzuComponent* TDuzuComponent::listChild(int Index) const {
    // An out-of-range index gives nullptr instead of failing.
    if (Index < 0 || Index >= static_cast<int>(children_.size())) return nullptr;
    return children_[Index];
}

// ---------------------------------------------------------------------------
// TDuzuProjectItem

TDuzuProjectItem::TDuzuProjectItem(TComponent* AOwner)
    : TDuzuContainerComponent(AOwner),
      parameters_(std::make_unique<TStringList>()),
      piVars_(std::make_unique<TStringList>()) {}

void TDuzuProjectItem::SetCompileNeeded(bool Value) {
    compileNeeded_ = Value;
    // Only true spreads to child project items; clearing the flag affects this item alone.
    if (!Value) return;
    for (int i = 0; i < GetChildCount(); ++i)
        if (auto* item = dynamic_cast<TDuzuProjectItem*>(GetChild(i))) item->SetCompileNeeded(true);
}

void TDuzuProjectItem::SetParameters(const TStrings* Value) {
    parameters_->Clear();
    if (Value == nullptr) return;
    for (int i = 0; i < Value->Count(); ++i) {
        std::string line = Value->Strings(i);
        // Every '<' and '>' becomes '_', so "a<b>" is stored as "a_b_". A null Value leaves the
        // list empty.
        std::replace(line.begin(), line.end(), '<', '_');
        std::replace(line.begin(), line.end(), '>', '_');
        parameters_->Add(line);
    }
}

void TDuzuProjectItem::SetName(const std::string& NewName) {
    std::string old = Name();
    TDuzuComponent::SetName(NewName);
    // The full name follows a rename only while it still equals the old name, so a separately set
    // full name is kept.
    if (fullName_ == old) fullName_ = NewName;
}

// ---------------------------------------------------------------------------
// TDuzuPage

TDuzuPage::TDuzuPage(TComponent* AOwner) : TDuzuProjectItem(AOwner) {
    // The owner's manager, or the manager owning the owner, overrides the global one. A factor of
    // 2 gives a grid spacing of 0.05.
    double factor = ProjectManager != nullptr ? ProjectManager->UnitsFactor() : 1.0;
    if (auto* manager = dynamic_cast<TDuzuProjectManager*>(AOwner)) factor = manager->UnitsFactor();
    if (auto* report = dynamic_cast<TDuzuProjectItem*>(AOwner))
        if (auto* manager = dynamic_cast<TDuzuProjectManager*>(report->Owner())) factor = manager->UnitsFactor();
    gridSpacing_ = 0.1 / factor;
}

// Only a page owned directly by a project manager counts as global.
bool TDuzuPage::Global() const { return dynamic_cast<TDuzuProjectManager*>(Owner()) != nullptr; }

void TDuzuPage::setCustomSize(double Width, double Height) {
    const double oldWidth = pageWidth_, oldHeight = pageHeight_;
    pageWidth_ = Width;
    pageHeight_ = Height;
    // While reading, only the dimensions are stored, so loading neither changes the paper size nor
    // moves children.
    if (Reading()) return;
    // Marks the page size as custom with paper size 256, then moves far-anchored children by the
    // change.
    paperSize_ = 256;
    childrenFollowSize(oldWidth, oldHeight);
}

void TDuzuPage::SetPageWidth(double Value) {
    // Zero, negative or near-zero sizes are ignored.
    if (Value < kDuzuFloatTolerance) return;
    setCustomSize(Value, pageHeight_);
}

void TDuzuPage::SetPageHeight(double Value) {
    if (Value < kDuzuFloatTolerance) return;
    setCustomSize(pageWidth_, Value);
}

void TDuzuPage::SetOrientation(TOrientation Value) {
    if (Value == orientation_) return;
    // Width and height swap whenever landscape is entered or left. While reading they are kept as
    // stored.
    bool swap = Value == TOrientation::poLandScape || orientation_ == TOrientation::poLandScape;
    orientation_ = Value;
    if (swap && !Reading()) std::swap(pageWidth_, pageHeight_);
}

void TDuzuPage::childrenFollowSize(double OldWidth, double OldHeight) {
    double dw = pageWidth_ - OldWidth;
    double dh = pageHeight_ - OldHeight;
    for (int i = 0; i < GetChildCount(); ++i) {
        auto* control = dynamic_cast<TDuzuControl*>(GetChild(i));
        if (control == nullptr) continue;
        // A page widened from 8.5 to 11 gives dw = 2.5, so a far-anchored control at left 7 moves
        // to 9.5. Only direct children that are controls move.
        if (control->HorizAnchor() == kAnchorFarEdge) control->SetLeft(control->Left() + dw);
        if (control->VertAnchor() == kAnchorFarEdge) control->SetTop(control->Top() + dh);
    }
}

// The page calls no PrintSelf of its own. The order matters: ResetLayout restores the design
// geometry, clamping adjusts it, and SaveLayout records the clamped result for later RestoreLayout
// calls.
void TDuzuPage::Print(TBaseReport* Engine) {
    if (!IsPrintable()) return;
    ResetLayout();
    if (wasteFit_) {
        const double edge = 0.01;
        // The area is the page minus the engine's waste on each side, inset by a further 0.01.
        // With a width of 8.5 and RightWaste 0.25, Right is 8.24.
        TDuzuRect area = MakeRect(Engine->LeftWaste() + edge, Engine->TopWaste() + edge,
                                  pageWidth_ - (Engine->RightWaste() + edge),
                                  pageHeight_ - (Engine->BottomWaste() + edge));
        for (int i = 0; i < GetChildCount(); ++i) {
            auto* control = dynamic_cast<TDuzuControl*>(GetChild(i));
            if (control == nullptr) continue;
            TDuzuRect r = MakeRect(control->Left(), control->Top(), control->Right(), control->Bottom());
            bool out = FloatLess(r.Left, area.Left) || FloatLess(r.Top, area.Top) ||
                       FloatGreater(r.Right, area.Right) || FloatGreater(r.Bottom, area.Bottom);
            if (!out) continue;
            // Only controls that stick out are cut to their overlap with the area. A control whose
            // right edge is 8.4 is cut to 8.24 on the page above.
            control->SetBounds(MakeRect(FloatMax(r.Left, area.Left), FloatMax(r.Top, area.Top),
                                        FloatMin(r.Right, area.Right), FloatMin(r.Bottom, area.Bottom)));
        }
    }
    SaveLayout();
    for (int i = 0; i < GetChildCount(); ++i) {
        // Output selection is reset for each child, so a selection set while printing one child
        // does not carry into the next.
        Engine->AllowAll();
        GetChild(i)->Print(Engine);
    }
}

void TDuzuPage::Assign(const TPersistent* Source) {
    auto* page = dynamic_cast<const TDuzuPage*>(Source);
    if (page == nullptr) {
        TPersistent::Assign(Source);
        return;
    }
    // The name moves from the source, which ends with an empty name. Only name, tag, width and
    // height are copied.
    auto* source = const_cast<TDuzuPage*>(page);
    std::string name = source->Name();
    source->SetName("");
    SetName(name);
    SetTag(source->Tag());
    pageWidth_ = source->pageWidth_;
    pageHeight_ = source->pageHeight_;
}

// ---------------------------------------------------------------------------
// TDuzuControl

TDuzuControl::TDuzuControl(TComponent* AOwner) : TDuzuComponent(AOwner) {}

TDuzuControl::~TDuzuControl() {
    if (mirror_ != nullptr) mirror_->RemoveMirror(this);
    // The loop runs over a copy of mirroredBy_; each control that mirrors this one has its mirror
    // link cleared.
    for (TDuzuControl* c : std::vector<TDuzuControl*>(mirroredBy_)) c->mirror_ = nullptr;
    mirroredBy_.clear();
}

void TDuzuControl::setEdge(double& Edge, double Value) {
    // Changes within the tolerance are dropped and raise no notification.
    if (std::fabs(Value - Edge) <= kDuzuFloatTolerance) return;
    Edge = Value;
    positionChanged();
}

void TDuzuControl::SetLeft(double Value) { setEdge(left_, Value); }

void TDuzuControl::SetTop(double Value) { setEdge(top_, Value); }

// When not reading, far-anchored children shift by the change. If this control is itself
// far-anchored, its edge moves back by the same amount so its far side stays put. Width 3 to 4 at
// left 2 gives left 1, while the right edge stays at 5.
void TDuzuControl::setExtent(double& Extent, double& Edge, double Value, bool Horizontal) {
    const double delta = Value - Extent;
    if (delta == 0) return;
    if (!Reading()) {
        AnchorAdjustAll(Horizontal ? delta : 0, Horizontal ? 0 : delta);
        if ((Horizontal ? HorizAnchor() : VertAnchor()) == kAnchorFarEdge) Edge -= delta;
    }
    Extent = Value;
    positionChanged();
}

void TDuzuControl::SetWidth(double Value) { setExtent(width_, left_, Value, true); }

void TDuzuControl::SetHeight(double Value) { setExtent(height_, top_, Value, false); }

// The fields are written directly, so children are not anchor-adjusted here. Exactly one
// positionChanged follows, and width comes from Right - Left.
void TDuzuControl::SetBounds(const TDuzuRect& Bounds) {
    holdChanges_ = true;
    left_ = Bounds.Left;
    top_ = Bounds.Top;
    width_ = Bounds.Right - Bounds.Left;
    height_ = Bounds.Bottom - Bounds.Top;
    holdChanges_ = false;
    positionChanged();
}

void TDuzuControl::positionChanged() {
    // Suppressed while SetBounds is writing its fields.
    if (holdChanges_) return;
    Changed();
    // Direct control children are told as well, since their page positions depend on this
    // control's position.
    for (int i = 0; i < GetChildCount(); ++i)
        if (auto* child = dynamic_cast<TDuzuControl*>(GetChild(i))) child->Changed();
    copyToMirrors();
}

void TDuzuControl::copyToMirrors() {
    // Each control that mirrors this one gets the properties copied from it, with the same name
    // list that AddMirror passes.
    for (TDuzuControl* c : mirroredBy_)
        DuzuCopyProps(this, c, {"Name", "DevLocked", "Locked", "Mirror", "Top", "Left"});
}

void TDuzuControl::SetMirror(TDuzuControl* Value) {
    // Links to itself or repeat links are ignored. A class that is not related in either direction
    // is refused silently.
    if (Value == mirror_ || Value == this) return;
    if (Value != nullptr && !DuzuInheritsFrom(ClassName(), Value->ClassName()) &&
        !DuzuInheritsFrom(Value->ClassName(), ClassName()))
        return;
    if (mirror_ != nullptr) {
        mirror_->RemoveMirror(this);
        mirror_->RemoveFreeNotification(this);
    }
    mirror_ = Value;
    if (mirror_ != nullptr) {
        // The free notification lets Notification clear mirror_ if the mirrored control is
        // destroyed.
        mirror_->FreeNotification(this);
        mirror_->AddMirror(this);
    }
}

void TDuzuControl::AddMirror(TDuzuControl* Control) {
    // Duplicates are not added. The initial property copy is skipped while either control is being
    // read.
    if (std::find(mirroredBy_.begin(), mirroredBy_.end(), Control) == mirroredBy_.end())
        mirroredBy_.push_back(Control);
    if (!Reading() && !Control->Reading())
        DuzuCopyProps(this, Control, {"Name", "DevLocked", "Locked", "Mirror", "Top", "Left"});
}

void TDuzuControl::RemoveMirror(TDuzuControl* Control) {
    auto it = std::find(mirroredBy_.begin(), mirroredBy_.end(), Control);
    if (it != mirroredBy_.end()) mirroredBy_.erase(it);
}

void TDuzuControl::AnchorAdjust(TDuzuControl* Child, double DeltaWidth, double DeltaHeight) {
    // Only far-anchored children move, and only along an axis that actually changed.
    if (Child->HorizAnchor() == kAnchorFarEdge && DeltaWidth != 0) Child->SetLeft(Child->Left() + DeltaWidth);
    if (Child->VertAnchor() == kAnchorFarEdge && DeltaHeight != 0) Child->SetTop(Child->Top() + DeltaHeight);
}

void TDuzuControl::AnchorAdjustAll(double DeltaWidth, double DeltaHeight) {
    for (int i = 0; i < GetChildCount(); ++i)
        if (auto* child = dynamic_cast<TDuzuControl*>(GetChild(i))) AnchorAdjust(child, DeltaWidth, DeltaHeight);
}

double TDuzuControl::PageLeft() const {
    // Adds the offsets and each parent's page position; a parent at left 1 and a child at left 0.5
    // give 1.5.
    return left_ + offsetX_ + (Parent() != nullptr ? Parent()->PageLeft() : 0.0);
}

double TDuzuControl::PageTop() const {
    return top_ + offsetY_ + (Parent() != nullptr ? Parent()->PageTop() : 0.0);
}

bool TDuzuControl::IsDone() const {
    if (!TDuzuComponent::IsDone()) return false;
    // A mirroring control is done only when the control it mirrors is done too.
    return mirror_ == nullptr || mirror_->IsDone();
}

void TDuzuControl::PrepareRun() {
    TDuzuComponent::PrepareRun();
    // The mirror's children are prepared here because Print prints them under this control.
    if (mirror_ != nullptr)
        for (int i = 0; i < mirror_->GetChildCount(); ++i) mirror_->GetChild(i)->PrepareRun();
}

void TDuzuControl::FinishRun() {
    TDuzuComponent::FinishRun();
    if (mirror_ != nullptr)
        for (int i = 0; i < mirror_->GetChildCount(); ++i) mirror_->GetChild(i)->FinishRun();
}

void TDuzuControl::BeforeReport() {
    // Records the design geometry that ResetLayout later restores.
    design_ = geometry();
    TDuzuComponent::BeforeReport();
}

void TDuzuControl::ResetLayout() {
    setGeometry(design_);
    TDuzuComponent::ResetLayout();
}

void TDuzuControl::SaveLayout() {
    saved_ = geometry();
    TDuzuComponent::SaveLayout();
}

void TDuzuControl::RestoreLayout() {
    setGeometry(saved_);
    TDuzuComponent::RestoreLayout();
}

void TDuzuControl::setGeometry(const Geometry& G) {
    SetBounds(MakeRect(G.Left, G.Top, G.Left + G.Width, G.Top + G.Height));
}

// Inside the printing region, only controls with the region-print vertical anchor print.
bool TDuzuControl::IsPrintable() const {
    if (!Printable()) return false;
    if (PrintingRegion != nullptr && Parent() == PrintingRegion) return VertAnchor() == kAnchorRegionPrint;
    return true;
}

void TDuzuControl::selectOutputs(TBaseReport* Engine) const {
    switch (displayOn_) {
        case doAll: Engine->AllowAll(); break;
        case doPreviewOnly: Engine->AllowPreviewOnly(); break;
        case doPrinterOnly: Engine->AllowPrinterOnly(); break;
        // doParent leaves in place whatever selection the engine already has.
        case doParent: break;
    }
}

void TDuzuControl::Print(TBaseReport* Engine) {
    if (!IsPrintable()) return;
    selectOutputs(Engine);
    PrintSelf(Engine);
    if (mirror_ != nullptr && mirror_->GetChildCount() > 0) {
        // Shifts the mirror's output by the gap in page positions. With this control at 3 and the
        // mirror at 1, its children print 2 to the right; the offset is reset afterwards.
        mirror_->SetOutputOffset(PageLeft() - mirror_->PageLeft(), PageTop() - mirror_->PageTop());
        for (int i = 0; i < mirror_->GetChildCount(); ++i) mirror_->GetChild(i)->Print(Engine);
        mirror_->SetOutputOffset(0, 0);
    }
    for (int i = 0; i < GetChildCount(); ++i) {
        GetChild(i)->Print(Engine);
        // Restores this control's output selection after each child, since a child may have
        // changed it.
        selectOutputs(Engine);
    }
}

void TDuzuControl::Notification(TComponent* AComponent, TOperation Operation) {
    TDuzuComponent::Notification(AComponent, Operation);
    // Only removals matter. A removed mirror is forgotten, and a removed control is dropped from
    // mirroredBy_.
    if (Operation != opRemove) return;
    if (AComponent == mirror_) mirror_ = nullptr;
    std::erase_if(mirroredBy_, [AComponent](TDuzuControl* c) { return static_cast<TComponent*>(c) == AComponent; });
}

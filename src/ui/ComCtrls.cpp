/*
 * Gives Qt-backed versions of common controls: an image list, a page control with tab sheets, a
 * status bar, a progress bar, and a tree view with its nodes. Each control wraps a Qt widget and
 * keeps its own model next to it: the page control's page order and active page, and the tree's
 * node vectors and selection. It keeps the Qt widget in step with that model. The syncing_ and
 * changingSelection_ flags mute Qt's own change signals while the code moves things itself, so
 * that only user actions reach OnChanging and OnChange, where they can be refused. Tab sheets and
 * tree nodes belong to their page control or tree and report changes back to it.
 */
#include "ui/ComCtrls.h"

#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>

#include <algorithm>

#include "base/PropertySetter.h"
#include "ui/Application.h"
#include "ui/Devices.h"
#include "ui/GuardedCall.h"
#include "ui/Text1252.h"

// ---------------------------------------------------------------- TImageList

class TImageList::Store {
public:
    // Every image is stored as ARGB32, so transparency from a mask or mask colour survives in the
    // alpha channel.
    std::vector<QImage> images;
};

TImageList::TImageList(TComponent* AOwner) : TComponent(AOwner), store_(std::make_unique<Store>()) {}

TImageList::~TImageList() = default;

int TImageList::Count() const { return static_cast<int>(store_->images.size()); }

int TImageList::Add(TBitmap* Image, TBitmap* Mask) {
    // Returns the new image's index, or -1 for a null image, in which case nothing is added.
    if (!Image) return -1;
    QImage image = Image->toImage().convertToFormat(QImage::Format_ARGB32);
    if (Mask && !Mask->Empty()) {
        QImage mask = Mask->toImage().convertToFormat(QImage::Format_RGB32);
        // Only the area that both images cover is masked. A mask pixel whose gray is above 127
        // (light) makes that image pixel fully transparent; darker pixels leave it as it is.
        for (int y = 0; y < std::min(image.height(), mask.height()); ++y)
            for (int x = 0; x < std::min(image.width(), mask.width()); ++x)
                if (qGray(mask.pixel(x, y)) > 127) image.setPixel(x, y, qRgba(0, 0, 0, 0));
    }
    store_->images.push_back(image);
    if (OnChange) OnChange(this);
    return Count() - 1;
}

int TImageList::AddMasked(TBitmap* Image, TColor MaskColor) {
    if (!Image) return -1;
    QImage image = Image->toImage().convertToFormat(QImage::Format_ARGB32);
    // Alpha is masked off on both sides, so only the RGB value is compared; each pixel with
    // exactly that colour becomes fully transparent.
    QRgb key = tColorToQColor(MaskColor).rgb() & 0xFFFFFF;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == key) image.setPixel(x, y, qRgba(0, 0, 0, 0));
    store_->images.push_back(image);
    if (OnChange) OnChange(this);
    return Count() - 1;
}

void TImageList::Delete(int Index) {
    // Later images move down by one, so indices taken before the delete no longer match.
    if (Index < 0 || Index >= Count()) throw EInvalidOperation("Invalid ImageList Index");
    store_->images.erase(store_->images.begin() + Index);
    if (OnChange) OnChange(this);
}

void TImageList::Clear() {
    store_->images.clear();
    if (OnChange) OnChange(this);
}

void TImageList::Draw(TCanvas* Canvas, int X, int Y, int Index) {
    if (!Canvas || Index < 0 || Index >= Count()) return;
    const QImage& image = store_->images[Index];
    // Drawn over what is there: transparent pixels leave the canvas alone.
    TRect dest = Bounds(X, Y, image.width(), image.height());
    // The pixels under the target are copied, the image is blended over them, and the result is
    // written back. An empty copy is replaced by a fresh image of the image's size.
    QImage under = Canvas->Handle()->copyImage(dest);
    if (under.isNull()) under = QImage(image.size(), QImage::Format_ARGB32);
    under = under.convertToFormat(QImage::Format_ARGB32);
    {
        QPainter p(&under);
        p.drawImage(0, 0, image);
    }
    Canvas->Handle()->StretchBlt(dest, under, Rect(0, 0, image.width(), image.height()), cmSrcCopy);
}

void TImageList::GetBitmap(int Index, TBitmap* Image) const {
    if (!Image || Index < 0 || Index >= Count()) return;
    // Flattened onto white, so transparent pixels come out white in the bitmap.
    QImage flat(store_->images[Index].size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter p(&flat);
    p.drawImage(0, 0, store_->images[Index]);
    p.end();
    Image->fromImage(flat);
}

QIcon TImageList::Icon(int Index) const {
    // An index out of range gives an empty icon, which shows no image on a tab or a node.
    if (Index < 0 || Index >= Count()) return {};
    return QIcon(QPixmap::fromImage(store_->images[Index]));
}

// ---------------------------------------------------------------- TTabSheet

TTabSheet::TTabSheet(TComponent* AOwner) : TWinControl(AOwner, NewWidget<QWidget>()) {}

TTabSheet::~TTabSheet() {
    detachEvents();
    // Leaves its page control so that the control no longer lists it.
    if (pageControl_) SetParent(nullptr);
}

void TTabSheet::SetParent(TWinControl* AParent) {
    // Moving to another parent first detaches the sheet from its current page control.
    if (pageControl_ && pageControl_ != AParent) {
        TControl::SetParent(nullptr);
        pageControl_ = nullptr;
    }
    pageControl_ = dynamic_cast<TPageControl*>(AParent);
    TControl::SetParent(AParent);
}

void TTabSheet::SetPageControl(TPageControl* Value) { SetParent(Value); }

void TTabSheet::SetVisible(bool Value) {
    // On a page control the active page is the one shown.
    if (!pageControl_) TWinControl::SetVisible(Value);
}

void TTabSheet::RealSetText(const std::string& Value) {
    caption_ = Value;
    if (pageControl_) pageControl_->updateTabs();
}

// A position among all pages, hidden tabs included; TabIndex counts visible tabs only. Example:
// pages A, B (tab hidden), C give C a PageIndex of 2 and a TabIndex of 1.
int TTabSheet::PageIndex() const {
    if (!pageControl_) return -1;
    auto& pages = pageControl_->pages_;
    auto it = std::find(pages.begin(), pages.end(), this);
    return it == pages.end() ? -1 : static_cast<int>(it - pages.begin());
}

void TTabSheet::SetPageIndex(int Value) {
    if (!pageControl_) return;
    TPageControl* pc = pageControl_;
    TTabSheet* active = pc->activePage_;
    auto& pages = pc->pages_;
    std::erase(pages, this);
    // Clamped after the sheet is taken out. Example: with three pages, SetPageIndex(10) clamps to
    // 2, which places the sheet last.
    Value = std::clamp(Value, 0, static_cast<int>(pages.size()));
    pages.insert(pages.begin() + Value, this);
    pc->syncing_ = true;
    QTabWidget* tabs = pc->tabs();
    // Qt's signals are muted while the tab is moved; the active page is then restored, since
    // removing the tab can make Qt change its current page.
    tabs->removeTab(tabs->indexOf(Handle()));
    tabs->insertTab(Value, Handle(), ToQString(caption_));
    pc->syncing_ = false;
    pc->updateTabs();
    if (active) pc->SetActivePage(active);
}

void TTabSheet::SetTabVisible(bool Value) {
    tabVisible_ = Value;
    if (pageControl_) {
        pageControl_->updateTabs();
        // Hiding the active tab moves to the next page with a visible tab, going forward, or to no
        // page when there is none.
        if (!Value && pageControl_->activePage_ == this)
            pageControl_->SetActivePage(pageControl_->FindNextPage(this, true, true));
    }
}

void TTabSheet::SetImageIndex(int Value) {
    imageIndex_ = Value;
    if (pageControl_) pageControl_->updateTabs();
}

int TTabSheet::TabIndex() const {
    if (!pageControl_ || !tabVisible_) return -1;
    int index = 0;
    for (TTabSheet* p : pageControl_->pages_) {
        if (p == this) return index;
        if (p->tabVisible_) ++index;
    }
    return -1;
}

// ---------------------------------------------------------------- TPageControl

TPageControl::TPageControl(TComponent* AOwner) : TWinControl(AOwner, NewWidget<QTabWidget>()) {
    SetTabStop(true);
    // When the image list reference is cleared, the tabs drop their icons unless the control
    // itself is being destroyed.
    images_.OnClear = [this] {
        if (!ComponentState().Contains(csDestroying)) updateTabs();
    };
    tabs()->resize(289, 193);
    addEventSource(tabs()->tabBar());
    QObject::connect(tabs(), &QTabWidget::currentChanged, tabs(), [this](int index) {
        // Ignored while the code moves tabs itself; only switches that Qt makes reach tabChosen.
        if (!syncing_) guardedCall(this, [&] { tabChosen(index); });
    });
}

TPageControl::~TPageControl() {
    detachEvents();
    while (!pages_.empty()) delete pages_.back();
}

QTabWidget* TPageControl::tabs() const { return static_cast<QTabWidget*>(Handle()); }

void TPageControl::insertChildWidget(TControl* AControl) {
    auto* sheet = dynamic_cast<TTabSheet*>(AControl);
    if (!sheet) {
        TWinControl::insertChildWidget(AControl);
        return;
    }
    sheet->pageControl_ = this;
    pages_.push_back(sheet);
    syncing_ = true;
    tabs()->addTab(sheet->Handle(), ToQString(sheet->caption_));
    syncing_ = false;
    updateTabs();
    // The first sheet with a visible tab becomes the active page when none is active.
    if (!activePage_ && sheet->tabVisible_) SetActivePage(sheet);
}

void TPageControl::removeChildWidget(TControl* AControl) {
    auto* sheet = dynamic_cast<TTabSheet*>(AControl);
    if (!sheet) return;
    // The next page is found before anything is removed. It equals the sheet itself when the sheet
    // is the only one with a visible tab, and then no page is left active.
    TTabSheet* next = activePage_ == sheet ? FindNextPage(sheet, true, true) : activePage_;
    if (next == sheet) next = nullptr;
    syncing_ = true;
    tabs()->removeTab(tabs()->indexOf(sheet->Handle()));
    syncing_ = false;
    std::erase(pages_, sheet);
    sheet->pageControl_ = nullptr;
    if (activePage_ == sheet) {
        activePage_ = nullptr;
        SetActivePage(next);
    }
}

void TPageControl::updateTabs() {
    syncing_ = true;
    for (int i = 0; i < PageCount(); ++i) {
        TTabSheet* p = pages_[i];
        int index = tabs()->indexOf(p->Handle());
        // A page whose widget is not among the tabs has no tab to update.
        if (index < 0) continue;
        tabs()->setTabText(index, ToQString(p->caption_));
        tabs()->setTabVisible(index, p->tabVisible_);
        tabs()->setTabIcon(index, images_ ? images_->Icon(p->imageIndex_) : QIcon());
    }
    syncing_ = false;
}

int TPageControl::ActivePageIndex() const { return activePage_ ? activePage_->PageIndex() : -1; }

void TPageControl::SetActivePageIndex(int Value) {
    SetActivePage(Value >= 0 && Value < PageCount() ? pages_[Value] : nullptr);
}

void TPageControl::SetActivePage(TTabSheet* Page) {
    // A page of another control is ignored. Null leaves no page active. This path never asks
    // OnChanging or fires OnChange.
    if (Page && Page->pageControl_ != this) return;
    if (Page) {
        syncing_ = true;
        tabs()->setCurrentWidget(Page->Handle());
        syncing_ = false;
    }
    showPage(Page);
}

void TPageControl::showPage(TTabSheet* Page) {
    if (Page == activePage_) return;
    TTabSheet* old = activePage_;
    // The new page is recorded before the handlers run, so both OnHide and OnShow see it as the
    // active page.
    activePage_ = Page;
    if (old && old->OnHide) old->OnHide(old);
    if (Page && Page->OnShow) Page->OnShow(Page);
}

TTabSheet* TPageControl::pageOfTab(int tabIndex) const {
    QWidget* widget = tabs()->widget(tabIndex);
    for (TTabSheet* p : pages_)
        if (p->Handle() == widget) return p;
    return nullptr;
}

// Tab presses are decided here, before the tab bar would switch: a refused
// change must leave the page and the focus where they were.
bool TPageControl::handleEvent(QWidget* source, QEvent* event) {
    QTabBar* bar = tabs()->tabBar();
    if (source == bar && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        int index = bar->tabAt(mouse->position().toPoint());
        // A left press on an enabled tab is decided by userSelects, which OnChanging may refuse.
        // Returning true marks the press as handled.
        if (mouse->button() == Qt::LeftButton && index >= 0 && bar->isTabEnabled(index)) {
            userSelects(pageOfTab(index));
            TWinControl::handleEvent(source, event);
            return true;
        }
    }
    return TWinControl::handleEvent(source, event);
}

// The arrow keys on the tabs, likewise.
void TPageControl::KeyDown(Word& Key, TShiftState Shift) {
    TWinControl::KeyDown(Key, Shift);
    if ((Key == VK_LEFT || Key == VK_RIGHT) && Shift.Empty() && tabs()->tabBar()->hasFocus()) {
        SelectNextPage(Key == VK_RIGHT);
        // Setting the key to 0 keeps the arrow from being handled again.
        Key = 0;
    }
}

// Any other way Qt switches pages (a wheel over the tabs) is asked after the
// fact; a refusal puts the old page back.
void TPageControl::tabChosen(int tabIndex) {
    TTabSheet* page = pageOfTab(tabIndex);
    if (!page || page == activePage_) return;
    if (!CanChange()) {
        // The old tab is made current again with signals muted, so the refusal does not call back
        // into here.
        syncing_ = true;
        if (activePage_) tabs()->setCurrentWidget(activePage_->Handle());
        syncing_ = false;
        return;
    }
    showPage(page);
    Change();
}

void TPageControl::userSelects(TTabSheet* Page) {
    // Asks OnChanging first; a refusal leaves everything as it was, and no OnChange follows.
    if (Page && Page != activePage_ && CanChange()) {
        SetActivePage(Page);
        Change();
    }
}

bool TPageControl::CanChange() {
    bool allow = true;
    if (OnChanging) OnChanging(this, allow);
    return allow;
}

void TPageControl::Change() {
    if (OnChange) OnChange(this);
}

TTabSheet* TPageControl::FindNextPage(TTabSheet* CurPage, bool GoForward, bool CheckTabVisible) const {
    if (pages_.empty()) return nullptr;
    int count = PageCount();
    auto it = std::find(pages_.begin(), pages_.end(), CurPage);
    // When CurPage is not in the list, forward starts at the first page and backward at the last.
    int start = it == pages_.end() ? (GoForward ? count - 1 : 0) : static_cast<int>(it - pages_.begin());
    int i = start;
    do {
        // Wraps around. Example: with four pages, forward from index 3 goes to 0. The loop checks
        // CurPage itself last, so it can return CurPage when no other page qualifies.
        i = GoForward ? (i + 1) % count : (i + count - 1) % count;
        if (!CheckTabVisible || pages_[i]->tabVisible_) return pages_[i];
    } while (i != start);
    return nullptr;
}

void TPageControl::SelectNextPage(bool GoForward) {
    // Goes through userSelects, so OnChanging can refuse and OnChange follows a change.
    userSelects(FindNextPage(activePage_, GoForward, true));
}

void TPageControl::SetImages(TImageList* Value) {
    images_.set(Value);
    updateTabs();
}

// ---------------------------------------------------------------- TStatusBar

void TStatusPanel::SetText(const std::string& Value) { setThen(text_, Value, [this] { owner_->layoutPanels(); }); }

void TStatusPanel::SetWidth(int Value) { setThen(width_, Value, [this] { owner_->layoutPanels(); }); }

void TStatusPanel::SetAlignment(TAlignment Value) { setThen(alignment_, Value, [this] { owner_->layoutPanels(); }); }

TStatusBar::TStatusBar(TComponent* AOwner) : TWinControl(AOwner, NewWidget<QWidget>()) {
    simpleLabel_ = new QLabel(Handle());
    simpleLabel_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    SetBounds(0, 0, 200, 19);
    SetAlign(alBottom);
    layoutPanels();
}

TStatusBar::~TStatusBar() { detachEvents(); }

void TStatusBar::Resize() {
    layoutPanels();
    TWinControl::Resize();
}

void TStatusBar::SetSimplePanel(bool Value) { setThen(simplePanel_, Value, [this] { layoutPanels(); }); }

void TStatusBar::SetSimpleText(const std::string& Value) {
    simpleText_ = Value;
    simpleLabel_->setText(ToQString(Value));
}

TStatusPanel* TStatusBar::AddPanel() {
    panels_.push_back(std::unique_ptr<TStatusPanel>(new TStatusPanel(this)));
    layoutPanels();
    return panels_.back().get();
}

void TStatusBar::ClearPanels() {
    panels_.clear();
    layoutPanels();
}

// Keeps exactly one label per panel, adding or deleting labels to match the count.
void TStatusBar::layoutPanels() {
    while (labels_.size() > panels_.size()) {
        delete labels_.back();
        labels_.pop_back();
    }
    while (labels_.size() < panels_.size()) {
        auto* label = new QLabel(Handle());
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        labels_.push_back(label);
    }
    int h = Height(), x = 0;
    simpleLabel_->setGeometry(0, 2, Width(), std::max(h - 2, 0));
    // In simple mode only the single full-width label shows; otherwise only the panel labels show.
    simpleLabel_->setVisible(simplePanel_);
    for (size_t i = 0; i < panels_.size(); ++i) {
        TStatusPanel* p = panels_[i].get();
        QLabel* label = labels_[i];
        // The last panel takes whatever width is left, and panels are 2 pixels apart. Example: a
        // 300-wide bar with panels of 100 and 80 and a third panel places them at x 0, 102 and
        // 184, the third 116 wide.
        int w = i + 1 == panels_.size() ? std::max(Width() - x, 0) : p->width_;
        label->setGeometry(x, 2, w, std::max(h - 2, 0));
        label->setText(ToQString(p->text_));
        label->setAlignment((p->alignment_ == taRightJustify ? Qt::AlignRight
                             : p->alignment_ == taCenter   ? Qt::AlignHCenter
                                                           : Qt::AlignLeft) |
                            Qt::AlignVCenter);
        label->setVisible(!simplePanel_);
        x += w + 2;
    }
}

// ---------------------------------------------------------------- TProgressBar

TProgressBar::TProgressBar(TComponent* AOwner) : TWinControl(AOwner, NewWidget<QProgressBar>()) {
    bar()->setTextVisible(false);
    bar()->setRange(min_, max_);
    bar()->setValue(position_);
    bar()->resize(150, 16);
}

QProgressBar* TProgressBar::bar() const { return static_cast<QProgressBar*>(Handle()); }

void TProgressBar::SetMin(int Value) {
    min_ = Value;
    // The range's maximum is never below its minimum, and the position is clamped again into the
    // new range.
    bar()->setRange(min_, std::max(min_, max_));
    SetPosition(position_);
}

void TProgressBar::SetMax(int Value) {
    max_ = Value;
    bar()->setRange(min_, std::max(min_, max_));
    SetPosition(position_);
}

void TProgressBar::SetPosition(int Value) {
    position_ = std::clamp(Value, min_, std::max(min_, max_));
    bar()->setValue(position_);
}

// Past the end the bar starts again from Min, as the platform's bar does.
void TProgressBar::StepIt() {
    int next = position_ + step_;
    // Example: min 0, max 100, step 10, position 95 gives 105, which wraps to 0 + 5 - 1 = 4. A
    // step larger than the range can still land past max, where SetPosition clamps it.
    if (next > max_) next = min_ + (next - max_) - 1;
    SetPosition(next);
}

// Clamps at the ends instead of wrapping.
void TProgressBar::StepBy(int Delta) { SetPosition(position_ + Delta); }

// ---------------------------------------------------------------- TTreeNode

TTreeNode::TTreeNode(TTreeView* tree, TTreeNode* parent) : tree_(tree), parent_(parent), item_(new QTreeWidgetItem) {
    // The node's address goes into the Qt item so that nodeOf can find the node from any item Qt
    // hands back.
    item_->setData(0, Qt::UserRole, QVariant::fromValue<void*>(this));
}

TTreeNode::~TTreeNode() {
    // Children are destroyed first, so their Qt items go before this item does.
    children_.clear();
    // The tree's selection never points at a destroyed node; nobody is told of this change.
    if (tree_->selected_ == this) tree_->selected_ = nullptr;
    delete item_;
}

void TTreeNode::SetText(const std::string& Value) {
    text_ = Value;
    item_->setText(0, ToQString(Value));
}

void TTreeNode::SetImageIndex(int Value) { setThen(imageIndex_, Value, [this] { updateIcon(); }); }

void TTreeNode::SetSelectedIndex(int Value) { setThen(selectedIndex_, Value, [this] { updateIcon(); }); }

void TTreeNode::updateIcon() {
    TImageList* images = tree_->images_;
    if (!images || imageIndex_ < 0) {
        item_->setIcon(0, QIcon());
        return;
    }
    QIcon icon = images->Icon(imageIndex_);
    // A distinct selected image is added for Qt's Selected mode at the image list's size;
    // otherwise the same icon serves both modes.
    if (selectedIndex_ >= 0 && selectedIndex_ != imageIndex_) {
        QIcon selected = images->Icon(selectedIndex_);
        QSize size(images->Width(), images->Height());
        icon.addPixmap(selected.pixmap(size), QIcon::Selected);
    }
    item_->setIcon(0, icon);
}

int TTreeNode::Index() const {
    auto& siblings = tree_->nodes_->siblingsOf(parent_);
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this) return static_cast<int>(i);
    return -1;
}

int TTreeNode::Level() const {
    int level = 0;
    for (TTreeNode* p = parent_; p; p = p->parent_) ++level;
    return level;
}

TTreeNode* TTreeNode::GetNextSibling() const {
    auto& siblings = tree_->nodes_->siblingsOf(parent_);
    int i = Index();
    return i + 1 < static_cast<int>(siblings.size()) ? siblings[i + 1].get() : nullptr;
}

TTreeNode* TTreeNode::GetPrevSibling() const {
    int i = Index();
    return i > 0 ? tree_->nodes_->siblingsOf(parent_)[i - 1].get() : nullptr;
}

// The position in Item's depth-first order, found by trying each index in turn.
int TTreeNode::AbsoluteIndex() const {
    for (int i = 0; i < tree_->nodes_->Count(); ++i)
        if (tree_->nodes_->Item(i) == this) return i;
    return -1;
}

bool TTreeNode::Expanded() const { return item_->isExpanded(); }
void TTreeNode::SetExpanded(bool Value) { item_->setExpanded(Value); }

void TTreeNode::Expand(bool Recurse) {
    SetExpanded(true);
    if (Recurse)
        for (auto& c : children_) c->Expand(true);
}

void TTreeNode::Collapse(bool Recurse) {
    SetExpanded(false);
    if (Recurse)
        for (auto& c : children_) c->Collapse(true);
}

bool TTreeNode::Selected() const { return tree_->selected_ == this; }

void TTreeNode::SetSelected(bool Value) {
    if (Value)
        tree_->SetSelected(this);
    else if (Selected())
        tree_->SetSelected(nullptr);
}

void TTreeNode::MakeVisible() { tree_->tree()->scrollToItem(item_); }

void TTreeNode::Delete() { tree_->nodes_->Delete(this); }

void TTreeNode::DeleteChildren() {
    while (!children_.empty()) tree_->nodes_->Delete(children_.back().get());
}

// ---------------------------------------------------------------- TTreeNodes

std::vector<std::unique_ptr<TTreeNode>>& TTreeNodes::siblingsOf(TTreeNode* parent) {
    return parent ? parent->children_ : roots_;
}

int TTreeNodes::Count() const {
    int count = 0;
    // Walks the whole tree, so nodes at every depth are counted, not only the roots.
    std::vector<const TTreeNode*> pending;
    for (auto& r : roots_) pending.push_back(r.get());
    while (!pending.empty()) {
        const TTreeNode* n = pending.back();
        pending.pop_back();
        ++count;
        for (auto& c : n->children_) pending.push_back(c.get());
    }
    return count;
}

TTreeNode* TTreeNodes::Item(int Index) const {
    int position = 0;
    std::function<TTreeNode*(const std::vector<std::unique_ptr<TTreeNode>>&)> walk =
        [&](const std::vector<std::unique_ptr<TTreeNode>>& nodes) -> TTreeNode* {
        for (auto& n : nodes) {
            // Numbers nodes depth first, each parent before its children. Example: roots A (with
            // children A1, A2) and B give A 0, A1 1, A2 2 and B 3. A negative index or one past
            // the end throws.
            if (position++ == Index) return n.get();
            if (TTreeNode* found = walk(n->children_)) return found;
        }
        return nullptr;
    };
    TTreeNode* node = walk(roots_);
    if (!node) throw EListError("Tree view index out of range");
    return node;
}

TTreeNode* TTreeNodes::GetFirstNode() const { return roots_.empty() ? nullptr : roots_.front().get(); }

TTreeNode* TTreeNodes::insertAt(TTreeNode* parent, int index, const std::string& S, void* Ptr) {
    auto& siblings = siblingsOf(parent);
    // Out-of-range positions are clamped to the first or last place. The node vector and the Qt
    // items are inserted at the same index, so the two orders stay the same.
    index = std::clamp(index, 0, static_cast<int>(siblings.size()));
    auto node = std::unique_ptr<TTreeNode>(new TTreeNode(tree_, parent));
    TTreeNode* raw = node.get();
    raw->text_ = S;
    raw->data_ = Ptr;
    raw->item_->setText(0, ToQString(S));
    siblings.insert(siblings.begin() + index, std::move(node));
    if (parent)
        parent->item_->insertChild(index, raw->item_);
    else
        tree_->tree()->insertTopLevelItem(index, raw->item_);
    return raw;
}

TTreeNode* TTreeNodes::Add(TTreeNode* Sibling, const std::string& S) { return AddObject(Sibling, S, nullptr); }

TTreeNode* TTreeNodes::AddObject(TTreeNode* Sibling, const std::string& S, void* Ptr) {
    // Appends as the last sibling of Sibling; a null Sibling adds a new last root.
    TTreeNode* parent = Sibling ? Sibling->parent_ : nullptr;
    return insertAt(parent, static_cast<int>(siblingsOf(parent).size()), S, Ptr);
}

TTreeNode* TTreeNodes::AddChild(TTreeNode* Parent, const std::string& S) { return AddChildObject(Parent, S, nullptr); }

TTreeNode* TTreeNodes::AddChildObject(TTreeNode* Parent, const std::string& S, void* Ptr) {
    return insertAt(Parent, static_cast<int>(siblingsOf(Parent).size()), S, Ptr);
}

TTreeNode* TTreeNodes::Insert(TTreeNode* Sibling, const std::string& S) {
    if (!Sibling) return Add(nullptr, S);
    // Takes Sibling's position, so the new node comes just before it.
    return insertAt(Sibling->parent_, Sibling->Index(), S, nullptr);
}

void TTreeNodes::Delete(TTreeNode* Node) {
    if (!Node) return;
    auto& siblings = siblingsOf(Node->parent_);
    auto it = std::find_if(siblings.begin(), siblings.end(), [Node](auto& p) { return p.get() == Node; });
    // A node that is not in the tree is ignored.
    if (it == siblings.end()) return;
    TTreeNode* before = tree_->selected_;
    std::unique_ptr<TTreeNode> doomed = std::move(*it);
    siblings.erase(it);
    {
        // Qt's signals are muted while the node and its items go, so currentItemChanged cannot
        // call the handler with a node being destroyed.
        QSignalBlocker block(tree_->tree());
        doomed.reset();
    }
    // True when the deleted node or one of its descendants was selected. The selection moves
    // without OnChanging being asked, and OnChange reports it, with null when there is no current
    // item.
    if (before && !tree_->selected_) {
        // The selection moved to the node the tree shows as current.
        tree_->selected_ = tree_->nodeOf(tree_->tree()->currentItem());
        if (tree_->selected_) tree_->selected_->item_->setSelected(true);
        if (tree_->OnChange) tree_->OnChange(tree_, tree_->selected_);
    }
}

void TTreeNodes::Clear() {
    QSignalBlocker block(tree_->tree());
    bool hadSelection = tree_->selected_ != nullptr;
    while (!roots_.empty()) {
        std::unique_ptr<TTreeNode> doomed = std::move(roots_.back());
        roots_.pop_back();
    }
    tree_->selected_ = nullptr;
    // OnChange fires with null only when something was selected before the clear.
    if (hadSelection && tree_->OnChange) tree_->OnChange(tree_, nullptr);
}

void TTreeNodes::BeginUpdate() {
    // Calls nest: drawing is turned off by the first BeginUpdate and back on by the matching last
    // EndUpdate; extra EndUpdate calls are ignored.
    if (updateCount_++ == 0) tree_->tree()->setUpdatesEnabled(false);
}

void TTreeNodes::EndUpdate() {
    if (updateCount_ > 0 && --updateCount_ == 0) tree_->tree()->setUpdatesEnabled(true);
}

// ---------------------------------------------------------------- TTreeView

TTreeView::TTreeView(TComponent* AOwner) : TWinControl(AOwner, NewWidget<QTreeWidget>()), nodes_(new TTreeNodes(this)) {
    SetTabStop(true);
    images_.OnClear = [this] {
        // When the image list reference is cleared, every node's icon is refreshed, unless the
        // tree is being destroyed.
        if (nodes_ && !ComponentState().Contains(csDestroying)) refreshIcons(nodes_->roots_);
    };
    SetColor(clWindow);
    tree()->setHeaderHidden(true);
    tree()->setColumnCount(1);
    tree()->resize(121, 97);
    addEventSource(tree()->viewport());
    QObject::connect(tree(), &QTreeWidget::currentItemChanged, tree(),
                     [this](QTreeWidgetItem* current, QTreeWidgetItem* previous) {
                         if (changingSelection_) return;
                         guardedCall(this, [&] {
                             TTreeNode* node = nodeOf(current);
                             if (node == selected_) return;
                             bool allow = true;
                             // OnChanging may refuse. The previous item is then made current again
                             // with the handler muted, and selected_ stays as it was.
                             if (OnChanging) OnChanging(this, node, allow);
                             if (!allow) {
                                 changingSelection_ = true;
                                 tree()->setCurrentItem(previous);
                                 changingSelection_ = false;
                                 return;
                             }
                             selected_ = node;
                             if (OnChange) OnChange(this, node);
                         });
                     });
    QObject::connect(tree(), &QTreeWidget::itemExpanded, tree(), [this](QTreeWidgetItem* item) {
        guardedCall(this, [&] {
            if (OnExpanded) OnExpanded(this, nodeOf(item));
        });
    });
    QObject::connect(tree(), &QTreeWidget::itemCollapsed, tree(), [this](QTreeWidgetItem* item) {
        guardedCall(this, [&] {
            if (OnCollapsed) OnCollapsed(this, nodeOf(item));
        });
    });
}

TTreeView::~TTreeView() {
    detachEvents();
    // Signals are blocked before the nodes go, so their destruction fires none of the handlers.
    tree()->blockSignals(true);
    nodes_.reset();
}

QTreeWidget* TTreeView::tree() const { return static_cast<QTreeWidget*>(Handle()); }

TTreeNode* TTreeView::nodeOf(QTreeWidgetItem* item) const {
    return item ? static_cast<TTreeNode*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

TTreeNode* TTreeView::Selected() const { return selected_; }

void TTreeView::SetSelected(TTreeNode* Node) {
    if (Node) {
        // Goes through Qt's current item, so the change handler runs, OnChanging can refuse, and
        // OnChange follows.
        tree()->setCurrentItem(Node->item_);
    } else {
        tree()->setCurrentItem(nullptr);
    }
}

void TTreeView::SetImages(TImageList* Value) {
    images_.set(Value);
    if (Value) {
        // Qt's icon size is taken from the image list; without a list the icons are simply
        // cleared.
        tree()->setIconSize(QSize(Value->Width(), Value->Height()));
    }
    refreshIcons(nodes_->roots_);
}

void TTreeView::refreshIcons(std::vector<std::unique_ptr<TTreeNode>>& nodes) {
    for (auto& n : nodes) {
        n->updateIcon();
        refreshIcons(n->children_);
    }
}

void TTreeView::SetShowRoot(bool Value) {
    showRoot_ = Value;
    tree()->setRootIsDecorated(Value);
}

void TTreeView::FullExpand() { tree()->expandAll(); }
void TTreeView::FullCollapse() { tree()->collapseAll(); }

void TTreeView::AlphaSort() {
    std::function<void(std::vector<std::unique_ptr<TTreeNode>>&, TTreeNode*)> sortLevel =
        [&](std::vector<std::unique_ptr<TTreeNode>>& nodes, TTreeNode* parent) {
            std::stable_sort(nodes.begin(), nodes.end(), [](auto& a, auto& b) {
                // A stable, case-insensitive sort at each level, so nodes whose texts compare
                // equal keep their order.
                return QString::compare(ToQString(a->text_), ToQString(b->text_), Qt::CaseInsensitive) < 0;
            });
            for (size_t i = 0; i < nodes.size(); ++i) {
                QTreeWidgetItem* item = nodes[i]->item_;
                bool expanded = item->isExpanded();
                if (parent) {
                    parent->item_->removeChild(item);
                    parent->item_->insertChild(static_cast<int>(i), item);
                } else {
                    tree()->takeTopLevelItem(tree()->indexOfTopLevelItem(item));
                    tree()->insertTopLevelItem(static_cast<int>(i), item);
                }
                // Taking an item out and putting it back can lose its expanded state, so the state
                // saved before the move is restored.
                item->setExpanded(expanded);
                sortLevel(nodes[i]->children_, nodes[i].get());
            }
        };
    // The handler is muted while items move and the selected item is made current again, so the
    // sort fires no OnChanging or OnChange.
    changingSelection_ = true;
    sortLevel(nodes_->roots_, nullptr);
    if (selected_) tree()->setCurrentItem(selected_->item_);
    changingSelection_ = false;
}

TTreeNode* TTreeView::GetNodeAt(int X, int Y) const {
    // X and Y are in the tree widget's coordinates and are mapped into its viewport, where the
    // items are.
    QPoint p = tree()->viewport()->mapFrom(tree(), QPoint(X, Y));
    return nodeOf(tree()->itemAt(p));
}

/*
 * TDataSource stands between one dataset and the TDataLink objects registered with it. The dataset
 * calls DataEvent, which either refreshes the source's state or passes the event through
 * notifyLinks to every link before the source's own handlers run. The source's state is the
 * dataset's state, forced to dsInactive while disabled or without a dataset, and each change
 * reaches the links as deUpdateState so they recompute their active and editing flags. Links join
 * and leave through SetDataSource, whose addLink and removeLink keep dataLinks_,
 * browseCheckHearers_ and the link's back pointer in step. Each link shows a window of
 * bufferCount_ records starting at firstRecord_ among the dataset's buffers, kept around the
 * active record by updateRange.
 */
#include "data/DataSource.h"

#include <algorithm>

#include "base/FlagScope.h"
#include "data/DataSet.h"

namespace {
// Edit and insert are the two states in which a link counts as editing.
bool isEditMode(TDataSetState s) { return s == dsEdit || s == dsInsert; }
}  // namespace

// ---------------------------------------------------------------------------
// TDataSource

TDataSource::TDataSource(TComponent* AOwner) : TComponent(AOwner) {}

TDataSource::~TDataSource() {
    // setState checks csDestroying, so the state change caused by SetDataSet(nullptr) below still
    // reaches links but runs no OnStateChange or OnDataChange handler.
    Destroying();
    // Iterates a copy because SetDataSource(nullptr) ends in removeLink, which erases from
    // dataLinks_.
    for (TDataLink* link : std::vector<TDataLink*>(dataLinks_)) link->SetDataSource(nullptr);
    SetDataSet(nullptr);
}

void TDataSource::SetDataSet(TDataSet* Value) {
    if (Value == dataSet_) return;
    if (dataSet_) dataSet_->removeDataSource(this);
    dataSet_ = Value;
    if (dataSet_) dataSet_->addDataSource(this);
    // Runs after the switch so links hear the new dataset's state; setting the same dataset again
    // returns before this and sends nothing.
    updateState();
}

void TDataSource::SetEnabled(bool Value) {
    enabled_ = Value;
    updateState();
}

void TDataSource::Edit() {
    // state_ is dsBrowse only when a dataset is set (updateState gives dsInactive without one), so
    // dataSet_ is not null here; in any other state nothing happens.
    if (autoEdit_ && state_ == dsBrowse) dataSet_->Edit();
}

bool TDataSource::IsLinkedTo(TDataSet* ADataSet) const { return dataSet_ == ADataSet; }

void TDataSource::DataEvent(TDataEvent Event, intptr_t Info) {
    // Handled before the inactive test below, since this event is how the source leaves
    // dsInactive.
    if (Event == deUpdateState) {
        updateState();
        return;
    }
    // The browse-mode check is sent before every move, so it is dropped at once when no link hears
    // it.
    if (state_ == dsInactive || (Event == deCheckBrowseMode && browseCheckHearers_ == 0)) return;
    // Links hear each event before the OnDataChange or OnUpdateData handlers run.
    notifyLinks(Event, Info);
    switch (Event) {
        case deFieldChange:
            if (OnDataChange) OnDataChange(this, reinterpret_cast<TField*>(Info));
            break;
        case deRecordChange:
        case deDataSetChange:
        case deDataSetScroll:
        case deLayoutChange:
            if (OnDataChange) OnDataChange(this, nullptr);
            break;
        case deUpdateRecord:
            if (OnUpdateData) OnUpdateData(this);
            break;
        default: break;
    }
}

void TDataSource::notifyLinks(TDataEvent Event, intptr_t Info) {
    // A handler may remove links; only those still present are told. The
    // links are few and events many: they are copied onto the stack, and
    // looked for only once a handler has removed one.
    constexpr size_t onStack = 16;
    TDataLink* local[onStack];
    std::vector<TDataLink*> many;
    TDataLink** links = local;
    const size_t count = dataLinks_.size();
    if (count > onStack) {
        many = dataLinks_;
        links = many.data();
    } else {
        std::copy(dataLinks_.begin(), dataLinks_.end(), local);
    }
    // While the counter is unchanged every copied link is still registered and no search is made.
    // Example: three links, the first one's handler removes the third; the counter now differs,
    // the third is searched for, not found and skipped.
    const unsigned removals = linkRemovals_;
    for (size_t i = 0; i < count; ++i)
        if (linkRemovals_ == removals || std::find(dataLinks_.begin(), dataLinks_.end(), links[i]) != dataLinks_.end())
            links[i]->DataEvent(Event, Info);
}

void TDataSource::updateState() {
    setState(enabled_ && dataSet_ ? dataSet_->State() : dsInactive);
}

void TDataSource::setState(TDataSetState Value) {
    if (state_ == Value) return;
    TDataSetState prior = state_;
    state_ = Value;
    notifyLinks(deUpdateState, 0);
    if (ComponentState().Contains(csDestroying)) return;
    if (OnStateChange) OnStateChange(this);
    // Leaving dsInactive also reports a data change with no field, since the buffers now hold
    // data.
    if (prior == dsInactive && OnDataChange) OnDataChange(this, nullptr);
}

void TDataSource::addLink(TDataLink* Link) {
    dataLinks_.push_back(Link);
    if (Link->hearsBrowseCheck_) ++browseCheckHearers_;
    Link->dataSource_ = this;
    // Lets the dataset recount its buffers for the changed set of links.
    if (dataSet_) dataSet_->updateBufferCount();
    // A new link takes its active and editing flags from the current state at once, without
    // waiting for an event.
    Link->setActive(state_ != dsInactive);
    Link->setEditing(isEditMode(state_));
}

void TDataSource::removeLink(TDataLink* Link) {
    // Bumped first, so a notifyLinks loop already running starts checking membership for the links
    // after this one.
    ++linkRemovals_;
    Link->dataSource_ = nullptr;
    dataLinks_.erase(std::remove(dataLinks_.begin(), dataLinks_.end(), Link), dataLinks_.end());
    if (Link->hearsBrowseCheck_) --browseCheckHearers_;
    Link->setActive(false);
    Link->setEditing(false);
    if (dataSet_) dataSet_->updateBufferCount();
}

// ---------------------------------------------------------------------------
// TDataLink

// Inline: every link runs it at every move of the dataset.
inline void TDataLink::updateRange() {
    // Reached only while the link is active, when the source has a dataset, so ds is not null.
    // Example: link buffers 5, dataset buffers 10, active record 7: min is 3, max is min(5, 7) =
    // 5; a firstRecord_ of 0 becomes 3 and ActiveRecord gives 4. When the bounds conflict, the max
    // test, applied last, wins.
    TDataSet* ds = DataSet();
    int active = ds->activeRecord_;
    int min = std::max(0, active - bufferCount_ + 1);
    int max = std::min(std::max(0, ds->bufferCount_ - bufferCount_), active);
    if (firstRecord_ < min) firstRecord_ = min;
    if (firstRecord_ > max) firstRecord_ = max;
}

TDataLink::~TDataLink() {
    if (dataSource_) dataSource_->removeLink(this);
}

void TDataLink::SetDataSource(TDataSource* Value) {
    if (Value == dataSource_) return;
    if (dataSource_) dataSource_->removeLink(this);
    if (Value) Value->addLink(this);
}

void TDataLink::SetReadOnly(bool Value) {
    if (readOnly_ == Value) return;
    readOnly_ = Value;
    // A read-only link is never editing; setEditing also forces false while readOnly_ is set.
    setEditing(!readOnly_ && dataSource_ && isEditMode(dataSource_->State()));
}

int TDataLink::ActiveRecord() const {
    // dataSource_ is set whenever active_ is, since removeLink clears active_; in dsSetKey the
    // link reports record 0.
    if (!active_ || dataSource_->State() == dsSetKey) return 0;
    return DataSet()->activeRecord_ - firstRecord_;
}

void TDataLink::SetActiveRecord(int Value) {
    // The inverse of ActiveRecord: a window index becomes the dataset's buffer index; ignored
    // while inactive.
    if (active_) DataSet()->activeRecord_ = Value + firstRecord_;
}

void TDataLink::SetBufferCount(int Value) {
    // Zero or a negative count gives one buffer.
    if (Value < 1) Value = 1;
    if (bufferCount_ == Value) return;
    bufferCount_ = Value;
    if (active_) {
        // The recount comes first because updateRange reads the dataset's bufferCount_.
        DataSet()->updateBufferCount();
        updateRange();
    }
}

int TDataLink::RecordCount() const {
    if (!active_) return 0;
    // Example: three records in the dataset, firstRecord_ 0, bufferCount_ 5 gives 3; the result is
    // never negative and never above bufferCount_.
    return std::clamp(DataSet()->recordCount_ - firstRecord_, 0, bufferCount_);
}

bool TDataLink::Edit() {
    if (!readOnly_ && dataSource_) dataSource_->Edit();
    // The answer is editing_ as it stands after the call: true only if the source's state has
    // reached edit or insert.
    return editing_;
}

void TDataLink::UpdateRecord() {
    // updating_ stays set while UpdateData runs, so field and record changes it causes do not come
    // back to this link's RecordChanged.
    TFlagScope busy(updating_);
    UpdateData();
}

void TDataLink::setActive(bool Value) {
    if (active_ == Value) return;
    active_ = Value;
    if (Value)
        updateRange();
    else
        firstRecord_ = 0;
    ActiveChanged();
}

bool TDataLink::HoldsTyping() const {
    const TDataSet* data = DataSet();
    if (!data || !isEditMode(data->State())) return false;
    // A later edit of the dataset carries another editNumber_, so a match means the link wrote
    // into this very edit; typedEdit_ 0 means none.
    return (typedEdit_ != 0 && typedEdit_ == data->editNumber_) || TypedTextPending();
}

void TDataLink::TypingWritten() {
    if (const TDataSet* data = DataSet()) typedEdit_ = data->editNumber_;
}

void TDataLink::setEditing(bool Value) {
    // Read-only wins over any request to edit.
    if (Value && readOnly_) Value = false;
    if (editing_ == Value) return;
    editing_ = Value;
    EditingChanged();
}

void TDataLink::DataEvent(TDataEvent Event, intptr_t Info) {
    if (Event == deUpdateState) {
        TDataSetState state = dataSource_->State();
        setActive(state != dsInactive);
        setEditing(isEditMode(state));
        return;
    }
    if (!active_) return;
    switch (Event) {
        case deFieldChange:
        case deRecordChange:
            // Info carries the field for deFieldChange.
            if (!updating_) RecordChanged(reinterpret_cast<TField*>(Info));
            break;
        case deDataSetChange:
        case deDataSetScroll:
        case deLayoutChange: {
            int first = firstRecord_;
            // In dsSetKey the window is left where it is.
            if (dataSource_->State() != dsSetKey) updateRange();
            if (Event == deDataSetChange)
                DataSetChanged();
            else if (Event == deDataSetScroll)
                DataSetScrolled(static_cast<int>(Info) + firstRecord_ - first);
            else
                LayoutChanged();
            break;
        }
        case deUpdateRecord: UpdateRecord(); break;
        case deCheckBrowseMode:
            // Links made with bcIgnored never run CheckBrowseMode.
            if (hearsBrowseCheck_) CheckBrowseMode();
            break;
        case deFocusControl: FocusControl(reinterpret_cast<TField*>(Info)); break;
        default: break;
    }
}

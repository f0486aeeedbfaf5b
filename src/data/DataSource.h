#pragma once
// TDataSource connects a dataset to data-aware controls; TDataLink is what a
// control holds to follow the dataset: its state, its buffered records and
// every change.
#include <cstdint>
#include <functional>
#include <vector>

#include "data/Db.h"

using TDataChangeEvent = std::function<void(TObject* Sender, TField* Field)>;

class TDataSource : public TComponent {
public:
    explicit TDataSource(TComponent* AOwner);
    // Detaches every link and leaves the dataset.
    ~TDataSource() override;

    TDataSet* DataSet() const { return dataSet_; }
    void SetDataSet(TDataSet* Value);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool Value);
    // A link's Edit puts a browsing dataset into edit only when set.
    bool AutoEdit() const { return autoEdit_; }
    void SetAutoEdit(bool Value) { autoEdit_ = Value; }
    // The dataset's state, dsInactive while disabled or without dataset.
    TDataSetState State() const { return state_; }
    // Edit of the dataset when AutoEdit is set and it is browsing.
    void Edit();
    bool IsLinkedTo(TDataSet* ADataSet) const;

    TDataChangeEvent OnDataChange;
    TNotifyEvent OnStateChange;
    TNotifyEvent OnUpdateData;

private:
    friend class TDataSet;
    friend class TDataLink;

    void DataEvent(TDataEvent Event, intptr_t Info);
    void notifyLinks(TDataEvent Event, intptr_t Info);
    void updateState();
    void setState(TDataSetState Value);
    void addLink(TDataLink* Link);
    void removeLink(TDataLink* Link);

    TDataSet* dataSet_ = nullptr;
    bool enabled_ = true;
    bool autoEdit_ = true;
    TDataSetState state_ = dsInactive;
    std::vector<TDataLink*> dataLinks_;
    unsigned linkRemovals_ = 0;
    // Links that hear the browse-mode check sent before every move.
    int browseCheckHearers_ = 0;
};

class TDataLink : public TPersistent {
public:
    // Whether the link's CheckBrowseMode does anything; the check, sent
    // before every move, goes only to links that hear it.
    enum TBrowseCheck { bcIgnored, bcHeard };

    explicit TDataLink(TBrowseCheck BrowseCheck = bcIgnored) : hearsBrowseCheck_(BrowseCheck == bcHeard) {}
    // Leaves its data source.
    ~TDataLink() override;
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;

    TDataSource* DataSource() const { return dataSource_; }
    void SetDataSource(TDataSource* Value);
    TDataSet* DataSet() const { return dataSource_ ? dataSource_->DataSet() : nullptr; }
    // The data source is enabled and its dataset open.
    bool Active() const { return active_; }
    // The dataset is in edit or insert.
    bool Editing() const { return editing_; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool Value);
    // Index of the dataset's active record within this link's window of buffers.
    int ActiveRecord() const;
    // Makes another buffered record the dataset's active one, for reading its
    // fields; no events, no cursor movement. Callers restore it.
    void SetActiveRecord(int Value);
    int BufferCount() const { return bufferCount_; }
    void SetBufferCount(int Value);
    // Buffered records within this link's window.
    int RecordCount() const;
    // Puts the dataset into edit (through the data source's AutoEdit); true
    // when it is editing afterwards.
    bool Edit();
    // Writes the control's pending value into the record (calls UpdateData).
    void UpdateRecord();
    // The window the user has open that the link's control stands in (a
    // record's edit, a grid), or null: the one answer to which windows show
    // the dataset.
    virtual TComponent* OpenWindow() const { return nullptr; }
    // What the user typed through the link is not saved yet, while the
    // dataset edits: text the control holds not yet in its field, or what
    // the link wrote into the record. A record the link wrote into stays
    // its typing until that record is posted or cancelled, whatever the
    // link heard meanwhile (its controls held off included): the one rule
    // for every control that edits a dataset.
    bool HoldsTyping() const;

protected:
    // The control holds text typed and not yet written into its field.
    virtual bool TypedTextPending() const { return false; }
    // The link has written what the user typed into the record being edited.
    void TypingWritten();

    virtual void ActiveChanged() {}
    // Heard only by a link made with bcHeard.
    virtual void CheckBrowseMode() {}
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    // Distance: how many records the window moved forward (negative: back).
    virtual void DataSetScrolled(int Distance) { (void)Distance; DataSetChanged(); }
    virtual void EditingChanged() {}
    virtual void FocusControl(TField* Field) { (void)Field; }
    virtual void LayoutChanged() { DataSetChanged(); }
    virtual void RecordChanged(TField* Field) { (void)Field; }
    virtual void UpdateData() {}

private:
    friend class TDataSource;
    friend class TDataSet;

    void DataEvent(TDataEvent Event, intptr_t Info);
    void updateRange();
    void setActive(bool Value);
    void setEditing(bool Value);

    TDataSource* dataSource_ = nullptr;
    int firstRecord_ = 0;
    int bufferCount_ = 1;
    bool active_ = false;
    bool editing_ = false;
    bool readOnly_ = false;
    bool updating_ = false;
    const bool hearsBrowseCheck_;
    // The edit of the dataset (TDataSet::editNumber_) that TypingWritten
    // wrote into; 0 for none.
    uint64_t typedEdit_ = 0;
};

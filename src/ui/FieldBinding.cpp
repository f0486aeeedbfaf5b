/*
 * Implements the link that keeps a control's bound field, its editing flag and its pending-change
 * flag in step with the dataset, plus the key, exit and memo helpers shared by data-aware
 * controls. The dataset's notifications (ActiveChanged, LayoutChanged, EditingChanged,
 * RecordChanged, UpdateData) go through updateField, setField and setEditing, which fire the On*
 * events that a binding turns into its hooks. The control sets modified_; showing the record again
 * or toggling editing clears it, and UpdateData writes only while it is set.
 */
#include "ui/FieldBinding.h"

#include <QApplication>

#include "data/Fields.h"
#include "ui/Forms.h"
#include "ui/StdCtrls.h"

void TFieldDataLink::SetFieldName(const std::string& Value) {
    // An unchanged name returns early, so the field is not looked up again and no data change
    // fires.
    if (fieldName_ == Value) return;
    fieldName_ = Value;
    updateField();
}

bool TFieldDataLink::CanModify() const { return !ReadOnly() && field_ && field_->CanModify(); }

bool TFieldDataLink::Edit() {
    // Returns editing_ rather than the dataset's state, because EditingChanged sets editing_ only
    // while CanModify still holds.
    if (CanModify()) TDataLink::Edit();
    return editing_;
}

void TFieldDataLink::ActiveChanged() {
    updateField();
    if (OnActiveChange) OnActiveChange(this);
}

// A read-only link over an editing dataset stays non-editing.
void TFieldDataLink::EditingChanged() { setEditing(TDataLink::Editing() && CanModify()); }

void TFieldDataLink::FocusControl(TField* Field) {
    if (!Field || Field != field_) return;
    if (auto* control = dynamic_cast<TWinControl*>(control_); control && control->CanFocus()) control->SetFocus();
}

void TFieldDataLink::LayoutChanged() { updateField(); }

TComponent* TFieldDataLink::OpenWindow() const { return openWindowOf(control_); }

void TFieldDataLink::RecordChanged(TField* Field) {
    // nullptr means the whole record changed; a change to another field is ignored.
    if (Field && Field != field_) return;
    if (OnDataChange) OnDataChange(this);
    // Cleared after the control has redisplayed, since what it shows now matches the field.
    modified_ = false;
}

void TFieldDataLink::UpdateData() {
    // Nothing was typed since the last display, so the field is left as it is.
    if (!modified_) return;
    try {
        if (field_ && OnUpdateData) {
            OnUpdateData(this);
            TypingWritten();
        }
    } catch (const ETypedNumberError& refused) {
        // The refusal names the box as the window labels it.
        const std::string caption = captionNaming(dynamic_cast<TWinControl*>(control_));
        // With no caption the first error goes on unchanged; otherwise it is thrown again under
        // the caption, keeping refused.Takes().
        if (caption.empty()) throw;
        throw ETypedNumberError(caption, refused.Takes());
    }
    // Skipped when the write throws, so the value stays pending and a later update tries it again.
    modified_ = false;
}

void TFieldDataLink::setField(TField* Value) {
    if (field_ == Value) return;
    field_ = Value;
    // Editing is recomputed first because CanModify depends on the new field, and then the control
    // redisplays.
    EditingChanged();
    RecordChanged(nullptr);
}

void TFieldDataLink::setEditing(bool Value) {
    if (editing_ == Value) return;
    editing_ = Value;
    modified_ = false;
    if (OnEditingChange) OnEditingChange(this);
}

// Dropped first, so that a field freed and made anew at the same address is
// still taken as a new one.
void TFieldDataLink::updateField() {
    setField(nullptr);
    if (!Active() || fieldName_.empty()) return;
    TField* field = DataSet()->FindField(fieldName_);
    // An unknown name is reported through DatabaseErrorFmt together with the control; field_ is
    // still nullptr from the drop above.
    if (!field) DatabaseErrorFmt(SFieldNotFound, {fieldName_}, control_);
    setField(field);
}

// ---------------------------------------------------------------- helpers

namespace {
// Checked as unsigned, so bytes 128 to 255 (for example a char of -61, read as 195) count as
// printable.
bool isPrintable(char Key) { return static_cast<unsigned char>(Key) >= 32; }
}  // namespace

bool changesText(char Key) { return Key == VK_BACK || Key == 22 || Key == 24 || isPrintable(Key); }

bool deletesOrPastes(Word Key, TShiftState Shift) {
    return Key == VK_DELETE || (Key == VK_INSERT && Shift.Contains(ssShift));
}

void refuseInvalidChar(const TFieldDataLink& Link, char& Key) {
    // Only printable keys are checked; control keys such as backspace pass without asking the
    // field.
    if (isPrintable(Key) && Link.Field() && !Link.Field()->IsValidChar(Key)) {
        QApplication::beep();
        Key = 0;
    }
}

TMemoFieldView memoFieldView(const TFieldDataLink& Link, bool AutoDisplay, bool MemoLoaded, bool Focused) {
    TField* field = Link.Field();
    if (!field) return {};
    if (field->IsBlob()) {
        // Load comes with empty Text and Loaded false, which leaves the fetch of the blob to the
        // caller.
        if (AutoDisplay || (Link.Editing() && MemoLoaded)) return {.Load = true, .Text = {}};
        return {.Text = "(" + field->DisplayLabel() + ")"};
    }
    return {.Text = Focused && Link.CanModify() ? field->Text() : field->DisplayText(), .Loaded = true};
}

bool editFieldOnKey(TFieldDataLink& Link, char& Key) {
    if (changesText(Key)) {
        // Zeroing the key stops the edit from inserting it when the dataset cannot go into edit.
        if (!Link.Edit()) Key = 0;
    } else if (Key == VK_ESCAPE) {
        // Reset goes through RecordChanged, which redisplays the field and clears modified_.
        Link.Reset();
        return true;
    }
    return false;
}

void updateRecordOnExit(TWinControl* Control, TFieldDataLink& Link, const std::function<void()>& Refused) {
    try {
        Link.UpdateRecord();
    } catch (...) {
        if (Refused) Refused();
        // Focus goes back before the rethrow, so the user stays on the refused value.
        if (Control->CanFocus()) Control->SetFocus();
        throw;
    }
}

// The schedule item dialog: one item of the schedule window's table, its
// time, time to allot, date, resource, patient and note.
#include <cctype>
#include <cmath>

#include "controls/DBKing.h"
#include "controls/ControlKit.h"
#include "controls/KingPop.h"
#include "controls/qmdblook.h"
#include "data/DbTables.h"
#include "data/Fields.h"
#include "patients/Schedule.h"
#include "ui/DBCtrls.h"
#include "ui/Dialogs.h"
#include "ui/FormHandlers.h"
#include "ui/FormKit.h"
#include "ui/StdCtrls.h"
#include "xbase/Qmtable.h"

namespace {

// A time is six characters: two hour digits, a colon, two minute digits and A or P, as in
// "10:30A".
constexpr int TimeLength = 6;
// An allotment is five characters, as in "00:15".
constexpr int AllotLength = 5;
constexpr int NoteLength = 35;
constexpr int RowHeight = 21;
// What the time boxes take: their hints, and said when they refuse what was typed.
constexpr const char* TimeForm = "Type a time like 10:30A.";
constexpr const char* AllotForm = "Type a time to allot like 00:15 for 15 minutes.";

// Puts an "ID" caption at Left with a read-only, greyed edit 22 pixels to its right. The edit is
// left out of tab order, and its field is filled only by the lookup's close-up.
TDBEdit* readOnlyID(TWinControl* Parent, int Left, int Top, TDataSource* Source, const char* Field) {
    FormLayout::caption(Parent, Left, Top, "ID");
    auto* edit = placeBound<TDBEdit>(Parent, Left + 22, Top, 80, RowHeight, Source, Field);
    edit->SetReadOnly(true);
    edit->SetColor(clBtnFace);
    edit->SetTabStop(false);
    return edit;
}

// Both lookups show RECNAME in the box, list name and ID columns, and write the chosen name into
// Field of the item.
TQmDBLookupCombo* lookup(TWinControl* Parent, int Top, TQmTable* Table, TDataSource* Source, const char* Field) {
    return placeLookupCombo(Parent, 104, Top, 220, Table, "RECNAME", {"RECNAME\t30\tName", "ID\t10\tID"}, Source,
                            Field);
}

// Reads two characters as a number, taking a leading space as 0: " 9" gives 9 and "10" gives 10.
// "1 " and "a5" give false. Text must hold at least two characters.
bool twoDigits(const std::string& Text, int& Value) {
    const char high = Text[0] == ' ' ? '0' : Text[0];
    if (!std::isdigit(static_cast<unsigned char>(high)) || !std::isdigit(static_cast<unsigned char>(Text[1])))
        return false;
    Value = (high - '0') * 10 + (Text[1] - '0');
    return true;
}

// Puts the ID of the record chosen in Chosen into the item's Field.
void takeChosenID(TQmTable* Items, TQmTable* Chosen, const char* Field) {
    Items->Edit();
    // The ID is taken from the record Chosen currently stands on.
    Items->FieldByName(Field)->SetAsFloat(Chosen->FieldByName("ID")->AsFloat());
}

}  // namespace

TScheduleItemDlg::TScheduleItemDlg(TComponent* AOwner, TScheduleDlg* Schedule)
    : TForm(AOwner), schedule_(Schedule) {
    frameDialog(this, "Edit Schedule Item");
    SetClientWidth(440);
    SetClientHeight(236);
    // Every bound control edits the schedule window's current ScheduleTable record in place; the
    // dialog has no table of its own.
    TDataSource* items = schedule_->ScheduleSource;

    FormLayout::caption(this, 12, 12, "Time");
    TimeDBEdit = placeBound<TDBEdit>(this, 104, 12, 70, RowHeight, items, "TIME");
    TimeDBEdit->SetMaxLength(TimeLength);
    TimeDBEdit->SetHint(TimeForm);
    TimeDBEdit->SetShowHint(true);
    TimeDBEdit->SetInputHelp(TimeForm);
    FormLayout::caption(this, 190, 12, "Time to Allot");
    AllotDBEdit = placeBound<TDBEdit>(this, 280, 12, 60, RowHeight, items, "ALLOT");
    AllotDBEdit->SetMaxLength(AllotLength);
    AllotDBEdit->SetHint(AllotForm);
    AllotDBEdit->SetShowHint(true);
    AllotDBEdit->SetInputHelp(AllotForm);

    FormLayout::caption(this, 12, 44, "Date");
    KingPopup1 = new TKingPopup(this);
    DateDBKingDlg = placeBound<TDBKingDlg>(this, 104, 44, 100, RowHeight, items, "DATE");
    DateDBKingDlg->SetTabStop(false);

    FormLayout::caption(this, 12, 76, "Resource");
    ResourceDBLookupCombo = lookup(this, 76, schedule_->ResourceTable, items, "RESOURCE");
    ResourceIDDBEdit = readOnlyID(this, 332, 76, items, "RESOURCEID");
    // Choosing a resource also fills RESOURCEID through the close-up handler.
    ResourceDBLookupCombo->OnCloseUp = [this](TObject* Sender, TQmTable* Table, TDataSet* Fill, bool Modified) {
        ResourceDBLookupComboCloseUp(Sender, Table, Fill, Modified);
    };
    FormLayout::caption(this, 12, 108, "Patient");
    ClientDBLookupCombo = lookup(this, 108, schedule_->PatientTable, items, "CLIENT");
    ClientIDDBEdit = readOnlyID(this, 332, 108, items, "CLIENT_ID");
    ClientDBLookupCombo->OnCloseUp = [this](TObject* Sender, TQmTable* Table, TDataSet* Fill, bool Modified) {
        ClientDBLookupComboCloseUp(Sender, Table, Fill, Modified);
    };

    FormLayout::caption(this, 12, 140, "Note");
    NoteDBEdit = placeBound<TDBEdit>(this, 104, 140, 320, RowHeight, items, "NOTE");
    NoteDBEdit->SetMaxLength(NoteLength);

    // The OK button is centred: (440 - 75) / 2 puts it at 182.
    BitBtn1 = place<TBitBtn>(this, (ClientWidth() - 75) / 2, 192, 75, 25, "OK");
    BitBtn1->SetDefault(true);
    bindEvent(BitBtn1->OnClick, this, &TScheduleItemDlg::BitBtn1Click);
    SetActiveControl(TimeDBEdit);
    bindFormHandlers(this);
}

void TScheduleItemDlg::ResourceDBLookupComboCloseUp(TObject*, TQmTable*, TDataSet*, bool Modified) {
    // The ID is copied only when the choice changed, so closing the list without picking keeps the
    // stored ID.
    if (Modified)
        takeChosenID(schedule_->ScheduleTable, schedule_->ResourceTable, "RESOURCEID");
}

void TScheduleItemDlg::ClientDBLookupComboCloseUp(TObject*, TQmTable*, TDataSet*, bool Modified) {
    if (Modified)
        takeChosenID(schedule_->ScheduleTable, schedule_->PatientTable, "CLIENT_ID");
}

bool TScheduleItemDlg::IsClockTime(const std::string& Time) {
    // A blank time is allowed; with the mask's blanks trimmed, an untyped time reads as ":" and
    // counts as no time.
    if (Trim(Time).empty() || Trim(Time) == ":")
        return true;
    // The length and colon checks come first so the substr and index reads below stay within the
    // six characters.
    if (Time.size() != TimeLength || Time[2] != ':')
        return false;
    int hours = 0, minutes = 0;
    if (!twoDigits(Time.substr(0, 2), hours) || !twoDigits(Time.substr(3, 2), minutes))
        return false;
    const char half = static_cast<char>(std::toupper(static_cast<unsigned char>(Time[5])));
    // "10:30A" passes, and " 9:05p" passes as hours 9 with a lowercase half. "13:00P" fails, and
    // "00:15A" fails with hours 0.
    return hours >= 1 && hours <= 12 && minutes <= 59 && (half == 'A' || half == 'P');
}

void TScheduleItemDlg::BitBtn1Click(TObject* Sender) {
    bool canClose = true;
    // OK runs the same check as closing the window, and sets the result only when the time passes.
    FormCloseQuery(Sender, canClose);
    if (canClose)
        SetModalResult(mrOk);
}

void TScheduleItemDlg::FormCloseQuery(TObject*, bool& CanClose) {
    // What is typed reaches the record first, so a refused time stays to be corrected.
    TDataSet* items = schedule_->ScheduleTable;
    if (items->State() == dsEdit || items->State() == dsInsert)
        items->UpdateRecord();
    const std::string time = items->FieldByName("TIME")->AsString();
    if (IsClockTime(time))
        return;
    // The close is refused and focus returns to the time box. The record stays in edit with the
    // typed value for correction.
    CanClose = false;
    ShowMessage(time + " is not a clock time. " + TimeForm);
    if (TimeDBEdit->CanFocus())
        TimeDBEdit->SetFocus();
}

/*
 * Builds one lookup-list window from a TListDescriptor and runs every list through it. The
 * constructor lays out the search edit, the sort combo, one grid and the buttons, and binds their
 * events. FormCreate then opens the list's own cursor if it has one, sets the starting order and
 * repairs a blank first key. Table() and Engine() return the own cursor when one exists, otherwise
 * the data module's table and engine. The search, sort and button handlers all act through those
 * two. Enter, double click and the Edit button go through act(), and New and Delete go to the
 * LookupListActions functions.
 */
#include "app/LookupList.h"

#include "app/AppUtils.h"
#include "app/DataModule.h"
#include "app/FormOpener.h"
#include "app/LookupListActions.h"
#include "base/SysUtils.h"
#include "controls/Qmdbgrid.h"
#include "data/DbTables.h"
#include "data/Fields.h"
#include "ui/Application.h"
#include "ui/DBCtrls.h"
#include "ui/FormHandlers.h"
#include "ui/FormKit.h"
#include "ui/HourGlass.h"
#include "ui/MessageBeep.h"
#include "ui/StdCtrls.h"
#include "xbase/Qmqbe.h"
#include "xbase/Qmtable.h"
#include "xbase/Xbase.h"
#include "xbase/Xbtable.h"

TLookupListForm::TLookupListForm(TComponent* AOwner, const TListDescriptor& Descriptor)
    : TForm(AOwner), descriptor_(Descriptor) {
    SetCaption(descriptor_.Caption);
    SetBounds(0, 0, 460, 330);
    SetPosition(poScreenCenter);

    Edit1 = place<TEdit>(this, 8, 8, 249, 21);
    Edit1->SetCharCase(ecUpperCase);
    Edit1->SetHint("Incremental Search Field");
    Edit1->SetShowHint(true);
    SortComboBox = place<TComboBox>(this, 264, 8, 180, 21);
    SortComboBox->SetStyle(csDropDown);
    SortComboBox->SetHint("Change Sort Order");
    SortComboBox->SetShowHint(true);
    SortComboBox->SetTabStop(false);
    for (const TSortChoice& choice : descriptor_.Sorts)
        SortComboBox->Items()->Add(choice.Text);

    // The own cursor is made only when the data module gives the list a source. Without
    // DataModule1 or Source the grid gets a null source, and Table() then falls back to the
    // descriptor's Table function.
    TDataSource* source = DataModule1 && descriptor_.Source ? descriptor_.Source(*DataModule1) : nullptr;
    if (descriptor_.OwnCursor && source)
        source = makeOwnCursor(*descriptor_.Table(*DataModule1));
    // One option set serves both grid kinds. dgRowSelect with dgAlwaysShowSelection keeps the
    // current record highlighted even while the search edit has the focus.
    const TQmDBGridOptions options{dgTitles,  dgIndicator,          dgColumnResize,  dgColLines,   dgRowLines,
                                   dgTabs,    dgRowSelect,          dgAlwaysShowSelection, dgConfirmDelete,
                                   dgCancelOnExit};
    if (descriptor_.Grid == TListGrid::PlainGrid) {
        DBGrid1 = place<TDBGrid>(this, 8, 36, 436, 216);
        DBGrid1->SetOptions(options);
        DBGrid1->SetDataSource(source);
    } else {
        // A TQmDBGrid takes its columns from the descriptor's "field TAB width TAB title" lines.
        // It is kept in AccountDBGrid for AccountGrid lists and in qmDBGrid1 otherwise, so exactly
        // one of the three grid pointers is set.
        TQmDBGrid* grid = place<TQmDBGrid>(this, 8, 36, 436, 216);
        grid->SetOptions(options);
        for (const std::string& line : descriptor_.Columns)
            grid->Selected()->Add(line);
        grid->SetDataSource(source);
        (descriptor_.Grid == TListGrid::AccountGrid ? AccountDBGrid : qmDBGrid1) = grid;
    }
    Grid()->SetName(DBGrid1 ? "DBGrid1" : AccountDBGrid ? "AccountDBGrid" : "qmDBGrid1");

    // The buttons in a row under the grid; a hidden button leaves no gap.
    int left = 8;
    // Each button is 80 wide and advances the next by 88 only when visible. For example, with New
    // shown, Edit hidden and Delete shown: New sits at 8, Edit at 96 unseen, and Delete also at
    // 96.
    auto button = [&](const char* Name, const std::string& Caption, TButtonShown Shown) {
        auto* made = place<TButton>(this, left, 264, 80, 25, Caption);
        made->SetName(Name);
        made->SetVisible(Shown.Visible);
        made->SetEnabled(Shown.Enabled);
        if (Shown.Visible)
            left += 88;
        return made;
    };
    const bool printList = descriptor_.PrintButton;
    NewButton = button("NewButton", "&New", descriptor_.NewButton);
    EditButton = button("EditButton", "&Edit", descriptor_.EditButton);
    DeleteButton = button("DeleteButton", "&Delete", descriptor_.DeleteButton);
    if (descriptor_.Select)
        SelectButton = button("SelectButton", "&Select", {});
    // Advanced and Print share a slot, so a list with a print button never gets Advanced even when
    // AdvancedButton is set.
    if (descriptor_.AdvancedButton && !printList)
        AdvancedSearchButton = button("AdvancedSearchButton", "&Advanced", {});
    if (printList)
        BitBtn1 = button("BitBtn1", "&Print", {});

    bindEvent(Edit1->OnChange, this, &TLookupListForm::Edit1Change);
    bindEvent(Edit1->OnKeyPress, this, &TLookupListForm::Edit1KeyPress);
    bindEvent(SortComboBox->OnChange, this, &TLookupListForm::SortComboBoxChange);
    bindEvent(SortComboBox->OnKeyPress, this, &TLookupListForm::SortComboBoxKeyPress);
    bindEvent(Grid()->OnDblClick, this, &TLookupListForm::qmDBGrid1DblClick);
    bindEvent(Grid()->OnKeyDown, this, &TLookupListForm::qmDBGrid1KeyDown);
    if (DBGrid1)
        bindEvent(DBGrid1->OnDeleteRecord, this, &TLookupListForm::gridDeleteRecord);
    else
        bindEvent((AccountDBGrid ? AccountDBGrid : qmDBGrid1)->OnDeleteRecord, this,
                  &TLookupListForm::gridDeleteRecord);
    bindEvent(NewButton->OnClick, this, &TLookupListForm::NewButtonClick);
    bindEvent(EditButton->OnClick, this, &TLookupListForm::EditButtonClick);
    bindEvent(DeleteButton->OnClick, this, &TLookupListForm::DeleteButtonClick);
    if (SelectButton)
        bindEvent(SelectButton->OnClick, this, &TLookupListForm::SelectButtonClick);
    if (AdvancedSearchButton)
        bindEvent(AdvancedSearchButton->OnClick, this, &TLookupListForm::AdvancedSearchButtonClick);
    if (BitBtn1)
        bindEvent(BitBtn1->OnClick, this, &TLookupListForm::BitBtn1Click);
    bindFormHandlers(this);
}

TLookupListForm::~TLookupListForm() = default;

// The own table, source and engine are owned by the form and freed with it. The table copies the
// shared table's database, type and file name, but it is opened later, in FormCreate, not here.
TDataSource* TLookupListForm::makeOwnCursor(const TTable& Shared) {
    ownTable_ = new TQmTable(this);
    ownTable_->SetDatabaseName(Shared.DatabaseName());
    ownTable_->SetTableType(Shared.TableType());
    ownTable_->SetTableName(Shared.TableName());
    auto* source = new TDataSource(this);
    source->SetDataSet(ownTable_);
    ownEngine_ = new TXbase(this);
    ownEngine_->SetDataSource(source);
    return source;
}

// Called before any start or sort code so that setOrder, which skips inactive tables, has an open
// table to act on.
void TLookupListForm::openOwnCursor() {
    ownTable_->Open();
    // Its numbers shown as the data module's table shows them (money with two decimals).
    const TTable* shared = descriptor_.Table(*DataModule1);
    for (int i = 0; i < ownTable_->FieldCount(); ++i) {
        auto* own = dynamic_cast<TNumericField*>(ownTable_->Fields()[i]);
        // Fields are matched by name, and only when both sides are numeric. A field missing from
        // the shared table keeps its default format.
        auto* like = own ? dynamic_cast<const TNumericField*>(shared->FindField(own->FieldName())) : nullptr;
        if (like)
            own->SetDisplayFormat(like->DisplayFormat());
    }
}

TTable* TLookupListForm::Table() const {
    if (ownTable_)
        return ownTable_;
    return DataModule1 && descriptor_.Table ? descriptor_.Table(*DataModule1) : nullptr;
}

TXbase* TLookupListForm::Engine() const {
    if (ownEngine_)
        return ownEngine_;
    return DataModule1 && descriptor_.Engine ? descriptor_.Engine(*DataModule1) : nullptr;
}

TCustomGrid* TLookupListForm::Grid() const {
    if (DBGrid1)
        return DBGrid1;
    return AccountDBGrid ? AccountDBGrid : qmDBGrid1;
}

bool TLookupListForm::empty() const {
    TTable* table = Table();
    return !table || !table->Active() || table->IsEmpty();
}

// A missing or closed table makes this a no-op, so start and sort choices are safe to run before
// data is open.
void TLookupListForm::setOrder(const std::string& Tag, bool Last) {
    TTable* table = Table();
    if (!table || !table->Active())
        return;
    table->SetIndexName(Tag);
    if (Last)
        table->Last();
    else
        table->First();
}

void TLookupListForm::FormCreate(TObject*) {
    if (ownTable_)
        openOwnCursor();
    if (descriptor_.SalesDetailView && DataModule1) {
        SalesDetailView = new TXbTable(this);
        SalesDetailView->SetDatabaseName(DataModule1->DataDirectory);
        SalesDetailView->SetTableName("SALESDTL.DBF");
        // With its index file, or the tag "ItemNo" is not there to seek on.
        SalesDetailView->SetTableType(ttSXNSX);
        SalesDetailView->SetReadOnly(true);
        SalesDetailView->SetIndexName("ItemNo");
        SalesDetailView->Open();
    }
    // A Start handler replaces StartTag and StartLast entirely.
    if (descriptor_.Start) {
        descriptor_.Start(*this);
    } else if (!descriptor_.StartTag.empty()) {
        setOrder(descriptor_.StartTag, descriptor_.StartLast);
    }
    const std::string text = descriptor_.StartSortText.empty() && !descriptor_.Sorts.empty()
                                 ? descriptor_.Sorts.front().Text
                                 : descriptor_.StartSortText;
    // The combo text is set only when still empty, so text put there by a Start handler survives.
    if (SortComboBox->Text().empty())
        SortComboBox->SetText(text);
    if (!descriptor_.RepairBlankField.empty())
        repairBlankFirst();
}

// A blank key sorts first; it gets the name new records carry.
void TLookupListForm::repairBlankFirst() {
    // Works on whichever record comes first in the order FormCreate just set.
    TTable* table = Table();
    if (empty())
        return;
    table->First();
    TField* field = table->FieldByName(descriptor_.RepairBlankField);
    if (!TrimBlanks(field->AsString()).empty())
        return;
    // The save goes through the engine when there is one, else through a plain Post.
    table->Edit();
    field->SetAsString("<new>");
    if (TXbase* engine = Engine())
        engine->Commit();
    else
        table->Post();
    // Editing the key moves the record within the index, so the list returns to the new first
    // record.
    table->First();
}

void TLookupListForm::FormShow(TObject*) {
    if (descriptor_.LastWhenShown && !empty())
        Table()->Last();
}

void TLookupListForm::FormActivate(TObject*) {
    TTable* table = Table();
    // A table a window edits is not refreshed: the refresh would end the
    // edit, storing what is typed there without that window's OK.
    auto refreshBrowsing = [](TTable* Shown) {
        // Only a table in dsBrowse is refreshed, so an insert or edit in progress is left alone.
        if (Shown && Shown->Active() && Shown->State() == dsBrowse)
            Shown->Refresh();
    };
    switch (descriptor_.Activation) {
    case TListActivation::Nothing:
        return;
    case TListActivation::AccountsToName:
        setOrder("Name", false);
        break;
    case TListActivation::PatientsToName:
        // The tag switches to RecName only while browsing, then falls into the common refresh.
        if (table && table->Active() && table->State() == dsBrowse)
            table->SetIndexName("RecName");
        [[fallthrough]];
    case TListActivation::Refresh:
        refreshBrowsing(table);
        break;
    case TListActivation::RefreshPatients:
        // Refreshes the data module's patient table whatever table the list itself shows.
        refreshBrowsing(DataModule1 ? DataModule1->PatientTable : nullptr);
        break;
    }
    Grid()->Invalidate();
}

void TLookupListForm::FormClose(TObject*, TCloseAction& Action) {
    // Closing runs while SalesDetailView is still open. caFree then destroys the form with
    // everything it owns.
    if (descriptor_.Closing)
        descriptor_.Closing(*this);
    if (SalesDetailView)
        SalesDetailView->Close();
    Action = caFree;
}

void TLookupListForm::Edit1Change(TObject*) {
    TXbase* engine = Engine();
    TTable* table = Table();
    if (!engine || !table || !table->Active())
        return;
    const std::string tag = table->IndexName();
    std::string key = TrimBlanks(Edit1->Text());
    // With PaddedIdSearch on, tag "ID" seeks the trimmed text padded left to 10 by
    // AppUtils::PadLeft. Any other tag seeks Edit1's text untrimmed. Without the flag, the trimmed
    // text is used.
    if (descriptor_.PaddedIdSearch)
        key = SameText(tag, "ID") ? AppUtils::PadLeft(key, 10) : Edit1->Text();
    const bool found = engine->Seek(key);
    // Beeps only for a failed seek. An empty BeepTag makes every tag beep; otherwise only a
    // case-blind match with the current tag does.
    const bool beepHere = descriptor_.BeepTag.empty() || SameText(tag, descriptor_.BeepTag);
    if (!found && beepHere)
        MessageBeep(0);
}

void TLookupListForm::Edit1KeyPress(TObject*, char& Key) {
    if (Key == VK_RETURN) {
        // Clearing Key swallows the Enter so the edit does not act on it too.
        Key = 0;
        act(descriptor_.EnterInEdit);
    }
}

void TLookupListForm::chooseSort(const std::string& Text) {
    // A descriptor's Sort handler takes over completely. Its result is not checked here, and the
    // Sorts table is not consulted.
    if (descriptor_.Sort) {
        descriptor_.Sort(*this, Text);
    } else {
        // The first choice whose text matches case-blind wins; text matching no choice leaves the
        // order unchanged.
        for (const TSortChoice& choice : descriptor_.Sorts)
            if (SameText(choice.Text, Text)) {
                setOrder(choice.Tag, choice.Last);
                break;
            }
    }
    // Clearing the search applies after any sort, handled or not.
    if (descriptor_.SortClearsSearch) {
        Edit1->SetText("");
        if (Edit1->CanFocus())
            Edit1->SetFocus();
    }
}

void TLookupListForm::SortComboBoxChange(TObject*) { chooseSort(SortComboBox->Text()); }

void TLookupListForm::SortComboBoxKeyPress(TObject*, char& Key) {
    // A lower-case letter is raised to upper case to compare with TSortChoice::Key; for example
    // 'n' becomes 'N'. A key matching no choice passes through to the combo untouched.
    const char letter = char(Key >= 'a' && Key <= 'z' ? Key - 'a' + 'A' : Key);
    for (const TSortChoice& choice : descriptor_.Sorts)
        if (choice.Key != 0 && choice.Key == letter) {
            // The letter is consumed, and the order changes at once through chooseSort rather than
            // waiting for the combo's change event.
            Key = 0;
            SortComboBox->SetText(choice.Text);
            chooseSort(choice.Text);
            return;
        }
}

void TLookupListForm::qmDBGrid1DblClick(TObject*) { act(descriptor_.DoubleClick); }

void TLookupListForm::qmDBGrid1KeyDown(TObject*, Word& Key, TShiftState) {
    if (Key == VK_RETURN)
        act(descriptor_.EnterInGrid);
}

void TLookupListForm::act(TListAction Action) {
    switch (Action) {
    case TListAction::Nothing:
        break;
    case TListAction::Info:
        ShowInfo();
        break;
    case TListAction::Select:
        // Select goes through SelectButtonClick, so Enter or a double click can select even on a
        // list with no Select button, as long as the descriptor has a Select handler.
        SelectButtonClick(this);
        break;
    case TListAction::Print:
        printStatement();
        break;
    }
}

void TLookupListForm::NewButtonClick(TObject*) {
    // newListRecord and deleteListRecord choose their behaviour from descriptor_.New and
    // descriptor_.Delete. Delete is also skipped when the table has no record.
    if (descriptor_.New != TListNew::None)
        newListRecord(*this);
}

void TLookupListForm::EditButtonClick(TObject*) { ShowInfo(); }

void TLookupListForm::DeleteButtonClick(TObject*) {
    if (descriptor_.Delete != TListDelete::None && !empty())
        deleteListRecord(*this);
}

// The grid deletes as the list's Delete does, with its question and
// refusals; a list whose Delete is hidden or disabled deletes nothing.
void TLookupListForm::gridDeleteRecord(TObject* Sender) {
    if (DeleteButton->Visible() && DeleteButton->Enabled())
        DeleteButtonClick(Sender);
}

void TLookupListForm::SelectButtonClick(TObject*) {
    if (descriptor_.Select && !empty())
        descriptor_.Select(*this);
}

void TLookupListForm::AdvancedSearchButtonClick(TObject*) {
    OpenForm(this, {.ClassName = "TAdvancedSearchForm", .Caption = "Advanced Search", .Style = osModal});
}

void TLookupListForm::BitBtn1Click(TObject*) { printStatement(); }

void TLookupListForm::printStatement() {
    if (empty())
        return;
    // The statement reads the data module's patient: the pick, for the run.
    if (ownEngine_)
        descriptor_.Engine(*DataModule1)->Go(ownEngine_->RecNo());
    OpenForm(this, {.ClassName = "TStatementWalkoutReport", .Caption = "Statement", .Style = osHidden});
}

void TLookupListForm::ShowInfo() {
    if (descriptor_.InfoClass.empty() || empty())
        return;
    {
        // The hourglass lasts only while the info form opens. That form is owned by the list's
        // owner, not by the list.
        THourGlass hourGlass;
        OpenForm(Owner(), {.ClassName = descriptor_.InfoClass,
                           .Caption = descriptor_.Caption,
                           .Style = descriptor_.InfoModal ? osModal : osShow});
        if (descriptor_.InfoBackToName) {
            if (TTable* table = Table(); table && table->Active())
                table->SetIndexName("RecName");
            SortComboBox->SetText("Name");
        }
    }
    // After a modal info dialog the list selects the current record unless its trimmed RecName is
    // "<new>". This reads the RecName field directly, so it applies only to tables that have one.
    if (descriptor_.InfoModal && !empty()) {
        if (SelectButton && SelectButton->CanFocus())
            SelectButton->SetFocus();
        if (TrimBlanks(Table()->FieldByName("RecName")->AsString()) != "<new>")
            SelectButtonClick(this);
    }
}

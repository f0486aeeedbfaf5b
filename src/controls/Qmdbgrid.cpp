/*
 * Extends the data grid with per-field cell editors read from the data set's control-type lines.
 * Check-box columns are drawn and toggled in place, memo columns show their first line and open a
 * memo dialog, and combo controls found on the form are placed over the current cell.
 * applySelected runs when the link activates or the memo attributes change: it purges stale field
 * entries, applies the selected fields, and on its first pass binds the named controls. DrawCell
 * chooses a check box, an embedded control or text for each cell. placeEmbedded and hideEmbedded
 * share shown_, shownCell_ and the saved alignments, while the key and mouse handlers route F2,
 * Space, Alt+Down and clicks to these editors.
 */
#include "controls/Qmdbgrid.h"

#include <algorithm>
#include <utility>

#include "base/FlagScope.h"
#include "base/PropertySetter.h"
#include "base/SysUtils.h"
#include "controls/Qmdbcomb.h"
#include "data/Fields.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/RepaintingSetter.h"
#include "xbase/Qmquery.h"
#include "xbase/Qmtable.h"

namespace {
// Side of the drawn check box in pixels; the check mark's offsets, up to 8, stay inside it.
constexpr int kCheckBoxSize = 10;
// Most bytes read from a memo when looking for its first line.
constexpr int kMemoPeek = 255;
inline const std::string kMemoPlaceholder = "(Memo)";

// Splits at every separator and keeps empty items. For example, "a;;b" gives three items, and an
// empty line gives one empty item.
std::vector<std::string> splitItems(const std::string& Line, char Separator) {
    std::vector<std::string> items;
    size_t start = 0;
    while (true) {
        size_t at = Line.find(Separator, start);
        items.push_back(Line.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return items;
}

// ---- the "Combo" kind

class ComboKind : public TQmBoundCellEditorKind<TQmDBComboBox> {
public:
    // The name the control lines carry as their second item; checkControlTypes counts every other
    // found kind as a lookup combo.
    std::string Kind() const override { return "Combo"; }
    void ShowText(TWinControl* Control, const std::string& Text) const override {
        TQmDBComboBox* combo = bound(Control);
        // A drop-down-list combo can show only listed items, so the text selects the matching
        // entry instead of being set.
        if (combo->Style() == csDropDownList)
            combo->SetItemIndex(combo->Items()->IndexOf(Text));
        else
            combo->SetText(Text);
    }
    void DropDown(TWinControl* Control, Word& Key, TShiftState) const override {
        TQmDBComboBox* combo = bound(Control);
        if (combo->CanFocus()) combo->SetFocus();
        combo->SetDroppedDown(true);
        // Zeroing Key reports the key as consumed by the combo.
        Key = 0;
    }
    // Rows get five extra pixels instead of the grid's two, and text is lowered by three, so rows
    // line up with the combo's height.
    int RowHeightExtra() const override { return 5; }
    int TextTop() const override { return 3; }
};

// Built on first use, holding only the Combo kind until other kinds are registered.
std::vector<std::unique_ptr<TQmCellEditorKind>>& kinds() {
    static std::vector<std::unique_ptr<TQmCellEditorKind>> registered = [] {
        std::vector<std::unique_ptr<TQmCellEditorKind>> start;
        start.push_back(std::make_unique<ComboKind>());
        return start;
    }();
    return registered;
}
}  // namespace

// A kind whose name is already registered replaces the old entry in place, so names stay unique; a
// new name is appended.
void registerCellEditorKind(std::unique_ptr<TQmCellEditorKind> Kind) {
    for (auto& k : kinds())
        if (k->Kind() == Kind->Kind()) {
            k = std::move(Kind);
            return;
        }
    kinds().push_back(std::move(Kind));
}

// Matches the name exactly and returns nullptr when there is none, which checkControlTypes treats
// as a line to skip.
const TQmCellEditorKind* findCellEditorKind(const std::string& Kind) {
    for (auto& k : kinds())
        if (k->Kind() == Kind) return k.get();
    return nullptr;
}

// ---------------------------------------------------------------- TQmMemoDialog

TQmMemoDialog::TQmMemoDialog(TComponent* AOwner) : TComponent(AOwner) { dataLink_.SetControl(this); }

// Detaches the link from its data source before the dialog goes away.
TQmMemoDialog::~TQmMemoDialog() { dataLink_.SetDataSource(nullptr); }

bool TQmMemoDialog::Execute() {
    TRect bounds = Rect(dlgLeft_, dlgTop_, dlgLeft_ + dlgWidth_, dlgTop_ + dlgHeight_);
    TForm* owner = Screen->ActiveForm();
    // mViewOnly selects the read-only viewer; otherwise the editor runs, and its result is
    // returned.
    if (memoAttributes_.Contains(mViewOnly))
        return MemoView(owner, DataSource(), DataField(), bounds, &font_, caption_, memoAttributes_);
    return MemoEdit(owner, DataSource(), DataField(), bounds, &font_, caption_, memoAttributes_);
}

// ---------------------------------------------------------------- TQmDBGrid

TQmDBGrid::TQmDBGrid(TComponent* AOwner) : TQmCustomDBGrid(AOwner) {}

TQmDBGrid::~TQmDBGrid() = default;

void TQmDBGrid::SetMemoAttributes(TQmMemoAttributes Value) {
    // The callback re-applies the selected fields to the data set so that the new memo attributes
    // take effect.
    setThen(memoAttributes_, Value, [this] { applySelected(); });
}

void TQmDBGrid::SetTitleAlignment(TAlignment Value) { repaintWith(this, titleAlignment_, Value); }

void TQmDBGrid::SetFixedCols(int Value) {
    // A negative count is refused with a warning, and the old value stays. SetColumnAttributes
    // adds the indicator column when it applies the count.
    if (Value < 0) {
        MessageDlg(SInvalidFixedCols, mtWarning, {mbOK});
        return;
    }
    fixedCols_ = Value;
    LayoutChanged();
}

void TQmDBGrid::SetTitleLines(int Value) {
    // A value below one is ignored silently. drawTitle divides the title height by this count, so
    // it must never reach zero.
    if (Value < 1) return;
    titleLines_ = Value;
    LayoutChanged();
}

bool TQmDBGrid::editingAllowed() const { return Options().Contains(dgEditing) && !ReadOnly(); }

// ---- column list and control types

void TQmDBGrid::LinkActive(bool Value) {
    // Selected fields are applied before the base reacts to the link going active, so the base
    // sees the purged, selected field list.
    if (Value) applySelected();
    TQmCustomDBGrid::LinkActive(Value);
}

void TQmDBGrid::applySelected() {
    // applying_ blocks re-entry while the fields change, and without a data set nothing is done.
    if (applying_ || !DataSource() || !DataSource()->DataSet()) return;
    TDataSet* ds = DataSource()->DataSet();
    // Any other kind of data set is rejected, and the grid detaches from its source.
    if (!Qmqbe::IsQmDataSet(ds)) {
        MessageDlg(SQmGridNeedsQmDataSet, mtError, {mbOK});
        SetDataSource(nullptr);
        return;
    }
    {
        TFlagScope busy(applying_);
        checkControlTypes();
        ds->DisableControls();
        // Controls stay disabled through the purge and the apply. The catch re-enables them before
        // rethrowing, so a failure does not leave them disabled.
        try {
            if (auto* table = dynamic_cast<TQmTable*>(ds)) table->PurgeMissingFieldEntries();
            if (auto* query = dynamic_cast<TQmQuery*>(ds)) query->PurgeMissingFieldEntries();
            if (auto* qbe = dynamic_cast<TQmQBE*>(ds)) qbe->PurgeMissingFieldEntries();
            bool calculated = false;
            // Any calculated field blocks applying the selection; once one is found, Calculated is
            // no longer called.
            for (int i = 0; i < ds->FieldCount(); ++i) calculated = calculated || ds->Fields()[i]->Calculated();
            if (selected_.Count() > 0 && !calculated) Qmqbe::ApplySelectedFields(ds, selected_);
        } catch (...) {
            ds->EnableControls();
            throw;
        }
        ds->EnableControls();
    }
    appliedOnce_ = true;
}

void TQmDBGrid::checkControlTypes() {
    // Only the first call scans the control lines; later calls return at once.
    if (controlTypesChecked_) return;
    controlTypesChecked_ = true;
    hasCombo_ = hasLookupCombo_ = false;
    // Each line reads field;kind;control. For example, "Name;Combo;cbName" binds the form's
    // control cbName to the field Name.
    TStringList* lines = Qmqbe::GetDataSetControlType(DataSource()->DataSet());
    if (!lines) return;
    TComponent* form = GetParentForm(this);
    // Controls are searched on the parent form, or on the owner when there is no form.
    if (!form) form = Owner();
    for (int i = 0; i < lines->Count(); ++i) {
        std::vector<std::string> items = splitItems(lines->Strings(i), ';');
        // A combo line needs its control's name; a shorter one is ignored.
        if (items.size() < 3) continue;
        const TQmCellEditorKind* kind = findCellEditorKind(items[1]);
        if (!kind) continue;
        TWinControl* control = kind->FindControl(form, items[2]);
        if (!control) continue;
        (items[1] == "Combo" ? hasCombo_ : hasLookupCombo_) = true;
        auto known = std::find_if(attached_.begin(), attached_.end(),
                                  [&](const Attached& a) { return a.Control == control; });
        // A control already bound to another field is reported only in an editable grid. It is
        // rebound to the new field either way, and the message names the old field through
        // BoundField.
        if (editingAllowed() && known != attached_.end() && known->FieldName != items[0])
            MessageDlg("Combobox " + control->Name() + " is attached twice to the grid " + Name() + " on field " +
                           items[0] + " and " + kind->BoundField(control) + ".",
                       mtWarning, {mbOK});
        // The control stays hidden until placeEmbedded shows it over the current cell.
        control->Hide();
        kind->Bind(control, DataSource(), items[0]);
        control->SetFont(*Font());
        if (known != attached_.end())
            known->FieldName = items[0];
        else
            attached_.push_back({control, kind, items[0]});
    }
}

// Returns the first line for this column's field and kind that has at least MinItems items, or an
// empty vector when none does. Check boxes need 4 items (field, kind, checked value, unchecked
// value), and embedded editors need 3.
std::vector<std::string> TQmDBGrid::controlLine(int ACol, const std::string& Kind, size_t MinItems) const {
    TField* field = Fields(ACol - IndicatorOffset());
    if (!field) return {};
    TStringList* lines = Qmqbe::GetDataSetControlType(field->DataSet());
    if (!lines) return {};
    for (int i = 0; i < lines->Count(); ++i) {
        std::vector<std::string> items = splitItems(lines->Strings(i), ';');
        if (items.size() < 2 || items[0] != field->FieldName() || items[1] != Kind) continue;
        if (items.size() < MinItems) continue;
        return items;
    }
    return {};
}

bool TQmDBGrid::isDataCell(int ACol, int ARow) const {
    return ACol >= IndicatorOffset() && ARow >= TitleOffset() && DataSource() &&
           Qmqbe::IsQmDataSet(DataSource()->DataSet());
}

bool TQmDBGrid::isCheckBoxCell(int ACol, int ARow) const {
    return isDataCell(ACol, ARow) && !controlLine(ACol, "CheckBox", 4).empty();
}

// Memo cells depend only on the field type, not on control lines or the kind of data set.
bool TQmDBGrid::isMemoCell(int ACol, int ARow) const {
    if (ACol < IndicatorOffset() || ARow < TitleOffset()) return false;
    TField* field = Fields(ACol - IndicatorOffset());
    return field && (field->DataType() == ftMemo || field->DataType() == ftFmtMemo);
}

// A cell counts as embedded only when a bound control names its field and a matching control line
// still exists for that kind.
const TQmDBGrid::Attached* TQmDBGrid::embeddedOf(int ACol, int ARow) const {
    if (!isDataCell(ACol, ARow)) return nullptr;
    TField* field = Fields(ACol - IndicatorOffset());
    for (const Attached& a : attached_)
        if (a.FieldName == field->FieldName() && !controlLine(ACol, a.Kind->Kind(), 3).empty()) return &a;
    return nullptr;
}

bool TQmDBGrid::IsCustomEditCell(int ACol, int ARow) {
    return isCheckBoxCell(ACol, ARow) || isMemoCell(ACol, ARow) || embeddedOf(ACol, ARow);
}

bool TQmDBGrid::CanEditShow() {
    // Asked at every data change: the grid's own state first, the cell's kind
    // (a look through its control lines) only when an editor could show.
    if (!TQmCustomDBGrid::CanEditShow()) return false;
    if (Options().Contains(dgAlwaysShowEditor) && !GridOrEditorFocused()) return false;
    return !IsCustomEditCell(Col(), Row());
}

// ---- geometry

int TQmDBGrid::dataRowHeight() {
    // Row height grows by the largest extra any attached kind asks for, at least 2. For example, a
    // 13-pixel "W" with a combo attached and row lines on gives 13 + 5 + 1 = 19, times
    // dataRowLines_.
    int extra = 2;
    for (const Attached& a : attached_) extra = std::max(extra, a.Kind->RowHeightExtra());
    int height = textHeight(*Font(), "W") + extra + (Options().Contains(dgRowLines) ? 1 : 0);
    return height * dataRowLines_;
}

int TQmDBGrid::titleRowHeight() {
    // For example, two title lines of 13 pixels give 30, plus one more on a 3D grid without row
    // lines.
    int height = titleLines_ * textHeight(*TitleFont(), "W") + 4;
    if (!Options().Contains(dgRowLines) && Ctl3D()) ++height;
    return height;
}

void TQmDBGrid::SetColumnAttributes() {
    // The base grid's fixed count includes the indicator column. It is set only while the data set
    // is open and at least one non-fixed column remains.
    int wanted = fixedCols_ + IndicatorOffset();
    if (DataSource() && DataSource()->DataSet() && DataSource()->DataSet()->Active() && wanted < ColCount() &&
        TCustomGrid::FixedCols() != wanted)
        TCustomGrid::SetFixedCols(wanted);
    TQmCustomDBGrid::SetColumnAttributes();
}

// ---- drawing

void TQmDBGrid::Paint() {
    TQmCustomDBGrid::Paint();
    // The editor an always-editing grid hid while moving (a click on another
    // row and column, a pass over an embedded editor's cell) comes back.
    if (Focused() && !userChange() && Options().Contains(dgAlwaysShowEditor) && !IsCustomEditCell(Col(), Row()))
        ShowEditor();
}

void TQmDBGrid::DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) {
    // A draw that finds an editor shown for a cell other than the current one hides it first.
    if (shown_ && !(shownCell_ == TGridCoord{Col(), Row()})) hideEmbedded();
    if (AState.Contains(gdFixed) && ARow < TitleOffset()) {
        drawTitle(ARect, ACol >= IndicatorOffset() ? Fields(ACol - IndicatorOffset()) : nullptr);
        return;
    }
    if (ACol < IndicatorOffset() || !DataLink()->Active() || ARow < TitleOffset()) {
        TQmCustomDBGrid::DrawCell(ACol, ARow, ARect, AState);
        return;
    }
    if (isDataCell(ACol, ARow)) {
        std::vector<std::string> box = controlLine(ACol, "CheckBox", 4);
        if (!box.empty()) {
            drawCheckBox(ACol, ARow, ARect, AState, box[2]);
            raisedLook(ARow, ARect);
            return;
        }
        // The editor appears only on the current cell of an editable, active grid whose cell is
        // highlighted; otherwise the field is drawn as text.
        if (const Attached* editor = embeddedOf(ACol, ARow); editor && ACol == Col() && ARow == Row()) {
            bool highlight = HighlightCell(ACol, ARow, "", AState);
            if (editingAllowed() && highlight && IsActiveControl()) {
                placeEmbedded(*editor, ARect);
                return;
            }
        }
    }
    drawDataText(ACol, ARow, ARect, AState);
}

void TQmDBGrid::drawTitle(const TRect& ARect, TField* Field) {
    TCanvas* canvas = Canvas();
    canvas->Font()->Assign(*TitleFont());
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(TitleColor());
    canvas->FillRect(ARect);
    std::string text = Field ? Field->DisplayLabel() : std::string();
    // With several title lines, each '~' in the label starts a new band. For example, "Unit~Price"
    // in a 30-pixel, two-line title draws each word in its own 15-pixel band, and parts beyond
    // titleLines_ are dropped.
    if (titleLines_ > 1 && text.find('~') != std::string::npos) {
        std::vector<std::string> parts = splitItems(text, '~');
        int band = ARect.Height() / titleLines_;
        for (int i = 0; i < static_cast<int>(parts.size()) && i < titleLines_; ++i) {
            TRect r = Rect(ARect.Left, ARect.Top + i * band, ARect.Right, ARect.Top + (i + 1) * band);
            writeText(r, 3, 1, parts[i], titleAlignment_);
        }
    } else {
        writeText(ARect, 3, 1, text, titleAlignment_);
    }
    canvas->Brush()->SetColor(clBtnHighlight);
    if (Options().Contains(dgRowLines)) canvas->FillRect(Rect(ARect.Left, ARect.Top, ARect.Right, ARect.Top + 1));
    if (Options().Contains(dgColLines)) canvas->FillRect(Rect(ARect.Left, ARect.Top, ARect.Left + 1, ARect.Bottom));
}

std::string TQmDBGrid::memoText(TField* Field) {
    TDataSet* ds = Field->DataSet();
    // An empty data set shows nothing unless a record is being inserted.
    if (ds->Bof() && ds->Eof() && ds->State() != dsInsert) return {};
    if (!memoAttributes_.Contains(mGridShow)) return kMemoPlaceholder;
    // The record being inserted has no memo yet.
    if (ds->State() == dsInsert && drawnRow_ == Row()) return {};
    TQmMemoStream stream(Field);
    std::string text(kMemoPeek, '\0');
    // Only the bytes actually read are kept. The text stops at the first CR or LF, or stays whole
    // when neither appears.
    text.resize(static_cast<size_t>(stream.Read(text.data(), kMemoPeek)));
    return text.substr(0, std::min(text.find('\r'), text.find('\n')));
}

std::string TQmDBGrid::textOf(int ACol, int ARow, TField* Field) {
    if (!Field) return {};
    drawnRow_ = ARow;
    return isMemoCell(ACol, ARow) ? memoText(Field) : Field->DisplayText();
}

std::string TQmDBGrid::cellText(int ACol, int ARow) {
    // Rows past the buffered record count give empty text.
    if (!DataLink()->Active() || ACol < IndicatorOffset() || ARow < TitleOffset() ||
        recordOfRow(ARow) >= DataLink()->RecordCount())
        return {};
    std::string text;
    withRecordOfRow(ARow, [&] { text = textOf(ACol, ARow, Fields(ACol - IndicatorOffset())); });
    return text;
}

void TQmDBGrid::drawDataText(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) {
    TCanvas* canvas = Canvas();
    useDataFont();
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(Color());
    int top = 2;
    // Text sits as low as the tallest attached kind asks for (3 for Combo), so rows line up with
    // the embedded editor.
    for (const Attached& a : attached_) top = std::max(top, a.Kind->TextTop());
    withRecordOfRow(ARow, [&] {
        TField* field = Fields(ACol - IndicatorOffset());
        std::string text = textOf(ACol, ARow, field);
        bool highlight = paintHighlight(ACol, ARow, text, AState);
        // The colour event runs before default drawing, and OnDrawDataCell runs after it, so that
        // handler can paint over the text.
        if (OnCalcCellColors) OnCalcCellColors(this, field, AState, highlight, canvas->Font(), canvas->Brush());
        if (DefaultDrawing()) writeText(ARect, 3, top, text, fieldAlignment(field));
        if (OnDrawDataCell) OnDrawDataCell(this, ARect, field, AState);
        if (DefaultDrawing() && highlight && !Options().Contains(dgRowSelect) && IsActiveControl())
            canvas->DrawFocusRect(ARect);
    });
    if (DefaultDrawing()) raisedLook(ARow, ARect);
}

void TQmDBGrid::drawCheckBox(int ACol, int ARow, const TRect& ARect, TGridDrawState AState,
                             const std::string& Checked) {
    TCanvas* canvas = Canvas();
    canvas->Font()->Assign(*Font());
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(AState.Contains(gdFixed) ? TitleColor() : Color());
    std::string text;
    withRecordOfRow(ARow, [&] {
        TField* field = Fields(ACol - IndicatorOffset());
        text = field->DisplayText();
        bool highlight = paintHighlight(ACol, ARow, text, AState);
        if (OnCalcCellColors) OnCalcCellColors(this, field, AState, highlight, canvas->Font(), canvas->Brush());
        canvas->FillRect(ARect);
        if (highlight && IsActiveControl()) canvas->DrawFocusRect(ARect);
    });
    // Centres the box in the cell. For example, a cell spanning 0..60 by 0..20 gives a box at left
    // 25, top 5.
    TRect box = Bounds((ARect.Left + ARect.Right - kCheckBoxSize) / 2, (ARect.Top + ARect.Bottom - kCheckBoxSize) / 2,
                       kCheckBoxSize, kCheckBoxSize);
    // A disabled grid's boxes are greyed as a disabled check box is.
    canvas->Brush()->SetColor(Enabled() ? clWindow : clBtnFace);
    canvas->FillRect(box);
    // A coloured 3D grid gets a sunken edge, with shadow at the top and left and highlight at the
    // bottom and right; any other grid gets a black frame.
    if (Ctl3D() && ColorToRGB(Color()) != clWhite) {
        canvas->Brush()->SetColor(clBtnShadow);
        canvas->FillRect(Rect(box.Left, box.Top, box.Right, box.Top + 1));
        canvas->FillRect(Rect(box.Left, box.Top, box.Left + 1, box.Bottom));
        canvas->Brush()->SetColor(clBtnHighlight);
        canvas->FillRect(Rect(box.Left, box.Bottom - 1, box.Right, box.Bottom));
        canvas->FillRect(Rect(box.Right - 1, box.Top, box.Right, box.Bottom));
    } else {
        canvas->Brush()->SetColor(clBlack);
        canvas->FrameRect(box);
    }
    // Only text equal to the line's checked value draws a mark; the unchecked value and any other
    // text leave the box empty.
    if (text == Checked) {
        // A check mark: down from the left, then up to the right.
        canvas->Pen()->SetColor(Enabled() ? clBlack : clGrayText);
        canvas->Pen()->SetWidth(1);
        // Two passes one pixel apart make the stroke two pixels thick.
        for (int dy = 0; dy < 2; ++dy) {
            canvas->MoveTo(box.Left + 2, box.Top + 4 + dy);
            canvas->LineTo(box.Left + 4, box.Top + 6 + dy);
            canvas->LineTo(box.Left + 8, box.Top + 2 + dy);
        }
    }
}

// A 3D grid of a colour other than white gives its data cells a raised edge.
void TQmDBGrid::raisedLook(int ARow, const TRect& ARect) {
    if (!Ctl3D() || ColorToRGB(Color()) == clWhite) return;
    TCanvas* canvas = Canvas();
    canvas->Brush()->SetColor(clBtnHighlight);
    if (Options().Contains(dgColLines)) canvas->FillRect(Rect(ARect.Left, ARect.Top, ARect.Left + 1, ARect.Bottom));
    if (Options().Contains(dgRowLines)) {
        canvas->FillRect(Rect(ARect.Left, ARect.Top, ARect.Right, ARect.Top + 1));
    } else if (ARow == TitleOffset() && ARect.Top >= 2) {
        canvas->FillRect(Rect(ARect.Left, ARect.Top - 1, ARect.Right, ARect.Top));
        canvas->Brush()->SetColor(RGB(128, 128, 128));
        canvas->FillRect(Rect(ARect.Left, ARect.Top - 2, ARect.Right, ARect.Top - 1));
    }
}

// ---- embedded controls

void TQmDBGrid::placeEmbedded(const Attached& Editor, const TRect& ARect) {
    TWinControl* control = Editor.Control;
    // first is true when another control was shown or this one is hidden; only then are alignments
    // set aside.
    bool first = shown_ != control || !control->Visible();
    if (control->Parent() != this) control->SetParent(this);
    if (TField* field = SelectedField()) Editor.Kind->ShowText(control, field->DisplayText());
    // The editor is placed two pixels in and centred on the default row height. TopLeftChanged
    // relies on this two-pixel offset to detect a scrolled cell.
    TRect wanted = Bounds(ARect.Left + 2, ARect.Top + 1 + (DefaultRowHeight() - control->Height()) / 2,
                          ARect.Width(), ARect.Height());
    if (first) {
        // A control aligned to the bottom or right is set to alNone while the editor shows, and
        // its old alignment is kept for hideEmbedded to restore.
        auto setAside = [](TControl* control, TAlign& saved) {
            if (!control || (control->Align() != alBottom && control->Align() != alRight)) return;
            saved = control->Align();
            control->SetAlign(alNone);
        };
        setAside(this, savedAlign_);
        setAside(Parent(), savedParentAlign_);
    }
    if (!(control->BoundsRect() == wanted)) control->SetBoundsRect(wanted);
    shown_ = control;
    shownCell_ = {Col(), Row()};
    control->Show();
    control->BringToFront();
}

void TQmDBGrid::hideEmbedded() {
    if (!shown_) return;
    shown_->Hide();
    // Restores only the alignments placeEmbedded saved; alNone in a saved field means nothing was
    // saved.
    if (savedAlign_ != alNone) {
        SetAlign(savedAlign_);
        savedAlign_ = alNone;
    }
    if (savedParentAlign_ != alNone && Parent()) {
        Parent()->SetAlign(savedParentAlign_);
        savedParentAlign_ = alNone;
    }
    shown_ = nullptr;
    shownCell_ = {-1, -1};
}

void TQmDBGrid::ColExit() {
    TQmCustomDBGrid::ColExit();
    if (IsActiveControl()) hideEmbedded();
}

void TQmDBGrid::KillFocus() {
    TForm* form = GetParentForm(this);
    // Focus moving into the shown editor keeps it visible; any other loss of focus hides it.
    if (shown_ && shown_->Visible() && (!form || form->ActiveControl() != shown_)) hideEmbedded();
}

void TQmDBGrid::TopLeftChanged() {
    TQmCustomDBGrid::TopLeftChanged();
    if (!shown_) return;
    TRect r = CellRect(Col(), Row());
    // After a scroll, the editor is hidden when the cell left the view or its left edge plus two
    // no longer matches the editor. The repaint then lets DrawCell place the editor again.
    if (r.IsEmpty() || r.Left + 2 != shown_->Left()) {
        hideEmbedded();
        Invalidate();
    }
}

// ---- check boxes and memos

void TQmDBGrid::toggleCheckBox() {
    std::vector<std::string> box = controlLine(Col(), "CheckBox", 4);
    TField* field = SelectedField();
    if (box.empty() || !field || field->ReadOnly()) return;
    TDataSet* ds = field->DataSet();
    bool editing = ds->State() == dsEdit || ds->State() == dsInsert;
    // Without AutoEdit, the box toggles only while the data set is already editing or inserting.
    if (!DataSource()->AutoEdit() && !editing) return;
    if (!DataLink()->Edit()) return;
    // Flips between the line's checked and unchecked values; any other value becomes the checked
    // one.
    field->SetAsString(field->DisplayText() == box[2] ? box[3] : box[2]);
    DataLink()->RecordWritten();
    InvalidateCell(Col(), Row());
}

void TQmDBGrid::openMemo() {
    if (memoAttributes_.Contains(mDisableDialog)) return;
    TField* field = SelectedField();
    if (!field) return;
    TQmMemoDialog dialog(nullptr);
    dialog.SetDataSource(DataSource());
    dialog.SetDataField(field->FieldName());
    TQmMemoAttributes attributes = memoAttributes_;
    // A grid that cannot edit, or a read-only field, opens the memo view-only, whatever the grid's
    // attributes say.
    if (!editingAllowed() || field->ReadOnly()) attributes.Include(mViewOnly);
    dialog.SetMemoAttributes(attributes);
    std::string caption = field->DisplayLabel();
    // The '~' title-line breaks become spaces in the caption.
    std::replace(caption.begin(), caption.end(), '~', ' ');
    dialog.SetCaption(caption);
    dialog.SetFont(*Font());
    dialog.SetDlgLeft(-1);
    if (OnMemoOpen) OnMemoOpen(this, &dialog);
    bool ok = dialog.Execute();
    // OnMemoClose receives true when Execute returned false.
    if (OnMemoClose) OnMemoClose(this, !ok);
    InvalidateCell(Col(), Row());
}

// ---- keyboard and mouse

void TQmDBGrid::KeyDown(Word& Key, TShiftState Shift) {
    TDataSet* ds = DataLink()->Active() ? DataLink()->DataSet() : nullptr;
    // Escape on a modified record asks first, and answering No swallows the key so the changes
    // stay.
    if (Key == VK_ESCAPE && ds && (ds->State() == dsEdit || ds->State() == dsInsert) && ds->Modified() &&
        MessageDlg(SDiscardChanges, mtConfirmation, {mbYes, mbNo}) == mrNo) {
        Key = 0;
        return;
    }
    const Attached* editor = embeddedOf(Col(), Row());
    // Alt+Down on an embedded-editor cell opens the control's list. When no editor is shown yet,
    // the cell is repainted so DrawCell can place one.
    if (Key == VK_DOWN && Shift.Contains(ssAlt) && editor) {
        if (!shown_) InvalidateCell(Col(), Row());
        editor->Kind->DropDown(editor->Control, Key, Shift);
        return;
    }
    // The pressed key is kept because the base receives Key by reference and can change it.
    Word key = Key;
    TQmCustomDBGrid::KeyDown(Key, Shift);
    if (!editingAllowed() || !DataLink()->Active() || Shift.Contains(ssCtrl)) return;
    if (key == VK_F2 && isMemoCell(Col(), Row())) openMemo();
    if (key == VK_SPACE && isCheckBoxCell(Col(), Row())) toggleCheckBox();
    if (key == VK_F2 && editor && editor->Control->Visible() && editor->Control->CanFocus()) editor->Control->SetFocus();
}

void TQmDBGrid::charInput(char Key) {
    // A typed character in a custom cell goes to the shown embedded editor, never to the grid's
    // inline editor.
    if (typesIntoCell(Key) && IsCustomEditCell(Col(), Row())) {
        if (!editingAllowed() || !shown_ || !shown_->Visible() || !shown_->CanFocus()) return;
        shown_->SetFocus();
        TWinControl* target = shown_;
        // Handed over as the user's next key, after this one is done.
        queueOnMainThread([target, Key] { target->SendChar(Key); });
        return;
    }
    TQmCustomDBGrid::charInput(Key);
}

void TQmDBGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TQmCustomDBGrid::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft || Shift.Contains(ssDouble)) return;
    checkBoxClicked_ = false;
    if (!acquireFocus()) return;  // the base took no click either
    TGridCoord cell = MouseCoord(X, Y);
    // Acts only when the clicked cell is a data cell and is the current cell after the base has
    // handled the click.
    if (!isDataCell(cell.X, cell.Y) || !(cell == TGridCoord{Col(), Row()})) return;
    if (isCheckBoxCell(cell.X, cell.Y) && DataLink()->Active()) clickCheckBox();
    // The repaint lets DrawCell place the embedded editor under the click.
    if (editingAllowed() && embeddedOf(cell.X, cell.Y) && !shown_) InvalidateCell(cell.X, cell.Y);
}

// The form hears the click as the double click it used to take (a form that
// keeps totals of the ticks, or that ticks the box itself in a grid that does
// not edit, does its part there); then an editable grid flips the field.
void TQmDBGrid::clickCheckBox() {
    checkBoxClicked_ = true;
    TQmCustomDBGrid::DblClick();
    if (editingAllowed()) toggleCheckBox();
}

void TQmDBGrid::DblClick() {
    // std::exchange clears the flag while testing it, so only the double click right after a
    // check-box click is skipped.
    if (std::exchange(checkBoxClicked_, false)) return;  // its first click ticked the box
    TQmCustomDBGrid::DblClick();
    if (isMemoCell(Col(), Row()) && DataLink()->Active()) openMemo();
}

/*
 * Builds the controls of forms: it finds who owns a placed control, frames dialogs, and steps a
 * column of bitmap buttons downward. The FormLayout helpers place a caption, or a data-aware edit,
 * list or check box one row high. A bound edit or list gets its settings (length limit, items)
 * before its data source and field, because binding to an open dataset reads those settings at
 * once.
 */
#include "ui/FormKit.h"

#include "ui/DBCtrls.h"
#include "ui/Forms.h"
#include "ui/StdCtrls.h"

TComponent* placementOwner(TWinControl* parent) {
    // A parent on a form gives the form as owner, so the form frees the control; a parent on no
    // form owns the control itself.
    if (TForm* form = GetParentForm(parent)) return form;
    return parent;
}

void frameDialog(TForm* Form, const std::string& Caption) {
    Form->SetCaption(Caption);
    Form->SetBorderStyle(bsDialog);
    Form->SetPosition(poScreenCenter);
}

TBitBtn* TButtonColumn::operator()(const char* Name, const char* Caption) {
    // Each button goes at the current top, and top_ then advances by 40: tops run 12, 52, 92, and
    // so on, leaving a 12-pixel gap below each 28-pixel button.
    auto* made = place<TBitBtn>(panel_, left_, top_, 88, 28, Caption);
    made->SetName(Name);
    top_ += 40;
    return made;
}

namespace FormLayout {

namespace {

constexpr int CaptionOffset = 3;
constexpr int CaptionHeight = 15;
constexpr int CheckBoxHeight = 17;

}  // namespace

TLabel* caption(TWinControl* Parent, int Left, int Top, const std::string& Text, TWinControl* Control) {
    // Width 0 with AutoSize lets the label take its text's width; for a Top of 40 the label sits
    // at 43.
    auto* label = place<TLabel>(Parent, Left, Top + CaptionOffset, 0, CaptionHeight, Text);
    label->SetAutoSize(true);
    if (Control)
        label->SetFocusControl(Control);
    return label;
}

TDBEdit* edit(TWinControl* Parent, int Left, int Top, int Width, TDataSource* Source, const std::string& Column,
              int MaxLength) {
    // The limit goes first: binding to an open dataset fills a limit of 0 with the column's width.
    auto* control = place<TDBEdit>(Parent, Left, Top, Width, RowHeight);
    control->SetMaxLength(MaxLength);
    // The source is set before the field name, so the name is looked up in that source's dataset.
    control->SetDataSource(Source);
    control->SetDataField(Column);
    return control;
}

TDBEdit* upperEdit(TWinControl* Parent, int Left, int Top, int Width, TDataSource* Source, const std::string& Column,
                   int MaxLength) {
    TDBEdit* control = edit(Parent, Left, Top, Width, Source, Column, MaxLength);
    control->SetCharCase(ecUpperCase);
    return control;
}

TDBComboBox* list(TWinControl* Parent, int Left, int Top, int Width, TDataSource* Source, const std::string& Column,
                  const std::vector<std::string>& Items) {
    // Filled first: binding to an open dataset picks the field's value among the items there are.
    auto* combo = place<TDBComboBox>(Parent, Left, Top, Width, RowHeight);
    // csDropDownList keeps the user to the listed items, with no free typing.
    combo->SetStyle(csDropDownList);
    for (const std::string& item : Items)
        combo->Items()->Add(item);
    combo->SetDataSource(Source);
    combo->SetDataField(Column);
    return combo;
}

TDBCheckBox* checkBox(TWinControl* Parent, int Left, int Top, int Width, const std::string& Caption,
                      TDataSource* Source, const std::string& Column, const std::string& Checked,
                      const std::string& Unchecked) {
    auto* box = placeBound<TDBCheckBox>(Parent, Left, Top, Width, CheckBoxHeight, Source, Column);
    // The check box is bound before its caption and stored values are set.
    box->SetCaption(Caption);
    box->SetValueChecked(Checked);
    box->SetValueUnchecked(Unchecked);
    return box;
}

void hint(TWinControl* Control, const std::string& Text) {
    Control->SetHint(Text);
    // Setting the hint alone does not display it; ShowHint turns its display on.
    Control->SetShowHint(true);
}

}  // namespace FormLayout

#pragma once
// TQmDBLookupComboDlg: a lookup combo whose button shows three dots and
// opens the lookup dialog instead of the drop-down list. OK writes the
// picked record's key into the data field as the combo does; OnCloseUp
// hears True after OK and False after Cancel (and after OK on an empty
// table, which picks nothing).
#include <string>

#include "controls/qmdblook.h"
#include "controls/qmidlg.h"

class TQmDBLookupComboDlg : public TQmDBCustomLookupCombo {
public:
    explicit TQmDBLookupComboDlg(TComponent* AOwner);

    TQmDBGridOptions GridOptions() const { return dialog_.GridOptions; }
    void SetGridOptions(TQmDBGridOptions Value) { dialog_.GridOptions = Value; }
    TColor GridColor() const { return dialog_.GridColor; }
    void SetGridColor(TColor Value) { dialog_.GridColor = Value; }
    TAlignment GridTitleAlignment() const { return dialog_.TitleAlignment; }
    void SetGridTitleAlignment(TAlignment Value) { dialog_.TitleAlignment = Value; }
    TQmDBLookupDlgOptions Options() const { return dialog_.Options; }
    void SetOptions(TQmDBLookupDlgOptions Value) { dialog_.Options = Value; }
    // The dialog's caption.
    const std::string& Caption() const { return dialog_.Caption; }
    void SetCaption(const std::string& Value) { dialog_.Caption = Value; }
    // 0: the screen's width (height) less a margin.
    int MaxWidth() const { return dialog_.MaxWidth; }
    void SetMaxWidth(int Value) { dialog_.MaxWidth = Value; }
    int MaxHeight() const { return dialog_.MaxHeight; }
    void SetMaxHeight(int Value) { dialog_.MaxHeight = Value; }
    const std::string& UserButton1Caption() const { return dialog_.UserButton1Caption; }
    void SetUserButton1Caption(const std::string& Value) { dialog_.UserButton1Caption = Value; }
    const std::string& UserButton2Caption() const { return dialog_.UserButton2Caption; }
    void SetUserButton2Caption(const std::string& Value) { dialog_.UserButton2Caption = Value; }

    TQmUserButtonEvent OnUserButton1Click;
    TQmUserButtonEvent OnUserButton2Click;
    TQmOnInitDialogEvent OnInitDialog;

    void DropDown() override;
    void DrawButton(TCanvas* Canvas, const TRect& Rect, bool& DefaultPaint, TControlState State,
                    bool Pressed) override;
    TBitmap* GetGlyph() override;

private:
    bool runDialog();

    // The dialog's look and limits as the properties set them; each run adds
    // the table, the form, the selection and the events.
    TQmLookupDialogSettings dialog_;
};

/*
 * Shows captured E-Bill claims one page at a time over an HCFA facsimile in a scroll box. The
 * constructor builds a bottom button bar, a hidden memo buffer and one transparent data label per
 * E-Bill column. FormCreate takes the data folder from DataModule1 and shows page 1.
 * DisplayHCFAForm reads page PageNo into the memo and labels and sets the page caption and
 * buttons; Next, Previous, Delete and Clear change PageNo or the file, then call it again. PageNo
 * 0 means no claim is shown.
 */
#include "patients/EbillViewer.h"

#include "app/DataModule.h"
#include "base/Classes.h"
#include "patients/EBillFile.h"
#include "patients/EBillLayout.h"
#include "patients/EbillFacsimile.h"
#include "ui/Colors.h"
#include "ui/Dialogs.h"
#include "ui/ExtCtrls.h"
#include "ui/FormHandlers.h"
#include "ui/FormKit.h"
#include "ui/StdCtrls.h"

namespace {

constexpr int kButtonBarHeight = 41;
constexpr int kShownFacsimileHeight = 600;
// Room for the scroll box's vertical scroll bar and frame.
constexpr int kScrollBarRoom = 22;
// Character height of the data labels' face; its fixed pitch fills one grid column.
constexpr int kDataFontHeight = 13;

}  // namespace

TEbillViewer::TEbillViewer(TComponent* AOwner) : TForm(AOwner) {
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    // The client width is hcfaWidth() plus kScrollBarRoom, which leaves room for the scroll box's
    // bar and frame beside that width.
    SetClientWidth(hcfaWidth() + kScrollBarRoom);
    SetClientHeight(kShownFacsimileHeight + kButtonBarHeight);

    // The panel is aligned to the bottom, and the alClient scroll box created later fills the
    // client area above it.
    ButtonPanel = place<TPanel>(this, 0, 0, ClientWidth(), kButtonBarHeight);
    ButtonPanel->SetAlign(alBottom);
    PageLabel = place<TLabel>(ButtonPanel, 16, 13, 80, 16, "Page 0");
    DeleteBtn = place<TButton>(ButtonPanel, 110, 8, 75, 25, "Delete");
    DeleteBtn->SetHint("Remove this E-Bill claim.");
    DeleteBtn->SetShowHint(true);
    PreviousBtn = place<TButton>(ButtonPanel, 280, 8, 80, 25, "<< Previous");
    PreviousBtn->SetEnabled(false);
    NextBtn = place<TButton>(ButtonPanel, 368, 8, 80, 25, "Next >>");
    ClearButton = place<TButton>(ButtonPanel, ClientWidth() - 91, 8, 75, 25, "Clear");
    ClearButton->SetHint("Remove all E-Bill claims,");
    ClearButton->SetShowHint(true);

    // The hidden panel holds Memo1, a read-only buffer for the page's raw lines that the user
    // never sees.
    BufferPanel = place<TPanel>(this, 0, 0, 10, 10);
    BufferPanel->SetVisible(false);
    Memo1 = place<TMemo>(BufferPanel, 0, 0, 10, 10);
    Memo1->SetReadOnly(true);

    ScrollBox1 = place<TScrollBox>(this, 0, 0, ClientWidth(), kShownFacsimileHeight);
    ScrollBox1->SetAlign(alClient);
    ScrollBox1->SetColor(clWhite);
    Facsimile = place<THcfaFacsimile>(ScrollBox1, 0, 0);
    // One label is made per E-Bill column, in column order, so DataLabels[i] lines up with
    // page.Labels[i] in DisplayHCFAForm.
    for (const TEBillColumn& column : eBillColumns()) {
        const TRect r = hcfaLabelRect(column);
        TLabel* label = place<TLabel>(ScrollBox1, r.Left, r.Top, r.Width(), r.Height());
        // The column's LabelName is what DataLabel searches for.
        label->SetName(column.LabelName);
        label->SetAutoSize(false);
        label->SetShowAccelChar(false);
        label->SetTransparent(true);
        label->SetLayout(tlCenter);
        label->SetParentFont(false);
        label->Font()->SetName("OCR B MT");
        // A negative font height sets the character height (13 pixels) rather than the cell
        // height.
        label->Font()->SetHeight(-kDataFontHeight);
        label->Font()->SetColor(clBlack);
        label->SetCaption("");
        DataLabels.push_back(label);
    }

    bindEvent(DeleteBtn->OnClick, this, &TEbillViewer::DeleteBtnClick);
    bindEvent(PreviousBtn->OnClick, this, &TEbillViewer::PreviousBtnClick);
    bindEvent(NextBtn->OnClick, this, &TEbillViewer::NextBtnClick);
    bindEvent(ClearButton->OnClick, this, &TEbillViewer::ClearButtonClick);
    bindFormHandlers(this);
}

void TEbillViewer::FormCreate(TObject*) {
    SetCaption("E-Bill Claims Captured");
    // Without DataModule1 the folder stays empty, and DisplayHCFAForm then treats the file as not
    // found.
    dataFolder_ = DataModule1 ? DataModule1->DataDirectory : std::string();
    Memo1->Lines()->Clear();
    PageNo = 1;
    DisplayHCFAForm();
}

void TEbillViewer::FormClose(TObject*, TCloseAction& Action) { Action = caFree; }

void TEbillViewer::DisplayHCFAForm() {
    Memo1->Lines()->Clear();
    TEBillPage page;
    // The file is read only when a folder is known.
    const bool found = !dataFolder_.empty() && readEBillFile(dataFolder_, PageNo, page);
    // When there is no page or the file is empty, the form shows page 0 with all four buttons
    // disabled.
    if (!found || page.FileEmpty) {
        PageNo = 0;
        for (TButton* button : {DeleteBtn, PreviousBtn, NextBtn, ClearButton}) button->SetEnabled(false);
    }
    PageLabel->SetCaption("Page " + std::to_string(PageNo));
    // Previous and Next are set only when the page has lines. For example, page 3 with MoreLines
    // false enables Previous and disables Next.
    if (!page.Lines.empty()) {
        PreviousBtn->SetEnabled(PageNo > 1);
        NextBtn->SetEnabled(page.MoreLines);
    }
    for (const std::string& line : page.Lines) Memo1->Lines()->Add(line);
    // Labels past the end of page.Labels are blanked, so a shorter page keeps no text from the
    // page before.
    for (size_t i = 0; i < DataLabels.size(); ++i)
        DataLabels[i]->SetCaption(i < page.Labels.size() ? page.Labels[i] : std::string());
}

void TEbillViewer::NextBtnClick(TObject*) {
    ++PageNo;
    // Previous is enabled before reading because the new page number is at least 2.
    PreviousBtn->SetEnabled(true);
    DisplayHCFAForm();
}

void TEbillViewer::PreviousBtnClick(TObject*) {
    // This keeps PageNo from going below 1.
    if (PageNo <= 1) return;
    --PageNo;
    DisplayHCFAForm();
}

void TEbillViewer::DeleteBtnClick(TObject*) {
    if (MessageDlg("Remove this claim from captured E-Bills?", mtConfirmation, {mbYes, mbNo}) != mrYes) return;
    // removeEBillBlock reports whether any claim lines remain after the removal.
    const bool linesLeft = removeEBillBlock(dataFolder_, PageNo);
    // When Next was disabled, the deleted claim was the last one, so the view steps back. For
    // example, deleting page 4 of 4 shows page 3; with nothing left it shows page 0.
    if (!NextBtn->Enabled()) --PageNo;
    if (!linesLeft) PageNo = 0;
    DisplayHCFAForm();
}

void TEbillViewer::ClearButtonClick(TObject*) {
    if (MessageDlg("Remove all claims from captured E-Bills?", mtConfirmation, {mbYes, mbNo}) != mrYes) return;
    clearEBillFile(dataFolder_);
    PageNo = 0;
    DisplayHCFAForm();
}

// Returns the first data label with that name, or nullptr when no label has it.
TLabel* TEbillViewer::DataLabel(const std::string& Name) const {
    for (TLabel* label : DataLabels)
        if (label->Name() == Name) return label;
    return nullptr;
}

void registerEbillViewer() { RegisterClass<TEbillViewer>(); }

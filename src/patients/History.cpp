/*
 * Builds a tree of the current patient's exams, each with a Receipts folder listing that exam's
 * sales receipts, using four 16-pixel images drawn in code. FormShow sets IncidentTable to its ID
 * index and SalesTable to its Incident index. It narrows each Xbase engine's scope with keys from
 * the padded patient and exam numbers and turns the records into nodes. TOrderKeeper puts back the
 * original index names and scopes when it goes out of scope. Double-clicking a receipt leaf seeks
 * its number in SalesTable and opens the stored receipt.
 */
#include "patients/History.h"

#include <cmath>

#include "app/DataModule.h"
#include "app/ReceiptOpener.h"
#include "base/DateTime.h"
#include "base/SysUtils.h"
#include "data/DbTables.h"
#include "data/Fields.h"
#include "ui/ComCtrls.h"
#include "ui/Dialogs.h"
#include "ui/FormHandlers.h"
#include "ui/FormKit.h"
#include "ui/Graphics.h"
#include "xbase/Qmtable.h"
#include "xbase/Xbase.h"
#include "xbengine/XbCodes.h"

namespace {

constexpr int ImageSize = 16;

// The index name and scope a table had, put back when this goes.
class TOrderKeeper {
public:
    // The index name and both scope ends are captured at construction, before the caller changes
    // them.
    TOrderKeeper(TTable* Table, TXbase* Engine) : table_(Table), engine_(Engine), index_(Table->IndexName()) {
        engine_->GetScope(XB_SCOPE_LOW, low_);
        engine_->GetScope(XB_SCOPE_HIGH, high_);
    }
    // This can be called while the keeper lives, to reset the engine to the captured scope early.
    void restoreScope() { engine_->SetScope(low_, high_); }
    // The index name is restored first, then the scope.
    ~TOrderKeeper() {
        table_->SetIndexName(index_);
        restoreScope();
    }

private:
    TTable* table_;
    TXbase* engine_;
    std::string index_;
    std::string low_, high_;
};

std::string numberText(TTable* Table, const char* Field) {
    // The numeric field is rounded to the nearest whole number before conversion, so 42.0 reads
    // "42".
    return IntToStr(std::llround(Table->FieldByName(Field)->AsFloat()));
}

// Sets a 16x16 white canvas with a black 1-pixel pen. White is the mask colour for the first two
// images.
void blank(TBitmap& Image) {
    Image.SetSize(ImageSize, ImageSize);
    TCanvas* canvas = Image.Canvas();
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(clWhite);
    canvas->FillRect(Rect(0, 0, ImageSize, ImageSize));
    canvas->Pen()->SetWidth(1);
    canvas->Pen()->SetColor(clBlack);
}

// A sheet of paper with lines of writing.
void drawSheet(TBitmap& Image, TColor Paper) {
    blank(Image);
    TCanvas* canvas = Image.Canvas();
    canvas->Brush()->SetColor(Paper);
    canvas->Rectangle(3, 1, 13, 15);
    canvas->Pen()->SetColor(clGray);
    // Draws four writing lines at y 4, 6, 8 and 10.
    for (int y = 4; y <= 11; y += 2) {
        canvas->MoveTo(5, y);
        canvas->LineTo(11, y);
    }
}

}  // namespace

THistoryForm::THistoryForm(TComponent* AOwner) : TForm(AOwner) {
    SetBorderStyle(bsSizeable);
    SetPosition(poScreenCenter);
    SetClientWidth(360);
    SetClientHeight(320);
    ImageList1 = new TImageList(this);
    ImageList1->SetWidth(ImageSize);
    ImageList1->SetHeight(ImageSize);
    drawImages();
    TreeView1 = place<TTreeView>(this, 0, 0, ClientWidth(), ClientHeight());
    TreeView1->SetAlign(alClient);
    TreeView1->SetReadOnly(true);
    TreeView1->SetImages(ImageList1);
    TreeView1->SetHideSelection(false);
    bindEvent(TreeView1->OnDblClick, this, &THistoryForm::TreeView1DblClick);
    SetCaption("Patient History - " + DataModule1->PatientTable->FieldByName("RECNAME")->AsString());
    bindFormHandlers(this);
}

void THistoryForm::drawImages() {
    TBitmap image;
    // 0: an exam, an eye.
    blank(image);
    TCanvas* canvas = image.Canvas();
    canvas->Brush()->SetColor(clWhite);
    canvas->Ellipse(1, 4, 15, 12);
    canvas->Brush()->SetColor(clNavy);
    canvas->Ellipse(5, 5, 11, 11);
    // With white as the mask, the white around the eye becomes transparent.
    ImageList1->AddMasked(&image, clWhite);
    // 1: the receipts, a folder.
    blank(image);
    canvas = image.Canvas();
    canvas->Brush()->SetColor(clYellow);
    canvas->Rectangle(1, 4, 15, 14);
    canvas->Rectangle(1, 2, 7, 5);
    ImageList1->AddMasked(&image, clWhite);
    // 2: a receipt paid by the patient.
    drawSheet(image, clWhite);
    canvas = image.Canvas();
    canvas->Pen()->SetColor(clGreen);
    canvas->MoveTo(9, 12);
    canvas->LineTo(12, 12);
    // The sheets mask fuchsia, which is never drawn, so their white paper stays visible.
    ImageList1->AddMasked(&image, clFuchsia);
    // 3: a receipt billed to insurance, marked with a cross.
    drawSheet(image, clWhite);
    canvas = image.Canvas();
    canvas->Brush()->SetColor(clBlue);
    canvas->Pen()->SetColor(clBlue);
    canvas->FillRect(Rect(8, 9, 15, 11));
    canvas->FillRect(Rect(10, 7, 13, 14));
    ImageList1->AddMasked(&image, clFuchsia);
}

// Pads Text with leading spaces to Width. Text already at Width or longer comes back unchanged,
// not cut.
std::string THistoryForm::PadLeft(const std::string& Text, int Width) {
    if (static_cast<int>(Text.size()) >= Width)
        return Text;
    return std::string(Width - Text.size(), ' ') + Text;
}

void THistoryForm::FormShow(TObject*) {
    TDataModule1* m = DataModule1;
    TTreeNodes* nodes = TreeView1->Items();
    // BeginUpdate and EndUpdate wrap the rebuild so the tree is not repainted node by node.
    nodes->BeginUpdate();
    nodes->Clear();
    {
        // Both keepers are destroyed at the end of this block, sales first, which restores index
        // names and scopes before EndUpdate.
        TOrderKeeper exams(m->IncidentTable, m->IncidentXbase);
        TOrderKeeper sales(m->SalesTable, m->SalesXbase);
        m->IncidentTable->SetIndexName("ID");
        m->SalesTable->SetIndexName("Incident");
        // The patient ID is right-aligned in 10 characters. The exam scope runs from that key plus
        // "   0" to that key plus "9999".
        const std::string p = PadLeft(numberText(m->PatientTable, "ID"), 10);
        m->IncidentXbase->SetScope(p + "   0", p + "9999");
        for (m->IncidentTable->First(); !m->IncidentTable->Eof(); m->IncidentTable->Next()) {
            const std::string examID = numberText(m->IncidentTable, "ID");
            TTreeNode* exam =
                nodes->Add(nullptr, "Incident" + examID + " - " + m->IncidentTable->FieldByName("DESC")->AsString());
            exam->SetImageIndex(ExamImage);
            exam->SetSelectedIndex(ExamImage);
            TTreeNode* receipts = nodes->AddChild(exam, "Receipts");
            receipts->SetImageIndex(ReceiptsImage);
            receipts->SetSelectedIndex(ReceiptsImage);
            // The exam key is the patient key plus the exam ID padded to 4. For example, patient
            // 42, exam 7 gives "        42   7". Equal low and high ends keep only that exam's
            // receipts.
            const std::string k = p + PadLeft(examID, 4);
            m->SalesXbase->SetScope(k, k);
            for (m->SalesTable->First(); !m->SalesTable->Eof(); m->SalesTable->Next()) {
                const std::string text = numberText(m->SalesTable, "RECEIPT") + "     " +
                                         m->SalesTable->FieldByName("DATE")->AsString();
                TTreeNode* receipt = nodes->AddChild(receipts, text);
                const bool billed = m->SalesTable->FieldByName("BILLINSUR")->AsBoolean();
                receipt->SetImageIndex(billed ? BilledReceiptImage : ReceiptImage);
                receipt->SetSelectedIndex(billed ? BilledReceiptImage : ReceiptImage);
            }
            // The sales scope is reset after each exam, before the next exam sets its own.
            sales.restoreScope();
        }
    }
    nodes->EndUpdate();
}

void THistoryForm::TreeView1DblClick(TObject*) {
    TTreeNode* node = TreeView1->Selected();
    // Only a receipt leaf opens anything.
    if (!node || node->HasChildren() || !node->Parent() || UpperCase(node->Parent()->Text()) != "RECEIPTS")
        return;
    const std::string& text = node->Text();
    // The receipt number is the text before the first space, so "1234     date" gives "1234". With
    // no space, the whole text is used.
    const std::string number = Trim(text.substr(0, text.find(' ')));
    TDataModule1* m = DataModule1;
    // The sales table is switched to its Receipt index before the seek by receipt number.
    m->SalesTable->SetIndexName("Receipt");
    if (!number.empty() && m->SalesXbase->Seek(number) && m->SalesXbase->Found())
        openStoredReceipt(this, number);
    else
        ShowMessage("Not Found!");
}

/*
 * Tests the e-bill viewer form against capture files written by SubmitEBill: paging through
 * captured claims, deleting one claim or all of them behind dialogs answered by TDialogScript, and
 * the placement of its labels over the HCFA boxes. Each fixture test first captures claims, then
 * creates the viewer and checks its page label, button states, data labels and the bytes left in
 * the capture file and in EBill.old. A delete or clear keeps the earlier bytes in EBill.old and
 * leaves no ebill.tmp behind. The layout tests run without the fixture.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "EBillSupport.h"
#include "base/Classes.h"
#include "os/Paths.h"
#include "patients/EBillFile.h"
#include "patients/EBillLayout.h"
#include "patients/EBillWriter.h"
#include "patients/EbillFacsimile.h"
#include "patients/EbillViewer.h"
#include "support/TempDir.h"
#include "ui/DialogResponder.h"
#include "ui/ExtCtrls.h"
#include "ui/Graphics.h"
#include "ui/OffscreenRender.h"
#include "ui/StdCtrls.h"

namespace {

using namespace ebill_test;

// Fixture over ClaimCompany that captures claims and owns the viewer under test.
class EbillViewerTest : public ClaimCompany {
protected:
    // Captures claims 12, 13 and 14 of three patients.
    void captureThree() {
        // Every pass edits the same claim record, giving it a new ID and name and queuing the OK
        // answer its submission needs; the three submissions append three blocks, and threeClaims
        // keeps those bytes for comparing with what later deletes leave.
        open();
        TDialogScript script;
        const char* names[] = {"Doe, Jane Q", "Roe, Richard", "Poe, Edgar A"};
        for (int i = 0; i < 3; ++i) {
            claim()->Edit();
            claim()->FieldByName("ID")->SetAsInteger(12 + i);
            claim()->FieldByName("PAT_NAME")->SetAsString(names[i]);
            script.Answer(mrOk);
            SubmitEBill(claim(), rows(), folder());
        }
        threeClaims = fileBytes(file());
    }
    void openViewer() {
        // Any earlier viewer is destroyed, so reopening shows the capture file as it is now.
        viewer.reset(CreateForm<TEbillViewer>(nullptr));
    }
    std::string file() const { return eBillFilePath(folder()); }
    std::string label(const char* name) const { return viewer->DataLabel(name)->Caption(); }
    // Order is Delete, Previous, Next, Clear, the same order the expected vectors use.
    std::vector<bool> enabled() const {
        return {viewer->DeleteBtn->Enabled(), viewer->PreviousBtn->Enabled(), viewer->NextBtn->Enabled(),
                viewer->ClearButton->Enabled()};
    }
    // Also true when DataLabels holds no labels.
    bool allLabelsEmpty() const {
        for (TLabel* l : viewer->DataLabels)
            if (!l->Caption().empty()) return false;
        return true;
    }
    // Renders the viewer as shown and, taller, its whole facsimile.
    void picture(const std::string& name) {
        // Always renders into the temporary folder; only when QM_KEEP_PICTURES names a folder are
        // copies kept there, plus a tall render.
        renderToPng(viewer.get(), pictures.file(name + ".png"));
        const char* keep = std::getenv("QM_KEEP_PICTURES");
        if (!keep) return;
        renderToPng(viewer.get(), std::string(keep) + "/" + name + ".png");
        const int height = viewer->ClientHeight();
        // Height becomes the facsimile plus the button panel plus 4 pixels so the whole form
        // shows, and is restored afterwards so later checks see the usual size.
        viewer->SetClientHeight(hcfaHeight() + viewer->ButtonPanel->Height() + 4);
        renderToPng(viewer.get(), std::string(keep) + "/" + name + "-whole.png");
        viewer->SetClientHeight(height);
    }

    std::string threeClaims;
    std::unique_ptr<TEbillViewer> viewer;
    TempDir pictures;
};

// The bytes of block k (1-based) of a file written by the program.
std::string block(const std::string& bytes, int k) {
    // Each block is 66 CRLF lines, so block k spans lines (k-1)*66 to k*66-1; for k=2 that is 66
    // to 131. lines.at throws when the file is shorter, and the result equals the file's bytes
    // only if every line ends in CRLF.
    std::string text;
    const std::vector<std::string> lines = crlfLines(bytes);
    for (size_t i = size_t(k - 1) * 66; i < size_t(k) * 66; ++i) text += lines.at(i) + "\r\n";
    return text;
}

// Same order as enabled().
const std::vector<bool> kAllEnabled{true, true, true, true};
const std::vector<bool> kNoneEnabled{false, false, false, false};

TEST_F(EbillViewerTest, PagesThroughThreeClaims) {
    captureThree();
    openViewer();
    EXPECT_EQ(viewer->Caption(), "E-Bill Claims Captured");
    EXPECT_EQ(viewer->PageLabel->Caption(), "Page 1");
    // On page 1 only Previous is off.
    EXPECT_EQ(enabled(), (std::vector<bool>{true, false, true, true}));
    EXPECT_EQ(label("ClaimNoLabel"), "Claim: 12");
    // The name is upper-cased and padded to 27 characters: 11 letters plus 16 spaces here, and 12
    // plus 15 for Poe below.
    EXPECT_EQ(label("CF2"), "DOE, JANE Q" + std::string(16, ' '));
    EXPECT_EQ(label("CF1Medicare"), "X");
    EXPECT_EQ(label("CF28"), "   12.50");
    EXPECT_EQ(label("CF24F2"), "     -5.00");
    EXPECT_EQ(viewer->Memo1->Lines()->Count(), 66);
    // The memo holds the block's raw lines; the first has the claim number after 40 spaces.
    EXPECT_EQ(viewer->Memo1->Lines()->Strings(0), std::string(40, ' ') + "Claim: 12");
    EXPECT_EQ(viewer->Memo1->Lines()->Strings(1), "");  // trailing blanks removed
    EXPECT_FALSE(viewer->BufferPanel->Visible());
    EXPECT_EQ(viewer->DeleteBtn->Hint(), "Remove this E-Bill claim.");
    EXPECT_EQ(viewer->ClearButton->Hint(), "Remove all E-Bill claims,");
    picture("ebill-page1");

    viewer->NextBtn->Click();
    viewer->NextBtn->Click();
    EXPECT_EQ(viewer->PageLabel->Caption(), "Page 3");
    // On the last page only Next is off.
    EXPECT_EQ(enabled(), (std::vector<bool>{true, true, false, true}));
    EXPECT_EQ(label("ClaimNoLabel"), "Claim: 14");
    EXPECT_EQ(label("CF2"), "POE, EDGAR A" + std::string(15, ' '));
    picture("ebill-page3");

    viewer->PreviousBtn->Click();
    EXPECT_EQ(viewer->PageLabel->Caption(), "Page 2");
    EXPECT_EQ(label("ClaimNoLabel"), "Claim: 13");
    EXPECT_EQ(enabled(), kAllEnabled);
}

TEST_F(EbillViewerTest, DeletingTheLastClaimShowsThePreviousOne) {
    captureThree();
    openViewer();
    viewer->NextBtn->Click();
    viewer->NextBtn->Click();

    // The first delete is refused, so neither the file nor EBill.old may change; the second is
    // accepted.
    TDialogScript script;
    script.Answer(mrNo);
    viewer->DeleteBtn->Click();
    EXPECT_EQ(fileBytes(file()), threeClaims);
    EXPECT_FALSE(os::FileExists(folder() + "/EBill.old"));

    script.Answer(mrYes);
    viewer->DeleteBtn->Click();
    ASSERT_EQ(script.Shown().size(), 2u);
    EXPECT_EQ(script.Shown()[1].Text, "Remove this claim from captured E-Bills?");
    // After page 3 goes, page 2 is the last one, so Next turns off.
    EXPECT_EQ(viewer->PageLabel->Caption(), "Page 2");
    EXPECT_EQ(label("ClaimNoLabel"), "Claim: 13");
    EXPECT_EQ(enabled(), (std::vector<bool>{true, true, false, true}));
    // Blocks 1 and 2 remain, EBill.old holds the whole earlier file and the temporary file is
    // gone.
    EXPECT_EQ(fileBytes(file()), block(threeClaims, 1) + block(threeClaims, 2));
    EXPECT_EQ(fileBytes(folder() + "/EBill.old"), threeClaims);
    EXPECT_FALSE(os::FileExists(folder() + "/ebill.tmp"));
}

TEST_F(EbillViewerTest, DeletingAMiddleClaimKeepsThePageNumber) {
    captureThree();
    openViewer();
    viewer->NextBtn->Click();
    TDialogScript script;
    script.Answer(mrYes);
    viewer->DeleteBtn->Click();
    EXPECT_EQ(viewer->PageLabel->Caption(), "Page 2");
    // The page number stays 2, but it now shows claim 14, which was block 3.
    EXPECT_EQ(label("ClaimNoLabel"), "Claim: 14");
    EXPECT_EQ(fileBytes(file()), block(threeClaims, 1) + block(threeClaims, 3));
}

TEST_F(EbillViewerTest, DeletingTheOnlyClaimLeavesPageZeroAndThePreviousFileKept) {
    open();
    TDialogScript script;
    script.Answer(mrOk);
    SubmitEBill(claim(), rows(), folder());
    const std::string oneClaim = fileBytes(file());
    openViewer();
    // With a single claim both Previous and Next are off.
    EXPECT_EQ(enabled(), (std::vector<bool>{true, false, false, true}));

    script.Answer(mrYes);
    viewer->DeleteBtn->Click();
    // Emptying the file leaves page 0 with every button off, and the file stays in place with no
    // bytes.
    EXPECT_EQ(viewer->PageNo, 0);
    EXPECT_EQ(viewer->PageLabel->Caption(), "Page 0");
    EXPECT_EQ(enabled(), kNoneEnabled);
    EXPECT_TRUE(allLabelsEmpty());
    EXPECT_EQ(viewer->Memo1->Lines()->Count(), 0);
    EXPECT_TRUE(os::FileExists(file()));
    EXPECT_EQ(fileBytes(file()), "");
    EXPECT_EQ(fileBytes(folder() + "/EBill.old"), oneClaim);
    picture("ebill-empty");
}

TEST_F(EbillViewerTest, ClearThenACaptureGivesOneBlock) {
    captureThree();
    openViewer();
    TDialogScript script;
    script.Answer(mrYes);
    viewer->ClearButton->Click();
    EXPECT_EQ(script.Shown().back().Text, "Remove all claims from captured E-Bills?");
    EXPECT_EQ(viewer->PageLabel->Caption(), "Page 0");
    EXPECT_EQ(enabled(), kNoneEnabled);
    EXPECT_EQ(fileBytes(file()), "");
    EXPECT_EQ(fileBytes(folder() + "/EBill.old"), threeClaims);

    // The claim record still carries ID 14 from captureThree's last edit, so the single new block
    // shows claim 14.
    script.Answer(mrOk);
    SubmitEBill(claim(), rows(), folder());
    EXPECT_EQ(countEBillBlocks(eBillBytes(fileBytes(file()))), 1);
    openViewer();
    EXPECT_EQ(viewer->PageLabel->Caption(), "Page 1");
    EXPECT_EQ(label("ClaimNoLabel"), "Claim: 14");
    EXPECT_EQ(enabled(), (std::vector<bool>{true, false, false, true}));
}

TEST_F(EbillViewerTest, WithoutACaptureFileTheViewerOpensEmptyAndAVanishedFileChangesNothing) {
    open();
    // Creating the viewer here must not create the capture file either.
    openViewer();  // no dialog: the script would refuse one
    EXPECT_EQ(viewer->PageLabel->Caption(), "Page 0");
    EXPECT_EQ(enabled(), kNoneEnabled);
    EXPECT_TRUE(allLabelsEmpty());
    EXPECT_FALSE(os::FileExists(file()));

    TDialogScript script;
    script.Answer(mrOk);
    SubmitEBill(claim(), rows(), folder());
    openViewer();
    writeFile(folder() + "/EBill.old", "older");
    // With the file gone under an open viewer, an accepted Delete or Clear throws EInOutError and
    // leaves the page, EBill.old and the absence of both files as they were.
    ASSERT_TRUE(os::DeleteFile(file()));
    for (TButton* button : {viewer->DeleteBtn, viewer->ClearButton}) {
        script.Answer(mrYes);
        EXPECT_THROW(button->Click(), EInOutError);
        EXPECT_EQ(viewer->PageLabel->Caption(), "Page 1");
        EXPECT_EQ(fileBytes(folder() + "/EBill.old"), "older");
        EXPECT_FALSE(os::FileExists(file()));
        EXPECT_FALSE(os::FileExists(folder() + "/ebill.tmp"));
    }
}

TEST(EbillViewerLayoutTest, EveryLabelSitsInABoxOfTheForm) {
    Application->Initialize();
    // The viewer is made without a data module.
    DataModule1 = nullptr;
    std::unique_ptr<TEbillViewer> viewer(CreateForm<TEbillViewer>(nullptr));
    const auto& columns = eBillColumns();
    ASSERT_EQ(viewer->DataLabels.size(), columns.size());
    for (size_t i = 0; i < columns.size(); ++i) {
        TLabel* l = viewer->DataLabels[i];
        EXPECT_EQ(l->Name(), columns[i].LabelName);
        // Label i answers to column i both in DataLabels and by name.
        EXPECT_EQ(viewer->FindComponent(columns[i].LabelName), l);
        bool inside = false;
        for (const THcfaBox& box : hcfaBoxes()) {
            const TRect r = hcfaBoxRect(box);
            // A label passes if it lies wholly inside at least one box.
            inside = inside || (l->Left() >= r.Left && l->Top() >= r.Top && l->Left() + l->Width() <= r.Right &&
                                l->Top() + l->Height() <= r.Bottom);
        }
        EXPECT_TRUE(inside) << l->Name();
        EXPECT_EQ(l->Top(), kHcfaMargin + (columns[i].Line - 1) * kHcfaLineHeight) << l->Name();
    }
}

TEST(EbillViewerLayoutTest, EveryBoxCaptionFitsItsBox) {
    Application->Initialize();
    // The small bitmap only supplies a canvas for measuring text.
    TBitmap bitmap;
    bitmap.SetWidth(10);
    bitmap.SetHeight(10);
    TCanvas* canvas = bitmap.Canvas();
    canvas->Font()->SetName("Arial");
    // A negative font height sets the character height in pixels.
    canvas->Font()->SetHeight(-kHcfaCaptionHeight);
    // Guards against a canvas that measures every text as zero, which would let every caption
    // pass.
    ASSERT_GT(canvas->TextWidth("CARRIER"), 20);  // text is measured
    for (const THcfaBox& box : hcfaBoxes()) {
        const TRect r = hcfaBoxRect(box);
        // Each caption plus a 2-pixel inset must fit within its box's width.
        EXPECT_LE(2 + canvas->TextWidth(box.Caption), r.Width()) << box.Caption;
    }
}

TEST(EbillViewerLayoutTest, TheMenuFindsTheViewerByItsClassName) {
    Application->Initialize();
    DataModule1 = nullptr;
    // Registration is what lets GetClass find the form by the name the menu uses, and creating
    // through the registered class must yield a TEbillViewer.
    registerEbillViewer();
    const TPersistentClass* registered = GetClass("TEbillViewer");
    ASSERT_NE(registered, nullptr);
    std::unique_ptr<TPersistent> made(registered->Create(nullptr));
    EXPECT_NE(dynamic_cast<TEbillViewer*>(made.get()), nullptr);
}

}  // namespace

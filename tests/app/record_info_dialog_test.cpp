// The record info dialogs over a real company: each opened by class name on
// its table's record, OK posting only a change, a refused post keeping the
// dialog open, and the pictures.
#include <QImage>

#include <cstdlib>
#include <filesystem>

#include "ModuleFixture.h"
#include "app/FormOpener.h"
#include "app/LookupListMembers.h"
#include "app/RecordInfoDialogs.h"
#include "support/TempDir.h"
#include "ui/DBCtrls.h"
#include "ui/OffscreenRender.h"
#include "ui/StdCtrls.h"
#include "xbase/Qmtable.h"

namespace {

// Each test gets a fresh owner component, and every dialog it opens becomes one of that owner's
// components. holder->ComponentCount() therefore tells whether a dialog is still open: 0 once it
// has freed itself, 1 while it stays.
class RecordInfoDialogTest : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        // Lookup lists are registered here, before any test opens a form by class name, such as
        // TCPTCodeLookupList.
        registerLookupLists();
        holder = std::make_unique<TComponent>(nullptr);
    }
    void TearDown() override {
        // Reverses SetUp's order: the owner, and any form it still owns, goes before the base
        // fixture tears down.
        holder.reset();
        ModuleTest::TearDown();
    }
    TRecordInfoDlg* openDialog(const std::string& ClassName) {
        // The dynamic_cast yields nullptr when the form opened is not a TRecordInfoDlg, which is
        // why callers ASSERT_NE on the result.
        return dynamic_cast<TRecordInfoDlg*>(OpenForm(holder.get(), {.ClassName = ClassName, .Caption = ""}));
    }
    std::filesystem::file_time_type modified(const std::string& FileName) {
        // Compared before and after an action, the last write time proves whether the file was
        // written.
        return std::filesystem::last_write_time(company.File(FileName));
    }
    std::unique_ptr<TComponent> holder;
};

// A field the dialog edits: its name, input limit and whether it is read-only.
struct EditCase {
    std::string Field;
    int MaxLength;
    bool ReadOnly;
};

// Walks the components in order, so the vector's order is the dialog's component order, and
// gtest's vector equality compares position by position. A TDBEdit counts only while visible. A
// TDBComboBox counts whatever its visibility, with minus its item count in place of MaxLength: a
// combo holding 4 items gives -4, as TAccountInfoDlg's TYPE expects.
std::vector<EditCase> EditsOf(TForm& dialog) {
    std::vector<EditCase> edits;
    for (int i = 0; i < dialog.ComponentCount(); ++i) {
        if (auto* edit = dynamic_cast<TDBEdit*>(dialog.Components(i)); edit && edit->Visible())
            edits.push_back({edit->DataField(), edit->MaxLength(), edit->ReadOnly()});
        if (auto* combo = dynamic_cast<TDBComboBox*>(dialog.Components(i)))
            edits.push_back({combo->DataField(), -static_cast<int>(combo->Items()->Count()), combo->ReadOnly()});
    }
    return edits;
}

// EXPECT_EQ on two EditCase vectors needs this operator. PrintTo makes gtest print a mismatch as
// "TYPE/-4/1" instead of raw bytes.
bool operator==(const EditCase& a, const EditCase& b) {
    return a.Field == b.Field && a.MaxLength == b.MaxLength && a.ReadOnly == b.ReadOnly;
}
void PrintTo(const EditCase& e, std::ostream* os) { *os << e.Field << "/" << e.MaxLength << "/" << e.ReadOnly; }

TEST_F(RecordInfoDialogTest, EachDialogOpensByNameWithItsCaptionAndBoundControls) {
    open();
    struct Case {
        const char* ClassName;
        const char* Caption;
        bool Centred;
        // Combos count as a negative MaxLength: minus their item count.
        std::vector<EditCase> Edits;
    };
    const Case cases[] = {
        {"TCPTCodeInfoDlg", "CPT Code Information", false,
         {{"ID", 5, false}, {"DESC", 30, false}, {"CATEGORY", 0, false}}},
        {"TDiagCodeInfoDlg", "Diagnosis Code Information", true,
         {{"ID", 6, false}, {"DESC", 30, false}, {"CATEGORY", -1, false}}},
        {"TPersonnelInfoDlg", "Personnel Info", false,
         {{"NAME", 30, false}, {"ID", 0, false}, {"RECNAME", 30, false}}},
        {"TAccountInfoDlg", "Account Info", false,
         {{"NAME", 25, true}, {"BALANCE", 0, true}, {"TYPE", -4, true}}},
        {"TInsCompInfoDlg", "Insurance Company Information", false,
         {{"ID", 0, true}, {"NAME", 25, false}, {"ADDR", 25, false}, {"ADDR2", 25, false}, {"CITY", 15, false},
          {"STATE", 2, false}, {"ZIP", 10, false}, {"CONTACT", 24, false}, {"PHONE", 13, false}}},
        {"TPatternInfoDlg", "Pattern Information", true,
         // Its table is open when it is built: the edits take their columns' widths.
         {{"ID", 12, false}, {"DESC", 20, false}, {"MANF", 25, false}, {"LOC", 12, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ClassName);
        TRecordInfoDlg* dialog = openDialog(c.ClassName);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->ClassName(), c.ClassName);
        EXPECT_EQ(dialog->Caption(), c.Caption);
        // Centred is true exactly when Position is poScreenCenter; any other position must pair
        // with false.
        EXPECT_EQ(dialog->Position() == poScreenCenter, c.Centred);
        EXPECT_EQ(EditsOf(*dialog), c.Edits);
        EXPECT_FALSE(dialog->BitBtn2->Visible());
        EXPECT_FALSE(dialog->BitBtn2->Enabled());
        // Closed, it frees itself.
        dialog->Close();
        Application->ProcessMessages();
        EXPECT_EQ(holder->ComponentCount(), 0);
    }
}

// With one pattern row present, OK on an unchanged record closes the dialog and leaves
// Pattern.dbf's write time untouched.
TEST_F(RecordInfoDialogTest, OKWithoutAChangeWritesNothing) {
    CompanyFixture::AppendRows(company.DataDirectory(), "Pattern.dbf", {{{"ID", "P1"}, {"DESC", "Round"}}});
    open();
    const auto before = modified("Pattern.dbf");
    TRecordInfoDlg* dialog = openDialog("TPatternInfoDlg");
    dialog->BitBtn1->Click();
    Application->ProcessMessages();
    EXPECT_EQ(holder->ComponentCount(), 0);
    EXPECT_EQ(modified("Pattern.dbf"), before);
}

TEST_F(RecordInfoDialogTest, ANewProcedureCodeMovesToItsPlaceInCodeOrder) {
    CompanyFixture::AppendRows(company.DataDirectory(), "CptCode.dbf",
                               {{{"ID", "92002"}, {"DESC", "Exam"}}, {{"ID", "92004"}, {"DESC", "Full exam"}}});
    open();
    auto* list =
        dynamic_cast<TLookupListForm*>(OpenForm(holder.get(), {.ClassName = "TCPTCodeLookupList", .Caption = ""}));
    ASSERT_NE(list, nullptr);
    // The record being edited must be 92004's. Renamed to 92001, it sorts ahead of 92002, so First
    // lands on its DESC, "Full exam".
    list->Edit1->SetText("92004");
    auto* dialog = dynamic_cast<TCPTCodeInfoDlg*>(openDialog("TCPTCodeInfoDlg"));
    ASSERT_NE(dialog, nullptr);
    DataModule1->CPTCodeTable->Edit();
    dialog->DBEdit1->SetText("92001");
    dialog->BitBtn1->Click();
    Application->ProcessMessages();
    list->FormActivate(list);
    DataModule1->CPTCodeTable->First();
    // Only the first nine characters are compared, which is the length of "Full exam", so trailing
    // padding in the stored value does not matter.
    EXPECT_EQ(DataModule1->CPTCodeTable->FieldByName("DESC")->AsString().substr(0, 9), "Full exam");
    // The list was opened directly and is deleted here. The dialog freed itself when OK closed it.
    delete list;
}

TEST_F(RecordInfoDialogTest, ARefusedPostKeepsTheDialogOpenWithTheMessage) {
    CompanyFixture::AppendRows(company.DataDirectory(), "Pattern.dbf", {{{"ID", "P1"}, {"DESC", "Round"}}});
    open();
    auto* dialog = dynamic_cast<TPatternInfoDlg*>(openDialog("TPatternInfoDlg"));
    ASSERT_NE(dialog, nullptr);
    // Making DESC required and blanking it makes the post fail. The script answers mrOk to the
    // single message, and that message must carry the "must have a value" text while the dialog
    // stays owned.
    DataModule1->PatternTable->FieldByName("DESC")->SetRequired(true);
    DataModule1->PatternTable->Edit();
    dialog->DBEdit2->SetText("");
    TDialogScript script;
    script.Answer(mrOk);
    dialog->BitBtn1->Click();
    Application->ProcessMessages();
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_NE(script.Shown()[0].Text.find("must have a value"), std::string::npos);
    EXPECT_EQ(holder->ComponentCount(), 1);
    // Cancel drops the pending edit so the table is not left in edit state when the fixture closes
    // the company.
    DataModule1->PatternTable->Cancel();
}

TEST_F(RecordInfoDialogTest, AnEditTheTableCannotTakeIsRefusedInWordsAndTheDialogStays) {
    CompanyFixture::AppendRows(company.DataDirectory(), "Pattern.dbf", {{{"ID", "P1"}, {"DESC", "Round"}}});
    open();
    TTable* patterns = DataModule1->PatternTable;
    // Reads DESC straight from the file through the xbase engine, so the result reflects what was
    // stored, not the TTable's buffer.
    const auto storedDesc = [&] {
        std::string desc;
        withTable("Pattern.dbf", [&] {
            xb_GoTop();
            desc = xb_GetTrimString("DESC");
        });
        return desc;
    };
    // A task holds the table's controls off, as a report that never gave them back did.
    patterns->DisableControls();
    auto* dialog = dynamic_cast<TPatternInfoDlg*>(openDialog("TPatternInfoDlg"));
    ASSERT_NE(dialog, nullptr);
    patterns->Edit();
    dialog->DBEdit2->SetText("Oval");
    TDialogScript script;
    script.Answer(mrOk);
    // With controls held off, OK shows one "Nothing was saved" message, keeps the dialog open and
    // leaves the file at "Round".
    dialog->BitBtn1->Click();
    Application->ProcessMessages();
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_NE(script.Shown()[0].Text.find("Nothing was saved"), std::string::npos);
    EXPECT_EQ(holder->ComponentCount(), 1) << "the dialog stays open";
    EXPECT_EQ(storedDesc(), "Round");

    // Once controls are given back, the same edit posts: the dialog closes itself and the file
    // holds "Oval".
    patterns->EnableControls();
    dialog->DBEdit2->SetText("Oval");
    dialog->BitBtn1->Click();
    Application->ProcessMessages();
    EXPECT_EQ(holder->ComponentCount(), 0);
    EXPECT_EQ(storedDesc(), "Oval");
}

TEST_F(RecordInfoDialogTest, TheCarrierAndCodeDialogsArePainted) {
    CompanyFixture::AppendRows(company.DataDirectory(), "InsComp.dbf",
                               {{{"ID", "1"}, {"NAME", "Vision Mutual"}, {"ADDR", "12 Main St"}, {"CITY", "Springfield"},
                                 {"STATE", "IL"}, {"ZIP", "62701"}, {"CONTACT", "Mary Long"}, {"PHONE", "(217)555-0101"}}});
    CompanyFixture::AppendRows(company.DataDirectory(), "CptCode.dbf",
                               {{{"ID", "92004"}, {"DESC", "Comprehensive eye exam"}, {"CATEGORY", "Exams"}}});
    open();
    TempDir dir;
    // When QM_INFO_PICTURES is set, the pictures are written to that folder. Otherwise they go to
    // the temporary dir.
    const char* folder = std::getenv("QM_INFO_PICTURES");
    for (const char* name : {"TInsCompInfoDlg", "TCPTCodeInfoDlg"}) {
        const std::string file = (folder ? std::string(folder) : dir.path()) + "/" + name + ".png";
        renderToPng(openDialog(name), file);
        // A file that QImage loads as non-null proves a real picture was written for each dialog.
        EXPECT_FALSE(QImage(QString::fromStdString(file)).isNull());
    }
}

}  // namespace

// Grid cells through the real windows of the program: a value typed in a
// cell of the claim's services or of the receipt's lines is stored in that
// cell's field of that row and nowhere else, however the cell is left, and
// the grid shows (on screen too) what is stored, the amount the window
// works out included; an item code typed into its lookup cell fills its
// line, and nothing refuses the window its own cell. A receipt line opened
// by Tab and left with nothing typed in it is not stored. A claim row
// changed in the grid alone is the claim window's typing: the rebuild is
// refused naming the window, and closing it without saving leaves the
// rows' file as it was. A click on a cell of a receipt that is not the
// active window selects that cell; the Item# cell's right-click lookup
// leaves no menu of the cell behind. A blank receipt's grid shows no line
// on the screen, at the window's opening and after Save, New and Delete.
// Ctrl+Delete in a grid deletes as its window's Delete does, or nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QImage>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "OwnedWindows.h"
#include "UserInput.h"
#include "WindowsKeepPlace.h"

#include "app/DataModule.h"
#include "app/LookupList.h"
#include "app/Rebuild.h"
#include "app/Settings.h"
#include "base/DateTime.h"
#include "controls/Qmdbgrid.h"
#include "controls/qmdblook.h"
#include "os/FileIo.h"
#include "patients/ClaimDialog.h"
#include "sales/ReceiptForm.h"
#include "shell/LogoMain.h"
#include "shell/ProgramForms.h"
#include "support/BooksChecker.h"
#include "support/CompanyFixture.h"
#include "support/Keyboard.h"
#include "support/PageImages.h"
#include "ui/Application.h"
#include "ui/ComCtrls.h"
#include "ui/DialogResponder.h"
#include "ui/GuardedCall.h"
#include "ui/Menus.h"
#include "ui/OffscreenRender.h"
#include "xbase/Qmtable.h"
#include "xbengine/XbEngine.h"

namespace {

using Record = std::map<std::string, std::string>;

enum class TWindow { Claim, Receipt };
enum class TLeave { Tab, Enter, OtherCell, OtherRow, SaveButton, CloseBoxYes };

const char* leaveName(TLeave Leave) {
    switch (Leave) {
    case TLeave::Tab: return "Tab";
    case TLeave::Enter: return "Enter";
    case TLeave::OtherCell: return "a click on another cell";
    case TLeave::OtherRow: return "a click on another row";
    case TLeave::SaveButton: return "a click on OK or Save";
    case TLeave::CloseBoxYes: return "the close box, Yes to save";
    }
    return "";
}

// A press and release of the left button in the middle of Rect of Control,
// as the window system delivers them (the focus moves on the press, before
// the widget hears it).
void clickAt(TWinControl* Control, const TRect& Rect) {
    const QPointF at((Rect.Left + Rect.Right) / 2, (Rect.Top + Rect.Bottom) / 2);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, at, Control->Handle()->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QSpontaneKeyEvent::setSpontaneous(&e);
        QApplication::instance()->notify(Control->Handle(), &e);
    }
    Application->ProcessMessages();
}

void clickButton(TWinControl* Button) { clickAt(Button, Rect(0, 0, Button->Width(), Button->Height())); }

// The service row of the claim and the fields it is stored with.
const Record ClaimRow = {{"ID", "1"},      {"DATEFROM", "20260301"}, {"DATETO", "20260302"}, {"POS", "11"},
                         {"TOS", "1"},     {"CPTCODE", "92004"},     {"MODIFIER", "rt"},     {"CHARGE", "40.00"},
                         {"UNITS", "1"},   {"EMG", "N"},             {"COB", "Y"},           {"LOCAL", "lens"}};
const std::vector<std::string> ReceiptColumns = {"QTY", "ITEMNO", "DESC", "PRICE", "TAXED"};

// One cell typed in: the window, the grid's column (its field), the keys
// typed there, the stored fields the typing changes (the typed one, and
// any the window works out from it), and what the row's cells then show
// where they changed, by column.
struct TCell {
    TWindow window;
    const char* column;
    const char* keys;
    Record stored;
    Record shown;
};

struct TCase {
    TCell cell;
    TLeave leave;
};

void PrintTo(const TCase& Case, std::ostream* Out) {
    *Out << (Case.cell.window == TWindow::Claim ? "claim " : "receipt ") << Case.cell.column << " left by "
         << leaveName(Case.leave);
}

// The receipt's line is FRAME1, one at 40.00, taxed.
const TCell Cells[] = {
    {TWindow::Claim, "DATEFROM", "03/05/2026", {{"DATEFROM", "20260305"}}, {{"DATEFROM", "03/05/2026"}}},
    {TWindow::Claim, "POS", "22", {{"POS", "22"}}, {{"POS", "22"}}},
    {TWindow::Claim, "CHARGE", "85", {{"CHARGE", "85.00"}}, {{"CHARGE", "85.00"}}},
    {TWindow::Claim, "UNITS", "3", {{"UNITS", "3"}}, {{"UNITS", "3"}}},
    {TWindow::Claim, "CPTCODE", "92015", {{"CPTCODE", "92015"}}, {{"CPTCODE", "92015"}}},
    // The amount is the quantity times the price.
    {TWindow::Receipt, "QTY", "3", {{"QTY", "3.00"}, {"AMOUNT", "120.00"}}, {{"QTY", "3"}, {"COST", "$120.00"}}},
    {TWindow::Receipt, "DESC", "Blue frame", {{"DESC", "Blue frame"}}, {{"DESC", "Blue frame"}}},
    {TWindow::Receipt, "PRICE", "12.50", {{"PRICE", "12.50"}, {"AMOUNT", "12.50"}},
     {{"PRICE", "$12.50"}, {"COST", "$12.50"}}},
    {TWindow::Receipt, "TAX", " ", {{"TAXED", "F"}}, {{"TAX", "False"}}},
    // The item's code typed into its lookup cell: the line takes the item,
    // its price and tax.
    {TWindow::Receipt, "CODE", "EXAM",
     {{"ITEMNO", "EXAM"}, {"DESC", "Eye exam"}, {"PRICE", "50.00"}, {"AMOUNT", "50.00"}, {"TAXED", "F"}},
     {{"CODE", "EXAM"}, {"DESC", "Eye exam"}, {"PRICE", "$50.00"}, {"COST", "$50.00"}, {"TAX", "False"}}},
};

std::vector<TCase> allCases() {
    std::vector<TCase> cases;
    for (const TCell& cell : Cells)
        for (TLeave leave : {TLeave::Tab, TLeave::Enter, TLeave::OtherCell, TLeave::OtherRow, TLeave::SaveButton,
                             TLeave::CloseBoxYes})
            cases.push_back({cell, leave});
    return cases;
}

// The main window on a small company: the patient and money fixtures, one
// claim of Jane Doe's with one service row, two procedure codes.
class Desk : public testing::Test {
protected:
    void SetUp() override {
        Application->Initialize();
        xb_CloseAll();
        registerProgramForms();
        setFixedNow(EncodeDate(2026, 3, 10) + EncodeTime(10, 0, 0, 0));
        const std::string folder = company.DataDirectory();
        CompanyFixture::AddPatientFixture(folder);
        CompanyFixture::AddMoneyFixture(folder);
        CompanyFixture::AppendRows(folder, "Ins.dbf", {{{"ID", "1"}, {"DATE", "20260301"}, {"PAT_NAME", "DOE, JANE"}}});
        CompanyFixture::AppendRows(folder, "InsDtl.dbf", {{ClaimRow.begin(), ClaimRow.end()}});
        CompanyFixture::AppendRows(folder, "CptCode.dbf",
                                   {{{"ID", "92004"}, {"DESC", "Comprehensive exam"}},
                                    {{"ID", "92015"}, {"DESC", "Refraction"}}});
        Vo97Ini::File().Write(Vo97Ini::DataDirectory, folder);
        main = CreateForm<TLogoAppForm>(nullptr);
        quietly([&] { main->FormActivate(main); });
    }
    void TearDown() override {
        os::ClearFileFaults();
        closeOwnedWindows(main, [](const TDialogRequest& Request) { return answered(Request, mrNo); });
        delete main;
        Application->ProcessMessages();
        xb_CloseAll();
        clearFixedNow();
    }

    static TDialogAnswer answered(const TDialogRequest& Request, int Question) {
        TDialogAnswer answer;
        answer.Result = Request.Kind == TDialogKind::ModalForm ? mrCancel : Request.Buttons.size() > 1 ? Question : mrOk;
        return answer;
    }
    // Runs Act as a user action (what it raises is shown), every question
    // answered Question: the messages shown, in order.
    std::vector<std::string> said(const std::function<void()>& Act, int Question = mrYes) {
        TDialogScript script;
        script.AnswerRest([Question](const TDialogRequest& Request) { return answered(Request, Question); });
        guardedCall(main, Act);
        Application->ProcessMessages();
        return messagesShown(script);
    }
    void quietly(const std::function<void()>& Act) { said(Act); }
    void click(const char* Item) { main->MenuItem(Item)->Click(); }
    static void closeBox(TForm* Window) {
        QCloseEvent close;
        QCoreApplication::sendEvent(Window->Handle(), &close);
        Application->ProcessMessages();
    }

    // Insurance Claims > Edit: the claim window on its Services page.
    TInsuranceClaimDlg* openClaim() {
        click("InsuranceClaimsMenuItem");
        auto* claim =
            dynamic_cast<TInsuranceClaimDlg*>(openRecordWindow(lastOwned<TLookupListForm>(main), nullptr, true));
        if (!claim)
            return nullptr;
        claim->PageControl1->SetActivePage(claim->Pages[5]);
        Application->ProcessMessages();
        return claim;
    }
    // Edit Receipt, patient 7 chosen, the first line FRAME1, one at 40.00;
    // with SecondLine, LENS1 under it.
    TReceiptForm* openReceipt(bool SecondLine = false) {
        click("CreateReceipt1");
        auto* receipt = lastOwned<TReceiptForm>(main);
        TDialogScript script;
        script.Answer([](TForm& Form) {
            auto& list = dynamic_cast<TLookupListForm&>(Form);
            TTable* patients = list.Table();
            for (patients->First(); !patients->Eof(); patients->Next())
                if (Trim(patients->FieldByName("ID")->AsString()) == "7")
                    break;
            list.SelectButton->Click();
        });
        receipt->AccountBitBtnClick(receipt);
        TTable* lines = DataModule1->Temp2Table;
        receipt->ItemQmDBLookupCombo->SetText("FRAME1");
        receipt->ItemQmDBLookupComboExit(receipt);
        if (lines->State() != dsEdit && lines->State() != dsInsert)
            lines->Edit();
        lines->FieldByName("Qty")->SetAsString("1");
        lines->FieldByName("Price")->SetAsString("40.00");
        receipt->CalcCost();
        lines->Post();
        if (SecondLine) {
            lines->Append();
            receipt->ItemQmDBLookupCombo->SetText("LENS1");
            receipt->ItemQmDBLookupComboExit(receipt);
            receipt->CalcCost();
            lines->Post();
            lines->First();
        }
        Application->ProcessMessages();
        return receipt;
    }

    // Makes Column the grid's current cell on its first row, the grid
    // focused and drawn (which places a cell's own editor over it).
    static void goToCell(TForm* Window, TQmDBGrid* Grid, const std::string& Column) {
        Grid->SetFocus();
        Grid->DataSource()->DataSet()->First();
        for (int i = 0; i < Grid->FieldCount(); ++i)
            if (SameText(Grid->Fields(i)->FieldName(), Column))
                Grid->SetSelectedIndex(i);
        ASSERT_TRUE(SameText(Grid->SelectedField()->FieldName(), Column));
        renderControl(Window);
        Application->ProcessMessages();
    }
    static int columnOf(TQmDBGrid* Grid, const std::string& Column) {
        for (int i = 0; i < Grid->FieldCount(); ++i)
            if (SameText(Grid->Fields(i)->FieldName(), Column))
                return i + Grid->IndicatorOffset();
        ADD_FAILURE() << "no column " << Column;
        return 0;
    }
    // The texts the grid's first data row shows, by column.
    static std::vector<std::string> rowShown(TQmDBGrid* Grid) {
        std::vector<std::string> texts;
        for (int c = Grid->IndicatorOffset(); c < Grid->ColCount(); ++c)
            texts.push_back(Grid->cellText(c, Grid->TitleOffset()));
        return texts;
    }

    // Pixels of the grid that its window's picture (what the screen shows)
    // has other than the grid drawn afresh now: a cell whose change asked
    // for no repaint keeps its old picture. The current cell with a control
    // placed over it is left out: the control paints itself.
    static int pixelsNotRedrawn(TQmDBGrid* Grid) {
        Application->ProcessMessages();
        QWidget* widget = Grid->Handle();
        const QImage shown = ShownOnScreen(widget);
        if (shown.isNull()) {
            ADD_FAILURE() << "the window keeps no picture of its own";
            return -1;
        }
        const QImage drawn = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
        if (shown.size() != drawn.size())
            return shown.width() * shown.height();
        const TWinControl* placed = Grid->EmbeddedControl();
        QRect leftOut;
        if (placed && placed->Visible()) {
            const TRect cell = Grid->CellRect(Grid->Col(), Grid->Row());
            leftOut = placed->Handle()->geometry().united(QRect(cell.Left, cell.Top, cell.Width(), cell.Height()));
        }
        int differing = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                differing += !leftOut.contains(x, y) && shown.pixel(x, y) != drawn.pixel(x, y);
        return differing;
    }

    TestCompany company;
    TLogoAppForm* main = nullptr;
};

class GridCellTest : public Desk, public testing::WithParamInterface<TCase> {};

// A cell typed in and left, then the window saved: the stored record holds
// the typed value in that column and every other column as before, and the
// grid showed it so before the save.
TEST_P(GridCellTest, TheTypedValueIsStoredInItsCellAlone) {
    const TCase& c = GetParam();
    const bool claim = c.cell.window == TWindow::Claim;
    TForm* window = claim ? static_cast<TForm*>(openClaim()) : openReceipt(c.leave == TLeave::OtherRow);
    ASSERT_NE(window, nullptr);
    TQmDBGrid* grid = claim ? static_cast<TInsuranceClaimDlg*>(window)->qmDBGrid1
                            : static_cast<TReceiptForm*>(window)->LineItemDBGrid;
    TWinControl* save = claim ? static_cast<TWinControl*>(static_cast<TInsuranceClaimDlg*>(window)->OKBitBtn)
                              : static_cast<TReceiptForm*>(window)->SaveBitBtn;
    // The receipt's stored line: its fields as the window's first line holds them.
    Record before = claim ? ClaimRow
                          : Record{{"QTY", "1.00"}, {"ITEMNO", "FRAME1"}, {"DESC", "Frame"}, {"PRICE", "40.00"},
                                   {"AMOUNT", "40.00"}, {"TAXED", "T"}};

    goToCell(window, grid, c.cell.column);
    std::vector<std::string> shownBefore = rowShown(grid);
    if (std::string(c.cell.keys) == " ")
        pressKey(Qt::Key_Space, " ");
    else
        typeKeys(c.cell.keys);
    KeepPicture(renderControl(window), std::string("grid-cell-") + c.cell.column + "-typed");

    std::vector<std::string> said;
    switch (c.leave) {
    case TLeave::Tab: pressTab(); break;
    case TLeave::Enter: pressEnter(); break;
    case TLeave::OtherCell:
        clickAt(grid, grid->CellRect(columnOf(grid, claim ? "MODIFIER" : "COST"), grid->TitleOffset()));
        break;
    case TLeave::OtherRow:
        clickAt(grid, grid->CellRect(columnOf(grid, claim ? "MODIFIER" : "COST"), grid->TitleOffset() + 1));
        break;
    case TLeave::SaveButton: said = this->said([&] { clickButton(save); }); break;
    case TLeave::CloseBoxYes: said = this->said([&] { closeBox(window); }); break;
    }
    Application->ProcessMessages();
    if (c.leave == TLeave::Tab || c.leave == TLeave::Enter || c.leave == TLeave::OtherCell ||
        c.leave == TLeave::OtherRow) {
        for (const auto& [column, text] : c.cell.shown)
            shownBefore[size_t(columnOf(grid, column) - grid->IndicatorOffset())] = text;
        EXPECT_EQ(rowShown(grid), shownBefore) << "what the row shows after the cell is left";
        EXPECT_EQ(pixelsNotRedrawn(grid), 0) << "the screen still shows cells as they were before the cell was left";
        said = this->said([&] { clickButton(save); });
    }
    // The receipt's close asks whether to save it; nothing else is said.
    const std::vector<std::string> asked = c.leave == TLeave::CloseBoxYes && !claim
                                               ? std::vector<std::string>{"Changes have been made to this receipt.\r\r"
                                                                          "Save this receipt now?"}
                                               : std::vector<std::string>{};
    EXPECT_EQ(said, asked);

    Record expected = before;
    for (const auto& [field, value] : c.cell.stored)
        expected[field] = value;
    const std::vector<Record> records = BooksChecker::Records(company.DataDirectory(), claim ? "InsDtl.dbf" : "SalesDtl.dbf");
    ASSERT_FALSE(records.empty());
    // The company's one claim row, or the line of its one receipt.
    const Record& stored = records.front();
    Record compared;
    for (const auto& [field, value] : expected)
        compared[field] = stored.count(field) ? stored.at(field) : "(no field)";
    EXPECT_EQ(compared, expected);
}

std::string caseName(const testing::TestParamInfo<TCase>& Info) {
    const char* leaves[] = {"Tab", "Enter", "OtherCell", "OtherRow", "SaveButton", "CloseBoxYes"};
    return std::string(Info.param.cell.window == TWindow::Claim ? "Claim_" : "Receipt_") + Info.param.cell.column +
           "_" + leaves[int(Info.param.leave)];
}

INSTANTIATE_TEST_SUITE_P(CellsAndLeaves, GridCellTest, testing::ValuesIn(allCases()), caseName);

// Tab out of a receipt line's last column opens a new line; what is typed
// in its cells from the first (each left by Tab), how the receipt is then
// saved, and the lines stored: a new line with nothing typed in it is not
// one of them.
struct TNewLine {
    const char* name;
    std::vector<const char*> typed;
    TLeave leave;  // SaveButton or CloseBoxYes
    bool firstLineClicked;
    std::vector<Record> stored;
};

void PrintTo(const TNewLine& Case, std::ostream* Out) { *Out << Case.name; }

// FRAME1 sells at 100.00; the first line has it at 40.00.
const Record FrameLine = {{"DESC", "Frame"}, {"QTY", "1.00"}, {"AMOUNT", "40.00"}};

const TNewLine NewLines[] = {
    {"UntouchedThenSave", {}, TLeave::SaveButton, false, {FrameLine}},
    {"UntouchedThenCloseBoxYes", {}, TLeave::CloseBoxYes, false, {FrameLine}},
    {"UntouchedThenFirstLineThenSave", {}, TLeave::SaveButton, true, {FrameLine}},
    {"QtyTypedThenSave", {"2"}, TLeave::SaveButton, false,
     {FrameLine, {{"DESC", ""}, {"QTY", "2.00"}, {"AMOUNT", "0.00"}}}},
    {"QtyAndItemTypedThenCloseBoxYes", {"2", "FRAME1"}, TLeave::CloseBoxYes, false,
     {FrameLine, {{"DESC", "Frame"}, {"QTY", "2.00"}, {"AMOUNT", "200.00"}}}},
};

class NewLineTest : public Desk, public testing::WithParamInterface<TNewLine> {};

TEST_P(NewLineTest, OnlyALineWithSomethingTypedIsStored) {
    const TNewLine& c = GetParam();
    TReceiptForm* receipt = openReceipt();
    ASSERT_NE(receipt, nullptr);
    TQmDBGrid* grid = receipt->LineItemDBGrid;
    goToCell(receipt, grid, "TAX");
    pressTab();
    ASSERT_EQ(DataModule1->Temp2Table->State(), dsInsert) << "Tab out of the last column opens a new line";
    for (const char* keys : c.typed) {
        typeKeys(keys);
        pressTab();
    }
    EXPECT_EQ(pixelsNotRedrawn(grid), 0) << "the screen shows the lines as they were before";
    if (c.firstLineClicked)
        clickAt(grid, grid->CellRect(columnOf(grid, "DESC"), grid->TitleOffset()));
    KeepPicture(renderControl(receipt), std::string("receipt-new-line-") + c.name);
    said([&] { c.leave == TLeave::SaveButton ? clickButton(receipt->SaveBitBtn) : closeBox(receipt); });

    std::vector<Record> stored;
    for (const Record& line : BooksChecker::Records(company.DataDirectory(), "SalesDtl.dbf"))
        stored.push_back({{"DESC", line.at("DESC")}, {"QTY", line.at("QTY")}, {"AMOUNT", line.at("AMOUNT")}});
    EXPECT_EQ(stored, c.stored);
}

INSTANTIATE_TEST_SUITE_P(Receipt, NewLineTest, testing::ValuesIn(NewLines),
                         [](const testing::TestParamInfo<TNewLine>& Info) { return std::string(Info.param.name); });

// A service row changed in the grid and left by Tab, nothing else typed in
// the claim: the row is the claim window's typing. The rebuild is refused
// naming the window; closed without saving (its save refused by the disk),
// the rows' file is as it was, and nothing stores the row later.
TEST_F(Desk, AClaimRowChangedInTheGridAloneIsItsWindowsTyping) {
    TInsuranceClaimDlg* claim = openClaim();
    ASSERT_NE(claim, nullptr);
    // The rows as stored once the window made its six.
    const auto storedRows = [&] { return BooksChecker::Records(company.DataDirectory(), "InsDtl.dbf"); };
    const std::vector<Record> stored = storedRows();
    ASSERT_EQ(stored.size(), 6u);
    goToCell(claim, claim->qmDBGrid1, "CHARGE");
    typeKeys("85");
    pressTab();
    ASSERT_EQ(DataModule1->InsDetailTable->FieldByName("CHARGE")->AsCurrency(), Currency(85));
    EXPECT_EQ(claim->qmDBGrid1->SelectedField()->FieldName(), "UNITS");
    KeepPicture(renderControl(claim), "claim-services-after-tab");

    EXPECT_EQ(said([&] { main->MenuItem("RebuildIndexes1")->Action()->trigger(); }),
              std::vector<std::string>{"The indexes were not rebuilt. Save or cancel the change in the " +
                                       claim->Caption() + " window first."});
    EXPECT_EQ(lastOwned<TRebuildDlg>(main), nullptr) << "refused before its dialog asks";
    EXPECT_EQ(storedRows(), stored);

    os::FailWritesTo("InsDtl.dbf", 0, ENOSPC);
    const std::vector<std::string> shown = said([&] { closeBox(claim); });
    ASSERT_EQ(shown.size(), 1u) << testing::PrintToString(shown);
    EXPECT_NE(shown[0].find("Close the window without saving it?"), std::string::npos) << shown[0];
    EXPECT_EQ(lastOwned<TInsuranceClaimDlg>(main), nullptr);
    os::ClearFileFaults();
    EXPECT_EQ(DataModule1->InsDetailTable->State(), dsBrowse) << "the row still in edit";
    quietly([&] { click("InsuranceClaimsMenuItem"); lastOwned<TLookupListForm>(main)->Close(); });
    EXPECT_EQ(storedRows(), stored);
}

// With no window manager nothing activates a window as it is clicked: a
// click on a receipt's Price cell while another window is active selects
// that cell, as a window manager's activation does, and what is typed next
// goes into it.
TEST_F(Desk, AClickOnACellOfAWindowNotActiveSelectsThatCell) {
    TReceiptForm* receipt = openReceipt();
    ASSERT_NE(receipt, nullptr);
    TQmDBGrid* grid = receipt->LineItemDBGrid;
    goToCell(receipt, grid, "QTY");
    click("PatientsMenuItem");
    Application->ProcessMessages();
    ASSERT_FALSE(receipt->Active()) << "the Patients list is the active window";
    const TRect price = grid->CellRect(columnOf(grid, "PRICE"), grid->TitleOffset());
    mouseClickAt(grid->Handle(), QPoint((price.Left + price.Right) / 2, (price.Top + price.Bottom) / 2));
    Application->ProcessMessages();
    EXPECT_EQ(grid->Col(), columnOf(grid, "PRICE")) << "the cell clicked is the current one";
    typeKeys("16");
    pressTab();
    TTable* lines = DataModule1->Temp2Table;
    EXPECT_EQ(lines->FieldByName("Price")->AsCurrency(), Currency(16));
    EXPECT_EQ(lines->FieldByName("Qty")->AsCurrency(), Currency(1));
    KeepPicture(renderControl(receipt), "receipt-price-clicked-while-inactive");
}

// Ctrl+Delete pressed in a grid (its cell editor open where the window
// edits cells), as the keyboard gives it (DEL's text with the key), the
// question answered Yes or No: the program runs on, and the row goes or
// stays as the window's own Delete has it, with its question and
// refusals: the receipt's line with its totals; a claim keeps its service
// rows; a list deletes by its Delete's rule (SEVEN has a receipt, EIGHT
// none, FRAME1 is sold on that receipt); a patient lookup deletes nothing.
TEST_F(Desk, CtrlDeleteInAGridDeletesAsItsWindowsDeleteDoes) {
    const std::string folder = company.DataDirectory();
    const auto stored = [&](const char* File, const char* Id) {
        for (const Record& record : BooksChecker::Records(folder, File))
            if (record.at("ID") == Id)
                return true;
        return false;
    };
    // SEVEN's receipt of FRAME1, saved and its window closed.
    {
        TReceiptForm* receipt = openReceipt();
        ASSERT_NE(receipt, nullptr);
        quietly([&] { clickButton(receipt->SaveBitBtn); });
        quietly([&] { receipt->Close(); });
        ASSERT_EQ(BooksChecker::Records(folder, "Sales.dbf").size(), 1u);
    }
    // The grid of a list opened from the menu, on the row found by Search.
    const auto listRow = [&](const char* MenuItem, const char* Search) {
        click(MenuItem);
        TLookupListForm* list = lastOwned<TLookupListForm>(main);
        type(list->Edit1, Search);
        list->Grid()->SetFocus();
        return list;
    };
    // A new receipt, its line's editor open.
    const auto receiptOnItsLine = [&]() -> TForm* {
        TReceiptForm* receipt = openReceipt();
        goToCell(receipt, receipt->LineItemDBGrid, "QTY");
        typeKeys("1");
        return receipt;
    };
    const std::string receiptsRefusal = "Delete cancelled because there are receipts for this patient.\r\r"
                                        "You must delete all receipts for this patient in order to delete this patient.";
    struct TRow {
        const char* grid;
        int answer;
        std::function<TForm*()> open;  // the window, its grid focused on the row
        std::vector<std::string> said;
        std::function<void()> check;
    };
    const TRow rows[] = {
        {"receipt line", mrYes,
         receiptOnItsLine,
         {"Are you sure you want to delete this item?"},
         [&] {
             auto* receipt = lastOwned<TReceiptForm>(main);
             EXPECT_EQ(Trim(receipt->TotalLabel->Caption()), "$0.00");
             EXPECT_EQ(Trim(DataModule1->Temp2Table->FieldByName("Code")->AsString()), "") << "the line is gone";
         }},
        {"receipt line", mrNo,
         receiptOnItsLine,
         {"Are you sure you want to delete this item?"},
         [&] {
             auto* receipt = lastOwned<TReceiptForm>(main);
             EXPECT_EQ(Trim(receipt->TotalLabel->Caption()), "$42.00");
             EXPECT_EQ(Trim(DataModule1->Temp2Table->FieldByName("Code")->AsString()), "FRAME1");
         }},
        {"claim service row", mrYes,
         [&] {
             TInsuranceClaimDlg* claim = openClaim();
             goToCell(claim, claim->qmDBGrid1, "CHARGE");
             pressKey(Qt::Key_F2);
             return claim;
         },
         {},
         [&] {
             EXPECT_EQ(DataModule1->InsDetailXbase->Count(), 6) << "the claim's rows";
             EXPECT_EQ(DataModule1->InsTable->FieldByName("TOTAL")->AsCurrency(), Currency(40));
         }},
        {"Patients list, a patient without receipts", mrNo, [&] { return listRow("PatientsMenuItem", "EIGHT"); },
         {"Are you sure you want to delete EIGHT, PAT?"}, [&] { EXPECT_TRUE(stored("Patient.dbf", "8")); }},
        {"Patients list, a patient with a receipt", mrYes, [&] { return listRow("PatientsMenuItem", "SEVEN"); },
         {"Are you sure you want to delete SEVEN, PAT?", receiptsRefusal},
         [&] { EXPECT_TRUE(stored("Patient.dbf", "7")); }},
        {"Items list, an item sold", mrYes, [&] { return listRow("Items1", "FRAME1"); },
         {"Item FRAME1 is used in one or more receipts and cannot be deleted."},
         [&] { EXPECT_TRUE(stored("Item.dbf", "FRAME1")); }},
        {"the claim's patient lookup", mrYes,
         [&] {
             TInsuranceClaimDlg* claim = openClaim();
             claim->BitBtn2Click(claim);
             TLookupListForm* list = lastOwned<TLookupListForm>(claim);
             type(list->Edit1, "EIGHT");
             list->Grid()->SetFocus();
             return list;
         },
         {}, [&] { EXPECT_TRUE(stored("Patient.dbf", "8")); }},
        {"Patients list, a patient without receipts", mrYes, [&] { return listRow("PatientsMenuItem", "EIGHT"); },
         {"Are you sure you want to delete EIGHT, PAT?"}, [&] { EXPECT_FALSE(stored("Patient.dbf", "8")); }},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(std::string(row.grid) + (row.answer == mrYes ? ", Yes" : ", No"));
        TForm* window = row.open();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(said([&] { pressKey(Qt::Key_Delete, "\x7f", Qt::ControlModifier); }, row.answer), row.said);
        EXPECT_FALSE(window->Going()) << "the window is still open";
        row.check();
        closeOwnedWindows(main, [](const TDialogRequest& Request) { return answered(Request, mrNo); });
    }
}

// A right click on the Item# cell opens the item list; the button let go
// over the list and an item picked there with Select fills the line, and
// no menu of the cell's own pops up after.
TEST_F(Desk, TheItemCellsRightClickLookupLeavesNoMenuBehind) {
    TReceiptForm* receipt = openReceipt();
    ASSERT_NE(receipt, nullptr);
    goToCell(receipt, receipt->LineItemDBGrid, "CODE");
    QWidget* cell = receipt->ItemQmDBLookupCombo->Handle();
    ASSERT_TRUE(cell->isVisible()) << "the cell's combo stands over it";
    TDialogScript script;
    script.Answer([](TForm& Form) {
        auto& list = dynamic_cast<TLookupListForm&>(Form);
        mouseButtonAt(list.Handle(), list.Handle()->rect().center(), Qt::RightButton, false);
        list.Edit1->SetFocus();
        for (char c : std::string("EXAM"))
            list.Edit1->SendChar(c);
        list.SelectButton->Click();
    });
    script.AnswerRest([](const TDialogRequest& Request) { return answered(Request, mrOk); });
    mouseButtonAt(cell, cell->rect().center(), Qt::RightButton, true);
    Application->ProcessMessages();
    QWidget* menu = QApplication::activePopupWidget();
    EXPECT_EQ(menu, nullptr) << "a menu popped up after the lookup";
    if (menu)
        menu->close();
    EXPECT_EQ(Trim(DataModule1->Temp2Table->FieldByName("Code")->AsString()), "EXAM");
    EXPECT_EQ(script.Unanswered(), 0u);
}

// The receipt's grid as the screen shows it whenever the window holds a
// blank receipt (no patient yet, the grid disabled): its own grey
// background and titles, never black, and no line's text: at the window's
// opening, and after a sale ended by Save, by New (its question answered
// No) and by Delete.
TEST_F(Desk, TheBlankReceiptsGridShowsNoLine) {
    struct Ending {
        const char* name;
        std::function<void(TReceiptForm*)> end;
    };
    const Ending endings[] = {
        {"the window opened", nullptr},
        {"Save", [&](TReceiptForm* Receipt) { quietly([&] { clickButton(Receipt->SaveBitBtn); }); }},
        {"New", [&](TReceiptForm* Receipt) { said([&] { clickButton(Receipt->NewBitBtn); }, mrNo); }},
        {"Delete",
         [&](TReceiptForm* Receipt) {
             quietly([&] { clickButton(Receipt->SaveBitBtn); });
             const std::string saved = Trim(DataModule1->SalesTable->FieldByName("RECEIPT")->AsString());
             ASSERT_TRUE(Receipt->OpenReceipt(saved)) << saved;
             Application->ProcessMessages();
             quietly([&] { clickButton(Receipt->DeleteBtn); });
         }},
    };
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.name);
        TReceiptForm* receipt = nullptr;
        if (ending.end) {
            receipt = openReceipt(true);
            ASSERT_NE(receipt, nullptr);
            ending.end(receipt);
        } else {
            click("CreateReceipt1");
            receipt = lastOwned<TReceiptForm>(main);
            ASSERT_NE(receipt, nullptr);
        }
        Application->ProcessMessages();
        TQmDBGrid* grid = receipt->LineItemDBGrid;
        ASSERT_FALSE(grid->Enabled()) << "no patient chosen";
        const QImage shown = ShownOnScreen(grid->Handle());
        ASSERT_FALSE(shown.isNull()) << "the window keeps its picture in an image";
        KeepPicture(shown, std::string("blank receipt's grid after ") + ending.name);
        const QRgb face = tColorToQColor(clBtnFace).rgb();
        // Inside the edges of the title and of the first three rows' cells,
        // every column of text (the Tax column draws an empty row's box).
        const TRect first = grid->CellRect(grid->IndicatorOffset(), grid->TitleOffset());
        const int step = first.Height() + grid->GridLineWidth();
        for (int col = grid->IndicatorOffset(); col < columnOf(grid, "TAX"); ++col) {
            const TRect title = grid->CellRect(col, 0);
            const TRect inTitle = Rect(title.Left + 2, title.Top + 2, title.Right - 2, title.Bottom - 2);
            EXPECT_EQ(shown.pixel(inTitle.Right - 1, inTitle.Bottom - 1), face) << "column " << col << "'s title cell";
            EXPECT_GT(PixelsOtherThan(shown, face, inTitle), 0) << "column " << col << "'s title";
            for (int row = 0; row < 3; ++row) {
                const TRect cell = grid->CellRect(col, grid->TitleOffset());
                const TRect inside = Rect(cell.Left + 2, first.Top + row * step + 2, cell.Right - 2,
                                          first.Bottom + row * step - 2);
                EXPECT_EQ(PixelsOtherThan(shown, face, inside), 0) << "column " << col << ", row " << row;
            }
        }
    }
}

}  // namespace

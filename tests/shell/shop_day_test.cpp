// A shop's first day through the real main window, as a front-desk person
// works it: keys typed into the windows' controls and buttons clicked, every
// dialog answered through the responder. At the end the books agree, every
// print lies in the print folder under its window's name, and each print
// reads as the day made it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <regex>
#include <sstream>
#include <map>
#include <string>
#include <vector>

#include "OwnedWindows.h"
#include "UserInput.h"
#include "WindowsKeepPlace.h"

#include "app/DataModule.h"
#include "app/LookupList.h"
#include "app/NewCompany.h"
#include "app/Preference.h"
#include "app/Settings.h"
#include "base/DateTime.h"
#include "base/SysUtils.h"
#include "controls/DBKing.h"
#include "controls/KingTool.h"
#include "controls/Qmdbgrid.h"
#include "controls/qmdblook.h"
#include "data/Fields.h"
#include "os/Paths.h"
#include "patients/PatientInfo.h"
#include "patients/PatientRecall.h"
#include "patients/Schedule.h"
#include "reporting/RSDevice.h"
#include "reporting/RSSetFrm.h"
#include "reports/EndOfDayRpt.h"
#include "reports/PrintRecallLabels.h"
#include "reports/SalesByDay.h"
#include "sales/DepositForm.h"
#include "sales/ItemInfoDlg.h"
#include "sales/PaymentForm.h"
#include "sales/ReceiptForm.h"
#include "shell/LogoMain.h"
#include "shell/ProgramForms.h"
#include "support/BooksChecker.h"
#include "support/Keyboard.h"
#include "support/PageImages.h"
#include "support/ScopedEnv.h"
#include "support/ScopedRoot.h"
#include "ui/Application.h"
#include "ui/ComCtrls.h"
#include "ui/DBCtrls.h"
#include "ui/DialogResponder.h"
#include "ui/ExtCtrls.h"
#include "ui/Menus.h"
#include "ui/OffscreenRender.h"
#include "ui/PrintOutput.h"
#include "ui/PrinterDrivers.h"
#include "ui/StdCtrls.h"
#include "xbase/Qmtable.h"
#include "xbengine/XbEngine.h"

namespace fs = std::filesystem;

namespace {

// Clicks a cell of Grid with the mouse, or double-clicks it (a click, then
// the double-click press and its release).
void clickCell(TQmDBGrid* Grid, TGridCoord Cell, bool Twice = false) {
    const TRect r = Grid->CellRect(Cell.X, Cell.Y);
    const QPointF at((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    auto send = [&](QEvent::Type Type) {
        QMouseEvent e(Type, at, Grid->Handle()->mapToGlobal(at), Qt::LeftButton,
                      Type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Grid->Handle(), &e);
    };
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        send(type);
    if (Twice)
        for (QEvent::Type type : {QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease})
            send(type);
}

// Types Text, then leaves the control with Tab.
void fill(TWinControl* Control, const std::string& Text) {
    type(Control, Text);
    Control->SendKey(VK_TAB);
}

// Replaces what Control shows with Text as a user does at the end of the
// box: End, Backspace over the old text, the new one typed, then Tab.
void retype(TCustomEdit* Control, const std::string& Text) {
    Control->SetFocus();
    Control->SendKey(VK_END);
    for (size_t i = Control->Text().size(); i > 0; --i)
        Control->SendChar('\b');
    for (char c : Text)
        Control->SendChar(c);
    Control->SendKey(VK_TAB);
}

TDialogAnswer withAct(std::function<void(TForm&)> Act) {
    TDialogAnswer answer;
    answer.Result = mrOk;
    answer.Act = std::move(Act);
    return answer;
}

// What the user answers to whatever the step does not script: the setup
// window of a report prints on the chosen printer, a message is read and
// closed, a question is answered Yes.
TDialogAnswer answerAsTheDayGoes(const TDialogRequest& Request) {
    if (auto* setup = dynamic_cast<TRSSetupForm*>(Request.Form))
        return withAct([setup](TForm&) {
            setup->PrinterRB->SetFocus();
            setup->PrinterRB->SendKey(VK_SPACE);
            setup->OKBB->Click();
        });
    TDialogAnswer answer;
    const auto& buttons = Request.Buttons;
    answer.Result = std::find(buttons.begin(), buttons.end(), "Yes") != buttons.end() ? mrYes : mrOk;
    return answer;
}

// Types an item code into the receipt grid's current line as a user does:
// the first key in the grid opens the code cell's combo, the rest go there.
void typeItemCode(TReceiptForm& Receipt, const std::string& Code) {
    TQmDBGrid* grid = Receipt.LineItemDBGrid;
    grid->SetSelectedIndex(1);
    renderControl(&Receipt);  // the code cell's combo is placed as the grid paints
    grid->SendChar(Code[0]);
    Application->ProcessMessages();
    for (size_t i = 1; i < Code.size(); ++i)
        Receipt.ItemQmDBLookupCombo->SendChar(Code[i]);
    Receipt.ItemQmDBLookupCombo->SendKey(VK_TAB);
    Application->ProcessMessages();
}

// True when a line of Text matches Pattern.
bool hasLine(const std::string& Text, const std::string& Pattern) {
    const std::regex line(Pattern);
    std::istringstream lines(Text);
    for (std::string each; std::getline(lines, each);)
        if (std::regex_search(each, line))
            return true;
    return false;
}

// The files of the print folder by name.
std::vector<std::string> printedFiles() {
    std::vector<std::string> names;
    if (fs::is_directory(printFolder()))
        for (const auto& entry : fs::directory_iterator(printFolder()))
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class ShopDayTest : public testing::Test {
protected:
    void SetUp() override {
        Application->Initialize();
        xb_CloseAll();
        registerProgramForms();
        setFixedNow(Today + EncodeTime(9, 0, 0, 0));
        // The shop has no system printer: the PDF printer is the one it prints on.
        ASSERT_TRUE(GlobalReportDevice()->SelectPrinter("PDF", false));
        main = CreateForm<TLogoAppForm>(nullptr);
    }
    void TearDown() override {
        closeOwnedWindows(main, answerAsTheDayGoes);
        delete main;
        Application->ProcessMessages();
        xb_CloseAll();
        clearFixedNow();
    }

    // The clock moves on between the day's steps.
    void later(int Minutes) { setFixedNow(Now() + Minutes / (24.0 * 60)); }

    // Runs a step as the user does it, the script answering its dialogs and
    // the day's answers the rest. The step shows the Expected messages and
    // no other, and raises nothing.
    void step(const std::string& What, TDialogScript& Script, const std::function<void()>& Act,
              const std::vector<std::string>& Expected = {}) {
        SCOPED_TRACE(What);
        Script.AnswerRest(answerAsTheDayGoes);
        try {
            Act();
        } catch (const std::exception& error) {
            ADD_FAILURE() << What << " raised: " << error.what();
        }
        Application->ProcessMessages();
        EXPECT_EQ(messagesShown(Script), Expected);
        EXPECT_EQ(Script.Unanswered(), 0u);
    }
    void click(const char* Item) { main->MenuItem(Item)->Click(); }

    // The window of class T the main window owns (the last one made).
    template <class T>
    T* window() {
        T* found = lastOwned<T>(main);
        if (!found) ADD_FAILURE() << "no such window open";
        return found;
    }
    // A lookup list answered by typing the start of a name into its search
    // edit and choosing the patient found.
    static std::function<void(TForm&)> choosePatient(const std::string& Name) {
        return [Name](TForm& Form) {
            auto& list = dynamic_cast<TLookupListForm&>(Form);
            type(list.Edit1, Name);
            list.SelectButton->Click();
        };
    }
    std::string data() const { return DataModule1->DataDirectory; }
    void expectBooksAgree() const { EXPECT_EQ(BooksChecker::Check(data()), std::vector<std::string>{}); }
    void picture(TControl* Control, const std::string& Name) { KeepPicture(renderControl(Control), Name); }

    const TDateTime Today = EncodeDate(2026, 12, 11);
    ScopedRoot root;
    ScopedEnv prints{"QUENMARK_PRINT_DIR", root.path() + "/prints"};
    TLogoAppForm* main = nullptr;
};

TEST_F(ShopDayTest, AFrontDeskDayFromANewCompanyToTheRebuiltBooks) {
    const std::string RefusedPrice = "Price takes an amount like 1234.56, at most 9,999,999.99.";
    // First start: no company yet; the window's first activation asks. The
    // user declines the question and the open dialog, then makes the
    // company from the File menu.
    {
        TDialogScript script;
        script.Answer(mrNo).Answer(mrCancel);
        main->Show();
        Application->ProcessMessages();
        ASSERT_EQ(script.Shown().size(), 2u);
        EXPECT_EQ(script.Shown()[1].Caption, "Select Company");
    }
    {
        TDialogScript script;
        script.Answer(withAct([](TForm& Dialog) {
            auto& company = dynamic_cast<TNewCompanyDlg&>(Dialog);
            type(company.CompanyFilenameEdit, "Harbor");
            company.OKBtn->Click();
        }));
        script.Answer(mrOk, root.path() + "/Company/Harbor.ini");
        step("File, New Company", script, [&] { click("FileNewItem"); });
        ASSERT_EQ(data(), root.path() + "/Data/Harbor");
        ASSERT_TRUE(main->MenuItem("ActivitiesMenu")->Enabled());
    }

    // Preferences: the shop's name and address on the receipt, tax 7.25 %.
    {
        TDialogScript script;
        step("Preferences", script, [&] {
            click("Preferences1");
            auto* prefs = window<TPreferencesDlg>();
            fill(prefs->ReceiptNameEdit, "Harbor Optical");
            fill(prefs->ReceiptAddress1Edit, "12 Wharf Street");
            fill(prefs->ReceiptCityEdit, "Salem");
            fill(prefs->ReceiptStateEdit, "MA");
            fill(prefs->ReceiptZipEdit, "01970");
            fill(prefs->SalesTaxRateEdit, "7.25");
            picture(prefs, "shop-day-preferences");
            prefs->OKBtn->Click();
        });
        const TSettingsFile ini = CompanyIni::File(data());
        EXPECT_EQ(ini.Read(CompanyIni::SalesTaxRate), "7.25");
    }

    // Two patients from the patient list's New button.
    const std::pair<const char*, const char*> patients[] = {{"SMITH, JOHN", "John Smith"},
                                                            {"JONES, MARY", "Mary Jones"}};
    {
        TDialogScript script;
        step("two patients", script, [&] {
            click("PatientsMenuItem");
            auto* list = window<TLookupListForm>();
            for (const auto& [indexedAs, name] : patients) {
                list->NewButton->Click();
                auto* patient = window<TPatientInfoDlg>();
                fill(patient->RecordNameDBEdit, indexedAs);
                fill(editOf(patient, "NAME"), name);
                fill(editOf(patient, "ADDR"), "4 Derby Lane");
                fill(editOf(patient, "CITY"), "Salem");
                fill(patient->StateDBEdit, "ma");
                fill(editOf(patient, "ZIP"), "01970");
                patient->OKbtn->Click();
                Application->ProcessMessages();
            }
            list->Close();
        });
        EXPECT_EQ(BooksChecker::CountWhere(data(), "Patient.dbf", "RECNAME", "SMITH, JOHN"), 1);
        EXPECT_EQ(BooksChecker::CountWhere(data(), "Patient.dbf", "STATE", "MA"), 2);
    }

    // An exam with its spectacle Rx for John Smith, and his recall a year ahead.
    {
        TDialogScript script;
        script.Answer(withAct([](TForm& Recalls) {
            auto& list = dynamic_cast<TPatientRecallDlg&>(Recalls);
            list.NewBtn->Click();
            list.Close();
        }));
        script.Answer(withAct([](TForm& Dialog) {
            auto& date = dynamic_cast<TRecallDateDlg&>(Dialog);
            date.KingNavigator1->Buttons(nbNextYear)->Click();
            type(date.ReasonComboBox, "Eye Exam");
            date.OKbtn->Click();
        }));
        step("exam, Rx and recall", script, [&] {
            click("PatientsMenuItem");
            auto* list = window<TLookupListForm>();
            auto* patient = dynamic_cast<TPatientInfoDlg*>(openRecordWindow(list, "SMITH"));
            ASSERT_NE(patient, nullptr);
            ASSERT_EQ(patient->Caption(), "SMITH, JOHN");
            // A new patient comes with a first exam: the day's exam is filled into it.
            patient->PageControl1->SetActivePage(patient->IncidentTabSheet);
            EXPECT_EQ(patient->IncidentDBLookupCombo->Text(), "1");
            fill(editOf(patient, "COMPLAINT"), "Blurred distance vision");
            fill(editOf(patient, "SR_SPHERE"), "-1.25");
            fill(editOf(patient, "SR_CYL"), "-0.50");
            fill(editOf(patient, "SR_AXIS"), "90");
            fill(editOf(patient, "SL_SPHERE"), "-1.00");
            picture(patient, "shop-day-exam");
            patient->RecallBtn->Click();
            patient->OKbtn->Click();
            Application->ProcessMessages();
            list->Close();
        });
        EXPECT_EQ(BooksChecker::CountWhere(data(), "Incident.dbf", "SR_SPHERE", "-1.25"), 1);
        EXPECT_EQ(BooksChecker::CountWhere(data(), "Incident.dbf", "COMPLAINT", "Blurred distance vision"), 1);
        EXPECT_EQ(BooksChecker::CountWhere(data(), "Recall.dbf", "REASON", "Eye Exam"), 1);
    }

    // An appointment for Mary Jones at half past ten: each time box, as it
    // takes the focus, says its form in the main window's status bar;
    // "10:30" is refused with that form, then typed as it asks.
    {
        TDialogScript script;
        std::vector<std::string> hints;
        script.Answer(withAct([&](TForm& Dialog) {
            auto& item = dynamic_cast<TScheduleItemDlg&>(Dialog);
            for (TWinControl* box : {item.AllotDBEdit, item.TimeDBEdit}) {
                box->SetFocus();
                hints.push_back(main->StatusBar1->SimpleText());
            }
            picture(main, "shop-day-schedule-hint");
            fill(item.TimeDBEdit, "10:30");
            fill(item.TimeDBEdit, "10:30A");
            item.ClientDBLookupCombo->SetFocus();
            item.ClientDBLookupCombo->SendKey(VK_DOWN, {ssAlt});
            for (char c : std::string("JONES"))
                item.ClientDBLookupCombo->SendChar(c);
            item.ClientDBLookupCombo->SendKey(VK_RETURN);
            fill(item.NoteDBEdit, "Contact lens fitting");
            item.BitBtn1->Click();
        }));
        step("appointment", script, [&] {
            click("Schedules1");
            auto* schedule = window<TScheduleDlg>();
            schedule->NewBitBtn->Click();
            picture(schedule, "shop-day-schedule");
            schedule->Close();
        }, {"Type a time like 10:30A.  Use escape key to abandon changes."});
        EXPECT_EQ(hints, (std::vector<std::string>{"Type a time to allot like 00:15 for 15 minutes.",
                                                   "Type a time like 10:30A."}));
        EXPECT_EQ(BooksChecker::CountWhere(data(), "Schedule.dbf", "CLIENT", "JONES, MARY"), 1);
        EXPECT_EQ(BooksChecker::CountWhere(data(), "Schedule.dbf", "NOTE", "Contact lens fitting"), 1);
    }

    // An item: a taxed frame at 129.00.
    {
        TDialogScript script;
        step("item", script, [&] {
            click("Items1");
            auto* list = window<TLookupListForm>();
            list->NewButton->Click();
            list->EditButton->Click();
            auto* item = window<TItemInfoDlg>();
            fill(item->ItemDBEdit, "FR200");
            item->ItemTypeDBComboBox->SetFocus();
            item->ItemTypeDBComboBox->SendKey(VK_DOWN);
            item->ItemTypeDBComboBox->SendKey(VK_DOWN);
            item->ItemTypeDBComboBox->SendKey(VK_DOWN);
            EXPECT_EQ(item->ItemTypeDBComboBox->Text(), "Frame");
            fill(item->DescriptionDBEdit, "Round metal frame");
            item->SalesTaxDBCheckBox->SetFocus();
            item->SalesTaxDBCheckBox->SendKey(VK_SPACE);
            fill(item->SellDBEdit, "129.00");
            picture(item, "shop-day-item");
            item->BitBtn1->Click();
            Application->ProcessMessages();
            list->Close();
        });
        EXPECT_EQ(BooksChecker::CountWhere(data(), "Item.dbf", "ID", "FR200"), 1);
    }

    // The receipt: the frame with Qty left blank, and two more of it; printed.
    later(60);
    {
        TDialogScript script;
        script.Answer(choosePatient("SMITH"));
        step("receipt", script, [&] {
            click("CreateReceipt1");
            auto* receipt = window<TReceiptForm>();
            receipt->NewBitBtn->Click();
            receipt->AccountBitBtn->Click();
            TQmDBGrid* grid = receipt->LineItemDBGrid;
            auto typeCode = [&](const std::string& Code) { typeItemCode(*receipt, Code); };
            grid->SetFocus();
            typeCode("FR200");
            grid->SendKey(VK_DOWN);
            typeCode("FR200");
            // A price typed the European way is refused naming its cell; Tab
            // keeps the user in the cell until the price is corrected.
            grid->SetFocus();
            grid->SetSelectedIndex(3);
            typeKeys("1.234,56");
            pressTab();
            pressTab();
            EXPECT_EQ(grid->SelectedField()->FieldName(), "Price");
            typeKeys("129");
            pressTab();
            EXPECT_EQ(grid->SelectedField()->FieldName(), "Cost");
            grid->SetSelectedIndex(0);
            grid->SendChar('2');
            grid->SendChar('\r');
            EXPECT_EQ(Trim(receipt->TotalLabel->Caption()), "$415.06");
            picture(receipt, "shop-day-receipt");
            receipt->PrintBitBtn->Click();
        }, {RefusedPrice, RefusedPrice});
        EXPECT_EQ(BooksChecker::CountWhere(data(), "SalesDtl.dbf", "QTY", "1.00"), 1) << "the blank Qty stored as 1";
        EXPECT_EQ(main->StatusBar1->SimpleText().rfind("Printed to " + printFolder(), 0), 0u)
            << main->StatusBar1->SimpleText();
        expectBooksAgree();
    }

    // Cash from the receipt's Payment button.
    later(5);
    {
        TDialogScript script;
        script.Answer(withAct([](TForm& Window) {
            auto& payment = dynamic_cast<TPaymentForm&>(Window);
            payment.PaidWithDBCombo->SetFocus();
            payment.PaidWithDBCombo->SendKey(VK_DOWN);  // Cash
            fill(payment.TenderedDBEdit, "100.00");
            payment.PaymentDBGrid->SetFocus();
            for (char c : std::string("100"))
                payment.PaymentDBGrid->SendChar(c);
            payment.PaymentDBGrid->SendKey(VK_RETURN);
            EXPECT_EQ(payment.TotalDistributionEdit->Text(), "$100.00") << "the amount typed under APPLY";
            payment.SaveBtn->Click();
            EXPECT_EQ(payment.Caption(), "Payment/Refund 1");
            payment.Close();
        }));
        step("cash payment", script, [&] { window<TReceiptForm>()->PaymentBitBtn->Click(); });
        expectBooksAgree();
    }
    // A check from the Payments button.
    later(5);
    {
        TDialogScript script;
        script.Answer(withAct([](TForm& Window) {
            auto& payment = dynamic_cast<TPaymentForm&>(Window);
            payment.AccountBitBtn->Click();
            payment.PaidWithDBCombo->SetFocus();
            payment.PaidWithDBCombo->SendKey(VK_DOWN);
            payment.PaidWithDBCombo->SendKey(VK_DOWN);  // Check
            fill(payment.CheckNoDBEdit, "1042");
            fill(payment.TenderedDBEdit, "150.00");
            payment.PaymentDBGrid->SetFocus();
            typeKeys("150");
            pressEnter();
            EXPECT_EQ(payment.TotalDistributionEdit->Text(), "$150.00") << "Enter counts the amount under APPLY";
            KeepPicture(renderControl(&payment), "shop-day-check-payment");
            payment.SaveBtn->Click();
            payment.Close();
        }));
        script.Answer(choosePatient("SMITH"));
        step("check payment", script, [&] {
            window<TReceiptForm>()->Close();
            Application->ProcessMessages();
            main->PaymentSpeedButton->Click();
        });
        EXPECT_EQ(BooksChecker::CountWhere(data(), "Pymt.dbf", "PAIDWITH", "Check"), 1);
        EXPECT_EQ(BooksChecker::CountWhere(data(), "Pymt.dbf", "PAIDWITH", "Cash"), 1);
        expectBooksAgree();
    }

    // The deposit of both: the first ticked with a click on its Dep box, the
    // second with a double click.
    later(60);
    {
        TDialogScript script;
        step("deposit", script, [&] {
            click("MakeDeposits1");
            auto* deposit = window<TDepositForm>();
            Application->ProcessMessages();  // the window is active by the time it is seen
            clickCell(deposit->DepositDBGrid, {1, 1});
            EXPECT_EQ(deposit->TotalLabel->Caption(), "100.00");
            clickCell(deposit->DepositDBGrid, {1, 2}, true);
            EXPECT_EQ(deposit->TotalLabel->Caption(), "250.00");
            deposit->SaveBtn->Click();
            picture(deposit, "shop-day-deposit");
            deposit->Close();
        });
        EXPECT_EQ(BooksChecker::CountWhere(data(), "Deposit.dbf", "TOTAL", "250.00"), 1);
        expectBooksAgree();
    }

    // Mary Jones buys a frame. Her receipt is typed with the year wrong and
    // no terms, then opened again and its date corrected.
    {
        TDialogScript script;
        script.Answer(choosePatient("JONES"));
        script.Answer(withAct([](TForm& Receipts) {
            auto& list = dynamic_cast<TLookupListForm&>(Receipts);
            type(list.Edit1, "2");
            list.SelectButton->Click();
        }));
        step("a corrected receipt date", script, [&] {
            click("CreateReceipt1");
            auto* receipt = window<TReceiptForm>();
            receipt->NewBitBtn->Click();
            receipt->AccountBitBtn->Click();
            retype(receipt->DateDBKingDlg, "12/31/9999");
            fill(receipt->TermsDBEdit, "0");
            receipt->LineItemDBGrid->SetFocus();
            typeItemCode(*receipt, "FR200");
            receipt->SaveBitBtn->Click();
            receipt->OpenBitBtn->Click();
            EXPECT_EQ(Trim(receipt->ReceiptDBEdit->Text()), "2");
            retype(receipt->DateDBKingDlg, "12/12/2026");
            picture(receipt, "shop-day-corrected-date");
            receipt->SaveBitBtn->Click();
            receipt->Close();
        });
        EXPECT_EQ(BooksChecker::CountWhere(data(), "Sales.dbf", "DATE", "20261212"), 1);
        expectBooksAgree();
    }

    // End of Day: the day's figures, printed.
    later(30);
    {
        TDialogScript script;
        step("End of Day", script, [&] {
            click("DailyReconciliation1");
            auto* endOfDay = window<TEndOfDayReportDlg>();
            picture(endOfDay, "shop-day-end-of-day");
            endOfDay->PrintBtn->Click();
            endOfDay->BitBtn1->Click();
        });
    }

    // Monthly statements and Sales by Date.
    later(5);
    {
        TDialogScript script;
        step("monthly statements", script, [&] { click("MonthlyStatements1"); });
    }
    later(5);
    {
        TDialogScript script;
        step("Sales by Date", script, [&] {
            click("byDateReceipt1");
            auto* sales = window<TSalesByDayReport>();
            sales->BitBtn1->Click();
            sales->Close();
        });
    }

    // The labels of the recalls due a year from today.
    later(5);
    {
        TDialogScript script;
        script.Answer(withAct([&](TForm& Dialog) {
            auto& labels = dynamic_cast<TPrintRecallLabelsDlg&>(Dialog);
            fill(labels.FromKingDateDialog, DateToStr(Today + 365));
            fill(labels.ThruKingDateDialog, DateToStr(Today + 365));
            labels.PrintBtn->Click();
            labels.Close();
        }));
        step("recall labels", script, [&] { click("RecallLables1"); });
    }

    // Utilities, Rebuild Account Balances: the books come out as they were.
    const BooksChecker::TSnapshot before = BooksChecker::Snapshot(data());
    {
        TDialogScript script;
        step("Rebuild Account Balances", script, [&] { click("RebuildAccountBalances"); },
             {"Rebuild Account Balances Completed. Time: 0:00:00"});
    }
    EXPECT_EQ(BooksChecker::Differences(before, BooksChecker::Snapshot(data())), std::vector<std::string>{});
    expectBooksAgree();

    // Every print under its own name, each reading as the day made it.
    struct Print {
        const char* file;
        std::vector<const char*> lines;  // patterns, each matching one line of the page
    };
    const Print prints[] = {
        {"Receipt 1 2026-12-11 10-00-00.pdf",
         {"Harbor Optical", "12 Wharf Street", "Salem, MA 01970", "^John Smith$",
          "^ *1 +FR200 +Round metal frame +\\$129\\.00 +\\$129\\.00 T$",
          "^ *2 +FR200 +Round metal frame +\\$129\\.00 +\\$258\\.00 T$", "Sales Tax +\\$28\\.06$",
          "Total +\\$415\\.06$"}},
        {"End of Day Report 2026-12-11 11-40-00.pdf",
         {"For December 11, 2026", "Today's Sales +387\\.00", "Payments Received +100\\.00 +150\\.00 +0\\.00 +250\\.00",
          "Deposits +100\\.00 +150\\.00 +0\\.00 +250\\.00", "Discrepancy +0\\.00 +0\\.00 +0\\.00 +0\\.00"}},
        {"Statement 2026-12-11 11-45-00.pdf",
         {"Harbor Optical", "Receipt 1 +415\\.06 +415\\.06$", "Payment 1 +-100\\.00 +315\\.06$",
          "Payment 2 +-150\\.00 +165\\.06$", "^ +165\\.06( +0\\.00){4} +165\\.06$", "Mary Jones",
          "12/12/2026 +Receipt 2 +138\\.35 +138\\.35$", "^ +138\\.35( +0\\.00){4} +138\\.35$"}},
        {"Sales by Day_Receipt 2026-12-11 11-50-00.pdf",
         {"December 11, 2026 thru December 11, 2026", "12/11/26 +1 +John Smith +387\\.00$", "Net Sales +387\\.00$"}},
        {"Print Recalls 2026-12-11 11-55-00.pdf", {"^John Smith$", "^4 Derby Lane$", "^Salem, MA 01970$"}},
    };
    const std::string stampAndType = " 2026-12-11 10-00-00.pdf";
    std::vector<std::string> expected;
    for (const Print& print : prints)
        expected.push_back(print.file);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(printedFiles(), expected);
    for (const Print& print : prints) {
        SCOPED_TRACE(print.file);
        const std::string pdf = printFolder() + "/" + print.file;
        // Titled as the file is named, by the window's caption and the
        // document; the name has "_" for what a file name cannot hold.
        const std::string name = std::string(print.file).substr(0, std::strlen(print.file) - stampAndType.size());
        const std::string info = RunTool("pdfinfo", {pdf});
        EXPECT_TRUE(hasLine(info, "^Title: +" + std::regex_replace(name, std::regex("_"), ".") + "$")) << info;
        const std::string text = RunTool("pdftotext", {"-layout", pdf, "-"});
        for (const char* pattern : print.lines)
            EXPECT_TRUE(hasLine(text, pattern)) << pattern << "\n" << text;
        if (std::string(print.file).rfind("Statement", 0) != 0) {
            EXPECT_FALSE(hasLine(text, "Mary Jones")) << "her one receipt is not today's and she has no recall";
        }
        if (PdfPageCount(pdf) > 0)
            KeepPicture(RenderPdfPage(pdf, 1, 100), "shop-day-" + fs::path(print.file).stem().string());
    }
}

}  // namespace

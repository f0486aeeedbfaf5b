// The fixture of the window tests that put a record window beside a
// list, a lookup or a command: a shop whose lists each hold a record in
// their middle, the main window open on it, and the helpers they share.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ListWindows.h"
#include "OwnedWindows.h"
#include "UserInput.h"

#include "app/DataModule.h"
#include "app/LookupList.h"
#include "app/RecordInfoDialogs.h"
#include "app/Rebuild.h"
#include "app/Settings.h"
#include "base/SysUtils.h"
#include "controls/Qmdbgrid.h"
#include "controls/qmdblook.h"
#include "data/DbTables.h"
#include "data/Fields.h"
#include "os/Paths.h"
#include "patients/ClaimDialog.h"
#include "patients/PatientInfo.h"
#include "reporting/RSDevice.h"
#include "reporting/RSSetFrm.h"
#include "sales/ItemInfoDlg.h"
#include "sales/PaymentForm.h"
#include "sales/ReceiptForm.h"
#include "shell/LogoMain.h"
#include "shell/ProgramForms.h"
#include "support/FileBytes.h"
#include "support/PageImages.h"
#include "support/ScopedEnv.h"
#include "support/ShopFixture.h"
#include "ui/Application.h"
#include "ui/ComCtrls.h"
#include "ui/DialogResponder.h"
#include "ui/Menus.h"
#include "ui/OffscreenRender.h"
#include "ui/StdCtrls.h"
#include "xbase/FTS32.h"
#include "xbase/Qmtable.h"
#include "xbase/Xbtable.h"
#include "xbengine/XbEngine.h"

#include <QAction>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

// The record a user picks in each list is neither the first in its order
// nor the first in the file.
inline const ListWindow Patients{"PatientsMenuItem", "BAKER", "Patient.dbf", "ID", "2", "EMPLOYER",
                          [](TForm& w) { return dynamic_cast<TPatientInfoDlg&>(w).OKbtn; }};
inline const ListWindow Items{"Items1", "FR1", "Item.dbf", "ID", "FR1", "DESC",
                       [](TForm& w) { return dynamic_cast<TItemInfoDlg&>(w).BitBtn1; }};

// Every dialog left answered with Result.
inline std::function<TDialogAnswer(const TDialogRequest&)> always(int Result) {
    return [Result](const TDialogRequest&) {
        TDialogAnswer answer;
        answer.Result = Result;
        return answer;
    };
}

inline const ListWindow Personnel{"Personnel1", "ANN", "Personne.dbf", "ID", "1", "NAME",
                           [](TForm& w) { return static_cast<TButton*>(dynamic_cast<TRecordInfoDlg&>(w).BitBtn1); }};

// What a user answers while trying a command beside the patient window:
// Yes to closing a window, No to every other question, Cancel on windows
// and file dialogs, OK on a
// message; a report's setup prints (or previews) on the PDF printer; the
// payment window asks for its patient, and a patient lookup picks CARTER; a
// receipt lookup picks ADAMS's receipt.
struct TryAnswers {
    enum TSetup { Print, Preview, Cancel } Setup = Print;

    TDialogAnswer operator()(const TDialogRequest& Request) const {
        auto offers = [&](const char* Button) {
            for (const std::string& shown : Request.Buttons)
                if (shown == Button) return true;
            return false;
        };
        TDialogAnswer answer;
        const bool closesWindow = Request.Text.rfind("Close the ", 0) == 0;
        answer.Result = closesWindow && offers("Yes") ? mrYes : offers("No") ? mrNo : offers("Cancel") ? mrCancel : mrOk;
        if (Request.Kind != TDialogKind::MessageBox && Request.Kind != TDialogKind::MessageDlg &&
            Request.Kind != TDialogKind::ShowMessage)
            answer.Result = mrCancel;
        if (auto* setup = dynamic_cast<TRSSetupForm*>(Request.Form); setup && Setup != Cancel)
            answer.Act = [setup, preview = Setup == Preview](TForm&) {
                (preview ? setup->PreviewRB : setup->PrinterRB)->SetChecked(true);
                setup->OKBB->Click();
            };
        // The payment window's patient lookup, from Payments and from a receipt's Payment.
        if (auto* payment = dynamic_cast<TPaymentForm*>(Request.Form))
            answer.Act = [payment](TForm&) { payment->AccountBitBtn->Click(); };
        if (auto* list = dynamic_cast<TLookupListForm*>(Request.Form)) {
            const std::string caption = list->Descriptor().Caption;
            const char* pick = caption == "Patient Lookup" ? "CARTER" : caption == "Receipt Lookup" ? "1001" : nullptr;
            if (pick)
                answer.Act = [list, pick](TForm&) {
                    type(list->Edit1, pick);
                    list->SelectButton->Click();
                };
        }
        return answer;
    }
};

// The grid's own vertical scroll bar.
inline QScrollBar* verticalBar(TControl* Grid) {
    for (QScrollBar* bar : Grid->Handle()->findChildren<QScrollBar*>())
        if (bar->orientation() == Qt::Vertical) return bar;
    return nullptr;
}

// The record window List's Edit opens on the record found by typing Search
// into its search edit (on the record the list stands on, Search null);
// the list closed after it when CloseList. Null when no window opened.
inline TForm* openRecordWindow(TLookupListForm* List, const char* Search = nullptr, bool CloseList = false) {
    if (!List) return nullptr;
    TComponent* owner = List->Owner();
    if (Search) type(List->Edit1, Search);
    List->EditButton->Click();
    if (CloseList) List->Close();
    Application->ProcessMessages();
    TForm* record = lastOwned<TForm>(owner);
    return record != List ? record : nullptr;
}

// The same from Main's menu: List's list opened, its record searched, Edit.
inline TForm* openRecordWindow(TLogoAppForm* Main, const ListWindow& List, bool CloseList = false) {
    Main->MenuItem(List.MenuItem)->Click();
    return openRecordWindow(lastOwned<TLookupListForm>(Main), List.Search, CloseList);
}

// The patient window opened on BAKER through the Patients list, the list closed.
inline TPatientInfoDlg* openBaker(TLogoAppForm* Main) {
    auto* patient = dynamic_cast<TPatientInfoDlg*>(openRecordWindow(Main, Patients, true));
    return patient && patient->Caption() == "BAKER" ? patient : nullptr;
}

class WindowsKeepPlaceTest : public testing::Test {
public:
    void SetUp() override {
        Application->Initialize();
        xb_CloseAll();
        registerProgramForms();
        os::DeleteFile(CompanyFixture::WorkstationIniPath());
        setFixedNow(ShopFixture::FixtureNow());
        ShopFixture::AddDocuments(company.DataDirectory());
        // By name AARON, ADAMS, BAKER, CARTER; BAKER is the second record.
        CompanyFixture::AppendRows(company.DataDirectory(), "Patient.dbf",
                                   {{{"ID", "3"}, {"RECNAME", "CARTER"}, {"NAME", "Carter"}, {"BALANCE", "0"}, {"TERMS", "30"}},
                                    {{"ID", "4"}, {"RECNAME", "AARON"}, {"NAME", "Aaron"}, {"BALANCE", "0"}, {"TERMS", "30"}}});
        // BAKER's exam, and a claim of ADAMS's for the Claims list.
        CompanyFixture::AppendRows(company.DataDirectory(), "Incident.dbf",
                                   {{{"ACCOUNT", "2"}, {"ID", "1"}, {"FIRSTEXAM", "20240301"},
                                     {"COMPLAINT", "Glare"}, {"COND_EMPL", "F"}, {"COND_AUTO", "F"},
                                     {"COND_ACCID", "F"}}});
        CompanyFixture::AppendRows(company.DataDirectory(), "Ins.dbf",
                                   {{{"ID", "1"}, {"DATE", "20240314"}, {"PAT_ID", "1"}, {"PAT_NAME", "Adams"}},
                                    {{"ID", "3"}, {"DATE", "20240316"}, {"PAT_ID", "3"}, {"PAT_NAME", "Carter"}},
                                    {{"ID", "2"}, {"DATE", "20240315"}, {"PAT_ID", "2"}, {"PAT_NAME", "Baker"}}});
        // For each list the record picked is neither first in the file nor
        // last in its order: each code table's third record comes first.
        const std::pair<const char*, std::vector<const char*>> codes[] = {
            {"CptCode.dbf", {"92015", "92012", "92004"}},
            {"DiagCode.dbf", {"367.4", "367.1", "367.0"}},
            {"Pattern.dbf", {"P3", "P2", "P1"}}};
        for (const auto& [file, ids] : codes)
            for (const char* id : ids)
                CompanyFixture::AppendRows(company.DataDirectory(), file, {{{"ID", id}, {"DESC", id}}});
        CompanyFixture::AppendRows(company.DataDirectory(), "InsComp.dbf",
                                   {{{"ID", "1"}, {"NAME", "CIGNA"}}, {{"ID", "2"}, {"NAME", "BLUE"}},
                                    {{"ID", "3"}, {"NAME", "AETNA"}}});
        CompanyFixture::AppendRows(company.DataDirectory(), "Personne.dbf",
                                   {{{"ID", "3"}, {"RECNAME", "Abe"}, {"NAME", "Abe"}}});
        // More people than a drop-down shows, so its scroll bar moves it.
        for (const char* id : {"4", "5", "6", "7", "8", "9", "10", "11"})
            CompanyFixture::AppendRows(company.DataDirectory(), "Personne.dbf",
                                       {{{"ID", id}, {"RECNAME", std::string("Staff ") + id},
                                         {"NAME", std::string("Staff ") + id}}});
        // The patient window keeps each patient's full-text key at its record.
        TFts fts(nullptr);
        ASSERT_EQ(fts.CreateIndex(company.File("Patient.ia"), 20, 3, 1, 1), 0);
        for (const char* patient : {"ADAMS", "BAKER", "CARTER", "AARON"})
            fts.Add(patient);
        fts.Close();
        Vo97Ini::File().Write(Vo97Ini::DataDirectory, company.DataDirectory());
        main = CreateForm<TLogoAppForm>(nullptr);
        TDialogScript quiet;
        main->FormActivate(main);
        ASSERT_EQ(DataModule1->DataDirectory, company.DataDirectory());
        ShopFixture::PostDocuments(*DataModule1);
    }
    void TearDown() override {
        closeOwnedWindows(main, always(mrNo));
        delete main;
        Application->ProcessMessages();
        Session()->Close();
        xb_CloseAll();
        clearFixedNow();
    }

    template <class T>
    T* window() {
        return lastOwned<T>(main);
    }

    // Each record's ID and edited field, read from the list's file in record order.
    std::vector<std::pair<std::string, std::string>> storedRecords(const ListWindow& List) const {
        TXbTable table(nullptr);
        table.SetDatabaseName(company.DataDirectory());
        table.SetTableName(List.File);
        table.SetTableType(ttSXNSX);
        table.SetReadOnly(true);
        table.Open();
        std::vector<std::pair<std::string, std::string>> records;
        for (table.First(); !table.Eof(); table.Next())
            records.emplace_back(Trim(table.FieldByName(List.KeyField)->AsString()),
                                 Trim(table.FieldByName(List.EditedField)->AsString()));
        table.Close();
        return records;
    }
    // The edited field of the record whose ID is Key.
    std::string stored(const ListWindow& List, const std::string& Key) const {
        std::string value = "(no record " + Key + ")";
        for (const auto& [id, field] : storedRecords(List))
            if (id == Key)
                value = field;
        return value;
    }
    // What every record of the list's file holds in the edited field.
    std::vector<std::string> storedColumn(const ListWindow& List) const {
        std::vector<std::string> values;
        for (const auto& record : storedRecords(List))
            values.push_back(record.second);
        return values;
    }

    TestCompany company;
    TLogoAppForm* main = nullptr;
};

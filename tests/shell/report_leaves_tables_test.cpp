// A report leaves the tables the windows show as it found them: through the
// real main window, each report that walks a table of the data module runs
// from the menu while a list window stands on a record in the middle of
// that table. Afterwards the list's selected row and its record agree, Edit
// opens that row, and what is typed into the dialog is stored on it. A run
// that meets an edit typed and not yet saved, or one the disk refuses, names
// the window holding it, once, prints nothing, and leaves the edit for the
// dialog to store (once there is room).
#include <gtest/gtest.h>

#include <QAction>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ListWindows.h"
#include "OwnedWindows.h"
#include "UserInput.h"

#include "app/DataModule.h"
#include "app/LookupList.h"
#include "app/RecordInfoDialogs.h"
#include "app/Settings.h"
#include "base/SysUtils.h"
#include "controls/Qmdbgrid.h"
#include "data/Fields.h"
#include "os/FileIo.h"
#include "os/Paths.h"
#include "patients/PatientInfo.h"
#include "reporting/RSDevice.h"
#include "reporting/RSSetFrm.h"
#include "reports/ControlItemRpt.h"
#include "reports/PrintPatientLabels.h"
#include "reports/PrintRecallLabels.h"
#include "reports/SalesByItem.h"
#include "sales/ItemInfoDlg.h"
#include "shell/LogoMain.h"
#include "shell/ProgramForms.h"
#include "support/PageImages.h"
#include "support/ScopedEnv.h"
#include "support/ShopFixture.h"
#include "ui/Application.h"
#include "ui/ComCtrls.h"
#include "ui/DBCtrls.h"
#include "ui/DialogResponder.h"
#include "ui/Menus.h"
#include "ui/OffscreenRender.h"
#include "ui/PrintOutput.h"
#include "ui/StdCtrls.h"
#include "xbase/FTS32.h"
#include "xbase/Xbtable.h"
#include "xbengine/XbEngine.h"

namespace fs = std::filesystem;

namespace {

const ListWindow Items{"Items1", "FR1", "Item.dbf", "ID", "FR1", "DESC",
                       [](TForm& d) { return dynamic_cast<TItemInfoDlg&>(d).BitBtn1; }};
const ListWindow Personnel{"Personnel1", "BOB", "Personne.dbf", "ID", "2", "NAME",
                           [](TForm& d) { return dynamic_cast<TRecordInfoDlg&>(d).BitBtn1; }};
const ListWindow Patients{"PatientsMenuItem", "BAKER", "Patient.dbf", "ID", "2", "NAME",
                          [](TForm& d) { return dynamic_cast<TPatientInfoDlg&>(d).OKbtn; }};

// The setup window of a report, answered with the printer: the PDF printer,
// which writes into the print folder.
TDialogAnswer answerSetupAndMessages(const TDialogRequest& Request) {
    TDialogAnswer answer;
    answer.Result = mrOk;
    if (auto* setup = dynamic_cast<TRSSetupForm*>(Request.Form))
        answer.Act = [setup](TForm&) {
            setup->PrinterRB->SetChecked(true);
            setup->OKBB->Click();
        };
    return answer;
}

class ReportPlaceTest : public testing::Test {
public:
    void SetUp() override {
        Application->Initialize();
        xb_CloseAll();
        registerProgramForms();
        // No caller-ID port or other workstation setting of an earlier test.
        os::DeleteFile(CompanyFixture::WorkstationIniPath());
        setFixedNow(ShopFixture::FixtureNow());
        ASSERT_TRUE(GlobalReportDevice()->SelectPrinter("PDF", false));
        ShopFixture::AddDocuments(company.DataDirectory());
        CompanyFixture::AppendRows(company.DataDirectory(), "Recall.dbf",
                                   {{{"PATIENTID", "2"}, {"NAME", "BAKER"}, {"DATE", "20240320"},
                                     {"REASON", "Eye Exam"}}});
        // The patient window keeps each patient's full-text key at its record.
        TFts fts(nullptr);
        ASSERT_EQ(fts.CreateIndex(company.File("Patient.ia"), 20, 3, 1, 1), 0);
        for (const char* patient : {"ADAMS", "BAKER"})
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
        os::ClearFileFaults();
        closeOwnedWindows(main, answerSetupAndMessages);
        delete main;
        Application->ProcessMessages();
        Session()->Close();
        xb_CloseAll();
        clearFixedNow();
    }

    // A menu item chosen as a user does: what it raises is shown in a message.
    void click(const char* Item) { main->MenuItem(Item)->Action()->trigger(); }
    // The last made window of class T the main window owns, or nullptr.
    template <class T>
    T* window() {
        return lastOwned<T>(main);
    }

    // Opens the list and picks its record in the middle.
    TLookupListForm* openOnMiddleRecord(const ListWindow& List) {
        click(List.MenuItem);
        TLookupListForm* list = window<TLookupListForm>();
        if (!list) return nullptr;
        type(list->Edit1, List.Search);
        Application->ProcessMessages();
        return list;
    }

    // What the list shows in its selected row for the field, and the field of
    // the record its table stands on.
    static std::string shownSelected(TLookupListForm& List, const std::string& Field) {
        TQmDBGrid* grid = List.qmDBGrid1;
        for (int column = 1; column < grid->ColCount(); ++column)
            if (TField* field = grid->Fields(column - 1); field && SameText(field->FieldName(), Field))
                return Trim(grid->cellText(column, grid->Row()));
        return "(no column " + Field + ")";
    }
    static std::string current(TLookupListForm& List, const std::string& Field) {
        return Trim(List.Table()->FieldByName(Field)->AsString());
    }

    // The field of the record whose KeyField is Key, read from the file.
    std::string stored(const ListWindow& List, const std::string& Field) const {
        TXbTable table(nullptr);
        table.SetDatabaseName(company.DataDirectory());
        table.SetTableName(List.File);
        table.SetTableType(ttSXNSX);
        table.SetReadOnly(true);
        table.Open();
        std::string value = "(no record " + std::string(List.Key) + ")";
        for (table.First(); !table.Eof(); table.Next())
            if (Trim(table.FieldByName(List.KeyField)->AsString()) == List.Key)
                value = Trim(table.FieldByName(Field)->AsString());
        table.Close();
        return value;
    }

    // Edit on the list opens its dialog; Text typed into the edited field.
    TForm* editSelected(TLookupListForm& List, const ListWindow& Window, const std::string& Text) {
        const int before = main->ComponentCount();
        List.EditButton->Click();
        Application->ProcessMessages();
        TForm* dialog = nullptr;
        for (int i = main->ComponentCount() - 1; i >= before && !dialog; --i)
            dialog = dynamic_cast<TForm*>(main->Components(i));
        if (!dialog) return nullptr;
        if (TDBEdit* edit = editOf(dialog, Window.EditedField)) type(edit, Text);
        return dialog;
    }

    std::vector<std::string> printedFiles() const {
        std::vector<std::string> names;
        if (fs::is_directory(printFolder()))
            for (const auto& entry : fs::directory_iterator(printFolder()))
                names.push_back(entry.path().filename().string());
        return names;
    }

    TestCompany company;
    // Under the test root, kept with it for a person to look at.
    ScopedEnv prints{"QUENMARK_PRINT_DIR", os::InstallRoot() + "/prints/report-place"};
    TLogoAppForm* main = nullptr;
};

// What the list's dialog holds when the report runs: nothing (the dialog
// is opened after it), an edit typed and not yet stored, or an edit whose
// OK the full disk refused.
enum class Pending { None, Typed, RefusedByFullDisk };

// A report as a user runs it from the menu (or the window that prints it),
// printed on the PDF printer; Dialog answers the report's own modal dialog.
struct ReportRun {
    const char* Name;
    const ListWindow& List;
    std::function<void(ReportPlaceTest&)> Run;
    std::function<void(TForm&)> Dialog = {};
    Pending Edit = Pending::None;
};

}  // namespace

TEST_F(ReportPlaceTest, AfterEachReportTheListsEditIsStoredOnTheRecordItShowsSelected) {
    auto menu = [](const char* Item) { return [Item](ReportPlaceTest& t) { t.click(Item); }; };
    auto thenOn = [](const char* Item, std::function<void(TForm&)> Act) {
        return [Item, Act](ReportPlaceTest& t) {
            t.click(Item);
            if (TForm* form = t.window<TForm>()) Act(*form);
        };
    };
    const ReportRun runs[] = {
        {"All Items", Items, menu("AllItems")},
        {"Controlled Items", Items, thenOn("ControlItems", [](TForm& f) { f.Close(); })},
        {"Reorder", Items, menu("Reorder1")},
        {"Sales by Item Detail", Personnel, thenOn("byItemDetail1", [](TForm& f) {
             dynamic_cast<TSalesByItemReport&>(f).BitBtn1->Click();
             f.Close();
         })},
        {"Monthly Statements", Patients, menu("MonthlyStatements1")},
        {"Patient Labels", Patients, menu("PrintPatientLabels"),
         [](TForm& f) { dynamic_cast<TPrintPatientLabelsDlg&>(f).OKBtn->Click(); }},
        {"Recall Labels", Patients, menu("RecallLables1"),
         [](TForm& f) {
             dynamic_cast<TPrintRecallLabelsDlg&>(f).PrintBtn->Click();
             f.Close();
         }},
        {"Carry-Out Statement", Patients, thenOn("CarryOutStatement1", [](TForm& f) {
             auto& carryOut = dynamic_cast<TLookupListForm&>(f);
             type(carryOut.Edit1, "BAKER");
             carryOut.BitBtn1->Click();
             carryOut.Close();
         })},
        {"All Items, edit typed", Items, menu("AllItems"), {}, Pending::Typed},
        {"All Items, edit refused", Items, menu("AllItems"), {}, Pending::RefusedByFullDisk},
    };
    for (const ReportRun& run : runs) {
        SCOPED_TRACE(run.Name);
        const ListWindow& window = run.List;
        TLookupListForm* list = openOnMiddleRecord(window);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(current(*list, window.KeyField), window.Key);
        const std::string typed = std::string("After ") + run.Name;
        const bool refused = run.Edit == Pending::RefusedByFullDisk;
        TForm* dialog = nullptr;
        if (run.Edit != Pending::None) {
            if (refused) os::FailWritesTo(window.File, 1, ENOSPC);
            TDialogScript script;
            script.AnswerRest(answerSetupAndMessages);
            dialog = editSelected(*list, window, typed);
            ASSERT_NE(dialog, nullptr);
            if (refused) {
                window.OK(*dialog)->Click();
                ASSERT_EQ(messagesShown(script).size(), 1u) << "the dialog's OK is refused in words";
            }
        }

        const size_t printsBefore = printedFiles().size();
        main->StatusBar1->SetSimpleText("");
        {
            TDialogScript script;
            if (run.Dialog) script.Answer(run.Dialog);
            script.AnswerRest(answerSetupAndMessages);
            run.Run(*this);
            Application->ProcessMessages();
            const std::vector<std::string> messages = messagesShown(script);
            if (run.Edit != Pending::None) {
                // The run names the window that holds the change (the disk still
                // refusing it, or typed and not yet saved) and stores nothing.
                ASSERT_EQ(messages.size(), 1u) << "the run says once why it printed nothing";
                EXPECT_NE(messages[0].find("Save or cancel the change in the Item Information window"),
                          std::string::npos)
                    << messages[0];
                EXPECT_EQ(printedFiles().size(), printsBefore) << "no blank print is left behind";
                EXPECT_EQ(main->StatusBar1->SimpleText(), "");
            } else {
                EXPECT_EQ(messages, std::vector<std::string>{});
                EXPECT_EQ(printedFiles().size(), printsBefore + 1) << "the report printed";
            }
        }
        EXPECT_EQ(shownSelected(*list, window.KeyField), window.Key) << "the list shows the record it showed";
        EXPECT_EQ(current(*list, window.KeyField), window.Key) << "its table stands on it";
        KeepPicture(renderControl(list), std::string("list after ") + run.Name);

        TDialogScript script;
        script.AnswerRest(answerSetupAndMessages);
        if (!dialog) dialog = editSelected(*list, window, typed);
        if (refused) os::ClearFileFaults();  // room again: the pending edit is stored
        ASSERT_NE(dialog, nullptr);
        KeepPicture(renderControl(dialog), std::string("dialog after ") + run.Name);
        window.OK(*dialog)->Click();
        Application->ProcessMessages();
        EXPECT_EQ(messagesShown(script), std::vector<std::string>{});
        EXPECT_EQ(stored(window, window.EditedField), typed);
        list->Close();
        Application->ProcessMessages();
    }
}

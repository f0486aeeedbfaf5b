// The "New Company" dialog on a private installation root.
#include <gtest/gtest.h>

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/InstallLayout.h"
#include "app/NewCompany.h"
#include "app/Settings.h"
#include "data/DbTables.h"
#include "data/Fields.h"
#include "os/FileIo.h"
#include "os/Paths.h"
#include "support/PermissionsBind.h"
#include "support/ScopedRoot.h"
#include "ui/Application.h"
#include "ui/DialogResponder.h"
#include "ui/StdCtrls.h"
#include "xbengine/XbCodes.h"
#include "xbengine/XbEngine.h"

namespace fs = std::filesystem;

namespace {

// Collects the text of each request the script was shown, in order; the dialog itself shows with
// empty text, so any message follows as the second entry.
std::vector<std::string> Texts(const TDialogScript& Script) {
    std::vector<std::string> shown;
    for (const TDialogRequest& request : Script.Shown())
        shown.push_back(request.Text);
    return shown;
}

// Everything under the root, as relative paths.
std::vector<std::string> Tree(const std::string& Root) {
    // A missing root gives an empty list, and the sort makes two listings comparable whatever
    // order the iterator walks in.
    std::vector<std::string> paths;
    if (fs::exists(Root))
        for (const auto& entry : fs::recursive_directory_iterator(Root))
            paths.push_back(fs::relative(entry.path(), Root).string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

class NewCompanyTest : public testing::Test {
protected:
    // Every table the engine holds is closed before and after each test, so no file opened by one
    // test is still open in the next.
    void SetUp() override {
        Application->Initialize();
        xb_CloseAll();
    }
    void TearDown() override {
        Application->ProcessMessages();
        xb_CloseAll();
    }
    // Shows the dialog modally with Name typed and OK pressed; the dialog's
    // modal result. Answers of what the dialog shows follow in Then.
    int enter(TDialogScript& Script, const std::string& Name, std::vector<int> Then = {}) {
        // The first answer is taken by the dialog form itself; each value of Then answers, in
        // order, the next message the dialog shows.
        Script.Answer([Name](TForm& Form) {
            auto& dialog = dynamic_cast<TNewCompanyDlg&>(Form);
            dialog.CompanyFilenameEdit->SetText(Name);
            dialog.OKBtn->Click();
        });
        for (int answer : Then)
            Script.Answer(answer);
        auto* dialog = new TNewCompanyDlg(nullptr);
        return dialog->ShowModal();
    }

    ScopedRoot root;
};

TEST_F(NewCompanyTest, Smith2GetsItsRegistryFileAndTwentyTwoEmptyTablesWithTheDefaultAccounts) {
    TDialogScript script;
    EXPECT_EQ(enter(script, "Smith2"), mrOk);
    EXPECT_EQ(script.Shown().size(), 1u) << "nothing but the dialog itself";

    TSettingsFile registry(root.path() + "/Company/Smith2.ini");
    EXPECT_EQ(registry.Read(CompanyRegistry::CompanyFileName), "Smith2");
    // The registry file records the name as typed and build 1084, the same build the data folder's
    // ini stores below.
    EXPECT_EQ(registry.Read(CompanyRegistry::Build), 1084);

    const std::string data = root.path() + "/Data/Smith2";
    const std::vector<std::string> tables = {
        "Patient.dbf", "Sales.dbf",    "SalesDtl.dbf", "Pymt.dbf",     "PymtDtl.dbf",  "Personne.dbf",
        "Ledger.dbf",  "Item.dbf",     "Ins.dbf",      "InsDtl.dbf",   "InsComp.dbf",  "Incident.dbf",
        "Deposit.dbf", "DeposDtl.dbf", "CptCode.dbf",  "DiagCode.dbf", "LabRx.dbf",    "Recall.dbf",
        "Calendar.dbf", "Schedule.dbf", "Pattern.dbf", "Acct.dbf"};
    std::vector<std::string> made = os::ListFiles(data, "*.dbf");
    // The expected names are sorted case-insensitively, so the comparison holds only when
    // ListFiles gives its names in that order.
    std::vector<std::string> expected = tables;
    std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    });
    EXPECT_EQ(made, expected);
    EXPECT_TRUE(os::ListFiles(data, "*.nsx").empty()) << "the first opening builds the indexes";
    // Its tables are in this build's layouts, so no backup beside them is
    // ever taken for an upgrade under way.
    EXPECT_EQ(CompanyIni::File(data).Read(CompanyIni::UpgradedBuild), 1084);

    TTable accounts(nullptr);
    accounts.SetDatabaseName(data);
    accounts.SetTableType(ttSXNSX);
    accounts.SetTableName("Acct");
    accounts.Open();
    std::vector<int> ids;
    // Walking the new account table from its first record shows the eight default accounts, IDs 1
    // to 8, and nothing else.
    for (accounts.First(); !accounts.Eof(); accounts.Next())
        ids.push_back(accounts.FieldByName("ID")->AsInteger());
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(NewCompanyTest, RefusedNamesKeepTheDialogOpenAndCreateNothing) {
    // A name with a space has its own message; path separators, a lone dot and a byte above ASCII
    // all get the general one.
    struct Case {
        const char* name;
        const char* message;
    } cases[] = {
        {"My Shop", "No spaces allowed in company filename."},
        {"../x", "Only letters, digits, _ and - are allowed in company filename."},
        {"a/b", "Only letters, digits, _ and - are allowed in company filename."},
        {".", "Only letters, digits, _ and - are allowed in company filename."},
        {"Caf\xe9", "Only letters, digits, _ and - are allowed in company filename."},
    };
    // The Data folder exists before the snapshot, so the tree after each refusal must match it
    // exactly, with no company folder or registry file added.
    os::ForceDirectories(root.path() + "/Data");
    const std::vector<std::string> before = Tree(root.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDialogScript script;
        // The message box opens inside the OK click and takes the next answer, mrOk, before the
        // click returns; the modal result is then still mrNone, and Cancel closes the dialog with
        // mrCancel.
        script.Answer([&](TForm& Form) {
            auto& dialog = dynamic_cast<TNewCompanyDlg&>(Form);
            dialog.CompanyFilenameEdit->SetText(c.name);
            dialog.OKBtn->Click();
            EXPECT_EQ(dialog.ModalResult(), mrNone) << "the dialog stays";
            dialog.CancelBtn->Click();
        });
        script.Answer(mrOk);
        auto* dialog = new TNewCompanyDlg(nullptr);
        EXPECT_EQ(dialog->ShowModal(), mrCancel);
        EXPECT_EQ(Texts(script), (std::vector<std::string>{"", c.message}));
        EXPECT_EQ(Tree(root.path()), before);
    }
}

TEST_F(NewCompanyTest, AnEmptyNameClosesWithoutAWordAndAnExistingNameInAnyCaseIsRefused) {
    {
        TDialogScript script;
        // Making Smith first gives a company to collide with; the snapshot is taken after it.
        EXPECT_EQ(enter(script, "Smith"), mrOk);
    }
    const std::vector<std::string> before = Tree(root.path());
    {
        TDialogScript script;
        EXPECT_EQ(enter(script, ""), mrCancel);
        EXPECT_EQ(script.Shown().size(), 1u) << "not \"Company already exists!\"";
    }
    {
        TDialogScript script;
        // The lower-case name is refused as existing, so the existing-name check ignores case; the
        // extra mrOk answers its message and the dialog ends with mrCancel.
        EXPECT_EQ(enter(script, "smith", {mrOk}), mrCancel);
        EXPECT_EQ(Texts(script), (std::vector<std::string>{"", "Company already exists!"}));
    }
    EXPECT_EQ(Tree(root.path()), before);
}

// A registry file, data folder or table the system refuses leaves nothing
// of the company: a registry file left, even empty, lists it in Select
// Company, and a data folder short of a table cannot be opened. The first
// refusal ends the making with its one message.
TEST_F(NewCompanyTest, ACompanyTheDiskRefusesLeavesNothingBehind) {
    const std::string data = root.path() + "/Data";
    const std::string unable = "Unable to write to Company/Smith2.ini. ";
    const std::string notCreated = " The company was not created.";
    // Builds the message for a table refused while the data folder is being filled; only the table
    // name changes between cases.
    auto tableRefused = [](const char* Table) {
        return "Create Failed. The disk holding Data/Smith2 is full: " + std::string(Table) +
               " could not be written.";
    };
    struct Case {
        const char* what;
        std::function<void()> refuse;
        std::string message;
    } cases[] = {
        {"a full disk", [] { os::FailFileCall(os::FileOp::Write, 1, ENOSPC); },
         unable + "The disk holding Company is full: Smith2.ini could not be written." + notCreated},
        {"a read-only disk", [] { os::FailFileCall(os::FileOp::Create, 1, EROFS); },
         unable + "The disk holding Company is read-only: Smith2.ini could not be written." + notCreated},
        {"a read-only Data folder", [&] { chmod(data.c_str(), 0555); },
         "Permission was refused in Data: Smith2 could not be created." + notCreated},
        {"the first table", [] { os::FailWritesTo("Patient.dbf", 1, ENOSPC); }, tableRefused("Patient.dbf")},
        {"a table halfway", [] { os::FailWritesTo("Ledger.dbf", 1, ENOSPC); }, tableRefused("Ledger.dbf")},
        {"the last table", [] { os::FailWritesTo("Acct.dbf", 1, ENOSPC); }, tableRefused("Acct.dbf")},
        {"the default accounts", [] { os::FailWritesTo("Acct.dbf", 3, ENOSPC); },
         tableRefused("Acct.dbf") + " (DBI Error : 9218)"},
    };
    os::ForceDirectories(data);
    const std::vector<std::string> before = Tree(root.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TDialogScript script;
        {
            // The refusal is armed and the dialog run inside the PermissionsBind scope; file
            // faults are cleared and Data made writable again afterwards, so each case starts from
            // the same tree.
            PermissionsBind asAUser;
            c.refuse();
            EXPECT_EQ(enter(script, "Smith2", {mrOk}), mrCancel);
        }
        os::ClearFileFaults();
        chmod(data.c_str(), 0755);
        // Each case shows exactly one message after the dialog, the first refusal's, and leaves
        // the tree as it was before any case ran.
        EXPECT_EQ(Texts(script), (std::vector<std::string>{"", c.message}));
        EXPECT_EQ(Tree(root.path()), before);
    }
}

TEST_F(NewCompanyTest, TheNameHoldsSixteenCharacters) {
    TNewCompanyDlg dialog(nullptr);
    // The edit keeps the first sixteen of seventeen characters, while nameProblem refuses the
    // seventeen-character name with the general message; an empty string from it means the name is
    // accepted.
    dialog.CompanyFilenameEdit->SetText("ABCDEFGHIJKLMNOPQ");
    EXPECT_EQ(dialog.CompanyFilenameEdit->Text(), "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(dialog.CompanyFilenameEdit->Hint(), "Enter the filename that you will use to select the new company.");
    EXPECT_EQ(NewCompany::nameProblem("ABCDEFGHIJKLMNOPQ"),
              "Only letters, digits, _ and - are allowed in company filename.");
    EXPECT_EQ(NewCompany::nameProblem("Smith_2-b"), "");
}

TEST_F(NewCompanyTest, CreateDataFilesRefusesAFolderThatDoesNotExist) {
    TNewCompanyDlg dialog(nullptr);
    TDialogScript script;
    // The dialog is never shown modally here, so the single answer goes to the message about the
    // missing folder, which CreateDataFiles shows without making the folder.
    script.Answer(mrOk);
    dialog.CreateDataFiles(root.path() + "/Data/Gone");
    EXPECT_EQ(Texts(script), std::vector<std::string>{"The directory does not exist."});
    EXPECT_FALSE(fs::exists(root.path() + "/Data/Gone"));
}

}  // namespace

#include "app/NewCompany.h"

#include <filesystem>
#include <system_error>

#include "app/DialogButtons.h"
#include "app/InstallLayout.h"
#include "app/ProgramBuild.h"
#include "app/Schemas.h"
#include "app/Settings.h"
#include "data/DataSource.h"
#include "data/DbTables.h"
#include "os/FileIo.h"
#include "os/Paths.h"
#include "ui/Dialogs.h"
#include "ui/FormKit.h"
#include "ui/StdCtrls.h"
#include "xbase/EngineGlue.h"
#include "xbase/Xbase.h"

namespace {

const char* const NoSpaces = "No spaces allowed in company filename.";
const char* const OnlyPlainCharacters = "Only letters, digits, _ and - are allowed in company filename.";
const char* const AlreadyExists = "Company already exists!";
const char* const NoDirectory = "The directory does not exist.";
const char* const NotCreated = "The company was not created.";

bool plainCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// Makes the company's data folder; false, having said why, when the system
// refuses it.
bool makeDataFolder(const std::string& Folder) {
    std::error_code refused;
    std::filesystem::create_directories(os::MapPath(Folder), refused);
    if (!refused)
        return true;
    MessageDlg(os::DescribeFileFailure({os::FileOp::Create, Folder, refused.value()}) + " " + NotCreated, mtError,
               {mbOK});
    return false;
}

}  // namespace

namespace NewCompany {

std::string nameProblem(const std::string& Name) {
    if (Name.find(' ') != std::string::npos)
        return NoSpaces;
    // Anything else would reach outside the Company and Data folders ("..",
    // "/") or make a name the file system or the settings files refuse.
    for (char c : Name)
        if (!plainCharacter(c))
            return OnlyPlainCharacters;
    if (Name.size() > MaxNameLength)
        return OnlyPlainCharacters;
    return "";
}

}  // namespace NewCompany

TNewCompanyDlg::TNewCompanyDlg(TComponent* AOwner) : TForm(AOwner) {
    SetName("NewCompanyDlg");
    frameDialog(this, "New Company");
    SetBounds(0, 0, 300, 140);

    Label1 = place<TLabel>(this, 24, 16, 200, 16, "Filename for New Company");
    CompanyFilenameEdit = place<TEdit>(this, 24, 36, 240, 21);
    CompanyFilenameEdit->SetMaxLength(NewCompany::MaxNameLength);
    CompanyFilenameEdit->SetHint("Enter the filename that you will use to select the new company.");
    CompanyFilenameEdit->SetShowHint(true);
    Label1->SetFocusControl(CompanyFilenameEdit);

    placeOKCancel(this, 64, 152, 72, OKBtn, CancelBtn, &TNewCompanyDlg::OKBtnClick, &TNewCompanyDlg::CancelBtnClick);

    // The accounts are written through the dataset classes.
    registerEngineGlue();
    Xbase1 = new TXbase(this);
    Table1 = new TTable(this);
    Table1->SetTableType(ttSXNSX);
    DataSource1 = new TDataSource(this);
    DataSource1->SetDataSet(Table1);

    OnClose = [](TObject*, TCloseAction& Action) { Action = caFree; };
}

void TNewCompanyDlg::OKBtnClick(TObject*) {
    const std::string name = CompanyFilenameEdit->Text();
    if (name.empty()) {
        SetModalResult(mrCancel);
        return;
    }
    std::string problem = NewCompany::nameProblem(name);
    if (!problem.empty()) {
        ShowMessage(problem);
        CompanyFilenameEdit->SetFocus();
        return;
    }
    const std::string folder = InstallLayout::companyDataFolder(name);
    if (os::DirectoryExists(folder)) {
        ShowMessage(AlreadyExists);
        SetModalResult(mrCancel);
        return;
    }

    const std::string companies = InstallLayout::companyFolder();
    const bool companiesFound = os::DirectoryExists(companies);
    const bool registered = WriteSettings(
        [&] {
            os::ForceDirectories(companies);
            TSettingsChanges registry;
            registry.Write(CompanyRegistry::CompanyFileName, name);
            registry.Write(CompanyRegistry::Build, ProgramBuild);
            CompanyRegistry::File(name).Write(registry);
        },
        NotCreated);
    const bool folderMade = registered && makeDataFolder(folder);
    if (folderMade)
        Table1->SetDatabaseName(folder);
    // The company's own record of the build its tables are laid out in, so
    // that its first open takes it as upgraded, whatever a workstation's
    // registry says.
    auto recordBuild = [&] {
        return WriteSettings([&] { CompanyIni::File(folder).Write(CompanyIni::UpgradedBuild, ProgramBuild); },
                             NotCreated);
    };
    if (!folderMade || !CreateDataFiles(folder) || !recordBuild()) {
        // Nothing of a company not made is left: Select Company would list
        // it, and opening it would report its missing tables as in use.
        if (folderMade) {
            std::error_code left;  // the refusal was said once; a removal that fails adds no word
            std::filesystem::remove_all(os::MapPath(folder), left);
        }
        if (registered)
            os::DeleteFile(InstallLayout::companyRegistryFileName(name));
        if (!companiesFound) {
            std::error_code kept;  // a folder another workstation filled meanwhile stays
            std::filesystem::remove(os::MapPath(companies), kept);
        }
        SetModalResult(mrCancel);
        return;
    }
    SetModalResult(mrOk);
}

void TNewCompanyDlg::CancelBtnClick(TObject*) { SetModalResult(mrCancel); }

bool TNewCompanyDlg::CreateDataFiles(const std::string& Folder) {
    if (!os::DirectoryExists(Folder)) {
        ShowMessage(NoDirectory);
        return false;
    }
    // The tables are made in the folder by path; the current folder stays.
    using TCreate = bool (*)(TXbase*, const std::string&);
    const TCreate creates[] = {
        CreatePatient,  CreateSales,    CreateSalesDtl, CreatePymt,     CreatePymtDtl, CreatePersonne, CreateLedger,
        CreateItem,     CreateIns,      CreateInsDtl,   CreateInsComp,  CreateIncident, CreateDeposit, CreateDeposDtl,
        CreateCptCode,  CreateDiagCode, CreateLabRx,    CreateRecall,   CreateCalendar, CreateSchedule, CreatePattern,
    };
    // A company without one of its tables cannot be opened: the first
    // refusal ends the making, and its message is the only one.
    for (TCreate create : creates)
        if (!create(Xbase1, Folder))
            return false;
    try {
        return CreateAcct(Xbase1, Table1, Folder);
    } catch (const EDBEngineError& e) {
        // The accounts refused after the table was made: said as a table's
        // refusal, without the record's own "not saved".
        Table1->Close();
        ShowMessage(Schemas::createFailed(dbiErrorMessage(e.ErrorCode())));
        return false;
    }
}

/*
 * Tests for TSettingsFile and the helpers built on it: typed reads that fall back to a key's
 * default, writes that replace the whole file through a copy renamed into place, and the messages
 * a failed write gives. Most tests use the SettingsFileTest fixture, whose fileWith rebuilds one
 * Settings.ini in a fresh temp folder before each table-driven case, with SCOPED_TRACE naming the
 * case. Other tests start child processes to check that concurrent opens and reads stay
 * consistent. Some inject failing file calls or replay a traced save cut short at every point.
 * Injected failures and lock timeouts are set and undone within each test.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/InstallLayout.h"
#include "app/Settings.h"
#include "base/Exceptions.h"
#include "os/FileIo.h"
#include "os/FileLock.h"
#include "os/Paths.h"
#include "support/ChildProcess.h"
#include "support/FileBytes.h"
#include "support/HeldFile.h"
#include "support/PermissionsBind.h"
#include "support/PowerCut.h"
#include "support/TempDir.h"

namespace {

// Binary mode keeps the \r\n line ends exactly as written. The temporary stream is closed at the
// end of the statement, so the file is complete before the next line runs. A failed write is not
// reported.
void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A file's content, or no file at all.
using Content = std::optional<std::string>;

// dir must be declared before path: members are initialised in declaration order, and path is
// computed from dir.file.
class SettingsFileTest : public testing::Test {
protected:
    TempDir dir;
    std::string path = dir.file("Settings.ini");

    // The old file is deleted first, so a nullopt case really has no file on disk rather than the
    // previous case's bytes.
    TSettingsFile fileWith(const Content& content) {
        os::DeleteFile(path);
        if (content) writeText(path, *content);
        return TSettingsFile(path);
    }
};

// Each case is read through all three key kinds on the same file. Section and key names match
// regardless of case and surrounding blanks, and the first of repeated keys wins. A near miss such
// as PrintMessages leaves the default. An integer or flag value that is not a number also reads as
// the default instead of throwing.
TEST_F(SettingsFileTest, LookupRules) {
    // Each key holds a section, a name and the default a read returns when the value is absent;
    // for example, a missing OpenCount reads 7.
    constexpr TTextKey text{"Receipt", "ReceiptName", "Default Name"};
    constexpr TIntegerKey integer{"Data", "OpenCount", 7};
    constexpr TBoolKey flag{"Postcards", "PrintMessage", true};
    struct Case {
        const char* what;
        Content content;
        const char* text;
        int integer;
        bool flag;
    } cases[] = {
        {"missing file", std::nullopt, "Default Name", 7, true},
        {"missing sections", "[Other]\r\nReceiptName=X\r\nOpenCount=2\r\nPrintMessage=0\r\n", "Default Name", 7,
         true},
        {"missing keys", "[Receipt]\r\nOther=X\r\n[Data]\r\n[Postcards]\r\nPrintMessages=0\r\n", "Default Name",
         7, true},
        {"exact names",
         "[Receipt]\r\nReceiptName=Eye Shop\r\n[Data]\r\nOpenCount=2\r\n[Postcards]\r\nPrintMessage=0\r\n",
         "Eye Shop", 2, false},
        {"other case, blanks, LF lines",
         "[ receipt ]\nRECEIPTNAME = Eye Shop \n[DATA]\nopencount=-1\n[postcards]\nprintmessage=0\n", "Eye Shop",
         -1, false},
        {"quoted value", "[Receipt]\r\nReceiptName=\"  Eye Shop  \"\r\n", "  Eye Shop  ", 7, true},
        {"empty values", "[Receipt]\r\nReceiptName=\r\n[Data]\r\nOpenCount=\r\n[Postcards]\r\nPrintMessage=\r\n", "",
         7, true},
        {"any non-zero is true", "[Postcards]\r\nPrintMessage=5\r\n", "Default Name", 7, true},
        {"not numbers read as defaults", "[Data]\r\nOpenCount=two\r\n[Postcards]\r\nPrintMessage=false\r\n",
         "Default Name", 7, true},
        {"first of repeated keys", "[Data]\r\nOpenCount=3\r\nOpenCount=4\r\n", "Default Name", 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TSettingsFile file = fileWith(c.content);
        // Read is overloaded on the key's type, returning text, an int or a bool.
        EXPECT_EQ(file.Read(text), c.text);
        EXPECT_EQ(file.Read(integer), c.integer);
        EXPECT_EQ(file.Read(flag), c.flag);
    }
}

// Numeric settings stored under text keys are parsed by ReadFloat and ReadInteger. Surrounding
// blanks are trimmed, so " -0.05 " gives -0.05. An empty or blank value gives the parsed default:
// "0.0" gives 0.0 and "1" gives 1.
TEST_F(SettingsFileTest, NumbersKeptAsText) {
    constexpr TTextKey rate{"Configuration", "SalesTaxRate", "0.0"};
    constexpr TTextKey copies{"Receipt", "ReceiptCopies", "1"};
    struct Case {
        Content content;
        double rate;
        int copies;
    } cases[] = {
        {std::nullopt, 0.0, 1},
        {"[Configuration]\r\nSalesTaxRate=6.5\r\n[Receipt]\r\nReceiptCopies=3\r\n", 6.5, 3},
        {"[Configuration]\r\nSalesTaxRate= -0.05 \r\n", -0.05, 1},
        // A box cleared and saved as typed stands for the default.
        {"[Configuration]\r\nSalesTaxRate=\r\n[Receipt]\r\nReceiptCopies=  \r\n", 0.0, 1},
    };
    for (const Case& c : cases) {
        // Cases are labelled by their content, with a missing file shown as "(no file)".
        SCOPED_TRACE(c.content.value_or("(no file)"));
        TSettingsFile file = fileWith(c.content);
        EXPECT_DOUBLE_EQ(file.ReadFloat(rate), c.rate);
        EXPECT_EQ(file.ReadInteger(copies), c.copies);
    }

    // A text that is no number is reported, never taken for a rate of 0.
    TSettingsFile bad = fileWith("[Configuration]\r\nSalesTaxRate=6.5%\r\n[Receipt]\r\nReceiptCopies=two\r\n");
    // Unlike an integer key's Read, which falls back to its default, text that is not a number
    // makes these throw. Read still returns the raw text unchanged.
    EXPECT_THROW(bad.ReadFloat(rate), EConvertError);
    EXPECT_THROW(bad.ReadInteger(copies), EConvertError);
    EXPECT_EQ(bad.Read(rate), "6.5%");
}

// The first write creates the missing file. WriteFloat of 125 is stored as "125", and a false flag
// is stored as "0". Text is kept as typed ("6.50", not 6.5).
TEST_F(SettingsFileTest, WritesCreateTheFileAndKeepOtherLines) {
    TSettingsFile file = fileWith(std::nullopt);
    file.WriteFloat(CompanyIni::LastPatientID, 125);
    file.Write(CompanyIni::OpenCount, 2);
    file.Write(CompanyIni::PrintOtherReason, false);
    file.Write(CompanyIni::ReceiptName, "Eye Shop");
    file.Write(CompanyIni::SalesTaxRate, "6.50");  // as typed

    EXPECT_EQ(file.Read(CompanyIni::LastPatientID), "125");
    EXPECT_DOUBLE_EQ(file.ReadFloat(CompanyIni::LastPatientID), 125);
    EXPECT_EQ(file.Read(CompanyIni::OpenCount), 2);
    EXPECT_FALSE(file.Read(CompanyIni::PrintOtherReason));
    EXPECT_EQ(file.Read(CompanyIni::SalesTaxRate), "6.50");
    std::string text = fileBytes(path);
    EXPECT_NE(text.find("PrintOtherReason=0"), std::string::npos);
    EXPECT_NE(text.find("[Data]"), std::string::npos);

    // Rewriting an existing key replaces its value in place and leaves the other keys readable.
    file.Write(CompanyIni::OpenCount, 0);
    EXPECT_EQ(file.Read(CompanyIni::OpenCount), 0);
    EXPECT_EQ(file.Read(CompanyIni::ReceiptName), "Eye Shop");
}

// Two objects on one path see each other's writes, and an outside edit written in lower case,
// because each read goes to the file on disk.
TEST_F(SettingsFileTest, EveryReadSeesTheFileAsItIsNow) {
    TSettingsFile mine(path), theirs(path);
    mine.Write(CompanyIni::SalesTaxRate, "6.5");
    EXPECT_DOUBLE_EQ(theirs.ReadFloat(CompanyIni::SalesTaxRate), 6.5);
    theirs.Write(CompanyIni::SalesTaxRate, "7.25");
    EXPECT_DOUBLE_EQ(mine.ReadFloat(CompanyIni::SalesTaxRate), 7.25);
    writeText(path, "[configuration]\r\nsalestaxrate=8\r\n");
    EXPECT_DOUBLE_EQ(mine.ReadFloat(CompanyIni::SalesTaxRate), 8);
}

// Write creates no folders: it throws, and the missing folder is still absent afterwards.
TEST_F(SettingsFileTest, WritingIntoAMissingFolderFails) {
    TSettingsFile file(dir.file("NoSuchFolder/Company.ini"));
    EXPECT_THROW(file.Write(CompanyIni::OpenCount, 1), EIniFileException);
    EXPECT_FALSE(os::DirectoryExists(dir.file("NoSuchFolder")));
}

// A file that cannot be written is named from the installation root, with
// why, and is left as it was, with no copy beside it.
TEST(SettingsFiles, AFileThatCannotBeWrittenSaysWhichAndWhyAndStaysAsItWas) {
    RUN_OFFSCREEN_TO_FORK();
    // The folder sits under the installation root so that messages can name the file relative to
    // that root, as "Data/Shop/Company.ini".
    const std::string folder = os::InstallRoot() + "/Data/Shop", company = folder + "/Company.ini";
    ASSERT_TRUE(os::ForceDirectories(folder));
    const std::string old = "[Data]\r\nOpenCount=1\r\n";
    const std::string unable = "Unable to write to Data/Shop/Company.ini";
    // Kept optional so the held case can take the file inside its arrange step, and the file can
    // be released after each case.
    std::optional<HeldFile> otherWorkstation;
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::string message;
    } cases[] = {
        {"held by another workstation", [&] { otherWorkstation.emplace(company); },
         unable + ": another workstation or program is using it."},
        {"a full disk", [] { os::FailFileCall(os::FileOp::Write, 1, ENOSPC); },
         unable + ". The disk holding Data/Shop is full: Company.ini could not be written."},
        {"a failing flush", [] { os::FailFileCall(os::FileOp::Flush, 1, EIO); },
         unable + ". The disk holding Data/Shop reported a read or write error: Company.ini could not be saved to "
                  "the disk."},
        {"a refused rename", [] { os::FailFileCall(os::FileOp::Rename, 1, EACCES); },
         unable + ". Permission was refused in Data/Shop: Company.ini could not be replaced."},
    };
    // SetLockTimeout returns the previous value, which is restored after the loop. The short value
    // keeps the held-file case from waiting long.
    const int timeout = TSettingsFile::SetLockTimeout(100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the same bytes, since each one then checks that the file is still
        // exactly old.
        writeText(company, old);
        c.arrange();
        // The placeholder makes a write that wrongly succeeds show up as a mismatched message.
        std::string message = "(no exception)";
        try {
            CompanyIni::CountOpening(folder);
        } catch (const EIniFileException& e) {
            message = e.Message();
        }
        // The injected failures and the held file are released before the checks read the folder
        // and before the next case arranges its own failure.
        os::ClearFileFaults();
        otherWorkstation.reset();
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(fileBytes(company), old);
        // Only Company.ini remains, so the failed save left no copy beside it.
        EXPECT_EQ(os::ListFiles(folder, "*"), std::vector<std::string>{"Company.ini"});
    }
    TSettingsFile::SetLockTimeout(timeout);
    std::error_code ignored;
    // Errors are ignored here. remove on Data deletes it only if it is empty, so anything else
    // kept under Data survives.
    std::filesystem::remove_all(folder, ignored);
    std::filesystem::remove(os::InstallRoot() + "/Data", ignored);
}

// A save writes in the folder of its file only: a temp folder that takes no
// new file (read-only, or its disk full) stops no setting from being saved.
TEST_F(SettingsFileTest, ASaveNeedsNothingButTheFolderOfItsFile) {
    // The system temp folder is made read-only under asAUser while saves run. Each save still
    // succeeds, which shows the copy is made beside the file it replaces.
    const std::string folder = dir.path();
    writeText(folder + "/Company.ini", "[Configuration]\r\nSalesTaxRate=7.25\r\n");
    const std::string temp = os::TempFolder();
    {
        PermissionsBind asAUser;
        ASSERT_EQ(chmod(temp.c_str(), 0555), 0);
        EXPECT_NO_THROW(CompanyIni::File(folder).Write(CompanyIni::SalesTaxRate, "8.5"));
        EXPECT_NO_THROW(CompanyIni::CountOpening(folder));
        EXPECT_NO_THROW(Vo97Ini::File().Write(Vo97Ini::DataDirectory, folder));
        // Permissions are restored inside the scope, before asAUser is destroyed; EXPECT failures
        // do not leave the scope early.
        chmod(temp.c_str(), 0755);
    }
    EXPECT_EQ(CompanyIni::File(folder).Read(CompanyIni::SalesTaxRate), "8.5");
    // CountOpening on a file with no OpenCount counts up from the default 0 to 1.
    EXPECT_EQ(CompanyIni::File(folder).Read(CompanyIni::OpenCount), 1);
    EXPECT_EQ(Vo97Ini::File().Read(Vo97Ini::DataDirectory), folder);
}

// A fresh workstation and a fresh company read the documented defaults.
TEST(SettingsDefaults, FreshFilesReadAsTheProgramExpects) {
    TempDir dataFolder;
    TSettingsFile vo97 = Vo97Ini::File();
    TSettingsFile company = CompanyIni::File(dataFolder.path());
    // VO97.ini is deleted after vo97 is constructed. This still works because every read consults
    // the file as it is at that moment.
    os::DeleteFile(os::IncludeTrailingPathDelimiter(os::InstallRoot()) + "VO97.ini");

    EXPECT_EQ(vo97.Read(Vo97Ini::DataDirectory), "");
    EXPECT_EQ(vo97.Read(Vo97Ini::CallerIDComPort), "Not Installed");
    EXPECT_EQ(vo97.Read(Vo97Ini::CashDrawerPort), "No Cash Drawer");
    EXPECT_EQ(vo97.Read(Vo97Ini::CashDrawerControlCode), "");
    EXPECT_FALSE(vo97.Read(Vo97Ini::PrntOffset));

    // Every numeric text key of a fresh company parses to 0.0, from its default text.
    for (const TTextKey& key : {CompanyIni::SalesTaxRate, CompanyIni::AltTaxRate, CompanyIni::HCFA1500XOffset,
                                CompanyIni::HCFA1500YOffset, CompanyIni::LastPatientID, CompanyIni::LastSalesID,
                                CompanyIni::LastPaymentID, CompanyIni::LastDepositID})
        EXPECT_EQ(company.ReadFloat(key), 0.0) << key.Ident;
    EXPECT_EQ(company.ReadInteger(CompanyIni::ReceiptCopies), 1);
    EXPECT_EQ(company.Read(CompanyIni::OpenCount), 0);
    for (const TTextKey& key : {CompanyIni::ReceiptName, CompanyIni::ReceiptAddress1, CompanyIni::ReceiptCity,
                                CompanyIni::BankAccountNo, CompanyIni::FedIdType, CompanyIni::OtherNote})
        EXPECT_EQ(company.Read(key), "") << key.Ident;
    for (const TBoolKey& key : {CompanyIni::PrintMessage, CompanyIni::PrintReturnAddress, CompanyIni::PrintOtherReason})
        EXPECT_TRUE(company.Read(key)) << key.Ident;
    // Reading defaults never creates the file.
    EXPECT_FALSE(os::FileExists(dataFolder.file("Company.ini")));
}

TEST(SettingsFiles, LiveWhereTheInstallationKeepsThem) {
    const std::string root = os::IncludeTrailingPathDelimiter(os::InstallRoot());

    Vo97Ini::File().Write(Vo97Ini::DataDirectory, InstallLayout::companyDataFolder("Smith2"));
    EXPECT_NE(fileBytes(root + "VO97.ini").find("DataDirectory=" + root + "Data/Smith2"), std::string::npos);

    ASSERT_TRUE(os::ForceDirectories(InstallLayout::companyDataFolder("Smith2")));
    CompanyIni::File(InstallLayout::companyDataFolder("Smith2")).Write(CompanyIni::OpenCount, 1);
    EXPECT_TRUE(os::FileExists(root + "Data/Smith2/Company.ini"));

    // A registry file without a build counts as build 1001; names match without case.
    ASSERT_TRUE(os::ForceDirectories(root + "COMPANY"));
    writeText(root + "COMPANY/smith2.INI", "[Configuration]\r\nCompanyFileName=Smith2\r\n");
    // The registry file is found by its name regardless of case, so "Smith2" opens smith2.INI. A
    // missing Build key reads as 1001.
    TSettingsFile registry = CompanyRegistry::File("Smith2");
    EXPECT_EQ(registry.Read(CompanyRegistry::CompanyFileName), "Smith2");
    EXPECT_EQ(registry.Read(CompanyRegistry::Build), 1001);
    registry.Write(CompanyRegistry::Build, 1084);
    // The write went back into the existing smith2.INI, not into a new file spelled like the
    // lookup, and a lookup in lower case finds it.
    EXPECT_EQ(CompanyRegistry::File("smith2").Read(CompanyRegistry::Build), 1084);
    EXPECT_NE(fileBytes(root + "COMPANY/smith2.INI").find("Build=1084"), std::string::npos);
}

// The company name is the last part of the folder path. A trailing delimiter is ignored,
// backslashes also separate parts, and an empty path gives an empty name.
TEST(SettingsFiles, CompanyNameIsTheDataFolderName) {
    struct Case {
        const char* folder;
        const char* name;
    } cases[] = {
        {"/srv/quenmark/Data/Smith2", "Smith2"},
        {"/srv/quenmark/Data/Smith2/", "Smith2"},
        {"C:\\VO97\\Data\\Eye Care", "Eye Care"},
        {"Smith2", "Smith2"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(InstallLayout::companyNameOfDataFolder(c.folder), c.name) << c.folder;
}

}  // namespace

TEST_F(SettingsFileTest, AWriteReplacesTheFileWholeAndKeepsItsOtherLines) {
    // Existing lines, including the comment, keep their bytes. A key whose section is missing is
    // appended as a new section, after a blank line.
    TSettingsFile file = fileWith("; kept\r\n[Configuration]\r\nSalesTaxRate=7.25\r\n");
    file.Write(CompanyIni::OpenCount, 1);
    EXPECT_EQ(fileBytes(path), "; kept\r\n[Configuration]\r\nSalesTaxRate=7.25\r\n\r\n[Data]\r\nOpenCount=1\r\n");
    // No copy is left beside it.
    EXPECT_EQ(os::ListFiles(dir.path(), "*"), std::vector<std::string>{"Settings.ini"});

    // A value that would break the file leaves it as it was.
    EXPECT_THROW(file.Write(CompanyIni::ReceiptName, "two\r\nlines"), EIniFileException);
    EXPECT_EQ(file.Read(CompanyIni::OpenCount), 1);
    EXPECT_EQ(os::ListFiles(dir.path(), "*"), std::vector<std::string>{"Settings.ini"});

    // Several keys go in together, with one rename; a value that would break
    // the file keeps the others out as well.
    TSettingsChanges changes;
    changes.Write(CompanyIni::SalesTaxRate, "8.5");
    changes.Write(CompanyIni::PrintMessage, false);
    // Batched changes: SalesTaxRate is replaced in place, LastSalesID joins the end of the
    // existing [Data] section after OpenCount, and [Postcards] is appended as a new section.
    changes.WriteFloat(CompanyIni::LastSalesID, 17);
    // Counting renames across the batched write shows that all three changes land in one
    // replacement of the file.
    const uint64_t renames = os::FileCalls(os::FileOp::Rename);
    file.Write(changes);
    EXPECT_EQ(os::FileCalls(os::FileOp::Rename), renames + 1);
    EXPECT_EQ(fileBytes(path),
              "; kept\r\n[Configuration]\r\nSalesTaxRate=8.5\r\n\r\n[Data]\r\nOpenCount=1\r\nLastSalesID=17\r\n"
              "\r\n[Postcards]\r\nPrintMessage=0\r\n");
    // The batch is extended with one bad value. The expected bytes show that the good OpenCount=2
    // is kept out as well.
    changes.Write(CompanyIni::OpenCount, 2);
    changes.Write(CompanyIni::ReceiptName, "two\r\nlines");
    const std::string saved = fileBytes(path);
    EXPECT_THROW(file.Write(changes), EIniFileException);
    EXPECT_EQ(fileBytes(path), saved);
}

// CountOpening adds one and countClosing subtracts one, stopping at zero. A negative or unreadable
// count starts from 0. Trace for -4: opening gives 1, the first close gives 0, and the second
// close stays 0.
TEST_F(SettingsFileTest, OpenCountCountsOpenersAndNeverGoesBelowZero) {
    const std::string folder = dir.path();
    struct Case {
        Content content;
        int afterOpening;
        int afterClosingTwice;
    } cases[] = {
        {std::nullopt, 1, 0},
        {"[Data]\r\nOpenCount=2\r\n", 3, 1},
        {"[Data]\r\nOpenCount=-4\r\n", 1, 0},
        {"[Data]\r\nOpenCount=abc\r\n", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content.value_or("(no file)"));
        os::DeleteFile(folder + "/Company.ini");
        if (c.content)
            writeText(folder + "/Company.ini", *c.content);
        CompanyIni::CountOpening(folder);
        EXPECT_EQ(CompanyIni::File(folder).Read(CompanyIni::OpenCount), c.afterOpening);
        CompanyIni::countClosing(folder);
        CompanyIni::countClosing(folder);
        EXPECT_EQ(CompanyIni::File(folder).Read(CompanyIni::OpenCount), c.afterClosingTwice);
    }
}

// Two workstations open and close one company over and over while a third
// prices receipts from the same Company.ini.
TEST_F(SettingsFileTest, SimultaneousOpensAndClosesCountExactlyAndReadersNeverSeeAHalfFile) {
    // Two children run 200 open and close pairs each while a third makes 2000 reads. A final count
    // of 0 means no increment or decrement was lost between the two writers. Each child must exit
    // with 0, so the reader never saw the tax rate missing or wrong.
    RUN_OFFSCREEN_TO_FORK();
    const std::string folder = dir.path();
    writeText(folder + "/Company.ini", "[Configuration]\r\nSalesTaxRate=7.25\r\n[Data]\r\nOpenCount=0\r\n");

    auto openAndClose = [&](ChildProcess&) {
        for (int i = 0; i < 200; ++i) {
            CompanyIni::CountOpening(folder);
            CompanyIni::countClosing(folder);
        }
    };
    auto priceReceipts = [&](ChildProcess&) {
        for (int i = 0; i < 2000; ++i)
            if (CompanyIni::File(folder).Read(CompanyIni::SalesTaxRate) != "7.25")
                throw std::runtime_error("tax rate misread");
    };
    ChildProcess first(openAndClose), second(openAndClose), reader(priceReceipts);
    ASSERT_TRUE(first.Started() && second.Started() && reader.Started());
    EXPECT_EQ(first.Wait(), 0);
    EXPECT_EQ(second.Wait(), 0);
    EXPECT_EQ(reader.Wait(), 0);
    EXPECT_EQ(CompanyIni::File(folder).Read(CompanyIni::OpenCount), 0);
    EXPECT_EQ(CompanyIni::File(folder).Read(CompanyIni::SalesTaxRate), "7.25");
}

// A save of Company.ini as a power cut finds it: the copy's bytes reach the
// disk before its rename, the folder's list of files after it. A cut at any
// point leaves the file whole with the old value or the new (the new once
// the save has returned), a copy beside it only while the file is not yet
// replaced, and none once the company is opened again.
TEST_F(SettingsFileTest, ASaveOutlastsAPowerCutAtAnyPoint) {
    const std::string folder = dir.path(), company = dir.file("Company.ini");
    const std::string old = "[Configuration]\r\nSalesTaxRate=7.25\r\n";
    writeText(company, old);
    // The folder's state before the save is recorded, and the save's file calls are traced, so
    // that every state the disk could be left in by a power cut can be rebuilt.
    const PowerCut::Snapshot start(folder);
    TempDir traces;
    ASSERT_TRUE(os::StartFileTrace(traces.file("trace")));
    CompanyIni::File(folder).Write(CompanyIni::SalesTaxRate, "8.5");
    os::StopFileTrace();
    const std::string saved = fileBytes(company);
    ASSERT_EQ(saved, "[Configuration]\r\nSalesTaxRate=8.5\r\n");
    const std::vector<PowerCut::Call> calls = PowerCut::ReadTrace(traces.file("trace"));

    std::string told;
    for (const PowerCut::Call& c : calls)
        told += "\n  " + PowerCut::Describe(c);
    SCOPED_TRACE("the save's calls:" + told);
    // The copy's rename onto Company.ini is found first. The copy is identified by device and
    // inode, because its name before the rename is not fixed.
    const auto rename = std::find_if(calls.begin(), calls.end(), [&](const PowerCut::Call& c) {
        return c.kind == os::TraceKind::Rename && c.target == company;
    });
    ASSERT_NE(rename, calls.end()) << "the copy's rename is traced";
    EXPECT_TRUE(std::any_of(calls.begin(), rename, [&](const PowerCut::Call& c) {
        return c.kind == os::TraceKind::Flush && c.device == rename->device && c.inode == rename->inode;
    })) << "the copy is flushed before it is renamed";
    EXPECT_TRUE(std::any_of(rename, calls.end(), [&](const PowerCut::Call& c) {
        return c.kind == os::TraceKind::FlushFolder && PowerCut::Snapshot::FileId{c.device, c.inode} == start.folder;
    })) << "the folder is flushed after the rename";

    // A cut is tried before each call and once after the last, which stands for the returned save.
    // Random keep runs with four seeds, the other modes once, so 10 calls give 11 × 7 = 77 rebuilt
    // folders.
    for (size_t cut = 0; cut <= calls.size(); ++cut)
        for (PowerCut::Keep keep : {PowerCut::Keep::None, PowerCut::Keep::Random, PowerCut::Keep::LaterPages,
                                    PowerCut::Keep::FirstPage})
            for (uint32_t seed = 1; seed <= (keep == PowerCut::Keep::Random ? 4u : 1u); ++seed) {
                SCOPED_TRACE("cut before call " + std::to_string(cut) + ", keep " +
                             std::to_string(static_cast<int>(keep)) + ", seed " + std::to_string(seed));
                PowerCut::BuildCut(start, calls, cut, keep, seed, folder);
                const std::string held = fileBytes(company);
                // The file is never torn: it holds either the old bytes or the saved ones.
                EXPECT_TRUE(held == old || held == saved) << held;
                if (cut == calls.size()) {
                    EXPECT_EQ(held, saved) << "the save returned";
                }
                // A copy still beside the file means the rename never happened, so the file must
                // still hold the old value.
                if (os::ListFiles(folder, "*") != std::vector<std::string>{"Company.ini"}) {
                    EXPECT_EQ(held, old) << "a copy beside the file that was replaced";
                }
                // The cleanup that runs at open must leave only Company.ini, whatever the cut
                // left.
                CompanyIni::File(folder).RemoveStrayCopies();
                EXPECT_EQ(os::ListFiles(folder, "*"), std::vector<std::string>{"Company.ini"});
            }
}

// The next open removes what a stopped save left, but never the copy of a
// save under way (it holds the file's lock), nor a file of the user's.
TEST_F(SettingsFileTest, StrayCopiesGoAtTheNextOpenButNeverFromUnderASave) {
    // Only names of the form Settings.ini.saving- followed by exactly six letters or digits count
    // as stray copies. The .bak file, the .backup file and the seven-character suffix are the
    // user's files and stay.
    writeText(path, "[Data]\r\nOpenCount=1\r\n");
    for (const char* name : {"Settings.ini.saving-a1B2c3", "Settings.ini.saving-Zz9Yy8", "Settings.ini.bak",
                             "Settings.ini.backup", "Settings.ini.saving-a1B2c3d"})
        writeText(dir.file(name), "[Data]\r\n");
    const std::vector<std::string> left{"Settings.ini", "Settings.ini.backup", "Settings.ini.bak",
                                        "Settings.ini.saving-a1B2c3d"};
    {
        // An exclusive lock taken through a separate descriptor stands for a save under way, so
        // RemoveStrayCopies must delete nothing while it is held.
        const int saving = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_TRUE(os::FileLock(saving).Lock(0, 0, os::LockKind::Exclusive, 0));
        TSettingsFile(path).RemoveStrayCopies();
        ::close(saving);
        // Closing the descriptor releases the lock. The count of six still includes both stray
        // copies.
        EXPECT_EQ(os::ListFiles(dir.path(), "Settings.ini*").size(), 6u) << "a save holds the file";
    }
    TSettingsFile(path).RemoveStrayCopies();
    // The expected list is in sorted order, so the comparison depends on ListFiles returning names
    // sorted.
    EXPECT_EQ(os::ListFiles(dir.path(), "Settings.ini*"), left);
    EXPECT_EQ(TSettingsFile(path).Read(CompanyIni::OpenCount), 1);
}

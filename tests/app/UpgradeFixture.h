#pragma once
// A data module opening a test company of its own as the program does, for
// the tests of the upgrade at open (upgrades_test.cpp) and of its stops
// (stopped_upgrades_test.cpp): tables in an older layout made straight
// through the engine, the build in the registry set and read, and the
// company's records read back apart from the module.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CompanyModuleFixture.h"
#include "app/DataModule.h"
#include "app/Schemas.h"
#include "app/Settings.h"
#include "data/DbTables.h"
#include "data/Fields.h"
#include "os/Paths.h"
#include "support/CompanyFixture.h"
#include "support/EngineTables.h"
#include "ui/Application.h"
#include "ui/DialogResponder.h"
#include "xbase/Qmtable.h"
#include "xbengine/XbCodes.h"
#include "xbengine/XbEngine.h"

using CompanyFixture::Row;

inline const std::string UpgradeQuestion =
    "The Database needs to be updated. A backup must be completed before continuing or you will risk the "
    "possibility of data being lost.\r\rPress OK to proceed with update.\r\rPress Abort if you want to cancel and "
    "do a backup.";
inline const std::string UpdateCancelled =
    "The company was not opened: its tables must be updated before it can be used. Make a backup, then open the "
    "company again and press OK to update it.";

// The current layout of FileName with fields dropped and fields of another
// kind (an older build's layout), or with fields added that this build does
// not know (a newer build's).
inline std::vector<FieldSpec> AlteredLayout(const char* FileName, const std::vector<std::string>& Dropped,
                                            const std::vector<FieldSpec>& Changed,
                                            const std::vector<FieldSpec>& Added) {
    std::vector<FieldSpec> fields;
    for (const TFieldSchema& f : Schemas::findTable(FileName)->Fields) {
        if (std::find(Dropped.begin(), Dropped.end(), f.Name) != Dropped.end())
            continue;
        FieldSpec field{f.Name, f.FieldType, f.Width, f.Decimals};
        for (const FieldSpec& c : Changed)
            if (std::string(c.name) == f.Name)
                field = c;
        fields.push_back(field);
    }
    fields.insert(fields.end(), Added.begin(), Added.end());
    return fields;
}

class UpgradeTest : public CompanyModuleTest {
protected:
    // Replaces a company table by one in an older layout holding Rows.
    void makeOlderTable(const char* FileName, const std::vector<FieldSpec>& Fields, const std::vector<Row>& Rows) {
        std::string path = company.File(FileName);
        for (const char* extension : {".dbf", ".smt", ".nsx"})
            os::DeleteFile(os::ChangeFileExt(path, extension));
        ASSERT_EQ(CreateTable(path, Fields), "");
        appendRows(FileName, Rows);
    }
    void appendRows(const char* FileName, const std::vector<Row>& Rows) {
        std::string path = company.File(FileName);
        ASSERT_NE(xb_Use(path.c_str(), "OLDER", XB_EXCLUSIVE, XB_DRIVER_NSX), 0);
        for (const Row& row : Rows) {
            ASSERT_EQ(xb_AppendEx(), 0);
            for (const auto& [field, value] : row) {
                const int type = *xb_FieldType(xb_FieldNum(field.c_str())) == 'M' ? XB_REPLACE_MEMO : XB_REPLACE_TEXT;
                ASSERT_NE(xb_Replace(field.c_str(), type, value.c_str()), 0) << field;
            }
        }
        xb_Commit();
        xb_Close();
    }
    // Record count and whether the field exists, read straight from the file.
    std::pair<int, bool> fileState(const char* FileName, const char* Field) {
        std::string path = company.File(FileName);
        if (xb_Use(path.c_str(), "CHECKED", XB_READONLY, XB_DRIVER_NSX) == 0)
            return {-1, false};
        std::pair<int, bool> state{xb_RecCount(), xb_FieldNum(Field) != 0};
        xb_Close();
        return state;
    }
    bool hasFile(const std::string& Name) const {
        auto names = os::ListFiles(company.DataDirectory(), "*");
        return std::find(names.begin(), names.end(), Name) != names.end();
    }
    std::string field(TTable* Table, const char* Name) { return Table->FieldByName(Name)->AsString(); }
    // The records of a table, by the Fields given (a patient's ID, name and
    // note unless told), in record order.
    std::vector<std::string> records(const std::string& FileName,
                                     const std::vector<const char*>& Fields = {"ID", "RECNAME", "NOTE"}) {
        std::vector<std::string> held;
        if (xb_Use(company.File(FileName).c_str(), "HELD", XB_READONLY, XB_DRIVER_NSX) == 0)
            return {"(" + FileName + " cannot be read)"};
        for (xb_GoTop(); !xb_Eof(); xb_Skip(1)) {
            std::string record;
            for (const char* field : Fields)
                record += std::string(xb_FieldNum(field) ? xb_GetTrimString(field) : "(none)") + "|";
            held.push_back(record);
        }
        xb_Close();
        return held;
    }
    // A table named FileName of the folder with Fields, holding Rows.
    void makeTable(const std::string& FileName, const std::vector<FieldSpec>& Fields, const std::vector<Row>& Rows) {
        removeTable(FileName);
        ASSERT_EQ(CreateTable(company.File(FileName), Fields), "");
        appendRows(FileName.c_str(), Rows);
    }
    void removeTable(const std::string& FileName) {
        for (const char* extension : {".dbf", ".smt", ".nsx"})
            os::DeleteFile(os::ChangeFileExt(company.File(FileName), extension));
    }
    void renameTable(const std::string& From, const std::string& To) {
        for (const char* extension : {".dbf", ".smt"})
            ASSERT_TRUE(os::RenameFile(os::ChangeFileExt(company.File(From), extension),
                                       os::ChangeFileExt(company.File(To), extension)));
    }
    void copyTable(const std::string& From, const std::string& To) {
        for (const char* extension : {".dbf", ".smt"})
            std::filesystem::copy_file(os::ChangeFileExt(company.File(From), extension),
                                       os::ChangeFileExt(company.File(To), extension),
                                       std::filesystem::copy_options::overwrite_existing);
    }

};

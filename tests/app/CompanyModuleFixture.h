#pragma once
// A data module as the program makes it, on a test company of its own and
// beside a main form that records what the module asks of it: the base of
// the tests that open companies through the module.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/DataModule.h"
#include "app/MainFormLink.h"
#include "app/Settings.h"
#include "data/DbTables.h"
#include "support/CompanyFixture.h"
#include "ui/Application.h"
#include "ui/DialogResponder.h"
#include "xbengine/XbEngine.h"

// The shell's main form as the data module sees it: it records the calls.
class RecordingMainForm : public TMainFormLink {
public:
    void SetCaption(const std::string& Value) override { calls.push_back("Caption " + Value); }
    void DisableMainMenu() override { calls.push_back("DisableMainMenu"); }
    void EnableFilesOnlyMenu() override { calls.push_back("EnableFilesOnlyMenu"); }
    void Close() override { calls.push_back("Close"); }

    std::vector<std::string> calls;
};

class CompanyModuleTest : public testing::Test {
protected:
    void SetUp() override {
        Application->Initialize();
        xb_CloseAll();
        module = std::make_unique<TDataModule1>(nullptr, &mainForm);
        DataModule1 = module.get();
    }
    void TearDown() override {
        module.reset();
        Application->ProcessMessages();
        Session()->Close();
        xb_CloseAll();
    }

    void open() { module->ChangeDataDirectory(company.DataDirectory()); }
    // The build this workstation's registry file records for the company.
    int build() const { return CompanyRegistry::File(company.Name()).Read(CompanyRegistry::Build); }
    void setBuild(int Build) { CompanyRegistry::File(company.Name()).Write(CompanyRegistry::Build, Build); }
    static std::vector<std::string> texts(const TDialogScript& script) {
        std::vector<std::string> shown;
        for (const TDialogRequest& request : script.Shown())
            shown.push_back(request.Text);
        return shown;
    }

    TestCompany company;
    RecordingMainForm mainForm;
    std::unique_ptr<TDataModule1> module;
};

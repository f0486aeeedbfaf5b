#pragma once
// A data module as the program makes it, beside a main form that records
// what the module asks of it: the base of the tests that open companies
// through the module and read what the main window was told.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/DataModule.h"
#include "app/MainFormLink.h"
#include "data/DbTables.h"
#include "ui/Application.h"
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

class MainFormModuleTest : public testing::Test {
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

    RecordingMainForm mainForm;
    std::unique_ptr<TDataModule1> module;
};

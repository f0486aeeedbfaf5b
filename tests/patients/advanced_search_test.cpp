// The full-text patient search over the fixture company's Patient.ia: the
// upper-cased text, matches by phone digits, deleted patients passed over,
// the end of the matches, the caption reset by typing, and bad search texts;
// an index that does not open (missing, damaged, cut short, left half
// written by a killed workstation) or that a refused key marked, built again
// before the search finds every patient; a refused key said once.
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "PatientFormSupport.h"
#include "patients/AdvancedSearch.h"
#include "os/FileIo.h"
#include "support/ChildProcess.h"
#include "ui/DBCtrls.h"
#include "ui/DialogResponder.h"
#include "ui/StdCtrls.h"

namespace {

class AdvancedSearchTest : public PatientFormTest {
protected:
    // Two Smiths join the fixture as records 4 and 5 with their keys in
    // Patient.ia; Anna (record 4) is deleted while her key stays, as a rebuild
    // keeps key n on record n. Then the company opens.
    void addSmiths() {
        const std::vector<CompanyFixture::Row> smiths{
            {{"ID", "4"}, {"RECNAME", "SMITH, ANNA"}, {"ADDR", "1 Main Street"}, {"PHONE1", "(555)111-2222"}},
            {{"ID", "5"}, {"RECNAME", "SMITH, JOHN"}, {"ADDR", "77 Birch Road"}, {"PHONE1", "(555)333-4444"},
             {"PHONE2", "(555)987-6543"}, {"SSN", "987-65-4321"}}};
        CompanyFixture::AppendRows(company.DataDirectory(), "Patient.dbf", smiths);
        CompanyFixture::DeleteRecords(company.DataDirectory(), "Patient.dbf", {4});
        TFts fts(nullptr);
        ASSERT_EQ(fts.Open(company.File("Patient.ia"), 20, 0), 0);
        for (const CompanyFixture::Row& patient : smiths) {
            // RecName, Addr, Phone1, Phone2 and SSN, each at its column's width.
            std::string key;
            for (auto [field, width] : {std::pair{"RECNAME", 30}, {"ADDR", 30}, {"PHONE1", 20}, {"PHONE2", 20},
                                        {"SSN", 11}}) {
                std::string value;
                for (const auto& [name, text] : patient)
                    if (name == field)
                        value = text;
                key += value + std::string(width - value.size(), ' ');
            }
            fts.Add(UpperCase(key));
        }
        fts.Close();
        open();
    }
    TAdvancedSearchForm* openSearch() {
        auto* form = CreateForm<TAdvancedSearchForm>(holder.get());
        form->Show();
        return form;
    }
    void search(TAdvancedSearchForm* Form, const std::string& Text) {
        Form->SearchStringEdit->SetText(Text);
        Form->SearchButton->Click();
    }
    // Every patient a search stops on, pressing Next until the button reads Search.
    std::vector<std::string> allMatches(TAdvancedSearchForm* Form, const std::string& Text) {
        std::vector<std::string> names;
        search(Form, Text);
        while (Form->SearchButton->Caption() == "Next" && names.size() < 20) {
            names.push_back(Form->RecNameDBEdit->Text());
            Form->SearchButton->Click();
        }
        return names;
    }
};

TEST_F(AdvancedSearchTest, FindsByAnyPartOfTheKeyUpperCased) {
    addSmiths();
    TAdvancedSearchForm* form = openSearch();
    EXPECT_EQ(form->Caption(), "Advanced Search");
    search(form, "smith");
    EXPECT_EQ(form->SearchButton->Caption(), "Next");
    EXPECT_EQ(form->RecNameDBEdit->Text(), "SMITH, JOHN");
    EXPECT_EQ(patientText("RECNAME"), "SMITH, JOHN");
    EXPECT_EQ(form->SSNDBEdit->Text(), "987-65-4321");
    picture(form, "advanced_search_match");

    const struct {
        const char* Text;
        std::vector<std::string> Names;
    } cases[] = {
        {"987-6543", {"SMITH, JOHN"}},        // the work phone's digits
        {"555-0101", {"DOE, JANE"}},          // the home phone
        {"raven", {"POE, EDGAR"}},            // the street
        {"(217)555-0", {"DOE, JANE", "ROE, RICHARD"}},  // two patients, in record order
        {"SMITH, ANNA", {}},                  // deleted: never shown
        {"nobody", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(allMatches(form, c.Text), c.Names) << c.Text;
    form->Close();
}

// The form takes the next match from the index while one is shown; what
// another workstation does to that patient meanwhile is seen all the same
// when Next moves on: renamed shows renamed, deleted is passed over.
TEST_F(AdvancedSearchTest, NextShowsTheFollowingMatchAsAnotherWorkstationLeftIt) {
    RUN_OFFSCREEN_TO_FORK();
    open();
    const std::vector<int> roe = fullTextMatches("ROE");
    ASSERT_EQ(roe.size(), 1u);
    const std::string path = company.File("Patient.dbf");
    const struct {
        bool Delete;
        std::vector<std::string> Names;
    } cases[] = {
        {false, {"DOE, JANE", "ROE, RICHARD-SMITH"}},
        {true, {"DOE, JANE"}},
    };
    TAdvancedSearchForm* form = openSearch();
    for (const auto& c : cases) {
        search(form, "(217)555-0");
        ASSERT_EQ(form->SearchButton->Caption(), "Next");
        std::vector<std::string> names{form->RecNameDBEdit->Text()};
        ChildProcess other([&](ChildProcess&) {
            if (xb_Use(path.c_str(), "OTHER", XB_SHARED, XB_DRIVER_NSX) == 0)
                throw std::runtime_error("cannot open the patients");
            xb_Go(roe[0]);
            const bool changed = c.Delete ? xb_Delete() != 0
                                          : xb_Replace("RECNAME", XB_REPLACE_TEXT, "ROE, RICHARD-SMITH") != 0;
            if (xb_RecNo() != roe[0] || !changed)
                throw std::runtime_error("cannot change the patient");
            xb_Commit();
            xb_Close();
        });
        ASSERT_EQ(other.Wait(), 0);
        form->SearchButton->Click();
        while (form->SearchButton->Caption() == "Next" && names.size() < 5) {
            names.push_back(form->RecNameDBEdit->Text());
            form->SearchButton->Click();
        }
        EXPECT_EQ(names, c.Names) << (c.Delete ? "deleted" : "renamed");
    }
    form->Close();
}

TEST_F(AdvancedSearchTest, AfterTheLastMatchTheTableIsAtTheTopAndTheTextSelected) {
    addSmiths();
    TAdvancedSearchForm* form = openSearch();
    search(form, "smith");
    ASSERT_EQ(form->SearchButton->Caption(), "Next");
    form->SearchButton->Click();
    EXPECT_EQ(form->SearchButton->Caption(), "Search");
    EXPECT_EQ(module->Xbase1->RecNo(), [&] {
        module->Xbase1->GoTop();
        return module->Xbase1->RecNo();
    }());
    EXPECT_EQ(form->SearchStringEdit->SelLength(), 5);
    form->Close();
}

TEST_F(AdvancedSearchTest, TypingAfterAMatchStartsANewSearch) {
    open();
    TAdvancedSearchForm* form = openSearch();
    search(form, "doe");
    ASSERT_EQ(form->SearchButton->Caption(), "Next");
    form->SearchStringEdit->SetText("roe");
    EXPECT_EQ(form->SearchButton->Caption(), "Search");
    form->SearchButton->Click();
    EXPECT_EQ(form->RecNameDBEdit->Text(), "ROE, RICHARD");
    form->Close();
    // The caller finds the patient table on the match.
    EXPECT_EQ(patientText("RECNAME"), "ROE, RICHARD");
}

TEST_F(AdvancedSearchTest, NothingOrPunctuationAloneSaysThereIsNothingToSearchFor) {
    open();
    TAdvancedSearchForm* form = openSearch();
    for (const char* text : {"", "   ", "'", "\"", "!?,.-"}) {
        TDialogScript script;
        script.Answer(mrOk);
        search(form, text);
        EXPECT_EQ(form->SearchButton->Caption(), "Search") << text;
        ASSERT_EQ(script.Shown().size(), 1u) << text;
        EXPECT_EQ(script.Shown()[0].Text, "Nothing to search for") << text;
    }
    form->Close();
}

TEST_F(AdvancedSearchTest, BadSearchTextsShowTheIndexResultWithoutAMatch) {
    open();
    TAdvancedSearchForm* form = openSearch();
    for (const std::string& text : {std::string(300, 'A'), std::string("\xC9\xE8\xFF")}) {
        TDialogScript script;
        script.Answer(mrOk).Answer(mrOk);
        search(form, text);
        EXPECT_EQ(form->SearchButton->Caption(), "Search") << text;
        for (const TDialogRequest& shown : script.Shown())
            // An engine code follows words, in parentheses.
            EXPECT_TRUE(shown.Text.find(" (FTS Error: ") != std::string::npos || shown.Text == "No keys in IA index!")
                << shown.Text;
    }
    form->Close();
}

// Patient.ia that does not open, whether the open found it so or it was
// damaged while the company was open (the search then builds it again):
// missing, not an index, cut short by a copy. Nothing is said, and every
// live patient is found.
TEST_F(AdvancedSearchTest, AnIndexThatDoesNotOpenIsBuiltAgainAndEveryPatientFound) {
    const struct {
        const char* damage;
        bool atOpen;  // else while the company is open
    } cases[] = {{"missing", true}, {"not an index", true}, {"cut short", true},
                 {"missing", false}, {"not an index", false}, {"cut short", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.damage) + (c.atOpen ? " at the open" : " while open"));
        const std::string index = company.File("Patient.ia");
        auto damage = [&] {
            if (std::string(c.damage) == "cut short") {
                std::filesystem::resize_file(index, std::filesystem::file_size(index) / 2 + 100);
                return;
            }
            std::filesystem::remove(index);
            if (std::string(c.damage) == "not an index")
                std::ofstream(index, std::ios::binary) << "not an index at all";
        };
        if (c.atOpen)
            damage();
        open();
        if (!c.atOpen)
            damage();
        TDialogScript quiet;
        TAdvancedSearchForm* form = openSearch();
        EXPECT_EQ(allMatches(form, "doe"), std::vector<std::string>{"DOE, JANE"});
        EXPECT_EQ(allMatches(form, "(217)555-0"), (std::vector<std::string>{"DOE, JANE", "ROE, RICHARD"}));
        EXPECT_EQ(allMatches(form, "raven"), std::vector<std::string>{"POE, EDGAR"});
        EXPECT_FALSE(std::filesystem::exists(company.File("Patient.ia.rebuild")));
        form->Close();
        module->CloseFiles();
    }
}

// Damage inside the index's pages, which its open does not read: the search
// that meets it says so in words, the library's code in parentheses, and
// the next search builds the index again and finds the patient.
TEST_F(AdvancedSearchTest, DamageTheSearchMeetsIsSaidInWordsAndTheNextSearchBuildsTheIndexAgain) {
    open();
    {
        std::fstream index(company.File("Patient.ia"), std::ios::in | std::ios::out | std::ios::binary);
        const auto size = std::filesystem::file_size(company.File("Patient.ia"));
        for (std::uintmax_t page = 4096; page < size; page += 4096) {
            index.seekp(static_cast<std::streamoff>(page + 100));
            index << "damaged";
        }
    }
    TAdvancedSearchForm* form = openSearch();
    {
        TDialogScript script;
        script.Answer(mrOk);
        EXPECT_EQ(allMatches(form, "doe"), std::vector<std::string>{});
        ASSERT_EQ(script.Shown().size(), 1u);
        EXPECT_EQ(script.Shown()[0].Text,
                  "The patients' search index Patient.ia could not be read; it will be built again at the next search "
                  "(FTS Error: -6).");
    }
    TDialogScript quiet;
    EXPECT_EQ(allMatches(form, "doe"), std::vector<std::string>{"DOE, JANE"});
    form->Close();
}

// The workstation to stop, and before which write to Patient.ia it says it
// is ready to be killed.
ChildProcess* keyWriter = nullptr;
uint64_t writesToKillBefore = 0;

bool killBeforeTheNthIndexWrite(int, const std::string& Path) {
    const std::string name = "Patient.ia";
    if (Path.size() >= name.size() && Path.compare(Path.size() - name.size(), name.size(), name) == 0 &&
        --writesToKillBefore == 0)
        keyWriter->ReadyToBeKilled();
    return true;
}

// A workstation killed before the nth write to Patient.ia of a patient's
// save: inside a new patient's key (the first leaves the index without the
// key; the later ones leave it half written, which no open takes), or once
// the window has stored the record and before its key's text is replaced
// (a new patient named in its window, an edit of a name). The next open
// builds the index again, and Advanced Search finds every live patient by
// the name stored, the killed workstation's too.
TEST_F(AdvancedSearchTest, AWorkstationKilledInAPatientsSaveLeavesEveryPatientFoundAfterTheNextOpen) {
    RUN_OFFSCREEN_TO_FORK();
    const std::string folder = company.DataDirectory();
    enum class Save { NewRecord, NewInWindow, NameEdited };
    const struct {
        const char* what;
        Save save;
        uint64_t nth;
        const char* stored;  // the name the killed workstation's record holds
    } cases[] = {
        {"a new patient's key, before its write 1", Save::NewRecord, 1, "<new>"},
        {"a new patient's key, before its write 2", Save::NewRecord, 2, "<new>"},
        {"a new patient's key, before its write 3", Save::NewRecord, 3, "<new>"},
        {"a new patient stored by its window, before its key's text", Save::NewInWindow, 1, "KILLED, KATE"},
        {"a name edited in the window, before its key's text", Save::NameEdited, 1, "ROWAN, RICHARD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // One data module to a process, as one program to a workstation.
        module.reset();
        ChildProcess workstation([&](ChildProcess& self) {
            // Killed workstations before it never closed the company.
            TDialogScript script;
            script.AnswerRest([](const TDialogRequest&) { return TDialogAnswer{.Result = mrOk}; });
            TDataModule1 own(nullptr, nullptr);
            DataModule1 = &own;
            own.ChangeDataDirectory(folder);
            keyWriter = &self;
            writesToKillBefore = c.nth;
            os::SetWriteBarrier(&killBeforeTheNthIndexWrite);
            if (c.save == Save::NewRecord) {
                os::ArmWriteBarrier(true);
                own.PatientTable->Append();
            } else {
                if (c.save == Save::NewInWindow) {
                    own.PatientTable->Append();
                } else {
                    own.PatientTable->SetIndexName("ID");
                    if (!own.Xbase1->Seek("2"))
                        _exit(4);
                }
                TPatientInfoDlg* form = openForm();
                form->RecordNameDBEdit->SetText(c.stored);
                os::ArmWriteBarrier(true);
                form->OKbtn->Click();
            }
            // The key was written in fewer writes: not killed inside it.
            _exit(3);
        });
        ASSERT_TRUE(workstation.KillWhenReady());
        module = std::make_unique<TDataModule1>(nullptr, nullptr);
        DataModule1 = module.get();

        // The killed workstation never closed the company: the open says so,
        // and nothing more.
        TDialogScript script;
        script.Answer(mrOk);
        open();
        ASSERT_EQ(script.Shown().size(), 1u);
        EXPECT_EQ(script.Shown()[0].Text.rfind("The files for this company were not previously closed properly.", 0),
                  0u);
        TAdvancedSearchForm* form = openSearch();
        const std::vector<std::string> names = column("Patient.dbf", "RECNAME");
        // The edited patient is record 2; a new one the last.
        ASSERT_EQ(c.save == Save::NameEdited ? names.at(1) : names.back(), c.stored);
        for (const std::string& name : names)
            EXPECT_EQ(allMatches(form, name.substr(0, name.find(','))),
                      std::vector<std::string>(std::count(names.begin(), names.end(), name), name))
                << name;
        form->Close();
        module->CloseFiles();
    }
}

// New patients taken while the disk refused Patient.ia's writes. The refused
// key is said once, in words, in a box with the program's caption, and the
// index is marked for rebuilding. Once there is room, the next store of a
// patient builds it again, or, when nothing is stored before the company is
// closed, the next open does, or, searched before any of these, the search
// does: Advanced Search then finds every live patient, and each key stands
// on its own record, those taken later too.
TEST_F(AdvancedSearchTest, PatientsTakenWhileTheIndexRefusedWritesAreFoundOnceThereIsRoom) {
    open();
    const std::string refused =
        "Error adding IA key! The disk holding Data/" + company.Name() + " is full: Patient.ia could not be written.";
    // A new patient named in the patient window and stored with OK.
    auto storeNew = [&](const std::string& Name) {
        patients()->Append();
        TPatientInfoDlg* form = openForm();
        form->RecordNameDBEdit->SetText(Name);
        form->OKbtn->Click();
        Application->ProcessMessages();
    };
    enum class Builder { Store, Open, Search };
    struct Case {
        const char* what;
        const char* taken;  // the patient whose key was refused
        Builder builder;
        const char* later;  // a patient taken after the room came back
    } cases[] = {
        {"the next store builds it again", "WALKER, WENDY", Builder::Store, "WALKER, WILL"},
        {"the next open builds it again", "WALKER, WALLY", Builder::Open, "WALKER, WANDA"},
        {"the next search builds it again", "WALKER, WINNIE", Builder::Search, "WALKER, WYATT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        os::FailWritesTo("Patient.ia", 1, ENOSPC);
        {
            TDialogScript script;
            script.Answer(mrOk);
            patients()->Append();
            os::ClearFileFaults();
            ASSERT_EQ(script.Shown().size(), 1u);
            EXPECT_EQ(script.Shown()[0].Text, refused);
            EXPECT_EQ(script.Shown()[0].Caption, Application->Title());
        }
        EXPECT_TRUE(std::filesystem::exists(company.File("Patient.ia.rebuild")));
        TDialogScript quiet;  // nothing more is said
        if (c.builder != Builder::Store) {
            patients()->FieldByName("RECNAME")->SetAsString(c.taken);
            patients()->Post();
        }
        if (c.builder == Builder::Open) {
            module->CloseFiles();
            open();
        } else if (c.builder == Builder::Search) {
            TAdvancedSearchForm* form = openSearch();
            EXPECT_EQ(allMatches(form, c.taken), std::vector<std::string>{c.taken});
            form->Close();
        } else {
            TPatientInfoDlg* form = openForm();
            form->RecordNameDBEdit->SetText(c.taken);
            form->OKbtn->Click();
            Application->ProcessMessages();
        }
        EXPECT_FALSE(std::filesystem::exists(company.File("Patient.ia.rebuild")));
        storeNew(c.later);

        TAdvancedSearchForm* form = openSearch();
        const std::vector<std::string> names = column("Patient.dbf", "RECNAME");
        std::vector<std::string> walkers;
        std::copy_if(names.begin(), names.end(), std::back_inserter(walkers),
                     [](const std::string& name) { return name.rfind("WALKER", 0) == 0; });
        std::vector<std::string> found = allMatches(form, "walker");
        std::sort(found.begin(), found.end());
        std::sort(walkers.begin(), walkers.end());
        EXPECT_EQ(found, walkers);
        EXPECT_EQ(allMatches(form, "doe"), std::vector<std::string>{"DOE, JANE"});
        form->Close();
        for (size_t record = 1; record <= names.size(); ++record)
            EXPECT_EQ(fullTextMatches(names[record - 1]), std::vector<int>{static_cast<int>(record)}) << names[record - 1];
    }
}

// A disk that keeps refusing Patient.ia: each new patient (Patients > New,
// a name, OK in its window) says the refused key once, not again for the
// window's store of the same record; a second new patient is another act
// and says its own. A search meanwhile says its results may be short; with
// room again, it finds them both.
TEST_F(AdvancedSearchTest, EachNewPatientARefusingDiskKeepsFromTheIndexIsSaidOnce) {
    open();
    const std::string refused =
        "Error adding IA key! The disk holding Data/" + company.Name() + " is full: Patient.ia could not be written.";
    os::FailWritesTo("Patient.ia", 1, ENOSPC);
    for (const char* name : {"KEYLESS, KIM", "KEYLESS, KAI"}) {
        TDialogScript script;
        script.AnswerRest([](const TDialogRequest&) { return TDialogAnswer{.Result = mrOk}; });
        patients()->Append();
        TPatientInfoDlg* form = openForm();
        form->RecordNameDBEdit->SetText(name);
        form->OKbtn->Click();
        Application->ProcessMessages();
        std::vector<std::string> texts;
        for (const TDialogRequest& shown : script.Shown())
            texts.push_back(shown.Text);
        EXPECT_EQ(texts, std::vector<std::string>{refused}) << name;
    }
    // Searched while the disk still refuses: the search says so, once.
    TAdvancedSearchForm* form = nullptr;
    {
        TDialogScript script;
        script.Answer(mrOk).Answer(mrOk);
        form = openSearch();
        ASSERT_EQ(script.Shown().size(), 1u);
        EXPECT_EQ(script.Shown()[0].Text,
                  "Some patients may not be found: the patients' search index could not be built again. The disk "
                  "holding Data/" +
                      company.Name() + " is full: Patient.ia could not be written.");
        EXPECT_EQ(allMatches(form, "keyless"), std::vector<std::string>{});
        EXPECT_EQ(script.Shown().size(), 2u);
    }
    os::ClearFileFaults();
    TDialogScript quiet;
    EXPECT_EQ(allMatches(form, "keyless"), (std::vector<std::string>{"KEYLESS, KIM", "KEYLESS, KAI"}));
    form->Close();
}

}  // namespace

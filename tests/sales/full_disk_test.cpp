// The company on a disk that fills up: while it is full, every save is
// refused saying the disk is full (not that an index should be rebuilt,
// which needs the missing room) and nothing is written; once there is room
// the index a failed write put out of use is built again and the same save
// lands. The disk is a small tmpfs mounted over the company's folder; where
// this process may not mount one, the test is skipped.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "MoneyFixture.h"
#include "ShopDocuments.h"

#include "app/FormOpener.h"
#include "app/IndexCheck.h"
#include "app/Rebuild.h"
#include "patients/PatientInfo.h"
#include "ui/DBCtrls.h"
#include "ui/GuardedCall.h"
#include "xbengine/NsxPage.h"
#include "support/SmallDisk.h"

namespace {

class FullDiskTest : public MoneyTest {
protected:
    void SetUp() override {
        MoneyTest::SetUp();
        // The company's files go onto a small disk mounted over their folder.
        withModuleClosed([&] {
            namespace fs = std::filesystem;
            const fs::path folder = company.DataDirectory();
            const fs::path aside = folder.string() + ".aside";
            fs::rename(folder, aside);
            disk = std::make_unique<SmallDisk>(folder.string(), 32 * 1024 * 1024);
            if (!disk->Mounted()) {
                fs::remove(folder);
                fs::rename(aside, folder);
                return;
            }
            for (const fs::directory_entry& file : fs::directory_iterator(aside))
                fs::copy(file.path(), folder / file.path().filename());
            fs::remove_all(aside);
        });
        shop = std::make_unique<TShopDocuments>(*module);
    }
    void TearDown() override {
        shop.reset();
        MoneyTest::TearDown();
        disk.reset();
    }

    // The messages a save shows, and whether it saved.
    template <class Save>
    std::string said(Save save) {
        TDialogScript script;
        script.AnswerRest([](const TDialogRequest&) { return TDialogAnswer{.Result = mrOk}; });
        const bool saved = save();
        std::string text = saved ? "saved" : "refused";
        for (const TDialogRequest& shown : script.Shown())
            text += " | " + shown.Text;
        return text;
    }

    // A new patient, as the patients window adds one; whether it was saved.
    bool addPatient(const std::string& Name) {
        TDialogScript script;
        script.AnswerRest([](const TDialogRequest&) { return TDialogAnswer{.Result = mrOk}; });
        return shop->addPatient(Name);
    }
    // Closes the company as the program does, opens it again as the next
    // start does, and returns what that said.
    std::vector<std::string> startAgain() {
        shop.reset();
        module->CloseFiles();
        closeCompany();
        TDialogScript script;
        script.AnswerRest([](const TDialogRequest&) { return TDialogAnswer{.Result = mrOk}; });
        openCompany();
        shop = std::make_unique<TShopDocuments>(*module);
        std::vector<std::string> shown;
        for (const TDialogRequest& request : script.Shown())
            shown.push_back(request.Text);
        return shown;
    }

    // Appends patients First..Last-1 while a copy of the patients' index
    // as it stood is kept aside, for staleIndexMarked to put back.
    void appendPatientsKeepingTheIndexAside(int First, int Last) {
        shop.reset();
        withModuleClosed([&] {
            std::filesystem::copy_file(patientIndex(), indexAside());
            std::vector<CompanyFixture::Row> patients;
            for (int id = First; id < Last; ++id)
                patients.push_back({{"ID", std::to_string(id)}, {"RECNAME", "PATIENT, " + std::to_string(id)}});
            CompanyFixture::AppendRows(company.DataDirectory(), "Patient.dbf", patients);
        });
        shop = std::make_unique<TShopDocuments>(*module);
    }
    // Puts the index kept aside back, marked as a write cut short leaves
    // it: behind its table, to be built again.
    void staleIndexMarked() {
        std::filesystem::copy_file(indexAside(), patientIndex(), std::filesystem::copy_options::overwrite_existing);
        std::filesystem::remove(indexAside());
        const int fd = open(patientIndex().c_str(), O_WRONLY | O_CLOEXEC);
        const uint8_t odd = 1;
        ASSERT_EQ(pwrite(fd, &odd, 1, xb::nsxpage::hdrCounter), 1);
        close(fd);
    }
    std::string patientIndex() const { return company.File("Patient.nsx"); }
    std::string indexAside() const { return company.DataDirectory() + "-Patient.nsx"; }

    std::unique_ptr<SmallDisk> disk;
    std::unique_ptr<TShopDocuments> shop;
};

TEST_F(FullDiskTest, WhileTheDiskIsFullASaveSaysSoAndOnceThereIsRoomTheIndexIsBuiltAndItLands) {
    if (!disk->Mounted())
        GTEST_SKIP() << "no small file system can be mounted here: " << disk->Why();
    ASSERT_TRUE(shop->startReceipt("7", {{"FRAME1", "1", "100.00", true}}));
    ASSERT_EQ(said([&] { return shop->saveReceipt(); }), "saved");
    // Many more patients than the index kept aside holds.
    appendPatientsKeepingTheIndexAside(100, 2100);
    ASSERT_TRUE(shop->startPayment("7"));

    // A write cut short left the patients' index behind its table, marked
    // to be built again, and the disk is full: building it needs room.
    staleIndexMarked();
    if (HasFatalFailure())
        return;
    disk->Fill();

    const std::string full = "refused | The disk holding Data/" + company.Name() + " is full: ";
    const BooksChecker::TSnapshot before = snapshot();
    // The journal is the program's own: the user knows the payment's files.
    const std::string first = said([&] { return shop->savePayment(); });
    EXPECT_EQ(first.rfind(full + "the payment's files could not be written. The payment was not saved.", 0), 0u)
        << first;
    EXPECT_EQ(said([&] { return shop->savePayment(); }),
              full + "Patient.nsx could not be written. The payment was not saved.");
    EXPECT_EQ(BooksChecker::Differences(before, snapshot()), std::vector<std::string>{});

    disk->Free();
    EXPECT_EQ(said([&] { return shop->savePayment(); }), "saved");
    EXPECT_TRUE(IndexCheck::TagsInUse(module->PatientTable));
    module->PatientTable->SetIndexName("ID");
    EXPECT_TRUE(module->Xbase1->Seek("2099"));
    EXPECT_EQ(broken(), std::vector<std::string>{});
}

// A patient save the full disk refused leaves the patients' index marked
// for rebuilding: the table's write failed, and the index could not be built
// again. Built again by a save once there is room (a payment, a new
// patient), it is sound, and the next start says nothing of it; still marked
// when the company closes, it is built again at the next start, which says
// so.
TEST_F(FullDiskTest, AnIndexAFailedWriteMarkedIsReportedAtTheNextStartOnlyWhenNotBuiltAgainBefore) {
    if (!disk->Mounted())
        GTEST_SKIP() << "no small file system can be mounted here: " << disk->Why();
    ASSERT_TRUE(shop->startReceipt("7", {{"FRAME1", "1", "100.00", true}}));
    ASSERT_EQ(said([&] { return shop->saveReceipt(); }), "saved");
    const struct {
        const char* name;
        bool saveOnceThereIsRoom;  // saves that need the patients' index
        std::vector<std::string> atStart;
    } cases[] = {
        {"built again by a save", true, {}},
        {"still marked at the close", false, {"The index of Patient.dbf did not match its table and has been rebuilt."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The patients' index falls behind its table and is marked, as a
        // write cut short leaves it: built again, it needs far more room
        // than it has.
        appendPatientsKeepingTheIndexAside(1000, 1300);
        staleIndexMarked();
        if (HasFatalFailure())
            return;
        // Every other file has room to grow, the patients' table a few records' worth.
        for (const auto& file : std::filesystem::directory_iterator(company.DataDirectory()))
            if (file.path().filename() != "Patient.nsx") {
                ASSERT_TRUE(disk->Reserve(file.path(), file.path().filename() == "Patient.dbf" ? 4096 : 65536))
                    << file.path();
            }
        disk->Fill();
        // The build that fails gives back what the index held: the disk is
        // filled again after each patient.
        int saved = 0;
        while (saved < 20 && addPatient("NEW, PAT")) {
            ++saved;
            disk->Fill();
        }
        ASSERT_LT(saved, 20) << "the full disk refused no patient";
        ASSERT_FALSE(IndexCheck::TagsInUse(module->PatientTable)) << "the patients' index in use though not built";

        disk->Free();
        if (c.saveOnceThereIsRoom) {
            ASSERT_TRUE(shop->startPayment("7"));
            EXPECT_EQ(said([&] { return shop->savePayment(); }), "saved");
            EXPECT_TRUE(IndexCheck::TagsInUse(module->PatientTable));
            EXPECT_TRUE(addPatient("LATER, PAT"));
        }
        EXPECT_EQ(startAgain(), c.atStart);
        EXPECT_EQ(broken(), std::vector<std::string>{});
    }
}

// Patients > New refused by the full disk leaves the patients' index marked
// by the failed write; once room is made, the next new patient saved builds
// it again, so the close leaves no mark and the next start is plain.
TEST_F(FullDiskTest, ThePatientsIndexAFullDiskMarkedIsBuiltAgainByTheNextPatientAndTheNextStartIsPlain) {
    if (!disk->Mounted())
        GTEST_SKIP() << "no small file system can be mounted here: " << disk->Why();
    registerPatientForms();
    TComponent holder(nullptr);
    // The patient window keeps the full-text index up too: Rebuild Indexes makes it.
    (new TRebuildDlg(nullptr, module.get()))->RebuildFiles(module.get(), true);
    // Patients > New, a name, OK: what it said. New numbers and stores the
    // patient at once; the window opens on it.
    auto newPatient = [&](const std::string& Name) {
        TDialogScript script;
        script.AnswerRest([](const TDialogRequest&) { return TDialogAnswer{.Result = mrOk}; });
        // As a click reaches the program: what it raises is shown.
        guardedCall(&holder, [&] { module->PatientTable->Append(); });
        if (module->PatientTable->State() == dsInsert || module->PatientTable->State() == dsEdit) {
            auto* form = dynamic_cast<TPatientInfoDlg*>(
                OpenForm(&holder, {.ClassName = "TPatientInfoDlg", .Caption = "Edit", .Style = osShow}));
            EXPECT_NE(form, nullptr);
            if (form) {
                form->RecordNameDBEdit->SetText(Name);
                guardedCall(form, [&] { form->OKbtn->Click(); });
            }
        }
        Application->ProcessMessages();
        std::string text;
        for (const TDialogRequest& shown : script.Shown())
            text += (text.empty() ? "" : " | ") + shown.Text;
        return text;
    };
    // Every file but the patients' table has room to grow; that one takes
    // new patients until its last page is full.
    for (const auto& file : std::filesystem::directory_iterator(company.DataDirectory()))
        if (file.path().filename() != "Patient.dbf") {
            ASSERT_TRUE(disk->Reserve(file.path(), 65536)) << file.path();
        }
    disk->Fill();
    std::string refused;
    for (int tries = 0; tries < 20 && refused.empty(); ++tries)
        refused = newPatient("FULL, DISK");
    EXPECT_EQ(refused.rfind("The disk holding Data/" + company.Name() + " is full: Patient.dbf could not be written.", 0),
              0u)
        << refused;
    disk->Free();
    EXPECT_EQ(newPatient("ROOM, MADE"), "");
    EXPECT_EQ(startAgain(), std::vector<std::string>{});
    EXPECT_EQ(BooksChecker::CountWhere(company.DataDirectory(), "Patient.dbf", "RECNAME", "ROOM, MADE"), 1);
    EXPECT_EQ(broken(), std::vector<std::string>{});
}

}  // namespace

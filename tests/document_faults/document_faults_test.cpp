// Every write and every flush of a money document fails in turn (a full
// disk, an I/O error, a refused permission): each time the document is
// rolled back whole, the message says in words what happened to which file
// and that the document was not saved, the books checker finds nothing and
// every figure is as before (the receipt log and the label queue too), every
// tag as another workstation opens it equals a fresh build and no number is
// handed out twice; once the fault lies past the document's last write, the
// same document saves. A deposit is swept on through the writes after its
// commit that show it again in its window: each time it is reported saved,
// every message says it was saved, and the window shows it whole or says
// why not. A save whose rollback cannot reach the disk leaves its journal:
// every save it refuses meanwhile says so, and its take-back says the
// document was not saved.
//
// The sweeps over the calls fail a sample of them (support/Sweep.h), and
// every one in the long run (QM_SWEEP=full, make stress).
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <utility>

#include "sales/MoneyFixture.h"
#include "sales/ShopDocuments.h"

#include "app/Rebuild.h"
#include "os/FileIo.h"
#include "os/Paths.h"
#include "sales/SkuLabelQueue.h"
#include "support/ChildProcess.h"
#include "support/FileBytes.h"
#include "support/Sweep.h"

namespace {

struct FaultCase {
    const char* document;
    const char* outcome;  // what the message must say
    bool asks;            // asks whether to go on first
    bool numbered;        // appends a numbered document: its tags and numbers are checked
    std::function<void()> prepare;
    std::function<bool()> run;
    // A document its window shows again after the commit (its scratch
    // tables made anew): the sweep goes on through those writes too.
    struct AfterCommit {
        // How many stand stored, read from the disk: a save is reported
        // saved exactly when it adds one.
        std::function<int()> stored;
        // What a message says first of the one just stored when a write
        // after its commit failed.
        std::function<std::string()> says;
        // Whether the window shows the one just stored whole.
        std::function<bool()> listed;
        // Gives back what the save stored and prepares the same document.
        std::function<void()> again;
    };
    std::optional<AfterCommit> afterCommit = {};
};

class DocumentFaultTest : public MoneyTest {
protected:
    void SetUp() override {
        MoneyTest::SetUp();
        SkuLabelQueue::Reset();
        shop = std::make_unique<TShopDocuments>(*module);
        owner = std::make_unique<TComponent>(nullptr);
    }
    void TearDown() override {
        owner.reset();
        shop.reset();
        os::ClearFileFaults();
        SkuLabelQueue::Reset();
        MoneyTest::TearDown();
    }

    // As another workstation (a process of its own) opening the tables now
    // finds them: a file the document could not write is built again, and
    // no number of a document taken back is handed out again.
    void expectTagsAndNumbersSound() {
        const std::string said = company.File("elsewhere.txt");
        ChildProcess elsewhere([&](ChildProcess&) {
            std::vector<std::string> wrong = CompanyFixture::TagsUnlikeFreshBuild(company.DataDirectory());
            for (auto [file, field] : {std::pair{"Sales.dbf", "RECEIPT"},
                                       {"Pymt.dbf", "ID"},
                                       {"Deposit.dbf", "ID"},
                                       {"Patient.dbf", "ID"}})
                for (const std::string& twice : CompanyFixture::NumbersHeldTwice(company.DataDirectory(), file, field))
                    wrong.push_back(twice);
            std::ofstream out(said);
            for (const std::string& line : wrong)
                out << line << "\n";
        });
        EXPECT_EQ(elsewhere.Wait(), 0);
        EXPECT_EQ(fileBytes(said), "");
        std::filesystem::remove(said);
    }

    // Fails call k of op for k = 1, 2, ... until the document saves (or,
    // for one shown again after its commit, until the fault lies past its
    // last write); checks each failure. The number of failures seen.
    int failEachCallUntilSaved(const FaultCase& c, os::FileOp op) {
        const int errors[] = {ENOSPC, EIO, EACCES};
        const Sweep calls(3);
        SCOPED_TRACE(calls.named());
        int seen = 0, tried = 0;
        for (int k = 1; k < 500; ++k) {
            if (!calls.takes(size_t(k)))
                continue;
            SCOPED_TRACE(std::string(c.document) + (op == os::FileOp::Write ? " write " : " flush ") +
                         std::to_string(k));
            const BooksChecker::TSnapshot before = snapshot();
            const std::string labelsBefore = fileBytes(SkuLabelQueue::Path());
            const std::string receiptLogBefore = fileBytes(company.File("log.txt"));
            const int storedBefore = c.afterCommit ? c.afterCommit->stored() : 0;
            const uint64_t callsBefore = os::FileCalls(op);
            std::vector<std::string> shown;
            bool saved = false;
            {
                TDialogScript script;
                if (c.asks)
                    script.Answer(mrYes);
                script.Answer(mrOk);
                os::FailFileCall(op, static_cast<uint64_t>(k), errors[tried++ % 3]);
                saved = c.run();
                for (const TDialogRequest& r : script.Shown())
                    shown.push_back(r.Text);
            }
            const bool reached = os::FileCalls(op) - callsBefore >= static_cast<uint64_t>(k);
            os::ClearFileFaults();
            EXPECT_EQ(broken(), std::vector<std::string>{});
            if (c.numbered)
                expectTagsAndNumbersSound();
            if (saved && !(c.afterCommit && reached))
                return seen;
            ++seen;
            if (c.afterCommit) {
                const FaultCase::AfterCommit& a = *c.afterCommit;
                EXPECT_EQ(a.stored() - storedBefore, saved ? 1 : 0) << (saved ? "saved" : "not saved");
                if (saved) {
                    // Stored: every message says so and names the failure, and
                    // the window shows it whole exactly when nothing was said.
                    const std::string says = a.says();
                    for (const std::string& text : shown) {
                        EXPECT_EQ(text.rfind(says, 0), 0u) << text;
                        EXPECT_NE(text.find("could not be", says.size()), std::string::npos) << text;
                    }
                    EXPECT_EQ(a.listed(), shown.empty());
                    a.again();
                    if (HasFailure())
                        return seen;
                    continue;
                }
            }
            EXPECT_EQ(BooksChecker::Differences(before, snapshot()), std::vector<std::string>{});
            EXPECT_EQ(fileBytes(SkuLabelQueue::Path()), labelsBefore);
            EXPECT_EQ(fileBytes(company.File("log.txt")), receiptLogBefore);
            bool told = false;
            for (const std::string& text : shown)
                if (text.find(c.outcome) != std::string::npos && text.find("could not be") != std::string::npos)
                    told = true;
            EXPECT_TRUE(told) << (shown.empty() ? std::string("nothing shown") : shown.back());
            if (HasFailure())
                return seen;
        }
        ADD_FAILURE() << c.document << " never saved";
        return 0;
    }

    int liveRecords(const char* File, const char* Field = "ID") {
        int live = 0;
        for (const auto& [id, count] : BooksChecker::CountsOf(company.DataDirectory(), File, Field))
            live += count;
        return live;
    }
    // The highest number the field of the table holds, live records only.
    long lastNumber(const char* File, const char* Field) {
        long last = 0;
        for (const auto& [id, count] : BooksChecker::CountsOf(company.DataDirectory(), File, Field))
            last = std::max(last, std::atol(id.c_str()));
        return last;
    }
    // The highest number the field of the table holds, deleted records
    // too: a number once handed out is never handed out again.
    long lastHandedOut(const char* File, const char* Field) {
        const std::string path = os::MapPath(company.DataDirectory() + "/" + File);
        const int previous = xb_Select(0);
        long last = 0;
        if (xb_Use(path.c_str(), "NUMBERS", XB_READONLY, XB_DRIVER_NSX) != 0) {
            for (int n = 1; n <= xb_RecCount(); ++n) {
                xb_Go(n);
                last = std::max(last, std::atol(xb_GetTrimString(Field)));
            }
            xb_Close();
        }
        xb_Select(previous);
        return last;
    }
    // Whether the deposit window shows deposit ID: its date, and its lines
    // as items, every one ticked.
    bool depositListed(const std::string& ID) {
        TTable* header = module->Temp5Table;
        TTable* items = module->Temp6Table;
        if (!header->Active() || !items->Active() ||
            header->FieldByName("Date")->AsDateTime() != EncodeDate(TShopDocuments::Year, 3, 6))
            return false;
        int rows = 0, ticked = 0;
        for (items->First(); !items->Eof(); items->Next(), ++rows)
            ticked += items->FieldByName("Tag")->AsBoolean() ? 1 : 0;
        return rows == ticked &&
               rows == BooksChecker::CountWhere(company.DataDirectory(), "DeposDtl.dbf", "DEPOSITID", ID);
    }

    // What a save showed: "saved" or "refused", then each message; an
    // error it raised is shown as the program shows it.
    std::string said(const std::function<bool()>& Save) {
        TDialogScript script;
        script.AnswerRest([](const TDialogRequest&) { return TDialogAnswer{.Result = mrOk}; });
        bool saved = false;
        try {
            saved = Save();
        } catch (const Exception& e) {
            Application->ShowException(e);
        }
        std::string text = saved ? "saved" : "refused";
        for (const TDialogRequest& shown : script.Shown())
            text += " | " + shown.Text;
        return text;
    }
    // A new record of Table, as its window adds one (the module numbers it).
    static bool added(TTable* Table, const char* Field, const std::string& Value) {
        try {
            Table->Append();
            Table->FieldByName(Field)->SetAsString(Value);
            Table->Post();
            return true;
        } catch (...) {
            Table->Cancel();
            throw;
        }
    }

    // A receipt save whose k-th write fails, and a flush of whose rollback
    // fails too (its last, counted on the same save failing alone), for
    // k = 2, 3, ... until one is told that what it had written could not
    // all be taken back: its journal stays. (The first write makes the
    // journal, which would stay holding nothing.)
    void leaveJournalOfAFailedSave() {
        for (uint64_t k = 2; k < 100; ++k) {
            auto fails = [&](uint64_t Flush) {
                EXPECT_TRUE(shop->startReceipt("8", {{"FRAME1", "1", "100.00", true}}));
                const uint64_t flushes = os::FileCalls(os::FileOp::Flush);
                os::FailFileCall(os::FileOp::Write, k, ENOSPC);
                if (Flush)
                    os::FailFileCall(os::FileOp::Flush, Flush, EIO);
                const std::string text = said([&] { return shop->saveReceipt(); });
                os::ClearFileFaults();
                EXPECT_EQ(text.rfind("refused", 0), 0u) << text;
                return std::make_pair(os::FileCalls(os::FileOp::Flush) - flushes, text);
            };
            if (fails(fails(0).first).second.find("could not all be taken back yet") != std::string::npos)
                return;
            if (HasFailure())
                return;
        }
        ADD_FAILURE() << "no failed save left its journal";
    }

    std::unique_ptr<TShopDocuments> shop;
    std::unique_ptr<TComponent> owner;
};

TEST_F(DocumentFaultTest, EveryWriteAndFlushOfEachDocumentFailingLeavesNothingAndTheNextSaveLands) {
    RUN_OFFSCREEN_TO_FORK();
    TAdjustInvDlg* adjustment = nullptr;
    const std::vector<FaultCase> cases = {
        {"receipt save", "The receipt was not saved.", false, true,
         [&] {
             ASSERT_TRUE(shop->startReceipt(
                 "7", {{"LENS1", "2", "40.00", true}, {"EXAM", "1", "50.00", false}, {"FRAME1", "1", "100.00", true}}));
         },
         [&] { return shop->saveReceipt(); }},
        {"payment save", "The payment was not saved.", false, true, [&] { ASSERT_TRUE(shop->startPayment("7")); },
         [&] { return shop->savePayment(); }},
        {"deposit save", "The deposit was not saved.", false, false, [&] { ASSERT_TRUE(shop->startDeposit()); },
         [&] { return shop->saveDeposit(); },
         FaultCase::AfterCommit{
             [&] { return liveRecords("Deposit.dbf"); },
             [&] { return "Deposit " + shop->depositID() + " was saved, but its list could not be shown again."; },
             [&] { return depositListed(shop->depositID()); },
             [&] {
                 // Opened again, then deleted: its payments wait for a deposit again.
                 TDialogScript script;
                 script.Answer(mrYes);
                 ASSERT_TRUE(shop->openDeposit(shop->depositID()));
                 ASSERT_TRUE(shop->deleteDeposit());
                 ASSERT_TRUE(shop->startDeposit());
             }}},
        {"deposit delete", "The deposit was not deleted.", true, false, [] {}, [&] { return shop->deleteDeposit(); }},
        {"stock adjustment", "The stock adjustment was not saved.", false, false,
         [&] { ASSERT_TRUE(adjustment = shop->startAdjustment(owner.get(), "LENS1", "3", "2")); },
         [&] {
             const bool saved = TShopDocuments::saveAdjustment(adjustment);
             if (saved)
                 stockStart["LENS1"] += Currency(3);
             return saved;
         }},
    };
    // Each round makes the documents one after the other on what the
    // round before left: a receipt, its payment, their deposit, the
    // deposit's delete (the payment waits again), an adjustment.
    for (os::FileOp op : {os::FileOp::Write, os::FileOp::Flush}) {
        for (const FaultCase& c : cases) {
            c.prepare();
            EXPECT_GT(failEachCallUntilSaved(c, op), 0) << c.document;
            if (HasFailure())
                return;
        }
    }
}

// A file that keeps refusing every write from its nth on (a full
// copy-on-write volume, a share, bad sectors under one file) while every
// other file writes: each document either saves with every file right or is
// refused in words, nothing of it left, and no number is handed out twice;
// once the fault clears, the next two saves number on from the last one
// stored. The journal also refuses a few writes in a row and then writes
// again (a share that hiccups), from each of its writes in turn: after
// each, another workstation saves twice, numbering on from the last one
// handed out. Those saves follow a sample of the starts of the refusals
// (make stress: each), from an offset of each row's own.
TEST_F(DocumentFaultTest, AFileThatKeepsRefusingWritesLetsNoSaveThroughHalfWritten) {
    RUN_OFFSCREEN_TO_FORK();
    struct Document {
        const char* name;
        const char* outcome;     // what a refusal must say
        const char* numbers[2];  // the table and field its number is stored in
        std::function<void()> prepare;
        std::function<bool()> run;
        // New stores the numbered record at once, before the window saves
        // it: a save refused after it leaves that record, whole.
        bool storedAtNew = false;
    };
    const Document receipt{"receipt", "The receipt was not saved.", {"Sales.dbf", "RECEIPT"},
                           [&] { ASSERT_TRUE(shop->startReceipt("7", {{"FRAME1", "1", "100.00", true}})); },
                           [&] { return shop->saveReceipt(); }};
    // A payment and a deposit each find what they take, saved before the fault.
    auto saved = [&](const Document& d) {
        d.prepare();
        ASSERT_TRUE(d.run()) << d.name;
    };
    const Document payment{"payment", "The payment was not saved.", {"Pymt.dbf", "ID"},
                           [&] {
                               saved(receipt);
                               ASSERT_TRUE(shop->startPayment("7"));
                           },
                           [&] { return shop->savePayment(); }};
    const Document deposit{"deposit", "The deposit was not saved.", {"Deposit.dbf", "ID"},
                           [&] {
                               saved(payment);
                               ASSERT_TRUE(shop->startDeposit());
                           },
                           [&] { return shop->saveDeposit(); }};
    const Document patient{"new patient", "The record was not saved.", {"Patient.dbf", "ID"}, [] {},
                           [&] { return shop->addPatient("NEW, PATIENT", "Allergic to latex."); }, true};
    // Two more saves of the document at another workstation (a process of
    // its own), this one closed meanwhile: each numbers on from the last
    // one handed out, and the books and tags stay sound.
    auto savedElsewhere = [&](const Document& d) {
        const std::string said = company.File("elsewhere.txt");
        shop.reset();
        withModuleClosed([&] {
            ChildProcess elsewhere([&](ChildProcess&) {
                std::ofstream out(said);
                TDialogScript script;
                script.AnswerRest([](const TDialogRequest&) { return TDialogAnswer{.Result = mrOk}; });
                openCompany();
                shop = std::make_unique<TShopDocuments>(*module);
                for (int more = 0; more < 2; ++more) {
                    const long last = lastHandedOut(d.numbers[0], d.numbers[1]);
                    d.prepare();
                    if (HasFailure() || !d.run())
                        out << d.name << " refused at another workstation\n";
                    else if (lastNumber(d.numbers[0], d.numbers[1]) != last + 1)
                        out << d.name << " numbered " << lastNumber(d.numbers[0], d.numbers[1]) << " after " << last
                            << "\n";
                }
                module->CloseFiles();
            });
            EXPECT_EQ(elsewhere.Wait(), 0);
        });
        shop = std::make_unique<TShopDocuments>(*module);
        EXPECT_EQ(fileBytes(said), "");
        std::filesystem::remove(said);
        EXPECT_EQ(broken(), std::vector<std::string>{});
        expectTagsAndNumbersSound();
    };
    const struct {
        const char* kind;
        const char* file;  // the end of its name
        const Document& document;
        uint64_t refused = UINT64_MAX;  // how many writes in a row it refuses
    } rows[] = {
        {"a table", "Sales.dbf", receipt},        {"its index", "Sales.nsx", receipt},
        {"the journal", ".qmj", receipt},         {"the journal", ".qmj", receipt, 2},
        {"the journal", ".qmj", receipt, 4},      {"a scratch table", "TEMP2.DBF", receipt},
        {"a table", "Pymt.dbf", payment},         {"its index", "Pymt.nsx", payment},
        {"another's index", "Sales.nsx", payment}, {"the journal", ".qmj", payment},
        {"the journal", ".qmj", payment, 2},      {"the journal", ".qmj", payment, 4},
        {"a scratch table", "TEMP4.DBF", payment}, {"a table", "Deposit.dbf", deposit},
        {"its index", "Deposit.nsx", deposit},    {"another's index", "Pymt.nsx", deposit},
        {"the journal", ".qmj", deposit},         {"the journal", ".qmj", deposit, 2},
        {"the journal", ".qmj", deposit, 4},      {"a scratch table", "TEMP6.DBF", deposit},
        {"a table", "Patient.dbf", patient},      {"its index", "Patient.nsx", patient},
        {"a memo", "Patient.smt", patient},
    };
    const Sweep elsewhere(3);
    // A new patient goes into the full-text index too: Rebuild Indexes makes it.
    (new TRebuildDlg(nullptr, module.get()))->RebuildFiles(module.get(), true);
    const Sweep writes(2);
    SCOPED_TRACE(writes.named());
    SCOPED_TRACE("saves elsewhere: " + elsewhere.named());
    for (const auto& row : rows) {
        const Document& d = row.document;
        int tried = 0;
        for (uint64_t n = 1;; ++n) {
            // A run of the journal's refusals starts at each of its few writes.
            if (row.refused == UINT64_MAX && !writes.takes(n))
                continue;
            SCOPED_TRACE(std::string(d.name) + ", " + row.kind + " " + row.file + " refusing " +
                         (row.refused == UINT64_MAX ? "" : std::to_string(row.refused) + " writes ") + "from write " +
                         std::to_string(n));
            ASSERT_LT(n, 200u) << "the fault never lay past the document's last write";
            std::vector<std::string> shown;
            bool stored = false;
            BooksChecker::TSnapshot before;
            int storedBefore = 0;
            {
                // What a save before the fault may say too: a document the
                // last attempt left to be taken back is taken back first.
                TDialogScript script;
                script.AnswerRest([](const TDialogRequest&) { return TDialogAnswer{.Result = mrOk}; });
                d.prepare();
                if (HasFatalFailure())
                    return;
                before = snapshot();
                storedBefore = liveRecords(d.numbers[0], d.numbers[1]);
                os::FailWritesTo(row.file, n, tried++ % 2 ? EIO : ENOSPC, row.refused);
                stored = d.run();
                for (const TDialogRequest& r : script.Shown())
                    shown.push_back(r.Text);
            }
            const bool refusing = os::WritesToRefusingFile() >= n;
            os::ClearFileFaults();
            EXPECT_EQ(broken(), std::vector<std::string>{});
            expectTagsAndNumbersSound();
            const int added = liveRecords(d.numbers[0], d.numbers[1]) - storedBefore;
            if (d.storedAtNew)
                EXPECT_LE(added, 1);
            else
                EXPECT_EQ(added, stored ? 1 : 0);
            if (!stored) {
                if (!d.storedAtNew) {
                    EXPECT_EQ(BooksChecker::Differences(before, snapshot()), std::vector<std::string>{});
                }
                EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&](const std::string& text) {
                    return text.find(d.outcome) != std::string::npos && text.find("could not be") != std::string::npos;
                })) << (shown.empty() ? std::string("nothing shown") : shown.back());
            }
            if (HasFailure() || !refusing)
                break;
            if (row.refused != UINT64_MAX && elsewhere.takes(n + size_t(&row - rows)))
                savedElsewhere(d);
        }
        // The fault cleared, the next saves number on from the last one stored.
        for (int more = 0; more < 2 && !HasFailure(); ++more) {
            const long last = lastNumber(d.numbers[0], d.numbers[1]);
            saved(d);
            EXPECT_EQ(lastNumber(d.numbers[0], d.numbers[1]), last + 1) << d.name;
        }
        expectTagsAndNumbersSound();
        if (HasFailure())
            return;
    }
}

// A save whose rollback could not reach the disk left its journal. While its
// take-back fails too, every save it refuses says that, never that another
// user holds a lock nor an engine code alone; once it is taken back, the
// workstation that was told the save failed is told the document was not
// saved, not that the program stopped.
TEST_F(DocumentFaultTest, AJournalLeftByAFailedSaveIsNamedInEveryRefusalAndItsTakeBackSaysItWasNotSaved) {
    // A paid receipt and an open one: a payment and a deposit to make.
    ASSERT_TRUE(shop->startReceipt("7", {{"FRAME1", "1", "100.00", true}}));
    ASSERT_EQ(said([&] { return shop->saveReceipt(); }), "saved");
    ASSERT_TRUE(shop->startPayment("7"));
    ASSERT_EQ(said([&] { return shop->savePayment(); }), "saved");
    ASSERT_TRUE(shop->startReceipt("7", {{"LENS1", "1", "40.00", true}}));
    ASSERT_EQ(said([&] { return shop->saveReceipt(); }), "saved");
    leaveJournalOfAFailedSave();
    if (HasFailure())
        return;

    const struct {
        const char* save;
        std::function<void()> prepare;
        std::function<bool()> run;
        const char* outcome;  // what follows the journal's words, as a pattern
    } cases[] = {
        {"deposit", [&] { ASSERT_TRUE(shop->startDeposit()); }, [&] { return shop->saveDeposit(); }, ""},
        {"payment", [&] { ASSERT_TRUE(shop->startPayment("7")); }, [&] { return shop->savePayment(); }, ""},
        {"receipt", [&] { ASSERT_TRUE(shop->startReceipt("8", {{"FRAME1", "1", "100.00", true}})); },
         [&] { return shop->saveReceipt(); }, R"( The receipt was not saved\.)"},
        {"new patient", [] {}, [&] { return added(module->PatientTable, "RECNAME", "NEWMAN, ALMA"); }, ""},
        {"new item", [] {}, [&] { return added(module->ItemTable, "ID", "LENS9"); }, ""},
    };
    const BooksChecker::TSnapshot before = snapshot();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.save);
        c.prepare();
        // The take-back the save begins with fails at its first flush.
        os::FailFileCall(os::FileOp::Flush, 1, EIO);
        const std::string text = said(c.run);
        os::ClearFileFaults();
        EXPECT_TRUE(std::regex_match(text, std::regex(R"(refused \| A document left unfinished by a save that failed )"
                                                      R"(could not be taken back yet: [^|]+\. It will be tried )"
                                                      R"(again before anything else is saved\.)" +
                                                      std::string(c.outcome))))
            << text;
    }
    EXPECT_EQ(BooksChecker::Differences(before, snapshot()), std::vector<std::string>{});

    // Taken back at last, by the next save, which lands.
    const std::string takenBack = said([&] { return shop->saveReceipt(); });
    EXPECT_TRUE(std::regex_match(
        takenBack, std::regex(R"(saved \| Receipt \d+ was not saved; what it had written has now been taken back\.)")))
        << takenBack;
    EXPECT_EQ(broken(), std::vector<std::string>{});
}

// The tables, or their index files, refusing every write from the nth of a
// receipt save on, so that the save's take-back is refused too, then room
// again: the next receipt, the same patient and line under the number the
// refused one may have had, saves, and each receipt stored keeps its line
// under a number of its own. The take-back the refused save still owes must
// not take the next save's records, even where they match it byte for byte.
TEST_F(DocumentFaultTest, AReceiptSavedAfterARefusedSaveWhoseTakeBackWasRefusedKeepsItsLine) {
    RUN_OFFSCREEN_TO_FORK();
    const auto start = [&] { ASSERT_TRUE(shop->startReceipt("8", {{"FRAME1", "1", "100.00", true}})); };
    for (const char* refusing : {".dbf", ".nsx"}) {
        for (uint64_t n = 1;; ++n) {
            SCOPED_TRACE(std::string(refusing) + " writes refused from write " + std::to_string(n));
            ASSERT_LT(n, 200u) << "the refusal never came after the save's last write";
            start();
            os::FailWritesTo(refusing, n, n % 2 ? ENOSPC : EIO);
            const std::string first = said([&] { return shop->saveReceipt(); });
            const bool refused = os::WritesToRefusingFile() >= n;
            os::ClearFileFaults();
            start();
            const std::string next = said([&] { return shop->saveReceipt(); });
            EXPECT_EQ(next.rfind("saved", 0), 0u) << first << "\n" << next;
            EXPECT_EQ(broken(), std::vector<std::string>{});
            expectTagsAndNumbersSound();
            if (HasFailure())
                return;
            if (!refused)
                break;
        }
    }
}

}  // namespace

// A power cut while two workstations save money documents on one company.
// The workstations run as processes of their own with the file calls
// traced; the company folder is then built as the disk could hold it after
// a cut before every call of the trace (tests/support/PowerCut.h): with the
// changes not flushed at the cut torn at a file's first page both ways, and
// all lost or some kept (fixed seeds), each state of the disk once. It is
// opened as the next workstation would open it, which takes back what the
// journals say. Then every document is whole or absent (the books checker
// finds nothing), every record of every table was written whole, every
// document a workstation was told was saved before the cut is there, and
// every tag equals a fresh build from its table.
//
// Each case runs once with the other tests, cut at a spread sample of its
// trace (support/Sweep.h); the long run cuts every trace at every call
// (QM_SWEEP=full) and sets QM_POWERCUT_TRIALS (make stress), each trial a
// new run of every case.
#include <unistd.h>

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "sales/DepositFixture.h"
#include "sales/ShopDocuments.h"

#include "app/DocumentScope.h"
#include "app/IndexCatalog.h"
#include "app/Rebuild.h"
#include "app/RebuildAccountBalances.h"
#include "base/SysUtils.h"
#include "os/FileIo.h"
#include "os/Paths.h"
#include "support/ChildProcess.h"
#include "support/FileBytes.h"
#include "support/PowerCut.h"
#include "support/Sweep.h"
#include "support/TempDir.h"
#include "support/Workstations.h"
#include "xbengine/Journal.h"

namespace {

namespace fs = std::filesystem;
using PowerCut::Call;

// A workstation's program on the company: its data module and documents.
struct Station {
    explicit Station(const std::string& Folder) {
        for (int i = 0; i < 20; ++i)
            script.Answer(mrOk);
        module.ChangeDataDirectory(Folder);
        DataModule1 = &module;
    }
    ~Station() { module.CloseFiles(); }

    TDialogScript script;
    TDataModule1 module{nullptr, nullptr};
    TShopDocuments shop{module};
};

// One of the two workstations of a case, in its own process. What it tells
// goes into the trace as a note ("A saved receipt 3"); it waits for the
// other's notes and calls by reading the trace as it grows.
class Side {
public:
    Side(std::string Name, std::string Folder, const std::string& Trace)
        : name_(std::move(Name)), folder_(std::move(Folder)), reader_(Trace) {}

    // The company, opened by this workstation at the first call.
    TShopDocuments& open() {
        if (!station_)
            station_ = std::make_unique<Station>(folder_);
        return station_->shop;
    }
    TDataModule1& module() { return station_->module; }

    void say(const std::string& Text) { os::TraceNote(name_ + " " + Text); }
    // Tells that the document was saved, or raises with what was shown.
    void saved(bool Saved, const std::string& Document) {
        if (!Saved) {
            std::string shown;
            for (const TDialogRequest& r : station_->script.Shown())
                shown += " " + r.Text;
            throw std::runtime_error(name_ + ": the " + Document + " was refused:" + shown);
        }
        say("saved " + Document);
    }

    // Waits until the trace holds, after what earlier waits found, a call
    // that Wanted accepts; false when none came Within.
    bool waitUntil(const std::function<bool(const Call&)>& Wanted,
                   std::chrono::milliseconds Within = std::chrono::seconds(60)) {
        const auto deadline = std::chrono::steady_clock::now() + Within;
        for (;;) {
            while (next_ < seen_.size())
                if (Wanted(seen_[next_++]))
                    return true;
            for (Call& c : reader_.More())
                seen_.push_back(std::move(c));
            if (next_ == seen_.size()) {
                if (std::chrono::steady_clock::now() > deadline)
                    return false;
                std::this_thread::sleep_for(std::chrono::microseconds(300));
            }
        }
    }
    void waitFor(const std::string& Note) {
        if (!waitUntil([&](const Call& c) { return c.kind == os::TraceKind::Note && c.name == Note; }))
            throw std::runtime_error(name_ + " waited in vain for \"" + Note + "\"");
    }
    // Another process's write to the file named Name, for a while.
    void waitAWhileForWriteOf(const std::string& Name) {
        const int self = static_cast<int>(getpid());
        waitUntil(
            [&](const Call& c) {
                return c.kind == os::TraceKind::Write && c.pid != self && fs::path(c.name).filename() == Name;
            },
            std::chrono::seconds(2));
    }

private:
    std::string name_, folder_;
    std::unique_ptr<Station> station_;
    PowerCut::TraceReader reader_;
    std::vector<Call> seen_;
    size_t next_ = 0;
};

// The record of item Item.
int itemRecord(TDataModule1& Module, const std::string& Item) {
    Module.ItemTable->SetIndexName("ID");
    if (!Module.ItemXbase->Seek(Item + std::string(10 - Item.size(), ' ')))
        throw std::runtime_error("no item " + Item);
    return Module.ItemXbase->RecNo();
}

const std::vector<TShopDocuments::Line> Lines = {{"EXAM", "1", "50.00", false}, {"FRAME1", "2", "19.95", true}};

struct PowerCutCase {
    const char* name;
    std::function<void(Side&)> a, b;
    int receiptsBefore = 0;      // saved on the company before the run
    int paidReceiptsBefore = 0;  // saved and paid in cash before the run
};

// The company holds receipt 1 of patient 8, open, and receipt 2 of patient
// 7, paid by payment 1, which waits for a deposit.
const PowerCutCase Cases[] = {
    {"A's receipt under way while B commits a payment on the same tables",
     // B holds the stock record of the lens A sells, so A appends the
     // receipt and then waits for B, which commits meanwhile: B's flush of
     // the sales table takes A's receipt to the disk with it, unless A keeps
     // its changes to itself until its end (then B sees nothing written and
     // goes on after a while).
     [](Side& a) {
         TShopDocuments& shop = a.open();
         a.module().XbaseEnv1->SetLockTimeout(60000);
         if (!shop.startReceipt("7", {{"LENS1", "1", "40.00", true}, {"EXAM", "1", "50.00", false}}))
             throw std::runtime_error("no receipt");
         a.waitFor("B holds the lens");
         a.say("saving");
         const bool saved = shop.saveReceipt();
         a.saved(saved, "receipt " + shop.receiptNumber());
     },
     [](Side& b) {
         TShopDocuments& shop = b.open();
         if (!shop.startPayment("8"))
             throw std::runtime_error("nothing to pay");
         TDocumentScope scope("payment");
         scope.LockFirst({{b.module().ItemTable, itemRecord(b.module(), "LENS1")}});
         b.say("holds the lens");
         b.waitFor("A saving");
         b.waitAWhileForWriteOf("Sales.dbf");
         const bool paid = shop.savePayment();
         scope.end();
         b.saved(paid, "payment " + shop.paymentID());
     }},
    {"A committed, then B changes the same account record",
     [](Side& a) {
         TShopDocuments& shop = a.open();
         if (!shop.startReceipt("7", Lines))
             throw std::runtime_error("no receipt");
         const bool saved = shop.saveReceipt();
         a.saved(saved, "receipt " + shop.receiptNumber());
         a.say("done");
         a.waitFor("B done");
     },
     [](Side& b) {
         TShopDocuments& shop = b.open();
         b.waitFor("A done");
         if (!shop.startPayment("7"))
             throw std::runtime_error("nothing to pay");
         const bool saved = shop.savePayment();
         b.saved(saved, "payment " + shop.paymentID());
         b.say("done");
     }},
    {"a payment and a deposit at once",
     [](Side& a) {
         TShopDocuments& shop = a.open();
         if (!shop.startPayment("8"))
             throw std::runtime_error("nothing to pay");
         a.say("ready");
         a.waitFor("B ready");
         const bool saved = shop.savePayment();
         a.saved(saved, "payment " + shop.paymentID());
     },
     [](Side& b) {
         TShopDocuments& shop = b.open();
         if (!shop.startDeposit())
             throw std::runtime_error("nothing to deposit");
         b.say("ready");
         b.waitFor("A ready");
         const bool saved = shop.saveDeposit();
         b.saved(saved, "deposit " + shop.depositID());
     }},
    {"the balance rebuild, then a payment",
     // The rebuild needs the ledger to itself: B opens the company after it.
     [](Side& a) {
         a.open();
         {
             TRebuildAccountBalances form(nullptr);
             form.Rebuild();
         }
         a.say("rebuilt");
         a.waitFor("B done");
     },
     [](Side& b) {
         b.waitFor("A rebuilt");
         TShopDocuments& shop = b.open();
         if (!shop.startPayment("8"))
             throw std::runtime_error("nothing to pay");
         const bool saved = shop.savePayment();
         b.saved(saved, "payment " + shop.paymentID());
         b.say("done");
     },
     // Enough ledger rows that the rebuild's journal is removed at its end,
     // not kept for the next document.
     150},
    {"a day's deposit while a receipt is saved",
     // The deposit's journal runs over several pages, and the tables'
     // records lie past their first page, where the count is.
     [](Side& a) {
         TShopDocuments& shop = a.open();
         if (!shop.startDeposit())
             throw std::runtime_error("nothing to deposit");
         a.say("ready");
         a.waitFor("B ready");
         const bool saved = shop.saveDeposit();
         a.saved(saved, "deposit " + shop.depositID());
     },
     [](Side& b) {
         TShopDocuments& shop = b.open();
         if (!shop.startReceipt("8", Lines))
             throw std::runtime_error("no receipt");
         b.say("ready");
         b.waitFor("A ready");
         const bool saved = shop.saveReceipt();
         b.saved(saved, "receipt " + shop.receiptNumber());
     },
     0, 40},
};

int setting(const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value && std::atoi(value) > 0 ? std::atoi(value) : fallback;
}

void copyFiles(const std::string& From, const std::string& To) {
    for (const fs::directory_entry& entry : fs::directory_iterator(To))
        if (entry.is_regular_file())
            fs::remove(entry.path());
    for (const fs::directory_entry& entry : fs::directory_iterator(From))
        if (entry.is_regular_file())
            fs::copy_file(entry.path(), To + "/" + entry.path().filename().string());
}

// Where to cut: anywhere. Every call of the trace is a point to cut before
// and after, so a cut falls between a write and the flush after it, during
// a flush (the pages it wrote torn, see Keep), just after it, and after a
// note (what a workstation was told had happened then). A run but the long
// one cuts about SampledCuts of them, spread over the whole trace.
constexpr size_t SampledCuts = 24;

bool IsJournalName(const std::string& Path) { return xb::IsJournalFile(fs::path(Path).filename().string()); }

Sweep cutSweep(const std::vector<Call>& Calls) { return Sweep::spread(Calls.size() + 1, SampledCuts); }

// The records of the folder's tables, live or not, that were not written
// whole: read from the bytes as another program would, a record's flag is
// ' ' or '*', and none of its fields (all text: C, N, D, L, M) holds a NUL.
std::vector<std::string> tornRecords(const std::string& Folder) {
    std::vector<std::string> torn;
    for (const fs::directory_entry& entry : fs::directory_iterator(Folder)) {
        std::string ext = entry.path().extension().string();
        for (char& c : ext)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (ext != ".dbf")
            continue;
        const std::string bytes = fileBytes(entry.path().string());
        if (bytes.size() < 32)
            continue;
        auto le = [&bytes](size_t at, size_t n) {
            uint32_t v = 0;
            for (size_t i = 0; i < n; ++i)
                v |= uint32_t(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
            return v;
        };
        const uint32_t count = le(4, 4), headerSize = le(8, 2), recordSize = le(10, 2);
        for (uint32_t r = 0; r < count && recordSize > 0; ++r) {
            const size_t at = headerSize + size_t(r) * recordSize;
            if (at + recordSize > bytes.size())
                break;  // the count says more than the file holds: the engine reads what is there
            const std::string record = bytes.substr(at, recordSize);
            if ((record[0] != ' ' && record[0] != '*') || record.find('\0') != std::string::npos)
                torn.push_back(entry.path().filename().string() + " record " + std::to_string(r + 1) +
                               " was not written whole");
        }
    }
    return torn;
}

class PowerCutTest : public DepositTest {
protected:
    void SetUp() override {
        DepositTest::SetUp();
        // The workstations are forked from this process, and a fork cannot
        // share the process's connection to a display server: the rebuild's
        // window would wait on it for ever. What is tested lies on the disk.
        if (QGuiApplication::platformName() != "offscreen")
            GTEST_SKIP() << "the forked workstations need the offscreen platform";
        receiptOf("8", "70.00");
        paidReceipt("7", "50.00", "Cash");
        dropDocuments();
        closeFiles();
        copyFiles(company.DataDirectory(), start.path());
    }
    void TearDown() override {
        os::StopFileTrace();
        if (!module) {
            TDialogScript script;
            for (int i = 0; i < 20; ++i)
                script.Answer(mrOk);
            openCompany();
        }
        makeDocuments();
        DepositTest::TearDown();
    }

    // Runs the case's workstations on the company as the fixture left it;
    // the calls they made.
    std::vector<Call> run(const PowerCutCase& Case) {
        const std::string folder = company.DataDirectory();
        copyFiles(start.path(), folder);
        if (Case.receiptsBefore > 0 || Case.paidReceiptsBefore > 0) {
            openCompany();
            for (int i = 0; i < Case.receiptsBefore; ++i) {
                newReceipt("8", {{"FRAME1", "1", "10.00", true}});
                if (!receipt->SaveReceipt())
                    throw std::runtime_error("a receipt before the run was refused");
            }
            makeDocuments();
            for (int i = 0; i < Case.paidReceiptsBefore; ++i)
                paidReceipt("7", "12.50", "Cash");
            dropDocuments();
            closeFiles();
        }
        snapshot = std::make_unique<PowerCut::Snapshot>(folder);
        // What the cuts take for known to agree.
        const std::vector<std::string> startTags = CompanyFixture::TagsUnlikeFreshBuild(folder);
        if (!startTags.empty())
            throw std::runtime_error("the company's tags disagree before the run: " + startTags[0]);
        const std::string trace = traces.file("trace");
        fs::remove(trace);
        Workstations stations;
        stations.Add([] {}, [&Case, folder, trace] {
            Side a("A", folder, trace);
            Case.a(a);
            return std::string("done");
        });
        stations.Add([] {}, [&Case, folder, trace] {
            Side b("B", folder, trace);
            Case.b(b);
            return std::string("done");
        });
        if (!os::StartFileTrace(trace))
            throw std::runtime_error("cannot trace");
        const std::vector<std::string> results = stations.Run();
        os::StopFileTrace();
        if (results != std::vector<std::string>(2, "done"))
            throw std::runtime_error("the workstations did not end well: " + testing::PrintToString(results));
        return PowerCut::ReadTrace(trace);
    }

    // What is wrong with the company after the cut, once the next
    // workstation has opened it; the messages the open showed. With
    // DepositList, the Deposit window must also offer every payment not
    // deposited.
    std::vector<std::string> afterCut(const std::vector<Call>& Calls, size_t Cut, std::vector<std::string>& Shown,
                                      bool DepositList = false) {
        std::vector<std::string> wrong;
        {
            TDialogScript script;
            for (int i = 0; i < 20; ++i)
                script.Answer(mrOk);
            openCompany();
            for (const TDialogRequest& r : script.Shown())
                Shown.push_back(r.Text);
        }
        for (const std::string& rule : broken())
            wrong.push_back(rule);
        if (DepositList)
            if (std::string unlisted = paymentsNotOffered(); !unlisted.empty())
                wrong.push_back(unlisted);
        for (const std::string& record : tornRecords(company.DataDirectory()))
            wrong.push_back(record);
        for (size_t i = 0; i < Cut; ++i) {
            if (Calls[i].kind != os::TraceKind::Note)
                continue;
            std::istringstream said(Calls[i].name);
            std::string side, savedWord, kind, number;
            said >> side >> savedWord >> kind >> number;
            if (savedWord != "saved")
                continue;
            const char* table = kind == "receipt" ? "Sales.dbf" : kind == "payment" ? "Pymt.dbf" : "Deposit.dbf";
            const char* field = kind == "receipt" ? "RECEIPT" : "ID";
            if (BooksChecker::CountWhere(company.DataDirectory(), table, field, number) != 1)
                wrong.push_back(Calls[i].name + ", but it is not there");
        }
        closeFiles();
        for (const std::string& tag : CompanyFixture::TagsUnlikeFreshBuild(company.DataDirectory(), untouchedTables()))
            wrong.push_back(tag);
        return wrong;
    }

    // What the Deposit window leaves out of the payments Pymt.dbf holds as
    // not deposited, in words; "" when it offers them all.
    std::string paymentsNotOffered() {
        TDialogScript script;
        script.Answer(mrOk);
        TDepositDocument window(*module);
        if (!window.NewDeposit(EncodeDate(Year, 3, 6)))
            return "the Deposit window did not open";
        int offered = 0;
        TTable* items = module->Temp6Table;
        for (items->First(); !items->Eof(); items->Next())
            ++offered;
        int waiting = 0;  // every payment here received money
        for (const auto& [deposited, count] : BooksChecker::CountsOf(company.DataDirectory(), "Pymt.dbf", "DEPOSITED"))
            waiting += deposited == "T" ? 0 : count;
        if (offered == waiting)
            return "";
        return "the Deposit window offers " + std::to_string(offered) + " payments of the " +
               std::to_string(waiting) + " not deposited";
    }

    // Builds the folder as a cut before each point of the trace Cuts takes
    // could leave it (PowerCut::CheckEachCut); what Check finds wrong after
    // each is a failure, told with the messages it saw shown. The cuts tried.
    int cutEach(const PowerCut::Snapshot& Start, const std::vector<Call>& Calls, const Sweep& Cuts, int Trial,
                std::mt19937& Rng, const PowerCut::CutCheck& Check) {
        SCOPED_TRACE(Cuts.named());
        const PowerCut::CutsChecked checked = PowerCut::CheckEachCut(
            Start, Calls, Cuts.points(Calls.size() + 1), Trial, Rng, company.DataDirectory(), Check);
        for (const std::string& failure : checked.failures)
            ADD_FAILURE() << failure;
        cutsWrong += static_cast<int>(checked.failures.size());
        return checked.tried;
    }

    // The tables whose files all stand as they did at the start, where
    // their tags agreed with a fresh build.
    std::set<std::string> untouchedTables() const {
        auto upper = [](std::string name) {
            for (char& c : name)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            return name;
        };
        std::set<std::string> untouched;
        for (const auto& table : IndexCatalog::Tables()) {
            const std::string stem = upper(fs::path(table.FileName).stem().string());
            size_t files = 0, same = 0;
            for (const auto& [name, file] : snapshot->files)
                files += upper(fs::path(name).stem().string()) == stem;
            for (const fs::directory_entry& entry : fs::directory_iterator(company.DataDirectory())) {
                if (upper(entry.path().stem().string()) != stem)
                    continue;
                const auto known = snapshot->files.find(entry.path().filename().string());
                if (known == snapshot->files.end() || known->second.bytes != fileBytes(entry.path().string()))
                    ++files;  // not as it was: never all the same
                else
                    ++same;
            }
            if (same == files)
                untouched.insert(table.FileName);
        }
        return untouched;
    }

    // Closes the company as the program does when it ends.
    void closeFiles() {
        module->CloseFiles();
        closeCompany();
    }

    // Runs Body on the company with the file calls traced, from the folder
    // as it stands (closed, everything flushed); the calls Body made.
    template <class Body>
    std::vector<Call> traced(Body body) {
        const std::string trace = traces.file("traced");
        fs::remove(trace);
        if (!os::StartFileTrace(trace))
            throw std::runtime_error("cannot trace");
        body();
        os::StopFileTrace();
        return PowerCut::ReadTrace(trace);
    }
    // Opens the company as the next workstation would; the messages shown.
    std::vector<std::string> openAsNextWorkstation() {
        TDialogScript script;
        for (int i = 0; i < 20; ++i)
            script.Answer(mrOk);
        openCompany();
        std::vector<std::string> shown;
        for (const TDialogRequest& r : script.Shown())
            shown.push_back(r.Text);
        return shown;
    }

    TempDir start, traces;
    // The folder where every tag is known to agree with a fresh build.
    std::unique_ptr<PowerCut::Snapshot> snapshot;
    int cutsWrong = 0;
};

TEST_F(PowerCutTest, EveryDocumentIsWholeOrAbsentAfterACutAndEverySavedOneIsThere) {
    RUN_OFFSCREEN_TO_FORK();
    const int trials = setting("QM_POWERCUT_TRIALS", 1);
    std::mt19937 rng(20261214);
    int cutsTried = 0;
    for (int trial = 0; trial < trials; ++trial) {
        for (const PowerCutCase& c : Cases) {
            SCOPED_TRACE(c.name);
            const std::vector<Call> calls = run(c);
            cutsTried += cutEach(*snapshot, calls, cutSweep(calls), trial, rng,
                                 [&](size_t Cut, std::vector<std::string>& Shown) { return afterCut(calls, Cut, Shown); });
        }
    }
    std::cout << "power cuts " << cutsTried << ", wrong " << cutsWrong << "\n";
}

// Whether the call is the commit of a document: its journal's head zeroed.
bool zeroesJournalHead(const Call& C) {
    return C.kind == os::TraceKind::Write && IsJournalName(C.name) && C.offset == 0 &&
           C.data == std::string(C.data.size(), '\0');
}

// A deposit cut at its commit (the journal's emptied head written, not yet
// on the disk), or in the middle of writing out its records: the next
// workstation's open takes it back. That open is traced and cut again at
// every call; after each cut, and the open after it, the books and every
// tag are as the first recovery left them (the deposit taken back, every
// payment offered again), whether the second open takes it back again or
// finds it done.
TEST_F(PowerCutTest, ARecoveryCutAtAnyMomentLeavesTheBooksAndEveryIndexAsItsEndWould) {
    RUN_OFFSCREEN_TO_FORK();
    const PowerCutCase deposit{"a deposit alone",
                               [](Side& a) {
                                   TShopDocuments& shop = a.open();
                                   if (!shop.startDeposit())
                                       throw std::runtime_error("nothing to deposit");
                                   const bool saved = shop.saveDeposit();
                                   a.saved(saved, "deposit " + shop.depositID());
                               },
                               [](Side&) {}, 0, 6};
    const std::vector<Call> calls = run(deposit);
    const PowerCut::Snapshot before = *snapshot;
    size_t commit = 0, entriesFlushed = 0;
    for (size_t i = 0; i + 1 < calls.size(); ++i) {
        if (zeroesJournalHead(calls[i]))
            commit = i;
        else if (calls[i].kind == os::TraceKind::Flush && IsJournalName(calls[i].name) && commit == 0)
            entriesFlushed = i;
    }
    ASSERT_GT(commit, entriesFlushed + 2) << "no commit after the journal's entries in the trace";
    struct FirstCut {
        const char* name;
        size_t at;
        PowerCut::Keep keep;
    };
    const FirstCut firstCuts[] = {
        {"at the commit, its head not yet on the disk", commit + 1, PowerCut::Keep::None},
        {"in the middle of the write-out", (entriesFlushed + commit) / 2, PowerCut::Keep::Random},
    };
    std::mt19937 rng(20261213);
    int cutsTried = 0;
    for (const FirstCut& first : firstCuts) {
        SCOPED_TRACE(first.name);
        PowerCut::BuildCut(before, calls, first.at, first.keep, 7, company.DataDirectory());
        const PowerCut::Snapshot cut(company.DataDirectory());
        std::vector<std::string> shown, wrong;
        const std::vector<Call> recovery = traced([&] {
            shown = openAsNextWorkstation();
            wrong = broken();
            if (std::string unlisted = paymentsNotOffered(); !unlisted.empty())
                wrong.push_back(unlisted);
            closeFiles();
        });
        ASSERT_EQ(wrong, std::vector<std::string>{});
        ASSERT_TRUE(std::any_of(shown.begin(), shown.end(), [](const std::string& m) {
            return m.find("was not saved completely") != std::string::npos;
        })) << "the deposit was not taken back";
        ASSERT_EQ(CompanyFixture::TagsUnlikeFreshBuild(company.DataDirectory()), std::vector<std::string>{});
        snapshot = std::make_unique<PowerCut::Snapshot>(company.DataDirectory());
        cutsTried += cutEach(cut, recovery, cutSweep(recovery), 0, rng, [&](size_t At, std::vector<std::string>& Shown) {
            return afterCut(recovery, At, Shown, true);
        });
    }
    std::cout << "cuts of a recovery " << cutsTried << ", wrong " << cutsWrong << "\n";
}

// Utilities > Rebuild Indexes cut at every call: after the next open every
// index file equals a fresh build, the open having built again what the
// cut left unfinished, no table is said to be rebuilt again once the
// rebuild has removed its old files, and none of the files it set aside is
// left.
TEST_F(PowerCutTest, RebuildIndexesCutAtAnyMomentLeavesEveryIndexAsAFreshBuildAfterTheNextOpen) {
    copyFiles(start.path(), company.DataDirectory());
    const PowerCut::Snapshot before(company.DataDirectory());
    const std::vector<Call> calls = traced([&] {
        openAsNextWorkstation();
        TDialogScript script;
        script.Answer(mrOk);
        (new TRebuildDlg(nullptr, module.get()))->RebuildFiles(module.get(), false);
        closeFiles();
    });
    ASSERT_EQ(CompanyFixture::TagsUnlikeFreshBuild(company.DataDirectory()), std::vector<std::string>{});
    // Once a table's old files go, its new ones are whole on the disk: it
    // is not found damaged again. Each call that removes one, with the
    // table it names ("Sales.dbf"; the search index is the patients').
    std::vector<std::pair<size_t, std::string>> oldFilesGo;
    for (size_t i = 0; i < calls.size(); ++i)
        if (calls[i].kind == os::TraceKind::Remove && fs::path(calls[i].name).extension() == ".old")
            oldFilesGo.emplace_back(i, fs::path(calls[i].name).stem().stem().string() + ".dbf");
    ASSERT_FALSE(oldFilesGo.empty());
    snapshot = std::make_unique<PowerCut::Snapshot>(company.DataDirectory());
    std::mt19937 rng(20261215);
    const int cutsTried =
        cutEach(before, calls, cutSweep(calls), 0, rng, [&](size_t At, std::vector<std::string>& Shown) {
            std::vector<std::string> wrong = afterCut(calls, At, Shown);
            for (const std::string& said : Shown) {
                if (said.find("damaged") == std::string::npos && said.find("did not match") == std::string::npos)
                    continue;
                const std::string upperSaid = UpperCase(said);
                for (const auto& [at, table] : oldFilesGo)
                    if (at < At && upperSaid.find(UpperCase(table)) != std::string::npos)
                        wrong.push_back(table + " rebuilt, then said: " + said);
            }
            // What the cut rebuild set aside is gone once the open has every index whole.
            for (const std::string& aside : os::ListFiles(company.DataDirectory(), "*.old"))
                wrong.push_back(aside + " was left behind");
            return wrong;
        });
    std::cout << "cuts of a rebuild " << cutsTried << ", wrong " << cutsWrong << "\n";
}

// A receipt whose save fails at its end, after its index pages went out
// (another index file refusing writes), is rolled back. Cut at every call
// of the save and its rollback, the next open finds every tag as a fresh
// build from its table: the pages the receipt wrote reached the disk before
// its journal went.
TEST_F(PowerCutTest, ARollbackCutAtAnyMomentLeavesEveryIndexAsAFreshBuildAfterTheNextOpen) {
    copyFiles(start.path(), company.DataDirectory());
    const PowerCut::Snapshot before(company.DataDirectory());
    const std::vector<Call> calls = traced([&] {
        openAsNextWorkstation();
        TShopDocuments shop(*module);
        if (!shop.startReceipt("7", Lines))
            throw std::runtime_error("no receipt");
        TDialogScript script;
        script.AnswerRest([](const TDialogRequest&) { return TDialogAnswer{.Result = mrOk}; });
        // The ledger's index takes its mark, then refuses its pages at the
        // end, after the other index files wrote theirs.
        os::FailWritesTo("Ledger.nsx", 2, EIO);
        const bool saved = shop.saveReceipt();
        os::ClearFileFaults();
        if (saved)
            throw std::runtime_error("the receipt was saved");
        closeFiles();
    });
    const auto salesPages = std::find_if(calls.begin(), calls.end(), [](const Call& c) {
        return c.kind == os::TraceKind::Write && fs::path(c.name).filename() == "Sales.nsx" && c.offset >= 4096;
    });
    const auto journalGoes = std::find_if(calls.begin(), calls.end(), zeroesJournalHead);
    ASSERT_LT(salesPages, journalGoes) << "no index page went out before the rollback";
    snapshot = std::make_unique<PowerCut::Snapshot>(company.DataDirectory());
    std::mt19937 rng(20261216);
    const int cutsTried =
        cutEach(before, calls, cutSweep(calls), 0, rng,
                [&](size_t At, std::vector<std::string>& Shown) { return afterCut(calls, At, Shown); });
    std::cout << "cuts of a rollback " << cutsTried << ", wrong " << cutsWrong << "\n";
}

}  // namespace

// The open of a whole company through the data module, as a workstation
// opens it at the start of a day: alone, and beside another workstation (a
// process of its own) that runs Rebuild Indexes over and over on the same
// company folder. The company holds some thousands of patients and
// receipts, so an open that read a table end to end would show.
//
// Each open is timed from the choice of the company to its tables open; the
// company is closed again between opens, and the next open starts a moment
// later, as a user opening the company again would. Prints
//   OPEN <case> median_ms=<m> p90_ms=<m> max_ms=<m> opens=<n> told=<n>
// where told counts opens that were told the indexes are being rebuilt
// elsewhere, then what the rebuilding workstation did meanwhile:
//   REBUILDS done=<n> refused=<n>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "app/DataModule.h"
#include "app/Rebuild.h"
#include "support/CompanyFixture.h"
#include "ui/Application.h"
#include "ui/DialogResponder.h"
#include "xbengine/XbEngine.h"

namespace {

constexpr int patientCount = 3000;
constexpr int receiptCount = 6000;
constexpr int opensAlone = 30;
constexpr int opensBesideRebuild = 40;
// Between one open's close and the next open.
constexpr auto pauseBetweenOpens = std::chrono::milliseconds(50);

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

void fillCompany(const std::string& folder) {
    std::vector<CompanyFixture::Row> patients, sales, lines;
    for (int p = 1; p <= patientCount; ++p)
        patients.push_back({{"ID", std::to_string(p)},
                            {"RECNAME", "PATIENT " + std::to_string(p)},
                            {"NAME", "Patient " + std::to_string(p)}});
    for (int r = 1; r <= receiptCount; ++r) {
        const std::string receipt = std::to_string(r), patient = std::to_string(1 + r * 7 % patientCount);
        sales.push_back({{"RECEIPT", receipt}, {"DATE", "20261201"}, {"PATID", patient}, {"TOTAL", "10.00"}});
        lines.push_back({{"RECEIPT", receipt}, {"ITEM", "1"}, {"ITEMNO", "EXAM"}, {"AMOUNT", "10.00"}});
    }
    CompanyFixture::AppendRows(folder, "Patient.dbf", patients);
    CompanyFixture::AppendRows(folder, "Sales.dbf", sales);
    CompanyFixture::AppendRows(folder, "SalesDtl.dbf", lines);
}

// Every message is answered OK, as a user at the screen would; Shown says what was.
class OkToAll {
public:
    OkToAll() {
        script_.AnswerRest([](const TDialogRequest&) {
            TDialogAnswer ok;
            ok.Result = mrOk;
            return ok;
        });
    }
    const std::vector<TDialogRequest>& Shown() const { return script_.Shown(); }

private:
    TDialogScript script_;
};

// The other workstation: it opens the company, then rebuilds its indexes
// from the menu (which opens the company again after) until the parent
// writes to Stop; it writes back how many rebuilds completed and how many
// were refused (another workstation had the company open).
[[noreturn]] void rebuildOverAndOver(const std::string& folder, int go, int stop, int counts) {
    int status = 0;
    try {
        Application->Initialize();
        xb_CloseAll();
        char c;
        if (read(go, &c, 1) != 1)
            _exit(0);
        OkToAll answers;
        TDataModule1 module(nullptr, nullptr);
        DataModule1 = &module;
        module.ChangeDataDirectory(folder);
        int done = 0, refused = 0;
        for (;;) {
            pollfd stopped{stop, POLLIN, 0};
            if (poll(&stopped, 1, 0) > 0)
                break;
            bool complete = false;
            auto* dialog = new TRebuildDlg(nullptr, &module);
            dialog->OnRebuilt = [&](TObject*, bool Complete) { complete = Complete; };
            dialog->RebuildFiles(nullptr, true);
            Application->ProcessMessages();
            ++(complete ? done : refused);
        }
        module.CloseFiles();
        const int both[2] = {done, refused};
        (void)!write(counts, both, sizeof both);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "company_open: the rebuilding workstation: %s\n", e.what());
        status = 1;
    }
    std::fflush(stderr);
    _exit(status);
}

// Opens and closes the company Opens times; each open's milliseconds, and
// how many of them were told the company is being rebuilt elsewhere.
std::vector<double> timeOpens(const std::string& folder, int opens, int* told) {
    std::vector<double> times;
    *told = 0;
    for (int i = 0; i < opens; ++i) {
        OkToAll answers;
        TDataModule1 module(nullptr, nullptr);
        DataModule1 = &module;
        const double start = now();
        module.ChangeDataDirectory(folder);
        times.push_back((now() - start) * 1000);
        if (module.OpeningAbandoned)
            ++*told;
        else if (!answers.Shown().empty())
            fail("the open said: " + answers.Shown().front().Text);
        module.CloseFiles();
        DataModule1 = nullptr;
        std::this_thread::sleep_for(pauseBetweenOpens);
    }
    return times;
}

void report(const char* name, std::vector<double> times, int told) {
    std::sort(times.begin(), times.end());
    auto at = [&](double share) { return times[std::min(times.size() - 1, size_t(share * times.size()))]; };
    std::printf("OPEN %s median_ms=%.1f p90_ms=%.1f max_ms=%.1f opens=%zu told=%d\n", name, at(0.5), at(0.9),
                times.back(), times.size(), told);
    std::fflush(stdout);
}

}  // namespace

int main() {
    try {
        ScratchRoot root;
        TestCompany company;
        fillCompany(company.DataDirectory());
        xb_CloseAll();

        int go[2], stop[2], counts[2];
        if (pipe(go) != 0 || pipe(stop) != 0 || pipe(counts) != 0)
            fail("cannot make the pipes to the rebuilding workstation");
        std::fflush(stdout);
        const pid_t rebuilder = fork();
        if (rebuilder < 0)
            fail("cannot start the rebuilding workstation");
        if (rebuilder == 0)
            rebuildOverAndOver(company.DataDirectory(), go[0], stop[0], counts[1]);

        Application->Initialize();
        int told = 0;
        report("alone", timeOpens(company.DataDirectory(), opensAlone, &told), told);

        (void)!write(go[1], "g", 1);
        // The other workstation's first open and rebuild are under way.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const std::vector<double> beside = timeOpens(company.DataDirectory(), opensBesideRebuild, &told);
        (void)!write(stop[1], "s", 1);
        int both[2] = {0, 0};
        const bool heard = read(counts[0], both, sizeof both) == sizeof both;
        int status = 0;
        waitpid(rebuilder, &status, 0);
        if (!heard || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            fail("the rebuilding workstation failed");
        report("beside_rebuild", beside, told);
        std::printf("REBUILDS done=%d refused=%d\n", both[0], both[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "company_open: %s\n", e.what());
        return 1;
    }
    return 0;
}

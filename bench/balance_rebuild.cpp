// The balance rebuild on a grown company: 50,000 receipts of two lines each
// (one in five still open), 40,000 payments that paid the others whole and
// 1,000 deposits of 40 payments each, over two years, for 5,000 patients:
// 232,000 ledger rows. The documents are written straight into the tables;
// a first rebuild posts the ledger as the documents did, and a second one,
// on the full ledger, is measured. Each rebuild runs in a child process of
// its own, started after the data is written and closed, so the child's peak
// resident memory is the rebuild's (the program and an open company besides).
// Prints
//   REBUILD seconds=<s> peak_mb=<m> base_mb=<m> rows=<n>
// where base_mb is the child's resident memory just before the run, then
// where the time went step by step, the processor time of the run and what
// its document journal wrote.
#include <malloc.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "BenchSupport.h"
#include "app/DataModule.h"
#include "app/RebuildAccountBalances.h"
#include "base/DateTime.h"
#include "data/DbTables.h"
#include "support/CompanyFixture.h"
#include "ui/Application.h"
#include "ui/DialogResponder.h"
#include "xbase/Xbase.h"
#include "xbengine/DurableScope.h"
#include "xbengine/Journal.h"
#include "xbengine/XbEngine.h"

namespace {

constexpr int receiptCount = 50000;
constexpr int patientCount = 5000;
constexpr int paymentsPerDeposit = 40;
constexpr int daysCovered = 700;  // from the first of January of last year

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

TDateTime today() { return EncodeDate(2026, 12, 1); }

std::string money(long cents) {
    char text[32];
    std::snprintf(text, sizeof text, "%ld.%02ld", cents / 100, cents % 100);
    return text;
}

using Rows = std::vector<CompanyFixture::Row>;

// Writes the documents; the number of ledger rows they post.
long writeDocuments(const std::string& folder) {
    Rows patients;
    for (int p = 1; p <= patientCount; ++p)
        patients.push_back({{"ID", std::to_string(p)},
                            {"RECNAME", "PATIENT " + std::to_string(p)},
                            {"NAME", "Patient " + std::to_string(p)},
                            {"BALANCE", "0"},
                            {"TERMS", "30"}});
    CompanyFixture::AppendRows(folder, "Patient.dbf", patients);

    Rows sales, lines, payments, paymentLines, deposits;
    long ledgerRows = 0, depositTotal = 0;
    int paymentId = 0;
    const TDateTime firstDay = EncodeDate(2025, 1, 1);
    for (int r = 1; r <= receiptCount; ++r) {
        const std::string date = FormatDateTime("yyyymmdd", firstDay + (r - 1) * daysCovered / receiptCount);
        const std::string receipt = std::to_string(r), patient = std::to_string(1 + r * 7919 % patientCount);
        const long taxed = 2000 + r * 37 % 15000, untaxed = 500 + r * 53 % 8000;
        const long tax = (taxed * 5 + 50) / 100, total = taxed + untaxed + tax;
        const bool open = r % 5 == 0;
        sales.push_back({{"RECEIPT", receipt},
                         {"DATE", date},
                         {"PATID", patient},
                         {"NAME", "Patient " + patient},
                         {"SUBTOTAL", money(taxed + untaxed)},
                         {"TAXRATE", "0.050000"},
                         {"SALESTAX", money(tax)},
                         {"TOTAL", money(total)},
                         {"BALANCE", open ? money(total) : "0"},
                         {"TERMS", "30"}});
        lines.push_back({{"RECEIPT", receipt}, {"ITEM", "1"}, {"ITEMNO", "FRAME1"}, {"DESC", "Frame"},
                         {"QTY", "1"}, {"PRICE", money(taxed)}, {"AMOUNT", money(taxed)}, {"TAXED", "T"}});
        lines.push_back({{"RECEIPT", receipt}, {"ITEM", "2"}, {"ITEMNO", "EXAM"}, {"DESC", "Eye exam"},
                         {"QTY", "1"}, {"PRICE", money(untaxed)}, {"AMOUNT", money(untaxed)}, {"TAXED", "F"}});
        ledgerRows += 3;
        if (open)
            continue;
        const std::string payment = std::to_string(++paymentId);
        const std::string deposit = std::to_string((paymentId - 1) / paymentsPerDeposit + 1);
        payments.push_back({{"ID", payment},
                            {"DATE", date},
                            {"PATID", patient},
                            {"NAME", "Patient " + patient},
                            {"PAIDWITH", "Check"},
                            {"AMOUNT", money(total)},
                            {"BALANCE", "0"},
                            {"TOTALPAID", "0"},
                            {"DEPOSITED", "T"},
                            {"DEPOSITDAT", date},
                            {"POSTREF", deposit}});
        paymentLines.push_back({{"PAYMENTID", payment}, {"DATE", date}, {"RECEIPT", receipt},
                                {"AMOUNT", money(total)}, {"BALANCE", "0"}, {"PAYMENT", money(total)}});
        ledgerRows += 2;
        depositTotal += total;
        if (paymentId % paymentsPerDeposit == 0) {
            deposits.push_back({{"ID", deposit}, {"TYPE", "1"}, {"DATE", date}, {"CHECKS", money(depositTotal)},
                                {"TOTAL", money(depositTotal)}});
            ledgerRows += 2;
            depositTotal = 0;
        }
    }
    if (depositTotal != 0)
        fail("the payments do not fill the last deposit");
    CompanyFixture::AppendRows(folder, "Sales.dbf", sales);
    CompanyFixture::AppendRows(folder, "SalesDtl.dbf", lines);
    CompanyFixture::AppendRows(folder, "Pymt.dbf", payments);
    CompanyFixture::AppendRows(folder, "PymtDtl.dbf", paymentLines);
    CompanyFixture::AppendRows(folder, "Deposit.dbf", deposits);
    return ledgerRows;
}

double residentMegabytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024;
    return 0;
}

double cpuSeconds(const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; }

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// One rebuild of the company, in this (child) process; prints its figures
// when Report is set. Raises when the rebuild did not complete or left
// another number of ledger rows than Expected.
void rebuildOnce(const std::string& folder, long expected, bool report) {
    Application->Initialize();
    xb_CloseAll();
    long rows = 0;
    {
        TDataModule1 module(nullptr, nullptr);
        DataModule1 = &module;
        module.ChangeDataDirectory(folder);
        TDialogScript script;
        script.AnswerRest([](const TDialogRequest&) {
            TDialogAnswer ok;
            ok.Result = mrOk;
            return ok;
        });
        std::vector<std::pair<std::string, double>> steps{{"indexes and checks", 0}};
        const double base = residentMegabytes();
        const uint64_t journalBytes = xb::JournalBytes(), journalFlushes = xb::JournalFlushes();
        const double flushSeconds = xb::durableScopeFlushSeconds();
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        double start;
        {
            TRebuildAccountBalances form(nullptr);
            form.OnStepStarted = [&](const std::string& step) { steps.emplace_back(step, now()); };
            start = now();
            steps.front().second = start;
            form.Rebuild();
        }
        const double end = now();
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        if (script.Shown().size() != 1 || script.Shown()[0].Text.rfind("Rebuild Account Balances Completed", 0) != 0)
            fail("the rebuild did not complete: " + (script.Shown().empty() ? "" : script.Shown()[0].Text));
        rows = module.LedgerXbase->RecCount();
        if (rows != expected)
            fail("the rebuild wrote " + std::to_string(rows) + " ledger rows, not " + std::to_string(expected));
        if (report) {
            std::printf("REBUILD seconds=%.3f peak_mb=%.1f base_mb=%.1f rows=%ld\n", end - start,
                        usage.ru_maxrss / 1024.0, base, rows);
            // The last step runs on to the balances and the scope's end.
            steps.back().first += " to the end";
            for (size_t i = 0; i < steps.size(); ++i)
                std::printf("rebuild step %-40s %.3f s\n", steps[i].first.c_str(),
                            (i + 1 < steps.size() ? steps[i + 1].second : end) - steps[i].second);
            std::printf("rebuild processor time: %.3f s user, %.3f s system\n",
                        cpuSeconds(usage.ru_utime) - cpuSeconds(before.ru_utime),
                        cpuSeconds(usage.ru_stime) - cpuSeconds(before.ru_stime));
            std::printf("rebuild journal: %llu bytes, %llu flushes; wait for the disk at the scope's end %.3f s\n",
                        static_cast<unsigned long long>(xb::JournalBytes() - journalBytes),
                        static_cast<unsigned long long>(xb::JournalFlushes() - journalFlushes),
                        xb::durableScopeFlushSeconds() - flushSeconds);
            std::fflush(stdout);
        }
        module.CloseFiles();
        DataModule1 = nullptr;
    }
    Session()->Close();
    xb_CloseAll();
}

// Runs rebuildOnce in a child process, which leaves by _exit so that
// nothing of this process (the company folder above all) is torn down twice.
void rebuildInChild(const std::string& folder, long expected, bool report) {
    std::fflush(stdout);
    const pid_t child = fork();
    if (child < 0)
        fail("cannot start the rebuild process");
    if (child == 0) {
        int status = 0;
        try {
            rebuildOnce(folder, expected, report);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "balance_rebuild: %s\n", e.what());
            status = 1;
        }
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(status);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fail("the rebuild process failed");
}

}  // namespace

int main() {
    try {
        ScratchRoot root;
        setFixedNow(today() + 0.5);
        TestCompany company;
        const long ledgerRows = writeDocuments(company.DataDirectory());
        xb_CloseAll();
        malloc_trim(0);  // the rows written are not the children's to carry
        rebuildInChild(company.DataDirectory(), ledgerRows, false);
        rebuildInChild(company.DataDirectory(), ledgerRows, true);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "balance_rebuild: %s\n", e.what());
        return 1;
    }
    return 0;
}

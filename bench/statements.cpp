// Monthly statements for 2,000 patients beside SQLite and QPainter. Every
// patient owes money on 10 receipts due over the last 150 days (so every
// aging bucket fills) and has 14 receivable ledger rows (10 receipts, 4
// payments); the data is made before timing, and each side opens its data
// inside the timing.
//   statements_stream  ours: from the menu action until the finished stream,
//                      in the runner's temporary file, reaches the preview
//                      (setup answered Preview, no page drawn); the peer
//                      queries SQLite per patient and records each page into
//                      a QPicture, all saved to one temporary file
//   statements_pdf     ours printed to the PDF printer; the peer paints the
//                      same pages onto a QPdfWriter at the same resolution
// The peer's SQLite is set up as its users would: WAL, synchronous NORMAL,
// prepared statements, indexes matching the tags and a partial index for
// the open balances. Both streams and both PDFs must hold 2,000 pages, and a
// sample patient's Total Due must be on its page in both PDFs.
#include <sqlite3.h>

#include <QDataStream>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPicture>

#include <algorithm>
#include <array>
#include <functional>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "app/DataModule.h"
#include "app/FormOpener.h"
#include "app/Settings.h"
#include "base/Currency.h"
#include "base/DateTime.h"
#include "base/SysUtils.h"
#include "data/DbTables.h"
#include "reporting/RSDevice.h"
#include "reporting/RSPreFrm.h"
#include "reporting/RSPreview.h"
#include "reporting/RSSetFrm.h"
#include "reports/AgingBuckets.h"
#include "reports/ReportForms.h"
#include "support/CompanyFixture.h"
#include "ui/Application.h"
#include "ui/DialogResponder.h"
#include "ui/StdCtrls.h"
#include "xbengine/XbEngine.h"

namespace {

// Each patient gets one page, so both page checks expect exactly this count.
constexpr int patientCount = 2000;
constexpr int receiptsPerPatient = 10;
constexpr int paymentsPerPatient = 4;
// Also scales the peer's inch coordinates: one inch is 600 device pixels.
constexpr int dpi = 600;  // the PDF printer's resolution
// Names are zero-padded, so uppercase names sort in id order and patient p lands on page p. This
// id therefore doubles as the PDF page checked.
constexpr int samplePatient = 1234;

[[noreturn]] void fail(const std::string& why) { throw std::runtime_error(why); }

// A fixed "today" keeps due dates, aging and the printed date identical on every run and on both
// sides.
TDateTime today() { return EncodeDate(2026, 12, 1); }

// The yyyymmdd text sorts in date order, which both sides' DATE indexes and range queries rely on.
// fromKey reverses it.
std::string key(TDateTime Date) { return FormatDateTime("yyyymmdd", Date); }
std::string shown(TDateTime Date) { return FormatDateTime("mm/dd/yyyy", Date); }
// Turns cents into a currency value through FromRaw(Cents * 100) and formats it with two decimals,
// so 2701 gives "27.01".
std::string money(long Cents) { return FormatCurr("0.00", Currency::FromRaw(Cents * 100)); }
std::string picture(const char* Picture, long Cents) { return FormatCurr(Picture, Currency::FromRaw(Cents * 100)); }

// ---------------------------------------------------------------- the data

struct Posting {
    TDateTime date;
    std::string desc, postRef;
    // Cents. A receipt row has only a debit and a payment row only a credit.
    long debit = 0, credit = 0;  // cents
};

struct PatientData {
    int id;
    std::string recName, name, addr, city, state, zip;
    std::string billName, billAddr, billCity, billState, billZip;
    struct Receipt {
        int number;
        TDateTime date, due;
        long total, paid;
    };
    std::vector<Receipt> receipts;
    // Ten receipt rows plus one payment row for each half-paid receipt: 14 rows in all.
    std::vector<Posting> receivable;  // in date order
    // The sum of total − paid over the patient's receipts.
    long balance = 0;
};

const std::array<std::string, 5> letterhead = {"Clear View Optical", "100 Lens Way", "Suite 4", "Springfield, IL 62701",
                                               "(217) 555-0100"};

std::vector<PatientData> makePatients() {
    std::vector<PatientData> patients;
    for (int p = 1; p <= patientCount; ++p) {
        char name[32];
        std::snprintf(name, sizeof name, "Patient %04d", p);
        // Billing fields start empty, and only odd-numbered patients get a separate bill-to party
        // below. The peer falls back to the patient's own lines when the bill-to name is empty.
        PatientData d{p, UpperCase(name), name, std::to_string(p) + " Main St", "Springfield", "IL", "62701",
                      "", "", "", "", "", {}, {}, 0};
        if (p % 2) {
            d.billName = "Guardian " + std::to_string(p);
            d.billAddr = "PO Box " + std::to_string(p);
            d.billCity = "Chicago";
            d.billState = "IL";
            d.billZip = "60601";
        }
        for (int j = 0; j < receiptsPerPatient; ++j) {
            // Due dates run from 10 days ahead (j = 0) back to 134 days ago (j = 9) in 16-day
            // steps, and each receipt is dated 30 days before its due date.
            const TDateTime due = today() - (-10 + 16 * j);
            // For p = 1 and j = 0: 2000 + 7*100 + 1 = 2701 cents. Totals stay within 2000 to
            // 19,999 cents, so every balance is above zero.
            const long total = 2000 + ((p * 7 + j * 13) % 180) * 100 + (p + j) % 100;
            // The four oldest receipts are half paid.
            const long paid = j >= receiptsPerPatient - paymentsPerPatient ? total / 2 : 0;
            d.receipts.push_back({p * 10 + j, due - 30, due, total, paid});
            d.balance += total - paid;
        }
        for (const auto& r : d.receipts)
            d.receivable.push_back({r.date, "Receipt", std::to_string(r.number), r.total, 0});
        int payment = p * 10;
        for (const auto& r : d.receipts)
            if (r.paid) d.receivable.push_back({r.date + 5, "Payment", std::to_string(++payment), 0, r.paid});
        // Orders rows by date. A stable sort keeps insertion order among rows on the same date, so
        // receipts stay ahead of payments there.
        std::stable_sort(d.receivable.begin(), d.receivable.end(),
                         [](const Posting& a, const Posting& b) { return a.date < b.date; });
        patients.push_back(std::move(d));
    }
    return patients;
}

// ---------------------------------------------------------------- ours

void buildOurs(const std::string& Dir, const std::vector<PatientData>& patients) {
    using CompanyFixture::Row;
    std::vector<Row> patientRows, sales, ledger;
    int ledgerID = 0;
    for (const PatientData& d : patients) {
        patientRows.push_back({{"ID", std::to_string(d.id)}, {"RECNAME", d.recName}, {"NAME", d.name},
                               {"ADDR", d.addr}, {"CITY", d.city}, {"STATE", d.state}, {"ZIP", d.zip},
                               {"BILLNAME", d.billName}, {"BILLADDR", d.billAddr}, {"BILLCITY", d.billCity},
                               {"BILLSTATE", d.billState}, {"BILLZIP", d.billZip}, {"BALANCE", money(d.balance)},
                               {"TERMS", "30"}});
        for (const auto& r : d.receipts) {
            sales.push_back({{"RECEIPT", std::to_string(r.number)}, {"DATE", key(r.date)},
                             {"PATID", std::to_string(d.id)}, {"NAME", d.name}, {"SUBTOTAL", money(r.total)},
                             {"TOTAL", money(r.total)}, {"BALANCE", money(r.total - r.paid)}, {"TERMS", "30"},
                             {"DUEDATE", key(r.due)}});
        }
        // Each posting becomes two ledger rows with consecutive IDs, keeping the books balanced.
        for (const Posting& row : d.receivable) {
            // The receivable row and the other half of its posting.
            const bool receipt = row.debit != 0;
            // The account 4 row carries the posting's own debit and credit, keyed to the patient
            // by ACCTNO.
            ledger.push_back({{"ID", std::to_string(++ledgerID)}, {"ACCOUNT", "4"},
                              {"TYPE", "Accounts Receivable"}, {"ACCTNO", std::to_string(d.id)},
                              {"POSTREF", row.postRef}, {"DATE", key(row.date)}, {"DESC", row.desc},
                              {"DEBIT", money(row.debit)}, {"CREDIT", money(row.credit)}});
            // The other half goes to account 1 for a receipt or account 3 for a payment, with
            // debit and credit swapped.
            ledger.push_back({{"ID", std::to_string(++ledgerID)}, {"ACCOUNT", receipt ? "1" : "3"},
                              {"TYPE", receipt ? "Sales" : "Undeposited Funds"}, {"ACCTNO", std::to_string(d.id)},
                              {"POSTREF", row.postRef}, {"DATE", key(row.date)}, {"DESC", row.desc},
                              {"DEBIT", money(row.credit)}, {"CREDIT", money(row.debit)}});
        }
    }
    CompanyFixture::AppendRows(Dir, "Patient.dbf", patientRows);
    CompanyFixture::AppendRows(Dir, "Sales.dbf", sales);
    CompanyFixture::AppendRows(Dir, "Ledger.dbf", ledger);
    // The settings written here give our statements their letterhead. The city, state and zip are
    // written as separate fields rather than the combined line the peer uses.
    TSettingsFile company = CompanyIni::File(Dir);
    company.Write(CompanyIni::ReceiptName, letterhead[0]);
    company.Write(CompanyIni::ReceiptAddress1, letterhead[1]);
    company.Write(CompanyIni::ReceiptAddress2, letterhead[2]);
    company.Write(CompanyIni::ReceiptCity, "Springfield");
    company.Write(CompanyIni::ReceiptState, "IL");
    company.Write(CompanyIni::ReceiptZip, "62701");
    company.Write(CompanyIni::ReceiptPhone, letterhead[4]);
}

// Set by main before any benchmark runs, and pointing at objects that live until main's work ends.
TestCompany* company = nullptr;
ScratchFolder* scratch = nullptr;

// Opens the company, runs the menu's "&Monthly Statements" with Answer
// taking the setup window, and closes the company.
void runOurs(const std::function<void(TForm&)>& Setup, const std::function<void(TForm&)>& Preview) {
    // A fresh module opens the company on every run, so opening the data is inside the timing.
    TDataModule1 module(nullptr, nullptr);
    DataModule1 = &module;
    module.ChangeDataDirectory(company->DataDirectory());
    {
        // Answers are queued in order: the first for the setup window and the second, when given,
        // for the preview.
        TDialogScript script;
        script.Answer(TDialogAnswer{.Act = Setup});
        if (Preview) script.Answer(TDialogAnswer{.Act = Preview});
        OpenForm(nullptr, {.ClassName = "TStatementMonthlyReport", .Caption = "&Monthly Statements", .Style = osHidden});
        // An answer left over means a window that should have appeared never did, so the run
        // throws instead of timing a failed report.
        if (script.Unanswered() != 0) fail("the statements did not reach their " + std::string(Preview ? "preview" : "printer"));
    }
    Application->ProcessMessages();
    module.CloseFiles();
    DataModule1 = nullptr;
}

// Set by the preview answer, so it holds the page count of the last run.
int ourStreamPages = 0;

void ourStream() {
    runOurs(
        [](TForm& f) {
            auto& setup = dynamic_cast<TRSSetupForm&>(f);
            // Choosing Preview makes the report build its stream and show the preview window,
            // where the second answer counts pages and closes it.
            setup.PreviewRB->SetChecked(true);
            setup.OKBB->Click();
        },
        [](TForm& f) {
            auto& preview = dynamic_cast<TRSPreviewForm&>(f);
            ourStreamPages = preview.FilePreview1->PageCount();
            preview.SBDone->Click();
        });
}

void ourPdf(const std::string& File) {
    // The PDF printer must be selected before the report starts. Only the setup answer is queued,
    // since printing to a file opens no preview.
    if (!GlobalReportDevice()->SelectPrinter("PDF", false)) fail("no PDF printer");
    runOurs(
        [&](TForm& f) {
            auto& setup = dynamic_cast<TRSSetupForm&>(f);
            setup.FileRB->SetChecked(true);
            setup.FileNameED->SetText(File);
            setup.OKBB->Click();
        },
        nullptr);
}

// ---------------------------------------------------------------- the peer

void exec(sqlite3* db, const char* sql) {
    // Runs SQL. On failure it copies SQLite's message before freeing it, then throws.
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message ? message : "sqlite error";
        sqlite3_free(message);
        fail(text);
    }
}

sqlite3_stmt* prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) fail(sqlite3_errmsg(db));
    return statement;
}

// For statements that return no rows: anything but SQLITE_DONE throws. The reset readies the
// statement for new bindings, which stay in place until overwritten.
void step(sqlite3_stmt* statement) {
    if (sqlite3_step(statement) != SQLITE_DONE) fail("sqlite insert failed");
    sqlite3_reset(statement);
}

void buildPeer(const std::string& File, const std::vector<PatientData>& patients) {
    sqlite3* db = nullptr;
    if (sqlite3_open(File.c_str(), &db) != SQLITE_OK) fail("cannot open sqlite");
    // WAL with synchronous NORMAL.
    exec(db, "PRAGMA journal_mode=WAL");
    exec(db, "PRAGMA synchronous=NORMAL");
    exec(db, "CREATE TABLE Company(Line INTEGER, Text TEXT)");
    exec(db,
         "CREATE TABLE Patient(ID INTEGER PRIMARY KEY, RECNAME TEXT, NAME TEXT, ADDR TEXT, CITY TEXT, STATE TEXT,"
         " ZIP TEXT, BILLNAME TEXT, BILLADDR TEXT, BILLCITY TEXT, BILLSTATE TEXT, BILLZIP TEXT, BALANCE INTEGER)");
    exec(db, "CREATE INDEX Patient_RecName ON Patient(upper(RECNAME))");
    // Covers only patients with an open balance, in the same order the peer's patient query asks
    // for, so that query can walk this index.
    exec(db, "CREATE INDEX Patient_OpenBalance ON Patient(upper(RECNAME)) WHERE BALANCE <> 0");
    exec(db, "CREATE TABLE Sales(RECEIPT INTEGER, DATE TEXT, PATID INTEGER, DUEDATE TEXT, BALANCE INTEGER)");
    exec(db, "CREATE INDEX Sales_PatID ON Sales(PATID)");
    exec(db,
         "CREATE TABLE Ledger(ID INTEGER, ACCOUNT INTEGER, ACCTNO TEXT, POSTREF TEXT, DATE TEXT, DESC TEXT,"
         " DEBIT INTEGER, CREDIT INTEGER)");
    exec(db, "CREATE INDEX Ledger_AcctNo ON Ledger(ACCTNO, ACCOUNT, DATE)");
    // All rows go in as one transaction, and the build happens before any timing.
    exec(db, "BEGIN");
    sqlite3_stmt* company = prepare(db, "INSERT INTO Company VALUES(?,?)");
    for (int i = 0; i < 5; ++i) {
        sqlite3_bind_int(company, 1, i);
        // SQLITE_TRANSIENT has SQLite copy the bytes during the call, so temporaries such as
        // key()'s result may end with the statement.
        sqlite3_bind_text(company, 2, letterhead[i].c_str(), -1, SQLITE_TRANSIENT);
        step(company);
    }
    sqlite3_stmt* patient = prepare(db, "INSERT INTO Patient VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?)");
    sqlite3_stmt* sale = prepare(db, "INSERT INTO Sales VALUES(?,?,?,?,?)");
    sqlite3_stmt* ledger = prepare(db, "INSERT INTO Ledger VALUES(?,?,?,?,?,?,?,?)");
    int ledgerID = 0;
    for (const PatientData& d : patients) {
        sqlite3_bind_int(patient, 1, d.id);
        const std::string* texts[] = {&d.recName, &d.name,     &d.addr,     &d.city,      &d.state,
                                      &d.zip,     &d.billName, &d.billAddr, &d.billCity, &d.billState,
                                      &d.billZip};
        // Eleven text columns fill parameters 2 to 12, and the balance takes parameter 13.
        for (int i = 0; i < 11; ++i) sqlite3_bind_text(patient, i + 2, texts[i]->c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(patient, 13, d.balance);
        step(patient);
        for (const auto& r : d.receipts) {
            sqlite3_bind_int(sale, 1, r.number);
            sqlite3_bind_text(sale, 2, key(r.date).c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(sale, 3, d.id);
            sqlite3_bind_text(sale, 4, key(r.due).c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(sale, 5, r.total - r.paid);
            step(sale);
        }
        for (const Posting& row : d.receivable)
            for (int account : {4, row.debit ? 1 : 3}) {
                sqlite3_bind_int(ledger, 1, ++ledgerID);
                sqlite3_bind_int(ledger, 2, account);
                sqlite3_bind_text(ledger, 3, std::to_string(d.id).c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(ledger, 4, row.postRef.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(ledger, 5, key(row.date).c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(ledger, 6, row.desc.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_int64(ledger, 7, account == 4 ? row.debit : row.credit);
                sqlite3_bind_int64(ledger, 8, account == 4 ? row.credit : row.debit);
                step(ledger);
            }
    }
    // Statements are finalized before the commit, and ANALYZE afterwards gives the planner
    // statistics on the finished tables.
    for (sqlite3_stmt* s : {company, patient, sale, ledger}) sqlite3_finalize(s);
    exec(db, "COMMIT");
    exec(db, "ANALYZE");
    sqlite3_close(db);
}

// What one page shows, as the peer reads it.
struct PeerPage {
    // Three address lines each: name, street, then "city, state zip".
    std::array<std::string, 3> patient, billTo;
    std::string account;
    // Open sale balances summed by aging bucket, in cents and zero-initialised.
    std::array<long, 5> aging{};
    struct Row {
        std::string date, text;
        long amount, balance;
    };
    // Ledger rows carry their running balance.
    std::vector<Row> rows;  // the last ten
};

std::string column(sqlite3_stmt* s, int i) {
    const unsigned char* text = sqlite3_column_text(s, i);
    // A NULL column comes back as an empty string.
    return text ? reinterpret_cast<const char*>(text) : "";
}

// Expects exactly the yyyymmdd form that key() writes.
TDateTime fromKey(const std::string& Key) {
    return EncodeDate(std::stoi(Key.substr(0, 4)), std::stoi(Key.substr(4, 2)), std::stoi(Key.substr(6, 2)));
}

// The QPainter side of one statement page, in device pixels at dpi.
class PeerPainter {
public:
    // The scissors mark is drawn once, as a 128×128 image, and scaled onto every page.
    explicit PeerPainter(const std::array<std::string, 5>& Letterhead) : letterhead_(Letterhead) {
        scissors_ = QImage(128, 128, QImage::Format_RGB32);
        scissors_.fill(Qt::white);
        QPainter p(&scissors_);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Qt::black);
        p.drawPolygon(QPolygon({QPoint(38, 50), QPoint(124, 84), QPoint(122, 90), QPoint(34, 60)}));
        p.drawPolygon(QPolygon({QPoint(34, 68), QPoint(122, 38), QPoint(124, 44), QPoint(38, 78)}));
        p.setBrush(Qt::white);
        p.setPen(QPen(Qt::black, 8));
        p.drawEllipse(QRect(6, 18, 36, 36));
        p.drawEllipse(QRect(6, 74, 36, 36));
        p.setPen(QPen(Qt::black, 1));
        p.drawEllipse(QRect(70, 58, 12, 12));
    }

    // Coordinates are in inches from the page's top-left corner and turned into device pixels by
    // px(). The remittance part sits above the dashed cut line at 3.5 inches and the retained part
    // below it. Must be called with an active painter; the helpers draw through p_.
    void paint(QPainter& p, const PeerPage& page) {
        p_ = &p;
        grey(1.2, 1.7, 3.2, 1.88);
        grey(5, 1.7, 7, 1.88);
        grey(0.9, 5.7, 2.9, 5.88);
        grey(5, 5.7, 7, 5.88);
        // Each half gets its own Date and Account Number box.
        for (double top : {0.8, 4.3}) {
            grey(6.3, top, 8, top + 0.15);
            white(6.3, top + 0.15, 8, top + 0.4);
            line(7.05, top, 7.05, top + 0.4);
        }
        grey(0.5, 6.8, 8, 7.15);
        white(0.5, 7.15, 8, 9.6);
        for (double x : {1.5, 6.0, 7.0}) line(x, 6.8, x, 9.6);
        lines(page.billTo, 1.3, 0.7);
        lines(page.billTo, 1.0, 6.1);
        lines(page.patient, 5.1, 2.1);
        lines(page.patient, 5.1, 6.1);
        letter(2.25, 2.1);
        letter(1.75, 4.5);
        font(14, true);
        text(6.7, 0.7, "STATEMENT");
        text(6.7, 4.2, "STATEMENT");
        font(10);
        text(1.3, 1.85, "Remit to");
        text(5.1, 1.85, "Patient");
        text(1.0, 5.85, "Bill to");
        text(5.1, 5.85, "Patient");
        const std::string date = FormatDateTime("m/d/yyyy", today());
        for (double top : {0.8, 4.3}) {
            font(8);
            text(6.55, top + 0.1, "Date");
            text(7.1, top + 0.1, "Account Number");
            font(10);
            text(6.35, top + 0.35, date);
            text(7.1, top + 0.35, page.account);
        }
        p.drawImage(QRectF(px(0.5), px(3.3), px(0.5), px(0.3)), scissors_);
        p.setPen(QPen(Qt::black, 1, Qt::DashLine));
        p.drawLine(QPointF(px(0.5), px(3.5)), QPointF(px(8), px(3.5)));
        p.setPen(QPen(Qt::black, 1));
        font(8, false, true);
        centre(4.25, 3.45, "Cut or score and tear off this part of the statement and return it with your payment.");
        centre(4.25, 3.6, "Retain this part of the statement for your records.");
        font(12);
        text(0.8, 7.0, "Date");
        text(3.35, 7.0, "Description");
        text(6.2, 7.0, "Amount");
        text(7.2, 7.0, "Balance");
        font(10);
        // Rows start at 7.5 inches and advance by the spacing of the 10-point font set just
        // before.
        double y = 7.5;
        for (const PeerPage::Row& row : page.rows) {
            text(0.58, y, row.date);
            text(2.0, y, row.text);
            right(6.95, y, picture("###,###,##0.00;;0", row.amount));
            right(7.95, y, picture("###,###,##0.00;;0", row.balance));
            y += lineHeight_;
        }
        // The aging boxes.
        grey(0.5, 9.7, 8, 10.1);
        grey(0.5, 9.7, 2, 10.5);
        white(2, 10.1, 8, 10.5);
        for (double x : {3.0, 4.0, 5.0, 6.0, 7.0}) line(x, 9.7, x, 10.5);
        centre(3.5, 9.87, "1-30 Days");
        centre(4.5, 9.87, "31-60 Days");
        centre(5.5, 9.87, "61-90 Days");
        centre(6.5, 9.87, "Over 90 Days");
        centre(2.5, 10.04, "Current");
        for (double x : {3.5, 4.5, 5.5, 6.5}) centre(x, 10.04, "Past Due");
        centre(7.5, 10.04, "Total Due");
        long total = 0;
        for (int i = 0; i < 5; ++i) {
            // Boxes are centred one inch apart from 2.5 inches: Current, then the four past-due
            // buckets.
            centre(2.5 + i, 10.3, picture("###,##0.00", page.aging[i]));
            total += page.aging[i];
        }
        // Total Due is the sum of the five buckets. This is the text checkPdf looks for, since
        // main formats the sample's balance with the same picture.
        centre(7.5, 10.3, picture("###,##0.00", total));
    }

private:
    static double px(double Inches) { return Inches * dpi; }
    // Sizes the font in pixels: Points/72 × 600, rounded. For example, 10 points gives 83.3 + 0.5,
    // truncated to 83. It also resets lineHeight_ to that font's line spacing, in inches.
    void font(double Points, bool Bold = false, bool Italic = false) {
        QFont f("Arial");
        f.setPixelSize(static_cast<int>(Points / 72.0 * dpi + 0.5));
        f.setBold(Bold);
        f.setItalic(Italic);
        p_->setFont(f);
        lineHeight_ = QFontMetricsF(f, p_->device()).lineSpacing() / dpi;
    }
    void rect(double X1, double Y1, double X2, double Y2, const QColor& Fill) {
        p_->setPen(QPen(Qt::black, 1));
        p_->setBrush(Fill);
        p_->drawRect(QRectF(QPointF(px(X1), px(Y1)), QPointF(px(X2), px(Y2))));
    }
    void grey(double X1, double Y1, double X2, double Y2) { rect(X1, Y1, X2, Y2, QColor(232, 232, 232)); }
    void white(double X1, double Y1, double X2, double Y2) { rect(X1, Y1, X2, Y2, Qt::white); }
    void line(double X1, double Y1, double X2, double Y2) {
        p_->drawLine(QPointF(px(X1), px(Y1)), QPointF(px(X2), px(Y2)));
    }
    void text(double X, double Y, const std::string& Text) {
        p_->drawText(QPointF(px(X), px(Y)), QString::fromStdString(Text));
    }
    // Width of the text in the current font, in inches, so right() and centre() can position it.
    double width(const std::string& Text) const {
        return QFontMetricsF(p_->font(), p_->device()).horizontalAdvance(QString::fromStdString(Text)) / dpi;
    }
    void right(double X, double Y, const std::string& Text) { text(X - width(Text), Y, Text); }
    void centre(double X, double Y, const std::string& Text) { text(X - width(Text) / 2, Y, Text); }
    // Always switches to 10 points and steps down one line per entry.
    void lines(const std::array<std::string, 3>& Lines, double X, double Y) {
        font(10);
        for (const std::string& l : Lines) {
            text(X, Y, l);
            Y += lineHeight_;
        }
    }
    // The first letterhead line is bold. Because font() updates lineHeight_, each step follows the
    // font just used.
    void letter(double X, double Y) {
        for (std::size_t i = 0; i < letterhead_.size(); ++i) {
            font(10, i == 0);
            centre(X, Y, letterhead_[i]);
            Y += lineHeight_;
        }
    }

    std::array<std::string, 5> letterhead_;
    QImage scissors_;
    QPainter* p_ = nullptr;
    double lineHeight_ = 0;
};

// Opens the peer's database and hands each page to Page, in name order.
int runPeer(const std::function<void(const std::array<std::string, 5>&)>& Start,
            const std::function<void(const PeerPage&)>& Page) {
    sqlite3* db = nullptr;
    // Opened read-only, inside the timing, as the opening comment requires.
    if (sqlite3_open_v2(scratch->file("peer.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        fail("cannot open the peer's database");
    std::array<std::string, 5> head;
    sqlite3_stmt* company = prepare(db, "SELECT Text FROM Company ORDER BY Line");
    for (int i = 0; i < 5 && sqlite3_step(company) == SQLITE_ROW; ++i) head[i] = column(company, 0);
    Start(head);
    sqlite3_stmt* patients = prepare(db,
                                     "SELECT ID, NAME, ADDR, CITY, STATE, ZIP, BILLNAME, BILLADDR, BILLCITY,"
                                     " BILLSTATE, BILLZIP FROM Patient WHERE BALANCE <> 0 ORDER BY upper(RECNAME)");
    sqlite3_stmt* sales = prepare(db, "SELECT DUEDATE, BALANCE FROM Sales WHERE PATID = ?");
    sqlite3_stmt* ledger = prepare(db,
                                   "SELECT DATE, DESC, POSTREF, DEBIT, CREDIT FROM Ledger WHERE ACCTNO = ? AND"
                                   " ACCOUNT = 4 AND DATE BETWEEN '19000101' AND '21000101' ORDER BY DATE");
    const TDateTime now = today();
    int pages = 0;
    while (sqlite3_step(patients) == SQLITE_ROW) {
        PeerPage page;
        const int id = sqlite3_column_int(patients, 0);
        page.account = std::to_string(id);
        page.patient = {column(patients, 1), column(patients, 2),
                        column(patients, 3) + ", " + column(patients, 4) + " " + column(patients, 5)};
        // An empty bill-to name means the patient is billed at their own address.
        page.billTo = column(patients, 6).empty()
                          ? page.patient
                          : std::array<std::string, 3>{column(patients, 6), column(patients, 7),
                                                       column(patients, 8) + ", " + column(patients, 9) + " " +
                                                           column(patients, 10)};
        sqlite3_bind_int(sales, 1, id);
        while (sqlite3_step(sales) == SQLITE_ROW)
            page.aging[static_cast<int>(bucketFor(fromKey(column(sales, 0)), now))] += sqlite3_column_int64(sales, 1);
        // Reset before the next patient so the statement can be rebound.
        sqlite3_reset(sales);
        sqlite3_bind_text(ledger, 1, page.account.c_str(), -1, SQLITE_TRANSIENT);
        long balance = 0;
        while (sqlite3_step(ledger) == SQLITE_ROW) {
            const long amount = sqlite3_column_int64(ledger, 3) - sqlite3_column_int64(ledger, 4);
            // The balance accumulates over every row, so trimming below still leaves the true
            // running balance on the rows kept.
            balance += amount;
            page.rows.push_back({shown(fromKey(column(ledger, 0))), column(ledger, 1) + " " + column(ledger, 2),
                                 amount, balance});
        }
        sqlite3_reset(ledger);
        // Keeps the last ten rows. With 14 rows the first 4 are dropped, and the last row still
        // shows the full balance.
        if (page.rows.size() > 10) page.rows.erase(page.rows.begin(), page.rows.end() - 10);
        Page(page);
        ++pages;
    }
    for (sqlite3_stmt* s : {company, patients, sales, ledger}) sqlite3_finalize(s);
    sqlite3_close(db);
    return pages;
}

int peerStreamPages = 0;

void peerStream() {
    // Truncating gives each run a new file, so the stream holds only this run's pages.
    QFile file(QString::fromStdString(scratch->file("peer-stream.bin")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) fail("cannot write the peer's stream");
    QDataStream out(&file);
    std::unique_ptr<PeerPainter> painter;
    peerStreamPages = runPeer([&](const auto& head) { painter = std::make_unique<PeerPainter>(head); },
                              [&](const PeerPage& page) {
                                  // Each page is recorded into its own picture. Ending the painter
                                  // completes the recording before it is written to the stream.
                                  QPicture picture;
                                  QPainter p(&picture);
                                  painter->paint(p, page);
                                  p.end();
                                  out << picture;
                              });
}

void peerPdf(const std::string& File) {
    QPdfWriter writer(QString::fromStdString(File));
    writer.setResolution(dpi);
    // Letter size with zero margins puts the painter's origin at the page corner, matching
    // PeerPainter's inch coordinates.
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    // Declared before the page painter, so it is destroyed after it. The painter's end, at scope
    // exit, finishes the PDF file.
    QPainter p(&writer);
    std::unique_ptr<PeerPainter> painter;
    bool first = true;
    runPeer([&](const auto& head) { painter = std::make_unique<PeerPainter>(head); },
            [&](const PeerPage& page) {
                // A new page before every page but the first, so the file has exactly one page per
                // patient.
                if (!first) writer.newPage();
                first = false;
                painter->paint(p, page);
            });
}

// ---------------------------------------------------------------- checks

std::string tool(const std::string& Command) {
    // Returns the command's whole standard output. If the pipe cannot be opened it returns an
    // empty string, which then fails the checks.
    std::string out;
    FILE* pipe = popen(Command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
}

std::string sampleTotalDue;

void checkPdf(const std::string& File, const char* Who) {
    const std::string info = tool("pdfinfo '" + File + "' 2>/dev/null");
    const std::size_t at = info.find("Pages:");
    // Reads the number after "Pages:"; atoi skips the spaces before it.
    if (at == std::string::npos || std::atoi(info.c_str() + at + 6) != patientCount)
        fail(std::string(Who) + ": the PDF does not have 2000 pages");
    const std::string page = std::to_string(samplePatient);
    // Extracts only the sample patient's page, which is page samplePatient because pages follow id
    // order.
    const std::string text = tool("pdftotext -f " + page + " -l " + page + " '" + File + "' - 2>/dev/null");
    if (text.find("Patient " + std::to_string(samplePatient)) == std::string::npos ||
        text.find(sampleTotalDue) == std::string::npos)
        fail(std::string(Who) + ": the sample patient's Total Due " + sampleTotalDue + " is not on its page");
}

void checkStream(int Pages, const char* Who) {
    if (Pages != patientCount) fail(std::string(Who) + ": the stream has " + std::to_string(Pages) + " pages");
}

// ---------------------------------------------------------------- cases

void OurStream(benchmark::State& state) {
    // Every iteration opens the data and builds all pages, and the page check runs on the last
    // one.
    for (auto _ : state) ourStream();
    checkStream(ourStreamPages, "statements_stream/ours");
}

void PeerStream(benchmark::State& state) {
    for (auto _ : state) peerStream();
    checkStream(peerStreamPages, "statements_stream/peer");
}

void OurPdf(benchmark::State& state) {
    const std::string file = scratch->file("ours.pdf");
    for (auto _ : state) ourPdf(file);
    checkPdf(file, "statements_pdf/ours");
}

void PeerPdf(benchmark::State& state) {
    const std::string file = scratch->file("peer.pdf");
    for (auto _ : state) peerPdf(file);
    checkPdf(file, "statements_pdf/peer");
}

}  // namespace

int main(int argc, char** argv) {
    try {
        ScratchRoot root;
        Application->Initialize();
        xb_CloseAll();
        // Midday of the fixed day, so our side's current date matches the peer's today().
        setFixedNow(today() + 0.5);
        registerReportForms();

        ScratchFolder peerFolder;
        // The peer's folder also holds both output files and the peer stream, and lives until the
        // end of main's work.
        scratch = &peerFolder;
        const std::vector<PatientData> patients = makePatients();
        // Patient ids start at 1, so patient n is at index n − 1.
        sampleTotalDue = picture("###,##0.00", patients[samplePatient - 1].balance);
        TestCompany ours;
        company = &ours;
        buildOurs(ours.DataDirectory(), patients);
        // Both data sets are built from the same patients before any benchmark runs, keeping that
        // work out of the timing.
        buildPeer(peerFolder.file("peer.db"), patients);

        auto add = [](const char* name, void (*fn)(benchmark::State&)) {
            // Each case runs one iteration, three times over, reported in milliseconds.
            benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
        };
        add("statements_stream/ours", OurStream);
        add("statements_stream/peer", PeerStream);
        add("statements_pdf/ours", OurPdf);
        add("statements_pdf/peer", PeerPdf);
        benchmark::Initialize(&argc, argv);
        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        // Prints each group's ratio of ours against the peer.
        reporter.PrintRatio("statements_stream", "peer");
        reporter.PrintRatio("statements_pdf", "peer");
        // Closed after every case has run.
        Session()->Close();
        xb_CloseAll();
    } catch (const std::exception& e) {
        // Any failure, including a failed check, prints its message and exits with 1.
        std::fprintf(stderr, "statements: %s\n", e.what());
        return 1;
    }
    return 0;
}

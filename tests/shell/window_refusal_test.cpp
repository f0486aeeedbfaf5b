// Windows after a refused write, through the real main window on a small
// company, on a full disk, a read-only one and one in error: a window whose
// making is refused is not kept, and the next open makes it anew; one whose
// close is refused stays open and usable with what was typed, or closes
// whole; a change refused in one window is not posted again by another,
// which says where it waits (the rule stated at TDataSet::CheckBrowseMode);
// Exit ends the program or asks once; a list's table keeps each record and
// its keys together, so the next start finds every index matching. Every
// user action shows one message, and no window is ever left hidden but
// alive.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "OwnedWindows.h"
#include "UserInput.h"
#include "WindowsKeepPlace.h"

#include "app/DataModule.h"
#include "app/FormOpener.h"
#include "app/IndexCatalog.h"
#include "app/IndexCheck.h"
#include "app/LookupList.h"
#include "app/RecordInfoDialogs.h"
#include "app/Settings.h"
#include "base/DateTime.h"
#include "controls/TheKing.h"
#include "data/Fields.h"
#include "os/FileIo.h"
#include "patients/ClaimDialog.h"
#include "patients/PatientInfo.h"
#include "patients/Schedule.h"
#include "sales/DepositForm.h"
#include "sales/PaymentForm.h"
#include "sales/ReceiptForm.h"
#include "shell/LogoMain.h"
#include "shell/ProgramForms.h"
#include "support/BooksChecker.h"
#include "support/CompanyFixture.h"
#include "support/PageImages.h"
#include "ui/Application.h"
#include "ui/ComCtrls.h"
#include "ui/DBCtrls.h"
#include "ui/DialogResponder.h"
#include "ui/GuardedCall.h"
#include "ui/Menus.h"
#include "ui/OffscreenRender.h"
#include "ui/StdCtrls.h"
#include "xbase/Qmtable.h"
#include "xbengine/XbEngine.h"

// Input as a window system hands it to Qt (the entry Qt's own test library
// uses).
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type,
                                      Qt::KeyboardModifiers mods, int timestamp);

namespace {

// A left click on Control as a person's mouse gives it: it reaches the
// control only while its window takes input.
void mouseClick(TControl* Control) {
    static int timestamp = 0;
    QWidget* window = Control->Handle()->window();
    const QPointF at = Control->Handle()->mapTo(window, QPointF(5, 5));
    for (const bool down : {true, false})
        qt_handleMouseEvent(window->windowHandle(), at, window->mapToGlobal(at), down ? Qt::LeftButton : Qt::NoButton,
                            Qt::LeftButton, down ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease,
                            Qt::NoModifier, timestamp += 1000);
}

struct TRefusal {
    const char* name;
    int error;
    const char* says;  // how the message names the disk's state
};
const TRefusal Refusals[] = {{"full disk", ENOSPC, " is full: "},
                             {"read-only disk", EROFS, " is read-only: "},
                             {"disk in error", EIO, " reported a read or write error: "}};

// Said in the payment window, which is modal: the patient window is
// reached once it is closed.
const char* const PatientWaits = "Close this window, then save or cancel the change in the DOE, JANE window.";
// The shop's rows: the patient and money fixtures' patients, items and
// personnel, Jane Doe's claim and the exams, and the appointments of the
// schedule's day. A list's New adds one ("<new>") before its window opens.
const int PatientRows = 5;
const int ItemRows = 3;
const int PersonnelRows = 2;
const int ClaimRows = 1;
const int ScheduleDayRows = 4;
const int ExamRows = 7;
const char* const ItemWaits = "Save or cancel the change in the Item Information window first.";
const char* const PersonWaits = "Save or cancel the change in the Personnel Info window first.";
const char* const ClaimWaits = "Save or cancel the change in the Health Insurance Claim Form window first.";

// A small company open in the main window, the clock on the schedule's
// fixture day: the patient fixture (three patients, two doctors, a schedule
// day), the money fixture's items and one claim of Jane Doe's.
class Shop {
public:
    Shop() {
        setFixedNow(EncodeDate(2026, 3, 10) + EncodeTime(10, 0, 0, 0));
        CompanyFixture::AddPatientFixture(company.DataDirectory());
        CompanyFixture::AddMoneyFixture(company.DataDirectory());
        CompanyFixture::AppendRows(company.DataDirectory(), "Ins.dbf",
                                   {{{"ID", "1"}, {"DATE", "20260301"}, {"PAT_NAME", "DOE, JANE"}}});
        Vo97Ini::File().Write(Vo97Ini::DataDirectory, company.DataDirectory());
        main = CreateForm<TLogoAppForm>(nullptr);
        main->OnDestroy = [this](TObject*) { main = nullptr; };
        quietly([&] { main->FormActivate(main); });
    }
    ~Shop() {
        os::ClearFileFaults();
        if (main)
            closeOwnedWindows(main, readOrYes);
        delete main;
        Application->ProcessMessages();
        xb_CloseAll();
        clearFixedNow();
    }

    // A message read (OK), a question answered with Question's answer, a
    // window cancelled.
    static TDialogAnswer answered(const TDialogRequest& Request, int Question = mrYes) {
        TDialogAnswer answer;
        answer.Result = Request.Kind == TDialogKind::ModalForm ? mrCancel : Request.Buttons.size() > 1 ? Question : mrOk;
        return answer;
    }
    static TDialogAnswer readOrYes(const TDialogRequest& Request) { return answered(Request); }
    // Runs Act with every dialog answered so.
    static void quietly(const std::function<void()>& Act) {
        TDialogScript script;
        script.AnswerRest(readOrYes);
        Act();
        Application->ProcessMessages();
    }

    // One user action, reaching the program as a click does (what it raises
    // is shown): the messages and questions it showed, in order. A question
    // is answered by Answer (Yes when not given).
    std::vector<std::string> said(const std::function<void()>& Action,
                                  const std::function<int(const TDialogRequest&)>& Answer = {}) {
        TDialogScript script;
        script.AnswerRest([&](const TDialogRequest& Request) {
            TDialogAnswer answer = answered(Request, Answer ? Answer(Request) : mrYes);
            if (Request.Kind == TDialogKind::ModalForm && actOnModal) {
                answer.Act = std::exchange(actOnModal, {});
                answer.Result = mrOk;
            }
            return answer;
        });
        if (main)
            guardedCall(main, Action);
        Application->ProcessMessages();
        std::vector<std::string> texts;
        for (const TDialogRequest& shown : script.Shown())
            if (shown.Kind != TDialogKind::ModalForm)
                texts.push_back(shown.Text);
        return texts;
    }

    void click(const char* Item) { main->MenuItem(Item)->Click(); }
    // The window's close box, as the window system sends it.
    static void closeBox(TForm* Window) {
        QCloseEvent close;
        QCoreApplication::sendEvent(Window->Handle(), &close);
    }

    // The main window's open window of the class (the class a list is
    // registered as), or null.
    TForm* window(const std::string& ClassName) const {
        if (!main)
            return nullptr;
        for (int i = main->ComponentCount() - 1; i >= 0; --i)
            if (auto* form = dynamic_cast<TForm*>(main->Components(i));
                form && !form->Going() && formClassName(form) == ClassName)
                return form;
        return nullptr;
    }
    template <class T>
    T* window(const std::string& ClassName) const {
        return dynamic_cast<T*>(window(ClassName));
    }
    // Windows that are neither shown nor on their way out: nobody could close them.
    std::vector<std::string> hiddenButAlive() const {
        std::vector<std::string> names;
        for (int i = 0; main && i < main->ComponentCount(); ++i)
            if (auto* form = dynamic_cast<TForm*>(main->Components(i)); form && !form->Going() && !form->Visible())
                names.push_back(form->Name());
        return names;
    }

    // ---- the windows a row works in

    // Patients > a row > Edit: the patient window on DOE, JANE, its
    // "Indexed As" retyped; the list closed again.
    TPatientInfoDlg* typedPatient(const std::string& Name) {
        click("PatientsMenuItem");
        openRecordWindow(window<TLookupListForm>("TLookupList"), nullptr, true);
        auto* patient = window<TPatientInfoDlg>("TPatientInfoDlg");
        type(patient->RecordNameDBEdit, Name);
        return patient;
    }
    // A list of the Lists menu, its first record's info window opened, a
    // field retyped, the list closed again.
    TForm* typedRecord(const char* MenuItem, const char* ListClass, const char* InfoClass, const char* Field,
                       const std::string& Text) {
        click(MenuItem);
        openRecordWindow(window<TLookupListForm>(ListClass), nullptr, true);
        TForm* info = window(InfoClass);
        type(editOf(info, Field), Text);
        return info;
    }
    // The same on the list's new record ("<new>", stored by New).
    TForm* typedNewRecord(const char* MenuItem, const char* ListClass, const char* InfoClass, const char* Field,
                          const std::string& Text) {
        click(MenuItem);
        auto* list = window<TLookupListForm>(ListClass);
        list->NewButton->Click();
        openRecordWindow(list, nullptr, true);
        TForm* info = window(InfoClass);
        type(editOf(info, Field), Text);
        return info;
    }
    // After Yes, the disk still refusing: the window is gone, its table is
    // back on a stored record (no list shows it edited), and the list's Edit
    // opens the window again with no message; closed untouched, it asks
    // nothing. Then, with room, nothing of the dropped change is stored and
    // the table has no more rows than before.
    void droppedForGood(const char* MenuItem, const char* ListClass, const char* InfoClass, TDataSet* Table,
                        const char* File, const char* Field, const std::string& Value, int Rows) {
        EXPECT_EQ(window(InfoClass), nullptr);
        EXPECT_EQ(Table->State(), dsBrowse) << "the table still in edit";
        EXPECT_EQ(said([&] { click(MenuItem); }), std::vector<std::string>{});
        EXPECT_EQ(said([&] { window<TLookupListForm>(ListClass)->EditButton->Click(); }), std::vector<std::string>{});
        TForm* info = window(InfoClass);
        ASSERT_NE(info, nullptr);
        EXPECT_NE(editOf(info, Field)->Text(), Value);
        EXPECT_EQ(said([&] { closeBox(info); }), std::vector<std::string>{});
        EXPECT_EQ(window(InfoClass), nullptr);
        os::ClearFileFaults();
        EXPECT_EQ(said([&] { window(ListClass)->Close(); }), std::vector<std::string>{});
        EXPECT_EQ(countWhere(File, Field, Value), 0) << "stored after it was dropped";
        EXPECT_EQ(rows(File, Field), Rows) << "a row left behind";
    }
    // The disk has room again, the window still holding its refused change:
    // Other, needing the table, is told where the change waits, and nothing
    // is stored behind the user's back; the window's own OK stores it once,
    // and then Other goes ahead with no message.
    void savedOnlyByItsWindow(const char* Holder, const std::function<void()>& Other, const std::string& Waits,
                              const char* File, const char* Field, const std::string& Value) {
        EXPECT_EQ(said(Other), std::vector<std::string>{Waits});
        EXPECT_EQ(countWhere(File, Field, Value), 0) << "stored behind the window's back";
        EXPECT_EQ(said([&] { pressOK(window(Holder)); }), std::vector<std::string>{});
        EXPECT_EQ(countWhere(File, Field, Value), 1);
        EXPECT_EQ(said(Other), std::vector<std::string>{});
    }
    // The disk still refusing, after Yes: the record window is gone, and
    // the list's New is refused in words.
    void droppedThenNewRefused(const char* InfoClass, const char* MenuItem, const char* ListClass) {
        EXPECT_EQ(window(InfoClass), nullptr);
        const std::vector<std::string> shown = said([&] {
            click(MenuItem);
            window<TLookupListForm>(ListClass)->NewButton->Click();
        });
        ASSERT_EQ(shown.size(), 1u) << "the New refused in one message";
        EXPECT_EQ(shown.front().rfind(disk(), 0), 0u) << shown.front();
    }
    // With room, the program ended and started again: the start's look at
    // the indexes builds none again (so says nothing), every tag of File
    // lists exactly the table's live records, so a lookup reads what the
    // table holds, and nothing of the dropped change was stored.
    void agreeAtTheNextStart(const char* File, const char* Field, const std::string& Value) {
        closeOwnedWindows(main, readOrYes);
        said([&] { click("FileExitItem"); });
        ASSERT_EQ(main, nullptr) << "the program did not end";
        const IndexCheck::TIndexStates indexes = IndexCheck::CheckIndexes(company.DataDirectory());
        EXPECT_EQ(indexes.Rebuilt, std::vector<std::string>{}) << "said not to match its table";
        EXPECT_EQ(indexes.Unusable, std::vector<std::string>{});
        const std::string path = company.File(File);
        ASSERT_NE(xb_Use(path.c_str(), "AGREE", XB_SHARED, XB_DRIVER_NSX), 0);
        const int hidden = xb_SetDeleted(XB_ON);
        const auto walk = [] {
            std::vector<int> records;
            for (xb_GoTop(); !xb_Eof(); xb_Skip(1))
                records.push_back(xb_RecNo());
            std::sort(records.begin(), records.end());
            return records;
        };
        xb_SetOrder(XB_RECORD_ORDER);
        const std::vector<int> live = walk();
        for (const TIndexTagDef& tag : IndexCatalog::findTable(File)->Tags) {
            if (*tag.Condition != '\0' || tag.Unique)
                continue;
            xb_SetOrder(xb_TagArea(tag.TagName));
            EXPECT_EQ(walk(), live) << "tag " << tag.TagName;
        }
        xb_SetDeleted(hidden);
        xb_Close();
        EXPECT_EQ(countWhere(File, Field, Value), 0) << "stored after it was dropped";
    }
    TScheduleDlg* schedule() { return window<TScheduleDlg>("TScheduleDlg"); }
    // Scheduling, the note of the day's first appointment changed in its
    // record, as the grid's editor leaves it before the move.
    void changedAppointment() {
        click("Schedules1");
        TQmTable* items = schedule()->ScheduleTable;
        items->First();
        items->Edit();
        items->FieldByName("NOTE")->SetAsString("Moved to 3 pm");
    }
    // The OK of a record window: the save the refusal meets first.
    void pressOK(TForm* Window) {
        if (auto* patient = dynamic_cast<TPatientInfoDlg*>(Window))
            patient->OKbtn->Click();
        else if (auto* record = dynamic_cast<TRecordInfoDlg*>(Window))
            record->BitBtn1->Click();
        else if (auto* claim = dynamic_cast<TInsuranceClaimDlg*>(Window))
            claim->OKBitBtn->Click();
        else
            ADD_FAILURE() << "no OK on " << Window->Name();
    }
    // Exit twice, as the user does before the close goes ahead.
    void exitRefusedTwice() {
        for (int i = 0; i < 2; ++i)
            click("FileExitItem");
    }

    int countWhere(const char* File, const char* Field, const std::string& Value) const {
        return BooksChecker::CountWhere(company.DataDirectory(), File, Field, Value);
    }
    int rows(const char* File, const char* Field) const {
        int count = 0;
        for (const auto& [value, times] : BooksChecker::CountsOf(company.DataDirectory(), File, Field))
            count += times;
        return count;
    }
    std::string disk() const { return "The disk holding Data/" + company.Name(); }

    TestCompany company;
    TLogoAppForm* main = nullptr;
    // How the disk refuses writes in this run.
    int error = ENOSPC;
    // The next modal window's user, who then presses OK (by default it is cancelled).
    std::function<void(TForm&)> actOnModal;
};

class WindowRefusalTest : public testing::Test {
protected:
    void SetUp() override {
        Application->Initialize();
        xb_CloseAll();
        registerProgramForms();
    }
};

// Each row on every disk: what stands before (a window open, a change
// typed), the files that then refuse writes, a save refused before the
// action (its message not counted), the user action (done Times over, each
// time showing Says: messages start so, "{disk}" standing for the words
// naming the company's disk, "{scratch}" for those of the scratch folder),
// then the row's own look at the windows, and what works quietly once the
// disk takes writes again.
struct TRow {
    const char* name;
    std::function<void(Shop&)> arrange;
    const char* refusing;
    std::function<void(Shop&)> refusedSave;
    std::function<void(Shop&)> action;
    int times;
    std::vector<std::string> says;
    std::function<void(Shop&)> after;
    std::function<void(Shop&)> withRoom;
    // Answers the action's questions (Yes when not given).
    std::function<int(const TDialogRequest&)> answer = {};
    // A row whose action asks whether to close without saving: the action
    // once more in a shop of its own, answered Yes, then the look at what
    // Yes left.
    std::function<void(Shop&)> afterYes = {};
};

void PrintTo(const TRow& Row, std::ostream* Out) { *Out << Row.name; }
void PrintTo(const TRefusal& Refusal, std::ostream* Out) { *Out << Refusal.name; }

// A row's or disk's name as a test's: its words joined by underscores.
std::string testName(const std::string& Name) {
    std::string joined;
    for (const char c : Name)
        if (std::isalnum(static_cast<unsigned char>(c)))
            joined += c;
        else if (!joined.empty() && joined.back() != '_')
            joined += '_';
    while (!joined.empty() && joined.back() == '_')
        joined.pop_back();
    return joined;
}

// Enter on a question: its default button.
int enter(const TDialogRequest& Question) {
    const std::string pressed = Question.DefaultButton.empty() ? Question.Buttons.front() : Question.DefaultButton;
    return pressed == "No" ? mrNo : mrYes;
}

// Asked whether to close without saving, the user presses Enter: No, the
// default, keeps the window ("Close Quenmark ?" is a plain Yes).
int keepOpen(const TDialogRequest& Question) {
    if (Question.Buttons.size() > 1 && Question.Text != "Close Quenmark ?") {
        EXPECT_EQ(Question.DefaultButton, "No") << Question.Text;
    }
    return enter(Question);
}

const TRow Rows[] = {
    // ---- making: not kept, made anew by the next open
    // The receipt's making leaves the shared patient table alone: it is
    // made, and the refused change waits unposted for its window's OK.
    {"making: the receipt while the patient's save is refused",
     [](Shop& s) { s.typedPatient("DOE, JANET"); }, "Patient.dbf",
     [](Shop& s) { s.pressOK(s.window("TPatientInfoDlg")); },
     [](Shop& s) { s.click("CreateReceipt1"); }, 1, {},
     [](Shop& s) {
         auto* receipt = s.window<TReceiptForm>("TReceiptForm");
         ASSERT_NE(receipt, nullptr);
         EXPECT_TRUE(receipt->SaveBitBtn->Enabled()) << "a receipt made";
         EXPECT_EQ(s.window<TPatientInfoDlg>("TPatientInfoDlg")->RecordNameDBEdit->Text(), "DOE, JANET");
         EXPECT_EQ(s.countWhere("Patient.dbf", "RECNAME", "DOE, JANET"), 0) << "posted behind the window's back";
     },
     [](Shop& s) {
         EXPECT_EQ(s.said([&] { s.pressOK(s.window("TPatientInfoDlg")); }), std::vector<std::string>{});
         EXPECT_EQ(s.countWhere("Patient.dbf", "RECNAME", "DOE, JANET"), 1) << "stored by the window's OK";
     }},
    // The receipt is made beside the Patient window holding its refused
    // exam, which stays on it, unposted.
    {"making: the receipt while the exam's save is refused",
     [](Shop& s) {
         s.click("PatientsMenuItem");
         auto* list = s.window<TLookupListForm>("TLookupList");
         DataModule1->PatientTable->Locate("RECNAME", Variant(std::string("ROE, RICHARD")), {});
         list->EditButton->Click();
         list->Close();
         auto* patient = s.window<TPatientInfoDlg>("TPatientInfoDlg");
         patient->PageControl1->SetActivePage(patient->IncidentTabSheet);
         type(editOf(patient, "COMPLAINT"), "Blurred");
     },
     "Incident.dbf", [](Shop& s) { s.pressOK(s.window("TPatientInfoDlg")); },
     [](Shop& s) { s.click("CreateReceipt1"); }, 1, {},
     [](Shop& s) {
         ASSERT_NE(s.window("TReceiptForm"), nullptr);
         TForm* patient = s.window("TPatientInfoDlg");
         ASSERT_NE(patient, nullptr);
         EXPECT_EQ(editOf(patient, "COMPLAINT")->Text(), "Blurred") << "the window left its exam";
     },
     [](Shop& s) {
         EXPECT_EQ(s.countWhere("Incident.dbf", "COMPLAINT", "Blurred"), 0) << "stored behind the window's back";
         EXPECT_EQ(s.said([&] { s.pressOK(s.window("TPatientInfoDlg")); }), std::vector<std::string>{});
         EXPECT_EQ(s.countWhere("Incident.dbf", "COMPLAINT", "Blurred"), 1);
     }},
    {"making: the Items list while an item's save is refused",
     [](Shop& s) { s.typedRecord("Items1", "TItemLookupList", "TItemInfoDlg", "DESC", "Wire frame"); },
     "Item.dbf", [](Shop& s) { s.pressOK(s.window("TItemInfoDlg")); },
     [](Shop& s) { s.click("Items1"); }, 2,
     {ItemWaits},
     [](Shop& s) { EXPECT_EQ(s.window("TItemLookupList"), nullptr); },
     [](Shop& s) {
         s.savedOnlyByItsWindow("TItemInfoDlg", [&] { s.click("Items1"); }, ItemWaits, "Item.dbf", "DESC",
                                "Wire frame");
         EXPECT_NE(s.window("TItemLookupList"), nullptr);
     }},
    {"making: the Personnel list while a person's save is refused",
     [](Shop& s) { s.typedRecord("Personnel1", "TPersonnelLookupList", "TPersonnelInfoDlg", "NAME", "Dr. Ann"); },
     "Personne.dbf", [](Shop& s) { s.pressOK(s.window("TPersonnelInfoDlg")); },
     [](Shop& s) { s.click("Personnel1"); }, 2,
     {PersonWaits},
     [](Shop& s) { EXPECT_EQ(s.window("TPersonnelLookupList"), nullptr); },
     [](Shop& s) {
         s.savedOnlyByItsWindow("TPersonnelInfoDlg", [&] { s.click("Personnel1"); }, PersonWaits, "Personne.dbf",
                                "NAME", "Dr. Ann");
         EXPECT_NE(s.window("TPersonnelLookupList"), nullptr);
     }},
    {"making: the Claims list while the claim's save is refused",
     [](Shop& s) {
         s.typedRecord("InsuranceClaimsMenuItem", "TClaimLookupList", "TInsuranceClaimDlg", "PAT_NAME", "DOE, J");
     },
     "Ins.dbf", [](Shop& s) { s.pressOK(s.window("TInsuranceClaimDlg")); },
     [](Shop& s) { s.click("InsuranceClaimsMenuItem"); }, 2,
     {ClaimWaits},
     [](Shop& s) {
         EXPECT_EQ(s.window("TClaimLookupList"), nullptr);
         EXPECT_NE(s.window("TInsuranceClaimDlg"), nullptr) << "its close refused, it stays";
     },
     [](Shop& s) {
         s.savedOnlyByItsWindow("TInsuranceClaimDlg", [&] { s.click("InsuranceClaimsMenuItem"); }, ClaimWaits,
                                "Ins.dbf", "PAT_NAME", "DOE, J");
         EXPECT_NE(s.window("TClaimLookupList"), nullptr);
     }},
    {"making: the claim window whose service rows cannot be added",
     [](Shop& s) { s.click("InsuranceClaimsMenuItem"); }, "InsDtl.dbf", nullptr,
     [](Shop& s) { s.window<TLookupListForm>("TClaimLookupList")->EditButton->Click(); }, 2,
     {"{disk}InsDtl.dbf could not be written."},
     [](Shop& s) { EXPECT_EQ(s.window("TInsuranceClaimDlg"), nullptr); },
     [](Shop& s) {
         EXPECT_EQ(s.said([&] { s.window<TLookupListForm>("TClaimLookupList")->EditButton->Click(); }),
                   std::vector<std::string>{});
         EXPECT_NE(s.window("TInsuranceClaimDlg"), nullptr);
     }},
    // Opening a patient to look at it stores nothing of the user's: the
    // last-exam stamp the disk refuses is let go and the window opens.
    {"making: the patient window whose last-exam stamp cannot be stored",
     [](Shop& s) { s.click("PatientsMenuItem"); }, "Patient.dbf", nullptr,
     [](Shop& s) { s.window<TLookupListForm>("TLookupList")->EditButton->Click(); }, 1, {},
     [](Shop& s) {
         EXPECT_NE(s.window("TPatientInfoDlg"), nullptr);
         EXPECT_FALSE(DataModule1->PatientTable->ChangeRefused()) << "a refused change left behind";
     },
     [](Shop& s) {
         EXPECT_EQ(s.said([&] { s.window("TPatientInfoDlg")->Close(); }), std::vector<std::string>{});
         EXPECT_EQ(s.window("TPatientInfoDlg"), nullptr);
     }},
    {"making: the schedule whose first record cannot be stored", nullptr, "schedule.dbf", nullptr,
     [](Shop& s) { s.click("Schedules1"); }, 2, {"{disk}Schedule.dbf could not be written."},
     [](Shop& s) { EXPECT_EQ(s.schedule(), nullptr); },
     [](Shop& s) {
         EXPECT_EQ(s.said([&] { s.click("Schedules1"); }), std::vector<std::string>{});
         EXPECT_NE(s.schedule(), nullptr);
     }},

    {"making: the balance rebuild whose accounts cannot be written", nullptr, "Acct.dbf", nullptr,
     [](Shop& s) { s.click("RebuildAccountBalances"); }, 1, {"Cannot write the balance rebuild's files to disk."},
     [](Shop& s) { EXPECT_EQ(s.window("TRebuildAccountBalances"), nullptr) << "its box closed"; },
     [](Shop& s) {
         const std::vector<std::string> shown = s.said([&] { s.click("RebuildAccountBalances"); });
         ASSERT_EQ(shown.size(), 1u);
         EXPECT_EQ(shown[0].rfind("Rebuild Account Balances Completed.", 0), 0u) << shown[0];
         EXPECT_NE(s.window("TRebuildAccountBalances"), nullptr) << "its time shown until closed";
     }},

    // ---- showing: the window says why and shows nothing half made
    {"showing: the receipt whose scratch tables cannot be made", nullptr, "temp1.dbf", nullptr,
     [](Shop& s) { s.click("CreateReceipt1"); }, 1, {"{scratch}TEMP1.DBF could not be written."},
     [](Shop& s) {
         auto* receipt = s.window<TReceiptForm>("TReceiptForm");
         ASSERT_NE(receipt, nullptr);
         EXPECT_TRUE(receipt->Visible());
         EXPECT_FALSE(receipt->SaveBitBtn->Enabled()) << "nothing to save without its tables";
         EXPECT_TRUE(receipt->NewBitBtn->Enabled());
         KeepPicture(renderControl(receipt), "refused-receipt-scratch");
     },
     [](Shop& s) {
         auto* receipt = s.window<TReceiptForm>("TReceiptForm");
         EXPECT_EQ(s.said([&] { receipt->NewBitBtn->Click(); }), std::vector<std::string>{});
         EXPECT_TRUE(receipt->SaveBitBtn->Enabled());
     }},
    {"showing: the deposit window whose scratch table cannot be made", nullptr, "temp5.dbf", nullptr,
     [](Shop& s) { s.click("MakeDeposits1"); }, 1, {"{scratch}TEMP5.DBF could not be written."},
     [](Shop& s) {
         auto* deposit = s.window<TDepositForm>("TDepositForm");
         ASSERT_NE(deposit, nullptr);
         EXPECT_TRUE(deposit->Visible());
         EXPECT_FALSE(deposit->SaveBtn->Enabled());
     },
     [](Shop& s) {
         auto* deposit = s.window<TDepositForm>("TDepositForm");
         EXPECT_EQ(s.said([&] { deposit->NewBtn->Click(); }), std::vector<std::string>{});
         EXPECT_TRUE(deposit->SaveBtn->Enabled());
     }},

    {"showing: the payment window, modal, whose scratch tables cannot be made, then cancelled", nullptr,
     "temp4.dbf", nullptr, [](Shop& s) { s.click("ReceivePayments1"); }, 1,
     {"{scratch}Temp4.dbf could not be written."},
     [](Shop& s) { EXPECT_EQ(s.window("TPaymentForm"), nullptr); },
     [](Shop& s) {
         EXPECT_EQ(s.said([&] { s.click("ReceivePayments1"); }),
                   std::vector<std::string>{"Close the payment window?"});
     }},

    // ---- closing: stays open with what was typed, or closes whole
    {"closing: the patient window with its save refused by the index",
     [](Shop& s) { s.typedPatient("DOE, JANET"); }, "Patient.nsx", nullptr,
     [](Shop& s) { Shop::closeBox(s.window("TPatientInfoDlg")); }, 2, {"{disk}Patient.nsx could not be written."},
     [](Shop& s) {
         auto* patient = s.window<TPatientInfoDlg>("TPatientInfoDlg");
         ASSERT_NE(patient, nullptr);
         EXPECT_TRUE(patient->Visible());
         EXPECT_EQ(patient->RecordNameDBEdit->Text(), "DOE, JANET");
         EXPECT_EQ(s.main->FormOpen(), "PatientInfoDlg");
         KeepPicture(renderControl(patient), "refused-patient-close");
     },
     [](Shop& s) {
         EXPECT_EQ(s.said([&] { Shop::closeBox(s.window("TPatientInfoDlg")); }), std::vector<std::string>{});
         EXPECT_EQ(s.window("TPatientInfoDlg"), nullptr);
         EXPECT_EQ(s.countWhere("Patient.dbf", "RECNAME", "DOE, JANET"), 1);
         EXPECT_EQ(s.main->FormOpen(), "");
     },
     keepOpen,
     [](Shop& s) {
         EXPECT_EQ(s.window("TPatientInfoDlg"), nullptr);
         EXPECT_EQ(DataModule1->PatientTable->State(), dsBrowse) << "the list shows it edited";
         os::ClearFileFaults();
         s.droppedForGood("PatientsMenuItem", "TLookupList", "TPatientInfoDlg", DataModule1->PatientTable,
                          "Patient.dbf", "RECNAME", "DOE, JANET", PatientRows);
     }},
    {"closing: the patient window with its save refused, let go unsaved",
     [](Shop& s) { s.typedPatient("DOE, JANET"); }, "Patient.dbf", nullptr,
     [](Shop& s) { Shop::closeBox(s.window("TPatientInfoDlg")); }, 1,
     {"{disk}Patient.dbf could not be written."},
     [](Shop& s) {
         EXPECT_EQ(s.window("TPatientInfoDlg"), nullptr);
         EXPECT_EQ(s.main->FormOpen(), "");
     },
     [](Shop& s) {
         EXPECT_EQ(s.said([&] { s.click("CreateReceipt1"); }), std::vector<std::string>{}) << "nothing waits";
         EXPECT_EQ(s.countWhere("Patient.dbf", "RECNAME", "DOE, JANET"), 0);
     }},
    {"closing: the patient window with its exam's save refused",
     [](Shop& s) {
         TPatientInfoDlg* patient = s.typedPatient("DOE, JANE");
         patient->PageControl1->SetActivePage(patient->IncidentTabSheet);
         type(editOf(patient, "COMPLAINT"), "Blurred");
     },
     "Incident.dbf", nullptr, [](Shop& s) { Shop::closeBox(s.window("TPatientInfoDlg")); }, 2,
     {"{disk}Incident.dbf could not be written."},
     [](Shop& s) {
         TForm* patient = s.window("TPatientInfoDlg");
         ASSERT_NE(patient, nullptr);
         EXPECT_EQ(editOf(patient, "COMPLAINT")->Text(), "Blurred");
     },
     [](Shop& s) {
         EXPECT_EQ(s.said([&] { Shop::closeBox(s.window("TPatientInfoDlg")); }), std::vector<std::string>{});
         EXPECT_EQ(s.window("TPatientInfoDlg"), nullptr);
         EXPECT_EQ(s.countWhere("Incident.dbf", "COMPLAINT", "Blurred"), 1);
     },
     keepOpen,
     [](Shop& s) {
         EXPECT_EQ(DataModule1->IncidentTable->State(), dsBrowse) << "the exam still in edit";
         s.droppedForGood("PatientsMenuItem", "TLookupList", "TPatientInfoDlg", DataModule1->PatientTable,
                          "Incident.dbf", "COMPLAINT", "Blurred", ExamRows);
     }},
    {"closing: the claim window with its save refused",
     [](Shop& s) {
         s.typedRecord("InsuranceClaimsMenuItem", "TClaimLookupList", "TInsuranceClaimDlg", "PAT_NAME", "DOE, J");
     },
     "Ins.dbf", nullptr, [](Shop& s) { Shop::closeBox(s.window("TInsuranceClaimDlg")); }, 2,
     {"{disk}Ins.dbf could not be written."},
     [](Shop& s) {
         TForm* claim = s.window("TInsuranceClaimDlg");
         ASSERT_NE(claim, nullptr);
         EXPECT_TRUE(claim->Visible());
         EXPECT_EQ(editOf(claim, "PAT_NAME")->Text(), "DOE, J");
     },
     [](Shop& s) {
         EXPECT_EQ(s.said([&] { Shop::closeBox(s.window("TInsuranceClaimDlg")); }), std::vector<std::string>{});
         EXPECT_EQ(s.window("TInsuranceClaimDlg"), nullptr);
         EXPECT_EQ(s.countWhere("Ins.dbf", "PAT_NAME", "DOE, J"), 1);
     },
     keepOpen,
     [](Shop& s) {
         s.droppedForGood("InsuranceClaimsMenuItem", "TClaimLookupList", "TInsuranceClaimDlg",
                          DataModule1->InsTable, "Ins.dbf", "PAT_NAME", "DOE, J", ClaimRows);
     }},
    {"closing: the schedule with an appointment's save refused", [](Shop& s) { s.changedAppointment(); },
     "schedule.dbf", nullptr, [](Shop& s) { Shop::closeBox(s.schedule()); }, 2,
     {"{disk}Schedule.dbf could not be written."},
     [](Shop& s) {
         ASSERT_NE(s.schedule(), nullptr);
         EXPECT_TRUE(s.schedule()->Visible());
         EXPECT_EQ(s.schedule()->ScheduleTable->FieldByName("NOTE")->AsString(), "Moved to 3 pm");
     },
     [](Shop& s) {
         EXPECT_EQ(s.said([&] { Shop::closeBox(s.schedule()); }), std::vector<std::string>{});
         EXPECT_EQ(s.schedule(), nullptr);
         EXPECT_EQ(s.countWhere("Schedule.dbf", "NOTE", "Moved to 3 pm"), 1);
     },
     keepOpen},
    {"closing: the schedule with a new appointment's save refused",
     [](Shop& s) { s.click("Schedules1"); }, "schedule.dbf",
     [](Shop& s) {
         // The disk fills while the new appointment is typed.
         os::ClearFileFaults();
         s.actOnModal = [&s](TForm& Item) {
             type(editOf(&Item, "NOTE"), "Call back");
             os::FailWritesTo("schedule.dbf", 0, s.error);
         };
         s.schedule()->NewBitBtn->Click();
     },
     [](Shop& s) { Shop::closeBox(s.schedule()); }, 2, {"{disk}Schedule.dbf could not be written."},
     [](Shop& s) {
         ASSERT_NE(s.schedule(), nullptr);
         EXPECT_EQ(s.schedule()->ScheduleTable->FieldByName("NOTE")->AsString(), "Call back");
     },
     [](Shop& s) {
         EXPECT_EQ(s.said([&] { Shop::closeBox(s.schedule()); }), std::vector<std::string>{});
         EXPECT_EQ(s.schedule(), nullptr);
         EXPECT_EQ(s.countWhere("Schedule.dbf", "NOTE", "Call back"), 1);
     },
     keepOpen,
     [](Shop& s) {
         EXPECT_EQ(s.schedule(), nullptr);
         os::ClearFileFaults();
         EXPECT_EQ(s.countWhere("Schedule.dbf", "NOTE", "Call back"), 0);
         EXPECT_EQ(s.countWhere("Schedule.dbf", "DATE", "20260310"), ScheduleDayRows) << "a row left behind";
         EXPECT_EQ(s.said([&] { s.click("Schedules1"); }), std::vector<std::string>{});
         TDataSet* day = s.schedule()->ScheduleTable;
         day->First();
         EXPECT_NE(day->FieldByName("CLIENT")->AsString(), "") << "an empty first line on the day";
     }},
    {"closing: the schedule moved to another day with an appointment's save refused",
     [](Shop& s) { s.changedAppointment(); }, "schedule.dbf", nullptr,
     [](Shop& s) { s.schedule()->KingCalendar1->SetDay(11); }, 2, {"{disk}Schedule.dbf could not be written."},
     [](Shop& s) {
         EXPECT_EQ(s.schedule()->DayLabel->Caption(), "Tuesday, March 10, 2026") << "the day the grid holds";
         TKingCalendar* calendar = s.schedule()->KingCalendar1;
         EXPECT_EQ(calendar->Day(), 10);
         EXPECT_TRUE(calendar->cellOfDay(10) == (TGridCoord{calendar->Col(), calendar->Row()}))
             << "the calendar's cell on the day shown";
         KeepPicture(renderControl(s.schedule()), "refused-schedule-day");
     },
     [](Shop& s) {
         EXPECT_EQ(s.said([&] { s.schedule()->KingCalendar1->SetDay(11); }), std::vector<std::string>{});
         EXPECT_EQ(s.schedule()->DayLabel->Caption(), "Wednesday, March 11, 2026");
     }},
    {"closing: the item window after its save was refused",
     [](Shop& s) { s.typedNewRecord("Items1", "TItemLookupList", "TItemInfoDlg", "DESC", "Wire frame"); },
     "Item.dbf", [](Shop& s) { s.pressOK(s.window("TItemInfoDlg")); },
     [](Shop& s) { Shop::closeBox(s.window("TItemInfoDlg")); }, 2, {"{disk}Item.dbf could not be written."},
     [](Shop& s) {
         TForm* item = s.window("TItemInfoDlg");
         ASSERT_NE(item, nullptr);
         EXPECT_TRUE(item->Visible());
         EXPECT_EQ(editOf(item, "DESC")->Text(), "Wire frame");
     },
     [](Shop& s) {
         EXPECT_EQ(s.said([&] { Shop::closeBox(s.window("TItemInfoDlg")); }), std::vector<std::string>{});
         EXPECT_EQ(s.window("TItemInfoDlg"), nullptr);
         EXPECT_EQ(s.countWhere("Item.dbf", "DESC", "Wire frame"), 1);
     },
     keepOpen,
     [](Shop& s) {
         s.droppedForGood("Items1", "TItemLookupList", "TItemInfoDlg", DataModule1->ItemTable, "Item.dbf", "DESC",
                          "Wire frame", ItemRows + 1);
     }},
    {"closing: a record dialog after its save was refused",
     [](Shop& s) { s.typedNewRecord("Personnel1", "TPersonnelLookupList", "TPersonnelInfoDlg", "NAME", "Dr. Ann"); },
     "Personne.dbf", [](Shop& s) { s.pressOK(s.window("TPersonnelInfoDlg")); },
     [](Shop& s) { Shop::closeBox(s.window("TPersonnelInfoDlg")); }, 2,
     {"{disk}Personne.dbf could not be written."},
     [](Shop& s) {
         TForm* person = s.window("TPersonnelInfoDlg");
         ASSERT_NE(person, nullptr);
         EXPECT_TRUE(person->Visible());
         EXPECT_EQ(editOf(person, "NAME")->Text(), "Dr. Ann");
     },
     [](Shop& s) {
         EXPECT_EQ(s.said([&] { Shop::closeBox(s.window("TPersonnelInfoDlg")); }), std::vector<std::string>{});
         EXPECT_EQ(s.window("TPersonnelInfoDlg"), nullptr);
         EXPECT_EQ(s.countWhere("Personne.dbf", "NAME", "Dr. Ann"), 1);
     },
     keepOpen,
     [](Shop& s) {
         s.droppedForGood("Personnel1", "TPersonnelLookupList", "TPersonnelInfoDlg", DataModule1->PersonnelTable,
                          "Personne.dbf", "NAME", "Dr. Ann", PersonnelRows + 1);
     }},

    // ---- keeping: a list's table whose write is refused, at the record or
    // at its index, keeps each record and its keys together: the change
    // dropped with Yes and a New refused, the next start finds every index
    // matching its table.
    {"keeping: a CPT code refused at its table",
     [](Shop& s) { s.typedNewRecord("CPTCodes1", "TCPTCodeLookupList", "TCPTCodeInfoDlg", "DESC", "Refraction"); },
     "CptCode.dbf", [](Shop& s) { s.pressOK(s.window("TCPTCodeInfoDlg")); },
     [](Shop& s) { Shop::closeBox(s.window("TCPTCodeInfoDlg")); }, 1, {"{disk}CptCode.dbf could not be written."},
     [](Shop& s) { s.droppedThenNewRefused("TCPTCodeInfoDlg", "CPTCodes1", "TCPTCodeLookupList"); },
     [](Shop& s) { s.agreeAtTheNextStart("CptCode.dbf", "DESC", "Refraction"); }},
    {"keeping: a CPT code refused at its index",
     [](Shop& s) { s.typedNewRecord("CPTCodes1", "TCPTCodeLookupList", "TCPTCodeInfoDlg", "DESC", "Refraction"); },
     "CptCode.nsx", [](Shop& s) { s.pressOK(s.window("TCPTCodeInfoDlg")); },
     [](Shop& s) { Shop::closeBox(s.window("TCPTCodeInfoDlg")); }, 1, {"{disk}CptCode.nsx could not be written."},
     [](Shop& s) { s.droppedThenNewRefused("TCPTCodeInfoDlg", "CPTCodes1", "TCPTCodeLookupList"); },
     [](Shop& s) { s.agreeAtTheNextStart("CptCode.dbf", "DESC", "Refraction"); }},
    {"keeping: a diagnosis code refused at its table",
     [](Shop& s) {
         s.typedNewRecord("DiagnosisCodes1", "TDiagCodeLookupList", "TDiagCodeInfoDlg", "DESC", "Hyperopia");
     },
     "DiagCode.dbf", [](Shop& s) { s.pressOK(s.window("TDiagCodeInfoDlg")); },
     [](Shop& s) { Shop::closeBox(s.window("TDiagCodeInfoDlg")); }, 1, {"{disk}DiagCode.dbf could not be written."},
     [](Shop& s) { s.droppedThenNewRefused("TDiagCodeInfoDlg", "DiagnosisCodes1", "TDiagCodeLookupList"); },
     [](Shop& s) { s.agreeAtTheNextStart("DiagCode.dbf", "DESC", "Hyperopia"); }},
    {"keeping: an insurance company refused at its index",
     [](Shop& s) {
         s.typedNewRecord("InsuraceCompanies1", "TInsCompLookupList", "TInsCompInfoDlg", "NAME", "Vision Mutual");
     },
     "InsComp.nsx", [](Shop& s) { s.pressOK(s.window("TInsCompInfoDlg")); },
     [](Shop& s) { Shop::closeBox(s.window("TInsCompInfoDlg")); }, 1, {"{disk}InsComp.nsx could not be written."},
     [](Shop& s) { s.droppedThenNewRefused("TInsCompInfoDlg", "InsuraceCompanies1", "TInsCompLookupList"); },
     [](Shop& s) { s.agreeAtTheNextStart("InsComp.dbf", "NAME", "Vision Mutual"); }},
    {"keeping: a pattern refused at its table",
     [](Shop& s) { s.typedNewRecord("Patterns1", "TPatternLookupList", "TPatternInfoDlg", "DESC", "Round"); },
     "Pattern.dbf", [](Shop& s) { s.pressOK(s.window("TPatternInfoDlg")); },
     [](Shop& s) { Shop::closeBox(s.window("TPatternInfoDlg")); }, 1, {"{disk}Pattern.dbf could not be written."},
     [](Shop& s) { s.droppedThenNewRefused("TPatternInfoDlg", "Patterns1", "TPatternLookupList"); },
     [](Shop& s) { s.agreeAtTheNextStart("Pattern.dbf", "DESC", "Round"); }},
    {"keeping: a person refused at its index",
     [](Shop& s) {
         s.typedNewRecord("Personnel1", "TPersonnelLookupList", "TPersonnelInfoDlg", "RECNAME", "ANN, DR");
     },
     "Personne.nsx", [](Shop& s) { s.pressOK(s.window("TPersonnelInfoDlg")); },
     [](Shop& s) { Shop::closeBox(s.window("TPersonnelInfoDlg")); }, 1, {"{disk}Personne.nsx could not be written."},
     [](Shop& s) { s.droppedThenNewRefused("TPersonnelInfoDlg", "Personnel1", "TPersonnelLookupList"); },
     [](Shop& s) { s.agreeAtTheNextStart("Personne.dbf", "RECNAME", "ANN, DR"); }},
    {"keeping: an item refused at its table",
     [](Shop& s) { s.typedNewRecord("Items1", "TItemLookupList", "TItemInfoDlg", "DESC", "Wire frame"); },
     "Item.dbf", [](Shop& s) { s.pressOK(s.window("TItemInfoDlg")); },
     [](Shop& s) { Shop::closeBox(s.window("TItemInfoDlg")); }, 1, {"{disk}Item.dbf could not be written."},
     [](Shop& s) { s.droppedThenNewRefused("TItemInfoDlg", "Items1", "TItemLookupList"); },
     [](Shop& s) { s.agreeAtTheNextStart("Item.dbf", "DESC", "Wire frame"); }},
    {"keeping: an appointment refused at the schedule's index", [](Shop& s) { s.changedAppointment(); },
     "schedule.nsx", nullptr, [](Shop& s) { Shop::closeBox(s.schedule()); }, 1,
     {"{disk}Schedule.nsx could not be written."}, [](Shop& s) { EXPECT_EQ(s.schedule(), nullptr); },
     [](Shop& s) { s.agreeAtTheNextStart("Schedule.dbf", "NOTE", "Moved to 3 pm"); }},

    // ---- Exit: ends the program or asks once
    {"Exit: the patient's save refused, kept to try again",
     [](Shop& s) {
         s.typedPatient("DOE, JANET");
         s.exitRefusedTwice();
     },
     "Patient.dbf", [](Shop& s) { s.pressOK(s.window("TPatientInfoDlg")); },
     [](Shop& s) { s.click("FileExitItem"); }, 2,
     {"You must close all open forms before closing Quenmark. (PatientInfoDlg}", "Close Quenmark ?",
      "{disk}Patient.dbf could not be written."},
     [](Shop& s) {
         ASSERT_NE(s.main, nullptr);
         auto* patient = s.window<TPatientInfoDlg>("TPatientInfoDlg");
         ASSERT_NE(patient, nullptr);
         EXPECT_TRUE(patient->Visible());
         EXPECT_EQ(patient->RecordNameDBEdit->Text(), "DOE, JANET");
     },
     [](Shop& s) {
         s.said([&] { s.click("FileExitItem"); });
         EXPECT_EQ(s.main, nullptr) << "the program ended";
         EXPECT_EQ(s.countWhere("Patient.dbf", "RECNAME", "DOE, JANET"), 1);
     },
     keepOpen},
    {"Exit: the schedule's appointment refused, let go unsaved",
     [](Shop& s) {
         s.changedAppointment();
         s.exitRefusedTwice();
     },
     "schedule.dbf", nullptr, [](Shop& s) { s.click("FileExitItem"); }, 1,
     {"You must close all open forms before closing Quenmark. (ScheduleDlg}", "Close Quenmark ?",
      "{disk}Schedule.dbf could not be written."},
     [](Shop& s) { EXPECT_EQ(s.main, nullptr) << "the program ended"; },
     [](Shop& s) { EXPECT_EQ(s.countWhere("Schedule.dbf", "NOTE", "Moved to 3 pm"), 0); }},
};

// Each row on each disk, a test of its own.
class EachWindowAfterARefusal : public WindowRefusalTest,
                                public testing::WithParamInterface<std::tuple<TRow, TRefusal>> {};

TEST_P(EachWindowAfterARefusal, IsWholeOrGoneWithOneMessagePerAction) {
    const auto& [row, refusal] = GetParam();
    SCOPED_TRACE(std::string(row.name) + ", " + refusal.name);
    // The row's windows up to the action, the disk refusing.
    const auto arranged = [&](Shop& shop) {
        shop.error = refusal.error;
        if (row.arrange)
            Shop::quietly([&] { row.arrange(shop); });
        os::FailWritesTo(row.refusing, 0, refusal.error);
        if (row.refusedSave) {
            ASSERT_EQ(shop.said([&] { row.refusedSave(shop); }).size(), 1u) << "the save was not refused";
        }
    };
    const auto actionSaysSo = [&](Shop& shop, const std::function<int(const TDialogRequest&)>& Answer) {
        const std::vector<std::string> shown = shop.said([&] { row.action(shop); }, Answer);
        ASSERT_EQ(shown.size(), row.says.size()) << ::testing::PrintToString(shown);
        for (size_t i = 0; i < shown.size(); ++i) {
            std::string expected = row.says[i];
            for (const auto& [mark, words] :
                 {std::pair<std::string, std::string>{"{disk}", shop.disk()},
                  {"{scratch}", "Create Failed. The disk holding temp"}})
                if (expected.rfind(mark, 0) == 0)
                    expected = words + refusal.says + expected.substr(mark.size());
            EXPECT_EQ(shown[i].rfind(expected, 0), 0u) << shown[i];
        }
        EXPECT_EQ(shop.hiddenButAlive(), std::vector<std::string>{});
    };
    {
        Shop shop;
        arranged(shop);
        for (int time = 1; time <= row.times; ++time) {
            SCOPED_TRACE("action " + std::to_string(time));
            actionSaysSo(shop, row.answer);
            row.after(shop);
        }
        os::ClearFileFaults();
        row.withRoom(shop);
        EXPECT_EQ(shop.hiddenButAlive(), std::vector<std::string>{});
    }
    if (row.afterYes) {
        SCOPED_TRACE("after Yes");
        Shop shop;
        arranged(shop);
        actionSaysSo(shop, {});
        row.afterYes(shop);
        EXPECT_EQ(shop.hiddenButAlive(), std::vector<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(WindowRefusalTable, EachWindowAfterARefusal,
                         testing::Combine(testing::ValuesIn(Rows), testing::ValuesIn(Refusals)),
                         [](const testing::TestParamInfo<std::tuple<TRow, TRefusal>>& Info) {
                             return testName(std::get<0>(Info.param).name) + "_on_" +
                                    testName(std::get<1>(Info.param).name);
                         });

// A patient save the full disk refused stays the Patient window's: the
// receipt opens without touching it, and the payment window's patient
// button says once where it waits (and that the payment window closes
// first) and posts nothing; what was typed stays. Once the disk has
// room the window's own OK stores it, and the receipt opens. The clicks are
// a mouse's: the windows take input after every refusal.
TEST_F(WindowRefusalTest, APatientSaveRefusedWaitsInItsWindowAndEveryOtherClickSaysSoOnce) {
    Shop shop;
    TPatientInfoDlg* patient = nullptr;
    Shop::quietly([&] {
        shop.main->Show();
        patient = shop.typedPatient("DOE, JANET");
    });
    os::FailWritesTo("Patient.dbf", 0, ENOSPC);
    ASSERT_EQ(shop.said([&] { mouseClick(patient->OKbtn); }).size(), 1u);

    // The receipt's making leaves the patient table alone: it opens, and closes, saying nothing.
    EXPECT_EQ(shop.said([&] { mouseClick(shop.main->ReceiptSpeedButton); }), std::vector<std::string>{});
    TForm* receipt = shop.window("TReceiptForm");
    ASSERT_NE(receipt, nullptr);
    EXPECT_EQ(shop.said([&] { receipt->Close(); }), std::vector<std::string>{});
    std::vector<std::string> patientButton;
    {
        TDialogScript script;
        script.Answer([&](TForm& Window) {
            auto& payment = dynamic_cast<TPaymentForm&>(Window);
            guardedCall(&payment, [&] { payment.AccountBitBtn->Click(); });
            for (const TDialogRequest& shown : script.Shown())
                if (shown.Kind != TDialogKind::ModalForm)
                    patientButton.push_back(shown.Text);
            payment.SetModalResult(mrCancel);
        });
        script.AnswerRest(Shop::readOrYes);
        shop.click("ReceivePayments1");
        Application->ProcessMessages();
    }
    EXPECT_EQ(patientButton, std::vector<std::string>{PatientWaits});
    EXPECT_EQ(shop.hiddenButAlive(), std::vector<std::string>{});
    EXPECT_EQ(patient->RecordNameDBEdit->Text(), "DOE, JANET");
    EXPECT_EQ(DataModule1->PatientTable->FieldByName("RECNAME")->AsString(), "DOE, JANET");
    EXPECT_EQ(shop.countWhere("Patient.dbf", "RECNAME", "DOE, JANET"), 0) << "posted behind the window's back";

    os::ClearFileFaults();
    EXPECT_EQ(shop.said([&] { mouseClick(patient->OKbtn); }), std::vector<std::string>{});
    EXPECT_EQ(shop.countWhere("Patient.dbf", "RECNAME", "DOE, JANET"), 1);
    EXPECT_EQ(shop.said([&] { mouseClick(shop.main->ReceiptSpeedButton); }), std::vector<std::string>{});
    EXPECT_NE(shop.window("TReceiptForm"), nullptr);
}

// A list's index file that refuses every write for good: each save of the
// list, one after another (New, a record's OK, Delete), is refused in words
// naming the disk, and none is said done; with room, the next start finds
// every tag listing exactly the table's records, and nothing refused stored.
TEST_F(WindowRefusalTest, AListsIndexRefusingForGoodRefusesEverySaveInWords) {
    struct List {
        const char* menuItem;
        const char* listClass;
        const char* infoClass;
        const char* index;
        const char* table;
        const char* field;
    };
    const List lists[] = {
        {"Items1", "TItemLookupList", "TItemInfoDlg", "Item.nsx", "Item.dbf", "DESC"},
        {"Personnel1", "TPersonnelLookupList", "TPersonnelInfoDlg", "Personne.nsx", "Personne.dbf", "NAME"},
    };
    // From the first write on (the mark of the first save refused), or from
    // the second (its keys refused, as when the file cannot grow).
    for (const List& l : lists)
        for (const auto& [from, error] : {std::pair{1, ENOSPC}, {1, EIO}, {2, ENOSPC}, {2, EIO}}) {
            SCOPED_TRACE(std::string(l.table) + ", " + std::strerror(error) + " from write " + std::to_string(from));
            Shop shop;
            shop.error = error;
            const int rows = shop.rows(l.table, l.field);
            Shop::quietly([&] { shop.click(l.menuItem); });
            os::FailWritesTo(l.index, from, error);
            // Each save: what it said, every message naming the disk.
            const auto refusedInWords = [&](const char* save, const std::function<void()>& Action) {
                SCOPED_TRACE(save);
                const std::vector<std::string> shown = shop.said(Action);
                ASSERT_FALSE(shown.empty()) << "taken without a word";
                EXPECT_EQ(shown.back().rfind(shop.disk(), 0), 0u) << shown.back();
            };
            const auto list = [&] { return shop.window<TLookupListForm>(l.listClass); };
            for (int round = 1; round <= 2; ++round) {
                refusedInWords("New", [&] { list()->NewButton->Click(); });
                refusedInWords("Edit's OK", [&] {
                    list()->EditButton->Click();
                    type(editOf(shop.window(l.infoClass), l.field), "Refused " + std::to_string(round));
                    shop.pressOK(shop.window(l.infoClass));
                });
                // The window keeps its typing; closed, its change dropped.
                if (TForm* info = shop.window(l.infoClass))
                    Shop::quietly([&] { Shop::closeBox(info); });
                ASSERT_EQ(shop.window(l.infoClass), nullptr);
                refusedInWords("Delete", [&] { list()->DeleteButton->Click(); });
            }
            os::ClearFileFaults();
            EXPECT_EQ(shop.rows(l.table, l.field), rows) << "a refused record stored";
            for (const char* refused : {"Refused 1", "Refused 2"})
                EXPECT_EQ(shop.countWhere(l.table, l.field, refused), 0);
            shop.agreeAtTheNextStart(l.table, l.field, "Refused 1");
        }
}

// The Items list's New, whichever of its writes the disk refuses first, at
// the table or its index: refused in words, and no blank item is left in the
// table or its tags; once it goes through, it stores one new item.
TEST_F(WindowRefusalTest, ARefusedItemNewLeavesNoBlankItem) {
    for (const char* file : {"Item.dbf", "Item.nsx"})
        for (int from = 1;; ++from) {
            ASSERT_LE(from, 10) << "the New never went through";
            SCOPED_TRACE(std::string(file) + " from write " + std::to_string(from));
            Shop shop;
            Shop::quietly([&] { shop.click("Items1"); });
            os::FailWritesTo(file, from, ENOSPC);
            const std::vector<std::string> shown =
                shop.said([&] { shop.window<TLookupListForm>("TItemLookupList")->NewButton->Click(); });
            os::ClearFileFaults();
            EXPECT_EQ(shop.countWhere("Item.dbf", "ID", ""), 0) << "a blank item left";
            if (shown.empty()) {
                EXPECT_EQ(shop.countWhere("Item.dbf", "ID", "<new>"), 1);
                break;
            }
            EXPECT_EQ(shown.back().rfind(shop.disk(), 0), 0u) << shown.back();
            EXPECT_EQ(shop.rows("Item.dbf", "ID"), ItemRows);
            shop.agreeAtTheNextStart("Item.dbf", "ID", "<new>");
        }
}

}  // namespace

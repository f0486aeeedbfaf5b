// The patient record form on the fixture company: opening makes the last
// exam current, the exam numbering, "Indexed as", storing with the full-text
// key, the modal Recall, one form following the shared cursor, a locked
// patient refused, a patient looked at while the disk refuses its files,
// and the pictures of every page.
#include <QApplication>
#include <QMouseEvent>
#include <QTabBar>
#include <QTabWidget>

#include <cerrno>
#include <stdexcept>

#include "PatientFormSupport.h"
#include "app/LookupList.h"
#include "app/LookupListMembers.h"
#include "controls/DBKing.h"
#include "controls/qmdblook.h"
#include "os/FileIo.h"
#include "patients/ExamDlg.h"
#include "patients/LabelRowCol.h"
#include "patients/PatientNotes.h"
#include "support/ChildProcess.h"
#include "ui/ComCtrls.h"
#include "ui/DBCtrls.h"
#include "ui/DialogResponder.h"
#include "ui/ExtCtrls.h"
#include "ui/Forms.h"
#include "ui/Mask.h"
#include "ui/Menus.h"
#include "ui/StdCtrls.h"

namespace {

// The data-aware edit of a column on the form.
TDBEdit* EditOf(TForm* Form, const std::string& Column) {
    // Scans the form's components in order and returns the first TDBEdit bound to the column. A
    // missing edit records a non-fatal failure and yields nullptr, so tests that must not go on
    // ASSERT on the result first.
    for (int i = 0; i < Form->ComponentCount(); ++i)
        if (auto* edit = dynamic_cast<TDBEdit*>(Form->Components(i)); edit && edit->DataField() == Column)
            return edit;
    ADD_FAILURE() << "no edit of " << Column;
    return nullptr;
}

// A modal form answered by acting on it, then closed with OK.
TDialogAnswer Ok(std::function<void(TForm&)> Act) {
    // The dialog script runs Act on the shown form, then closes it with mrOk.
    TDialogAnswer answer;
    answer.Result = mrOk;
    answer.Act = std::move(Act);
    return answer;
}

// Presses and releases the mouse on a tab; true when the page changed.
bool ClickTab(TPatientInfoDlg* Form, int Index) {
    // The page control's handle is a QTabWidget, so the click goes to its tab bar, at the centre
    // of the tab's rectangle.
    QTabBar* bar = static_cast<QTabWidget*>(Form->PageControl1->Handle())->tabBar();
    QPointF at = bar->tabRect(Index).center();
    // Press, then release, each sent synchronously; the release carries no held buttons. The
    // result only compares the active index afterwards, so a click on the page already active also
    // gives true.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, bar->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &event);
    }
    return Form->PageControl1->ActivePageIndex() == Index;
}

TEST_F(PatientFormTest, PagesCaptionsAndButtonBarAreAsThePatientRecordHasThem) {
    open();
    moveTo(1);
    TPatientInfoDlg* form = openForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Caption(), "DOE, JANE");
    std::vector<std::string> captions;
    for (int i = 0; i < form->PageControl1->PageCount(); ++i)
        captions.push_back(form->PageControl1->Pages(i)->Caption());
    EXPECT_EQ(captions, (std::vector<std::string>{"Patient Information", "Patient Insurance", "Insured", "Carrier",
                                                  "Other Insured", "Exam/Diagnosis/Rx"}));
    // OK and Recall both close a modal form with mrOk. Apply starts disabled until a key is
    // released on the form, as the Apply test shows.
    EXPECT_EQ(form->OKbtn->ModalResult(), mrOk);
    EXPECT_EQ(form->RecallBtn->ModalResult(), mrOk);
    EXPECT_FALSE(form->ApplyBtn->Enabled());
    for (TBitBtn* hidden : {form->CancelBtn, form->NewClaimBitBtn, form->HistoryBitBtn}) {
        EXPECT_FALSE(hidden->Visible());
        EXPECT_FALSE(hidden->Enabled());
    }
    EXPECT_EQ(form->PatientInformation1->Caption(), "Patient &Exam");
    EXPECT_EQ(form->ChartLabel1->Caption(), "Chart &Label");
    // Input limits where the form sets them, the column's width elsewhere.
    struct Limit {
        const char* Column;
        int MaxLength;
        bool Upper;
    };
    // INS_NAME's 27 is also the cut the OK test finds when it pastes 40 characters.
    for (const Limit& l : {Limit{"INS_NAME", 27, false}, {"INS_PHONE", 13, false}, {"INS_STATE", 2, true},
                           {"CAR_CITY", 32, false}, {"OTH_POLICY", 15, false}, {"STATE", 2, true},
                           {"COND_STATE", 2, true}, {"DPD_TOT", 3, false}, {"NPD_L", 3, false}}) {
        TDBEdit* edit = EditOf(form, l.Column);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->MaxLength(), l.MaxLength) << l.Column;
        EXPECT_EQ(edit->CharCase() == ecUpperCase, l.Upper) << l.Column;
    }
    // The two check boxes store different texts: Y and N for billing the insurer, True for
    // accepting assignment.
    EXPECT_EQ(form->BillInsurDBCheckBox->ValueChecked(), "Y");
    EXPECT_EQ(form->BillInsurDBCheckBox->ValueUnchecked(), "N");
    EXPECT_EQ(form->AcptAssignDBCheckBox->ValueChecked(), "True");
    EXPECT_TRUE(form->BillInsurDBCheckBox->Checked());
    EXPECT_FALSE(form->HospitalizationGroupBox->Visible());
    // Every date edit drops down the form's one calendar pop-up.
    int dateEdits = 0;
    for (int i = 0; i < form->ComponentCount(); ++i)
        if (auto* date = dynamic_cast<TDBKingDlg*>(form->Components(i))) {
            ++dateEdits;
            EXPECT_EQ(date->KingPopup(), form->KingPopup1) << date->DataField();
        }
    // Twelve date edits, each dropping down the same KingPopup1.
    EXPECT_EQ(dateEdits, 12);
    form->Close();
}

TEST_F(PatientFormTest, OpeningMakesThePatientsLastExamCurrent) {
    open();
    struct Case {
        int Patient;
        int Incident;
        int Exams;
    };
    // Patient 1's last exam is 7, of 3 exams, and patient 2's is 5; patient 3 has none, so its
    // stamp and current exam become 0.
    for (const Case& c : {Case{1, 7, 3}, {2, 5, 3}, {3, 0, 0}}) {
        SCOPED_TRACE(c.Patient);
        moveTo(c.Patient);
        TPatientInfoDlg* form = openForm();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(patients()->FieldByName("INCIDENT")->AsInteger(), c.Incident);
        EXPECT_EQ(examID(), c.Incident);
        EXPECT_EQ(module->IncidentXbase->Count(), c.Exams) << "the scope holds this patient's exams only";
        form->Close();
        // Lets the closing form finish before the next patient is opened.
        Application->ProcessMessages();
    }
    // Stored, not only shown.
    EXPECT_EQ(column("Patient.dbf", "INCIDENT"), (std::vector<std::string>{"7", "5", "0"}));
}

TEST_F(PatientFormTest, ANewExamTakesTheNumberAfterTheLastAndBecomesCurrent) {
    // Patient 4 gets a single exam numbered 9999, the highest, so its next exam is refused.
    CompanyFixture::AppendRows(company.DataDirectory(), "Patient.dbf",
                               {{{"ID", "4"}, {"RECNAME", "FULL, EXAMS"}}});
    CompanyFixture::AppendRows(company.DataDirectory(), "Incident.dbf", {{{"ACCOUNT", "4"}, {"ID", "9999"}}});
    {
        // The full-text index Patient.ia must hold the appended patient's name too; the assertion
        // expects Add to give 4, the appended record's number.
        TFts fts(nullptr);
        ASSERT_EQ(fts.Open(company.File("Patient.ia"), 20, 0), 0);
        ASSERT_EQ(fts.Add("FULL, EXAMS"), 4);
        fts.Close();
    }
    open();
    struct Case {
        int Patient;
        int NewExam;  // 0: refused
        const char* Message;
    };
    const Case cases[] = {
        {2, 6, nullptr},  // after 1, 2 and 5: gaps are kept
        {3, 1, nullptr},  // no exam yet
        {4, 0, "This patient has reached exam number 9999, the highest an exam can have; no new exam was created."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Patient);
        moveTo(c.Patient);
        TPatientInfoDlg* form = openForm();
        ASSERT_NE(form, nullptr);
        // Counted from the file, so a refused exam shows as no new row.
        const size_t examsBefore = column("Incident.dbf", "ID").size();
        TDialogScript script;
        // Only the refused case shows a message, so only it gets an answer.
        if (c.Message)
            script.Answer(mrOk);
        form->NewIncidentBitBtn->Click();
        if (c.Message) {
            ASSERT_EQ(script.Shown().size(), 1u);
            EXPECT_EQ(script.Shown()[0].Text, c.Message);
            EXPECT_EQ(column("Incident.dbf", "ID").size(), examsBefore);
        } else {
            EXPECT_EQ(examID(), c.NewExam);
            EXPECT_EQ(exams()->FieldByName("ACCOUNT")->AsInteger(), c.Patient);
            EXPECT_EQ(patients()->FieldByName("INCIDENT")->AsInteger(), c.NewExam);
            EXPECT_EQ(form->IncidentDBLookupCombo->Text(), std::to_string(c.NewExam));
        }
        form->Close();
        Application->ProcessMessages();
    }
    // Patient 1 is never opened here and keeps its stored 0. Patients 2 and 3 take their new
    // exams, 6 and 1, and patient 4 its last, 9999.
    EXPECT_EQ(column("Patient.dbf", "INCIDENT"), (std::vector<std::string>{"0", "6", "1", "9999"}));
}

TEST_F(PatientFormTest, APatientWithoutAccountGetsNoExam) {
    open();
    moveTo(3);
    TPatientInfoDlg* form = openForm();
    // With the account zeroed in the record being edited, the click is refused with a message and
    // no exam row is added.
    patients()->FieldByName("ID")->SetAsFloat(0);
    const size_t examsBefore = column("Incident.dbf", "ID").size();
    TDialogScript script;
    script.Answer(mrOk);
    form->NewIncidentBitBtn->Click();
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Shown()[0].Text,
              "You must assign a Patient Account Number before you can create a new incident.");
    EXPECT_EQ(column("Incident.dbf", "ID").size(), examsBefore);
    // Cancel drops the zeroed ID before the form closes.
    patients()->Cancel();
    form->Close();
}

TEST_F(PatientFormTest, ANewPatientOpensInIndexedAsAndNoOtherPageCanBeChosen) {
    open();
    patients()->Append();  // the module numbers it and names it "<new>"
    TPatientInfoDlg* form = openForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Caption(), "<new>");
    EXPECT_EQ(form->ActiveControl(), form->RecordNameDBEdit);
    // Pages 1 to 5 cannot be chosen while the name is still the placeholder, so the patient page
    // stays active.
    for (int page = 1; page < form->PageControl1->PageCount(); ++page)
        EXPECT_FALSE(ClickTab(form, page)) << page;
    EXPECT_EQ(form->PageControl1->ActivePage(), form->PatientTabSheet);

    TDialogScript script;
    script.Answer(mrOk);
    // The exit handler is called directly, as leaving the edit would call it, while the name is
    // still "<new>".
    form->RecordNameDBEditExit(form);
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Shown()[0].Text, "You must complete the \"Indexed As\" field with a valid patient name "
                                      "(lastname, firstname) to continue.");

    form->RecordNameDBEdit->SetText("NEWMAN, ALMA");
    // Once a name is set, the last page can be chosen, and OK stores the new row at the end of
    // Patient.dbf.
    EXPECT_TRUE(ClickTab(form, 5));
    form->OKbtn->Click();
    Application->ProcessMessages();
    EXPECT_EQ(column("Patient.dbf", "RECNAME").back(), "NEWMAN, ALMA");
}

TEST_F(PatientFormTest, IndexedAsLeftEmptyGetsTheOldNameBackStored) {
    open();
    moveTo(2);
    TPatientInfoDlg* form = openForm();
    // Enter is called first so the form holds the old name to put back when the blank one is
    // refused on exit.
    form->RecordNameDBEditEnter(form);
    form->RecordNameDBEdit->SetText("   ");
    // Blanks count as empty: no other page can be chosen while they stand.
    EXPECT_FALSE(ClickTab(form, 1));
    TDialogScript script;
    script.Answer(mrOk);
    form->RecordNameDBEditExit(form);
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Shown()[0].Text, "\"Indexed As\" field cannot be empty!");
    // The old name is put back in the edit while the record stays in edit. The file still holds
    // that name at record 2, index 1.
    EXPECT_EQ(form->RecordNameDBEdit->Text(), "ROE, RICHARD");
    EXPECT_EQ(patients()->State(), dsEdit);
    EXPECT_EQ(column("Patient.dbf", "RECNAME")[1], "ROE, RICHARD");
    EXPECT_TRUE(ClickTab(form, 1));
    form->Close();
}

TEST_F(PatientFormTest, OkStoresTheAddressAndTheFullTextKeyFollowsIt) {
    open();
    moveTo(1);
    // Before the store, ELM finds only patient 1.
    ASSERT_EQ(fullTextMatches("ELM"), std::vector<int>{1});
    TPatientInfoDlg* form = openForm();
    EditOf(form, "ADDR")->SetText("77 Birch Road");
    // Lower-case states are stored in capitals; pastes past the limit are cut.
    form->StateDBEdit->SetText("ny");
    EditOf(form, "INS_NAME")->SetText(std::string(40, 'X'));
    form->OKbtn->Click();
    Application->ProcessMessages();
    EXPECT_TRUE(shownForms().empty());
    EXPECT_EQ(column("Patient.dbf", "ADDR")[0], "77 Birch Road");
    EXPECT_EQ(column("Patient.dbf", "STATE")[0], "NY");
    // 27 characters of the 40 pasted, the INS_NAME limit set on the form.
    EXPECT_EQ(column("Patient.dbf", "INS_NAME")[0], std::string(27, 'X'));
    // The new street's word is found and the old one no longer is, so the store replaces the
    // record's keys rather than only adding.
    EXPECT_EQ(fullTextMatches("BIRCH"), std::vector<int>{1});
    EXPECT_TRUE(fullTextMatches("ELM").empty());
}

TEST_F(PatientFormTest, ADateThatDoesNotConvertKeepsTheFormOpenAndTheStoredDate) {
    open();
    moveTo(1);
    TPatientInfoDlg* form = openForm();
    form->BirthDateDBKingDlg->SetText("13/45/1970");
    // The failed conversion throws out of the click; the form stays shown, and the stored birth
    // date is unchanged.
    EXPECT_ANY_THROW(form->OKbtn->Click());
    Application->ProcessMessages();
    EXPECT_EQ(shownForms(), std::vector<TPatientInfoDlg*>{form});
    EXPECT_EQ(column("Patient.dbf", "BIRTHDATE")[0], "19700315");
    // A two-digit year lands in the hundred years that end 19 years from now.
    form->BirthDateDBKingDlg->SetText("03/15/75");
    form->OKbtn->Click();
    Application->ProcessMessages();
    EXPECT_EQ(column("Patient.dbf", "BIRTHDATE")[0], "19750315");
}

TEST_F(PatientFormTest, ApplyStoresWithoutClosingAndAKeyEnablesItAgain) {
    open();
    moveTo(3);
    TPatientInfoDlg* form = openForm();
    EditOf(form, "ADDR")->SetText("1 Quill Court");
    // Releasing any key on the form enables Apply; Apply then stores, disables itself and leaves
    // the form open.
    Word key = 'A';
    form->FormKeyUp(form, key, {});
    EXPECT_TRUE(form->ApplyBtn->Enabled());
    form->ApplyBtn->Click();
    EXPECT_FALSE(form->ApplyBtn->Enabled());
    EXPECT_TRUE(form->Visible());
    EXPECT_EQ(column("Patient.dbf", "ADDR")[2], "1 Quill Court");
    // Apply updates the full-text key as OK does.
    EXPECT_EQ(fullTextMatches("QUILL"), std::vector<int>{3});
    form->Close();
}

// A full-text index gone or cut short while the company is open: the next
// store builds it again, quietly, with every key on its record.
TEST_F(PatientFormTest, AFullTextIndexGoneOrCutShortIsBuiltAgainByTheNextStore) {
    open();
    const struct {
        const char* damage;
        int patient;
        const char* street;
        const char* word;
    } cases[] = {{"missing", 1, "5 Pine Way", "PINE"}, {"cut short", 2, "9 Larch Lane", "LARCH"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damage);
        // The second case runs after the first has rebuilt the index, so each kind of damage is
        // met once.
        const std::string index = company.File("Patient.ia");
        // Missing means the file is deleted; cut short means 1000 bytes are taken off its end.
        if (std::string(c.damage) == "missing")
            std::filesystem::remove(index);
        else
            std::filesystem::resize_file(index, std::filesystem::file_size(index) - 1000);
        moveTo(c.patient);
        TPatientInfoDlg* form = openForm();
        EditOf(form, "ADDR")->SetText(c.street);
        // No answers are queued: the rebuild is expected to show no dialog.
        TDialogScript quiet;
        form->OKbtn->Click();
        Application->ProcessMessages();
        EXPECT_EQ(column("Patient.dbf", "ADDR")[c.patient - 1], c.street);
        EXPECT_EQ(fullTextMatches(c.word), std::vector<int>{c.patient});
        // DOE still finds patient 1, so keys of records not stored here come back in the rebuild
        // too.
        EXPECT_EQ(fullTextMatches("DOE"), std::vector<int>{1});
    }
}

TEST_F(PatientFormTest, RecallOnAModalFormClosesItAfterTheRecallList) {
    open();
    moveTo(1);
    TDialogScript script;
    std::string shownWhileModal;
    // The first answer is the modal patient form itself: the city is changed, then Recall is
    // pressed from inside its modal run.
    script.Answer([&](TForm& form) {
        auto& patient = dynamic_cast<TPatientInfoDlg&>(form);
        EditOf(&patient, "CITY")->SetText("Ogden");
        patient.RecallBtn->Click();
    });
    script.Answer(mrOk);  // the recall list
    openForm(osModal);
    Application->ProcessMessages();
    // Two forms were shown: the patient form, then the recall list, whose caption carries the
    // patient's name.
    ASSERT_EQ(script.Shown().size(), 2u);
    EXPECT_EQ(script.Shown()[1].Caption, "Patient Recall - DOE, JANE");
    // Once the list closes, Recall closes the modal form, and the typed city is stored.
    EXPECT_TRUE(shownForms().empty());
    EXPECT_EQ(column("Patient.dbf", "CITY")[0], "Ogden");

    // A modeless one stays open.
    TPatientInfoDlg* form = openForm();
    script.Answer(mrOk);
    // With a modeless form, Recall shows the list, takes its one answer, and leaves the patient
    // form as the only one shown.
    form->RecallBtn->Click();
    Application->ProcessMessages();
    EXPECT_EQ(shownForms(), std::vector<TPatientInfoDlg*>{form});
    form->Close();
}

TEST_F(PatientFormTest, ExamAndPatientNotesAreDistinctMemos) {
    open();
    moveTo(1);
    TPatientInfoDlg* form = openForm();
    TDialogScript script;
    // Patient notes belong to the patient record. Exam notes, opened by BitBtn1 with the exam in
    // edit, belong to the current exam.
    script.Answer(Ok([](TForm& notes) {
                       EXPECT_EQ(notes.Caption(), "Patient Notes");
                       dynamic_cast<TPatientNotesDlg&>(notes).DBMemo1->Lines()->SetText("Prefers mornings");
                   }));
    form->NoteBtn->Click();
    exams()->Edit();
    script.Answer(Ok([](TForm& notes) {
                       EXPECT_EQ(notes.Caption(), "Exam Notes");
                       auto& memo = *dynamic_cast<TExamNotesDlg&>(notes).DBMemo1;
                       EXPECT_EQ(memo.MaxLength(), 4000);
                       memo.Lines()->SetText("Dilated both eyes");
                   }));
    form->BitBtn1->Click();
    form->OKbtn->Click();
    Application->ProcessMessages();
    // Refresh rereads both tables so the checks read what OK stored; each memo comes back with a
    // CRLF after its one line.
    patients()->Refresh();
    exams()->Refresh();
    EXPECT_EQ(patientText("NOTE"), "Prefers mornings\r\n");
    EXPECT_EQ(examID(), 7);
    EXPECT_EQ(exams()->FieldByName("NOTE")->AsString(), "Dilated both eyes\r\n");
    // GoTop reaches exam 1, which has no note, so the text went to exam 7 only.
    module->IncidentXbase->GoTop();
    EXPECT_EQ(exams()->FieldByName("NOTE")->AsString(), "") << "exam 1 has none";
}

TEST_F(PatientFormTest, TheFormFollowsTheCursorToAnotherPatient) {
    open();
    moveTo(1);
    TPatientInfoDlg* form = openForm();
    moveTo(2);  // a list behind the form moves the shared cursor
    Application->ProcessMessages();
    ASSERT_EQ(shownForms(), std::vector<TPatientInfoDlg*>{form});
    EXPECT_EQ(form->Caption(), "ROE, RICHARD");
    // Following patient 2 moves the exam scope too: current exam 5 of 3 exams, and the form puts
    // the new patient in edit.
    EXPECT_EQ(examID(), 5);
    EXPECT_EQ(module->IncidentXbase->Count(), 3);
    EXPECT_EQ(patients()->State(), dsEdit);
    // Typed, it keeps its patient: a move that no command of its own makes
    // is refused in words, and nothing is stored.
    EditOf(form, "ADDR")->SetText("8 Cedar Close");
    // moveTo is expected to throw, so reaching the next line means the cursor moved.
    try {
        moveTo(1);
        ADD_FAILURE() << "the move was made";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Save or cancel the change in the ROE, RICHARD window first.");
    }
    Application->ProcessMessages();
    EXPECT_EQ(form->Caption(), "ROE, RICHARD");
    EXPECT_EQ(EditOf(form, "ADDR")->Text(), "8 Cedar Close");
    // The typed street is neither stored nor in the full-text index.
    EXPECT_TRUE(fullTextMatches("CEDAR").empty());

    // The form's own command still works on its patient: the new exam is 6, after 1, 2 and 5, on
    // account 2.
    form->NewIncidentBitBtn->Click();
    EXPECT_EQ(examID(), 6);
    EXPECT_EQ(exams()->FieldByName("ACCOUNT")->AsInteger(), 2);
    form->Close();
    Application->ProcessMessages();
    // Closing stores the stamps: patient 2 now has 6, and patient 1 keeps its 7.
    EXPECT_EQ(column("Patient.dbf", "INCIDENT"), (std::vector<std::string>{"7", "6", "0"}));
}

TEST_F(PatientFormTest, OneFormAtATimeAndAModalOpeningClosesTheModelessOne) {
    open();
    moveTo(1);
    TPatientInfoDlg* first = openForm();
    // A second modeless opening shows no second form, so the first stays the only one.
    openForm();
    Application->ProcessMessages();
    EXPECT_EQ(shownForms(), std::vector<TPatientInfoDlg*>{first});

    EditOf(first, "CITY")->SetText("Dover");
    TDialogScript script;
    bool firstGone = false;
    // Inside the modal run, once pending messages are handled, only the modal form may be shown,
    // because the modeless one has closed.
    script.Answer(Ok([&](TForm& modal) {
                       Application->ProcessMessages();
                       firstGone = shownForms() ==
                                   std::vector<TPatientInfoDlg*>{dynamic_cast<TPatientInfoDlg*>(&modal)};
                   }));
    openForm(osModal);
    Application->ProcessMessages();
    EXPECT_TRUE(firstGone);
    EXPECT_TRUE(shownForms().empty());
    // The modeless form's typed city was stored when it closed, not dropped.
    EXPECT_EQ(column("Patient.dbf", "CITY")[0], "Dover");
}

TEST_F(PatientFormTest, APatientLockedByAnotherWorkstationIsNotOpened) {
    RUN_OFFSCREEN_TO_FORK();
    const std::string path = company.File("Patient.dbf");
    // In a child process, opens Patient.dbf shared with the NSX driver and locks record 2. It then
    // Sends and waits on Receive, which holds the lock until the parent has tried.
    ChildProcess other([&](ChildProcess& self) {
        if (xb_Use(path.c_str(), "", XB_SHARED, XB_DRIVER_NSX) == 0 || !xb_Rlock(2))
            throw std::runtime_error("cannot hold the record");
        self.Send();
        self.Receive();
    });
    // Waits until the child holds the lock; false means the child could not take it.
    ASSERT_TRUE(other.Receive());
    open();
    moveTo(2);
    const std::string before = fileBytes("Patient.dbf");
    TDialogScript script;
    script.Answer(mrOk);
    openForm();
    Application->ProcessMessages();
    // Releases the child, which then exits with 0; calling Wait before this Send would block.
    other.Send();
    EXPECT_EQ(other.Wait(), 0);
    ASSERT_EQ(script.Shown().size(), 1u);
    // One refusal message, no form shown, and Patient.dbf byte for byte as before.
    EXPECT_EQ(script.Shown()[0].Text, "This record currently locked by another user!");
    EXPECT_TRUE(shownForms().empty());
    EXPECT_EQ(fileBytes("Patient.dbf"), before);
}

TEST_F(PatientFormTest, MovingOntoALockedPatientClosesTheFormWithoutWriting) {
    RUN_OFFSCREEN_TO_FORK();
    const std::string path = company.File("Patient.dbf");
    ChildProcess other([&](ChildProcess& self) {
        if (xb_Use(path.c_str(), "", XB_SHARED, XB_DRIVER_NSX) == 0 || !xb_Rlock(2))
            throw std::runtime_error("cannot hold the record");
        self.Send();
        self.Receive();
    });
    ASSERT_TRUE(other.Receive());
    open();
    moveTo(1);
    TPatientInfoDlg* form = openForm();
    ASSERT_NE(form, nullptr);
    TDialogScript script;
    script.Answer(mrOk);
    // Moving the open form onto the locked patient 2 shows the refusal and closes the form.
    moveTo(2);
    Application->ProcessMessages();
    Application->ProcessMessages();
    other.Send();
    EXPECT_EQ(other.Wait(), 0);
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Shown()[0].Text, "This record currently locked by another user!");
    EXPECT_TRUE(shownForms().empty());
    // Patient 2's stamp stays 0 in the file, although its last exam is 5.
    EXPECT_EQ(column("Patient.dbf", "INCIDENT")[1], "0") << "nothing written to the locked one";
}

TEST_F(PatientFormTest, TheOtherInsuredGroupFollowsOtherIns) {
    open();
    moveTo(1);
    TPatientInfoDlg* form = openForm();
    // Patient 1's OTHER_INS is false, so the group starts disabled.
    EXPECT_FALSE(form->OtherInsuredGroupBox->Enabled());
    // Setting the field directly enables the group, and the radio group shows the stored text
    // True.
    patients()->FieldByName("OTHER_INS")->SetAsBoolean(true);
    EXPECT_EQ(form->OtherPlanDBRadioGroup->Value(), "True");
    EXPECT_TRUE(form->OtherInsuredGroupBox->Enabled());
    moveTo(2);
    Application->ProcessMessages();
    EXPECT_TRUE(form->OtherInsuredGroupBox->Enabled()) << "Richard Roe has another plan";
    form->Close();
}

TEST_F(PatientFormTest, DiagnosisCaptionsAndTheAccidentState) {
    open();
    moveTo(1);
    TPatientInfoDlg* form = openForm();
    exams()->Edit();
    exams()->FieldByName("DIAG2")->SetAsString("367.4");
    // The diagnosis code table is positioned on the code before DiagnosisChange reads its
    // description; index 1 is the second label, the one for DIAG2.
    module->DiagCodeTable->SetIndexName("ID");
    module->DiagCodeXbase->Seek("367.4");
    form->DiagnosisChange(1);
    EXPECT_EQ(form->DiagnosisLabels[1]->Caption(), "Presbyopia");
    exams()->FieldByName("DIAG2")->SetAsString("");
    form->DiagnosisChange(1);
    // An empty code clears the caption.
    EXPECT_EQ(form->DiagnosisLabels[1]->Caption(), "");

    // Starts enabled, whatever the record holds.
    EXPECT_TRUE(form->CondStateDBEdit->Enabled());
    form->CondAutoAccidentDBCheckBox->SetChecked(false);
    // MouseUp reads the box after the click, so unchecked disables the state edit.
    form->CondAutoAccidentDBCheckBoxMouseUp(form, mbLeft, {}, 0, 0);
    EXPECT_FALSE(form->CondStateDBEdit->Enabled());
    char key = ' ';
    form->CondAutoAccidentDBCheckBoxKeyPress(form, key);  // about to become checked
    EXPECT_TRUE(form->CondStateDBEdit->Enabled());
    form->Close();
}

TEST_F(PatientFormTest, AnAccountReadingZeroCancelsThePendingChanges) {
    open();
    moveTo(3);
    TPatientInfoDlg* form = openForm();
    EditOf(form, "ADDR")->SetText("2 Gone Street");
    // An account of 0 on leaving the account edit cancels every pending change of the record, the
    // typed street included; the ID reads 3 again.
    patients()->FieldByName("ID")->SetAsFloat(0);
    TDialogScript script;
    script.Answer(mrOk);
    form->AccountDBEditExit(form);
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Shown()[0].Text, "Account Number cannot be empty");
    EXPECT_EQ(patients()->State(), dsBrowse);
    EXPECT_EQ(patientText("ID"), "3");
    form->Close();
    Application->ProcessMessages();
    // Closing afterwards stores nothing, so the fixture's street stays.
    EXPECT_EQ(column("Patient.dbf", "ADDR")[2], "9 Raven Lane");
}

TEST_F(PatientFormTest, AChangedExamIsPostedBeforeTheSelectorDropsDown) {
    open();
    moveTo(1);
    TPatientInfoDlg* form = openForm();
    exams()->Edit();
    exams()->FieldByName("COMPLAINT")->SetAsString("Itchy eyes");
    // The drop-down handler posts the changed exam, so the file holds it at record 3, index 2,
    // before any choice is made.
    form->IncidentDBLookupComboDropDown(form);
    EXPECT_EQ(exams()->State(), dsBrowse);
    EXPECT_EQ(column("Incident.dbf", "COMPLAINT")[2], "Itchy eyes");
    form->Close();
}

TEST_F(PatientFormTest, ChoosingAnotherExamMakesItCurrent) {
    open();
    moveTo(1);
    TPatientInfoDlg* form = openForm();
    form->PageControl1->SetActivePage(form->IncidentTabSheet);
    form->IncidentDBLookupCombo->SetFocus();
    exams()->Edit();
    exams()->FieldByName("COMPLAINT")->SetAsString("Annual exam, dilated");
    // Alt+Down drops the list down. Up from exam 7 reaches exam 2, and Return chooses it.
    form->IncidentDBLookupCombo->SendKey(VK_DOWN, {ssAlt});
    ASSERT_TRUE(form->IncidentDBLookupCombo->DroppedDown());
    EXPECT_EQ(column("Incident.dbf", "COMPLAINT")[2], "Annual exam, dilated") << "posted before dropping down";
    form->IncidentDBLookupCombo->SendKey(VK_UP);
    form->IncidentDBLookupCombo->SendKey(VK_RETURN);
    // The choice becomes both the patient's stamp and the current exam, and the page shows exam
    // 2's complaint.
    EXPECT_EQ(patients()->FieldByName("INCIDENT")->AsInteger(), 2);
    EXPECT_EQ(examID(), 2);
    EXPECT_EQ(EditOf(form, "COMPLAINT")->Text(), "Headaches");
    form->Close();
    Application->ProcessMessages();
    // The chosen exam is stored as patient 1's stamp when the form closes.
    EXPECT_EQ(column("Patient.dbf", "INCIDENT")[0], "2");
}

TEST_F(PatientFormTest, TheCarrierListCopiesTheCompanyIntoThePatient) {
    // An insurance company row for the carrier list to offer.
    CompanyFixture::AppendRows(company.DataDirectory(), "InsComp.dbf",
                               {{{"ID", "1"}, {"NAME", "Blue Lake Mutual"}, {"ADDR", "1 Shore Drive"},
                                 {"ADDR2", "Suite 5"}, {"CITY", "Madison"}, {"STATE", "WI"}, {"ZIP", "53703"},
                                 {"PHONE", "(608)555-0150"}}});
    open();
    registerLookupLists();
    moveTo(2);
    TPatientInfoDlg* form = openForm();
    // BitBtn3 shows the carrier list; the loop below finds it among the screen's visible forms by
    // class name and keeps the last match.
    form->BitBtn3->Click();
    TLookupListForm* list = nullptr;
    for (int i = 0; i < Screen->FormCount(); ++i)
        if (Screen->Forms(i)->ClassName() == "TInsCompSelect2" && Screen->Forms(i)->Visible())
            list = dynamic_cast<TLookupListForm*>(Screen->Forms(i));
    ASSERT_NE(list, nullptr) << "shown without waiting";
    // Selecting copies seven columns of the company into the patient's CAR_ fields and leaves the
    // patient form shown.
    list->SelectButtonClick(list);
    EXPECT_EQ(shownForms(), std::vector<TPatientInfoDlg*>{form});
    struct Copied {
        const char* Column;
        const char* Value;
    };
    for (const Copied& c : {Copied{"CAR_NAME", "Blue Lake Mutual"}, {"CAR_ADDR1", "1 Shore Drive"},
                            {"CAR_ADDR2", "Suite 5"}, {"CAR_CITY", "Madison"}, {"CAR_STATE", "WI"},
                            {"CAR_ZIP", "53703"}, {"CAR_PHONE", "(608)555-0150"}})
        EXPECT_EQ(patientText(c.Column), c.Value) << c.Column;
    form->OKbtn->Click();
    Application->ProcessMessages();
    // OK stores the copied name on record 2.
    EXPECT_EQ(column("Patient.dbf", "CAR_NAME")[1], "Blue Lake Mutual");
}

TEST_F(PatientFormTest, PageDownAndUpScrollTheExamPage) {
    open();
    moveTo(1);
    TPatientInfoDlg* form = openForm();
    form->PageControl1->SetActivePage(form->IncidentTabSheet);
    Application->ProcessMessages();
    Word key = VK_NEXT;
    // Page Down moves the exam scroll box to 242, and Page Up brings it back to 0.
    form->FormKeyDown(form, key, {});
    EXPECT_EQ(form->ExamScrollBox->VertScrollBar()->Position(), 242);
    key = VK_PRIOR;
    form->FormKeyDown(form, key, {});
    EXPECT_EQ(form->ExamScrollBox->VertScrollBar()->Position(), 0);
    form->Close();
}

TEST_F(PatientFormTest, TheLabelsDialogReadsAStartOnTheSheetOrNone) {
    open();
    // A sheet 20 labels down and 4 across.
    struct Case {
        const char* row;
        const char* column;
        Word closedWith;  // Enter takes OK, Escape Cancel
        bool started;
        int startRow, startColumn;
    };
    // A blank row and a column of 0 both read as 1, and 20 and 4 are the last row and column.
    // Escape cancels, and the start is then 1, 1.
    const Case cases[] = {{"3 ", "2 ", VK_RETURN, true, 3, 2},
                          {"  ", "0 ", VK_RETURN, true, 1, 1},
                          {"20", "4 ", VK_RETURN, true, 20, 4},
                          {"3 ", "2 ", VK_ESCAPE, false, 1, 1}};
    for (const Case& c : cases) {
        TDialogScript script;
        script.Answer([&](TForm& dialog) {
            auto& labels = dynamic_cast<TLabelRowColDlg&>(dialog);
            EXPECT_EQ(labels.Caption(), "Labels");
            // The mask takes two digits, which is why texts such as "3 " carry a trailing blank;
            // the row starts as "1 ".
            EXPECT_EQ(labels.RowEdit->EditMask(), "99;1; ");
            EXPECT_EQ(labels.RowEdit->Text(), "1 ");
            labels.RowEdit->SetText(c.row);
            labels.ColumnEdit->SetText(c.column);
            labels.ColumnEdit->SetFocus();
            labels.ColumnEdit->SendKey(c.closedWith);
            EXPECT_EQ(labels.ModalResult(), c.started ? mrOk : mrCancel);
            if (c.closedWith == VK_ESCAPE)
                picture(&labels, "labels_start");
        });
        // askLabelStart returns whether to print and sets the globals LabelStartRow and
        // LabelStartColumn, which read 1, 1 after a cancel.
        EXPECT_EQ(askLabelStart(holder.get(), 20, 4), c.started) << c.row << "," << c.column;
        EXPECT_EQ(LabelStartRow, c.startRow) << c.row;
        EXPECT_EQ(LabelStartColumn, c.startColumn) << c.column;
    }

    // Beyond the sheet: refused with a message, the dialog stays for another try.
    {
        TDialogScript script;
        script.Answer([](TForm& dialog) {
            auto& labels = dynamic_cast<TLabelRowColDlg&>(dialog);
            // Rows 99 and 21 are past 20, so each OK leaves the dialog open with no modal result.
            for (const char* row : {"99", "21"}) {
                labels.RowEdit->SetText(row);
                labels.OKBtn->Click();
                EXPECT_EQ(labels.ModalResult(), mrNone) << row;
            }
            labels.RowEdit->SetText("2 ");
            labels.ColumnEdit->SetText("5 ");
            labels.OKBtn->Click();
            EXPECT_EQ(labels.ModalResult(), mrNone);
            labels.ColumnEdit->SetText("4 ");
            labels.OKBtn->Click();
        });
        // Three refusals give three messages, each answered. Shown lists the dialog first and the
        // messages after it, so index 1 is the first refusal.
        script.Answer(mrOk).Answer(mrOk).Answer(mrOk);
        EXPECT_TRUE(askLabelStart(holder.get(), 20, 4));
        EXPECT_EQ(LabelStartRow, 2);
        EXPECT_EQ(LabelStartColumn, 4);
        ASSERT_EQ(script.Shown().size(), 4u);
        EXPECT_EQ(script.Shown()[1].Text,
                  "The sheet has 20 rows of 4 labels: start at a row from 1 to 20 and a column from 1 to 4.");
    }

    // Closed without OK: no start, nothing to print.
    TDialogScript closed;
    // Canceling returns false.
    closed.Answer(mrCancel);
    EXPECT_FALSE(askLabelStart(holder.get(), 20, 4));
}

TEST_F(PatientFormTest, TheExamDialogIsOneInstanceBoundToTheExam) {
    open();
    moveTo(1);
    // showExamDialog keeps its one dialog in the global ExamDialog.
    showExamDialog();
    ASSERT_NE(ExamDialog, nullptr);
    TExamDialog* dialog = ExamDialog;
    EXPECT_EQ(dialog->Caption(), "Exam & Rx");
    int edits = 0;
    for (int i = 0; i < dialog->ComponentCount(); ++i)
        if (auto* edit = dynamic_cast<TDBEdit*>(dialog->Components(i))) {
            ++edits;
            EXPECT_EQ(edit->DataSource(), module->IncidentSource);
        }
    // 35 data-aware edits, each bound to the exam source, so they show the current exam's
    // complaint.
    EXPECT_EQ(edits, 35);
    EXPECT_EQ(EditOf(dialog, "COMPLAINT")->Text(), "Blurred vision");
    showExamDialog();
    EXPECT_EQ(ExamDialog, dialog) << "in view: the same one";
    picture(dialog, "exam_dialog");
    dialog->Close();
    // After Close, showing again leaves ExamDialog set. The test releases it itself and clears the
    // global so later tests start without one.
    showExamDialog();
    EXPECT_NE(ExamDialog, nullptr);
    ExamDialog->Release();
    ExamDialog = nullptr;
    Application->ProcessMessages();
}

TEST_F(PatientFormTest, ThePatientsListOpensThisFormNotThePlaceholder) {
    open();
    registerLookupLists();
    auto* list = dynamic_cast<TLookupListForm*>(OpenForm(holder.get(), {.ClassName = "TLookupList", .Caption = "Patients"}));
    ASSERT_NE(list, nullptr);
    // In ID order the second row is patient 2, and Edit opens the patient form on it.
    list->setOrder("ID", false);
    list->Table()->Next();  // "ROE, RICHARD"
    list->EditButtonClick(list);
    const std::vector<TPatientInfoDlg*> shown = shownForms();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->Caption(), "ROE, RICHARD");
    EXPECT_EQ(examID(), 5);
    list->Table()->Prior();  // the list, back in name order, moves on: the form follows
    Application->ProcessMessages();
    EXPECT_EQ(shown[0]->Caption(), "POE, EDGAR");
    // POE, EDGAR has no exam, so the current exam is 0.
    EXPECT_EQ(examID(), 0);
    shown[0]->Close();
    list->Close();
}

// Looking at a patient while the disk refuses the patient's files: the
// window opens on the patient, its last-exam stamp let go, nothing written;
// no refused change is left behind, so neither the Edit nor a later click
// on another row of the list says anything, and closing the window
// untouched writes nothing either.
TEST_F(PatientFormTest, APatientOpensToBeLookedAtWhileTheDiskRefusesItsFiles) {
    open();
    registerLookupLists();
    const struct {
        const char* refusing;
        int patient;
        const char* caption;
        // Not byte for byte where the table's own write failed: the engine
        // marks its index for the next open to build again.
        bool filesAsTheyWere;
    } cases[] = {
        // Her stored stamp is behind her last exam: the stamp's write is refused.
        {"Patient.nsx", 1, "DOE, JANE", true},
        {"Patient.dbf", 1, "DOE, JANE", false},
        // No exam, the stamp already right: nothing to write.
        {"Patient.nsx", 3, "POE, EDGAR", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.caption) + ", " + c.refusing + " refused");
        auto* list =
            dynamic_cast<TLookupListForm*>(OpenForm(holder.get(), {.ClassName = "TLookupList", .Caption = "Patients"}));
        ASSERT_NE(list, nullptr);
        TTable* rows = list->Table();
        for (rows->First(); !rows->Eof() && rows->FieldByName("ID")->AsInteger() != c.patient;)
            rows->Next();
        // The files are read before faults are set, so the comparisons below have the untouched
        // bytes.
        const std::string table = fileBytes("Patient.dbf");
        const std::string index = fileBytes("Patient.nsx");
        const std::vector<std::string> stamps = column("Patient.dbf", "INCIDENT");
        // Writes to the named file fail with ENOSPC until ClearFileFaults.
        os::FailWritesTo(c.refusing, 0, ENOSPC);
        TDialogScript script;
        // Every dialog is answered with OK so none blocks the run; the test then requires that
        // none was shown.
        script.AnswerRest([](const TDialogRequest&) { return TDialogAnswer{.Result = mrOk}; });

        list->EditButtonClick(list);
        const std::vector<TPatientInfoDlg*> shown = shownForms();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0]->Caption(), c.caption);
        // The refused stamp write must not stay pending on the table.
        EXPECT_FALSE(patients()->ChangeRefused()) << "a refused change left behind";
        // Moving the list to another row makes the form follow; with no pending change, the move
        // says nothing.
        rows->First();
        rows->Next();
        Application->ProcessMessages();
        // The form may already be gone after that move, so it is closed only when still shown.
        if (!shownForms().empty())
            shownForms()[0]->Close();
        Application->ProcessMessages();
        list->Close();
        Application->ProcessMessages();
        // Faults are cleared before the files are read, so the checks below read them normally.
        os::ClearFileFaults();

        std::vector<std::string> said;
        for (const TDialogRequest& request : script.Shown())
            said.push_back(request.Text);
        EXPECT_EQ(said, std::vector<std::string>{});
        // The stamps column equals its earlier value in every case, even where the table's own
        // file was refused.
        EXPECT_EQ(column("Patient.dbf", "INCIDENT"), stamps);
        if (c.filesAsTheyWere) {
            EXPECT_TRUE(fileBytes("Patient.dbf") == table) << "Patient.dbf written";
            EXPECT_TRUE(fileBytes("Patient.nsx") == index) << "Patient.nsx written";
        }
    }
}

TEST_F(PatientFormTest, PicturesOfEveryPageAndDialog) {
    open();
    moveTo(1);
    TPatientInfoDlg* form = openForm();
    const char* names[] = {"patient", "insurance", "insured", "carrier", "other_insured", "exam_top"};
    // Six pages, named in the order of their captions.
    for (int page = 0; page < 6; ++page) {
        form->PageControl1->SetActivePageIndex(page);
        Application->ProcessMessages();
        picture(form, std::string("patient_form_") + names[page]);
    }
    EXPECT_FALSE(form->AgeLabel->Caption().empty());
    // 430 shows the middle of the exam page, and Range shows its bottom.
    form->ExamScrollBox->VertScrollBar()->SetPosition(430);
    Application->ProcessMessages();
    picture(form, "patient_form_exam_middle");
    form->ExamScrollBox->VertScrollBar()->SetPosition(form->ExamScrollBox->VertScrollBar()->Range());
    Application->ProcessMessages();
    picture(form, "patient_form_exam_bottom");

    TDialogScript script;
    script.Answer(Ok([&](TForm& notes) { picture(&notes, "patient_notes"); }));
    form->NoteBtn->Click();
    script.Answer(Ok([&](TForm& notes) { picture(&notes, "exam_notes"); }));
    form->BitBtn1->Click();
    script.Answer(Ok([&](TForm& labels) { picture(&labels, "labels_dialog"); }));
    // The labels dialog on a 15 by 2 sheet, pictured inside its modal run.
    askLabelStart(form, 15, 2);
    form->Close();
}

}  // namespace

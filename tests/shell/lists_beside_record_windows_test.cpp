// A list beside the record window its Edit opened: the window follows its
// own list while idle and keeps its record and its typing while typed,
// whatever moves the list or the shared tables under it.
// - EachWindowStaysOnItsRecordAndItsTypingIsTheUsers: a list on a record in
//   its middle (in its own order) and the record window its Edit opens, then
//   Rebuild Indexes or the toolbar's Receipt: both stay on the record, in
//   the list's order; typing is never lost nor stored before the OK (the
//   rebuild names the window before its dialog opens; the receipt's making
//   leaves it).
// - AnExamTypedLeavesAPickWholeAndIsNamedWhereItWaits: the list's moves say
//   where the exam waits; the receipt's patient pick is refused whole.
// - LookingFromPatientToPatientWritesNothing: moving an idle patient window
//   through its list writes no file of the company.
// - ARecordWindowFollowsOnlyItsOwnList: every list beside its record window,
//   moved by its scroll bar (arrow, page, thumb, wheel) or its search: an
//   idle window follows; a typed one keeps its record and its typing, the
//   list says once where the change waits and nothing is stored.
// - AHeldPressOnTheBarEndsAtItsRefusal: the mouse held on a list's arrow or
//   page area beside a typed window: one message, the press ends with it,
//   and the window's OK then stores.
// - EditOnARecordAlreadyOpenBringsItsWindowForward: two clicks on a list's
//   Edit, the first into a list not yet active, open one record window.
// - AClaimWithItsServicesTypedStaysOnItsClaim: the claim window with a
//   service row typed and not left, beside its list's arrow, page, row
//   click and search: refused, nothing moved, its OK stores header and
//   line on one claim; idle, it follows with header and lines together.
// - TheFirstClickIntoAnEmptyMaskedBoxTakesTheDigitsTyped: a patient window
//   just opened from the list takes the digits typed after the first click
//   at the right end of an empty phone or social security box.
#include "WindowsKeepPlace.h"
#include "support/BooksChecker.h"
#include "support/Keyboard.h"

namespace {

class ListBesideRecordWindowTest : public WindowsKeepPlaceTest {};

// What the record window holds when the tables move: nothing typed, a
// change written into its field (Tab pressed), or text still in its edit.
enum class Typing { None, Written, InEdit };
enum class Act { Rebuild, Receipt };

struct Row {
    const char* Name;
    const ListWindow& List;
    Act Action;
    Typing Pending;
};

}  // namespace

TEST_F(ListBesideRecordWindowTest, EachWindowStaysOnItsRecordAndItsTypingIsTheUsers) {
    const Row rows[] = {
        {"patient, rebuild", Patients, Act::Rebuild, Typing::None},
        {"item, rebuild", Items, Act::Rebuild, Typing::None},
        {"patient typed, rebuild", Patients, Act::Rebuild, Typing::Written},
        {"item typed in its edit, rebuild", Items, Act::Rebuild, Typing::InEdit},
        {"patient, receipt", Patients, Act::Receipt, Typing::None},
        {"patient typed, receipt", Patients, Act::Receipt, Typing::Written},
    };
    int number = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        // Short enough for every edited field.
        const std::string typed = "Typed " + std::to_string(++number);
        const ListWindow& list = row.List;
        main->MenuItem(list.MenuItem)->Action()->trigger();
        auto* listWindow = window<TLookupListForm>();
        ASSERT_NE(listWindow, nullptr);
        type(listWindow->Edit1, list.Search);
        Application->ProcessMessages();
        TTable* table = listWindow->Table();
        const std::string order = table->IndexName();
        const std::string sortShown = listWindow->SortComboBox->Text();
        ASSERT_EQ(Trim(table->FieldByName(list.KeyField)->AsString()), list.Key);

        TForm* record = openRecordWindow(listWindow);
        ASSERT_NE(record, nullptr);
        const std::string caption = record->Caption();
        TDBEdit* edit = editOf(record, list.EditedField);
        ASSERT_NE(edit, nullptr);
        const std::vector<std::string> before = storedColumn(list);
        if (row.Pending != Typing::None) {
            type(edit, typed);
            if (row.Pending == Typing::Written) edit->SendKey(VK_TAB);
        }

        {
            TDialogScript script;
            script.AnswerRest(always(mrOk));
            if (row.Action == Act::Rebuild) {
                main->MenuItem("RebuildIndexes1")->Action()->trigger();
                auto* rebuild = window<TRebuildDlg>();
                if (row.Pending == Typing::None) {
                    ASSERT_NE(rebuild, nullptr);
                    rebuild->OKBtn->Click();
                } else {
                    EXPECT_EQ(rebuild, nullptr) << "refused before its dialog asks";
                }
            } else {
                main->ReceiptSpeedButton->Click();
            }
            Application->ProcessMessages();
            const std::vector<std::string> messages = messagesShown(script);
            if (row.Action == Act::Receipt)
                EXPECT_EQ(messages, std::vector<std::string>{});
            else if (row.Pending == Typing::None)
                EXPECT_EQ(messages, std::vector<std::string>{"Rebuild Complete!"});
            else
                EXPECT_EQ(messages, std::vector<std::string>{"The indexes were not rebuilt. Save or cancel the "
                                                             "change in the " +
                                                             caption + " window first."});
        }
        if (auto* receipt = window<TReceiptForm>()) {
            TDialogScript script;
            script.AnswerRest(always(mrNo));
            receipt->Close();
            Application->ProcessMessages();
        }

        EXPECT_EQ(Trim(table->FieldByName(list.KeyField)->AsString()), list.Key) << "the shared table stands on the record";
        EXPECT_EQ(table->IndexName(), order) << "in the list's order";
        EXPECT_EQ(listWindow->SortComboBox->Text(), sortShown);
        EXPECT_EQ(record->Caption(), caption);
        EXPECT_EQ(storedColumn(list), before) << "nothing stored before the window's OK";
        if (row.Pending != Typing::None) {
            EXPECT_EQ(edit->Text(), typed) << "the typing stays on screen";
        }
        KeepPicture(renderControl(record), std::string("record window after ") + row.Name);

        if (row.Pending == Typing::None) type(edit, typed);
        TDialogScript script;
        script.AnswerRest(always(mrOk));
        list.OK(*record)->Click();
        Application->ProcessMessages();
        EXPECT_EQ(messagesShown(script), std::vector<std::string>{});
        EXPECT_EQ(stored(list, list.Key), typed) << "stored on the record the window showed";
        std::vector<std::string> after = storedColumn(list);
        int changed = 0;
        for (size_t i = 0; i < before.size() && i < after.size(); ++i)
            changed += before[i] != after[i];
        EXPECT_EQ(changed, 1) << "and on no other";
        listWindow->Close();
        Application->ProcessMessages();
    }
}

// BAKER's exam Complaint typed in the patient window: the receipt's patient
// pick moves the patients and the exams, so it is refused whole (no
// patient, no exam on the receipt) and, after the window's OK, made whole
// (BAKER with exam 1, stored so). The Patients list's search and row down
// are refused, each saying where the change waits, and its Edit leaves
// the window on BAKER.
TEST_F(ListBesideRecordWindowTest, AnExamTypedLeavesAPickWholeAndIsNamedWhereItWaits) {
    TPatientInfoDlg* patient = openBaker(main);
    ASSERT_NE(patient, nullptr);
    TDBEdit* complaint = editOf(patient, "COMPLAINT");
    const std::string notice = "Save or cancel the change in the BAKER window first.";
    patient->PageControl1->SetActivePage(patient->IncidentTabSheet);
    type(complaint, "Halos");
    {
        TDialogScript script;
        script.AnswerRest(always(mrOk));
        main->MenuItem(Patients.MenuItem)->Click();
        auto* list = window<TLookupListForm>();
        ASSERT_NE(list, nullptr);
        // The search, then a row down: each move says where the change waits.
        type(list->Edit1, "C");
        Application->ProcessMessages();
        EXPECT_EQ(messagesShown(script), std::vector<std::string>{notice});
        list->qmDBGrid1->SetFocus();
        // What the key raises is shown, as the event loop shows it.
        try {
            list->qmDBGrid1->SendKey(VK_DOWN);
        } catch (...) {
            Application->HandleException(list);
        }
        Application->ProcessMessages();
        list->EditButton->Click();
        Application->ProcessMessages();
        EXPECT_EQ(messagesShown(script), (std::vector<std::string>{notice, notice}));
        EXPECT_EQ(window<TPatientInfoDlg>(), patient) << "one patient window";
        EXPECT_EQ(patient->Caption(), "BAKER");
        EXPECT_EQ(complaint->Text(), "Halos") << "the typing stays";
        EXPECT_EQ(fileBytes(company.File("Incident.dbf")).find("Halos"), std::string::npos) << "not stored yet";
        list->Close();
        Application->ProcessMessages();
    }

    std::string pick = "BAKER";
    auto answers = [&pick](const TDialogRequest& Request) {
        TDialogAnswer answer;
        answer.Result = mrOk;
        if (auto* list = dynamic_cast<TLookupListForm*>(Request.Form))
            answer.Act = [list, pick](TForm&) {
                type(list->Edit1, pick);
                list->SelectButton->Click();
            };
        return answer;
    };
    TDialogScript script;
    script.AnswerRest(answers);
    main->ReceiptSpeedButton->Click();
    auto* receipt = window<TReceiptForm>();
    ASSERT_NE(receipt, nullptr);
    receipt->NewBitBtn->Click();
    receipt->AccountBitBtn->Click();
    Application->ProcessMessages();
    EXPECT_EQ(messagesShown(script), std::vector<std::string>{"The receipt's patient was not changed. " + notice});
    TTable* header = DataModule1->Temp1Table;
    EXPECT_EQ(Trim(header->FieldByName("PatID")->AsString()), "") << "no patient taken";
    EXPECT_EQ(Trim(header->FieldByName("Incident")->AsString()), "") << "and no exam";
    EXPECT_EQ(Trim(receipt->AccountDBEdit->Text()), "");
    EXPECT_EQ(complaint->Text(), "Halos");

    patient->OKbtn->Click();
    Application->ProcessMessages();
    receipt->AccountBitBtn->Click();
    Application->ProcessMessages();
    EXPECT_EQ(messagesShown(script).size(), 1u) << "nothing more said";
    EXPECT_EQ(Trim(header->FieldByName("PatID")->AsString()), "2");
    EXPECT_EQ(Trim(header->FieldByName("Incident")->AsString()), "1") << "BAKER's last exam";
    KeepPicture(renderControl(receipt), "receipt after BAKER picked with his exam");
    receipt->ItemQmDBLookupCombo->SetText("FR1");
    receipt->ItemQmDBLookupComboExit(receipt);
    receipt->CalcCost();
    receipt->SaveBitBtn->Click();
    Application->ProcessMessages();
    const auto exams = storedRecords({nullptr, nullptr, "Sales.dbf", "PATID", nullptr, "INCIDENT", {}});
    EXPECT_EQ(exams.back(), (std::pair<std::string, std::string>{"2", "1"})) << "stored with BAKER and his exam";
    EXPECT_NE(fileBytes(company.File("Incident.dbf")).find("Halos"), std::string::npos) << "the exam stored by its OK";
}

// The patient window follows its list from patient to patient (a row down,
// a row up, a search) and, nothing being changed, writes no file of the
// company: no table, no index, not the patients' full-text keys (Patient.ia).
TEST_F(ListBesideRecordWindowTest, LookingFromPatientToPatientWritesNothing) {
    auto* patient = dynamic_cast<TPatientInfoDlg*>(openRecordWindow(main, Patients));
    auto* list = window<TLookupListForm>();
    ASSERT_TRUE(list && patient && patient->Caption() == "BAKER");

    TDialogScript script;
    // Every file of the company with the time it was last written.
    auto written = [this] {
        std::map<std::string, std::filesystem::file_time_type> files;
        for (const auto& entry : std::filesystem::directory_iterator(company.DataDirectory()))
            files[entry.path().filename().string()] = entry.last_write_time();
        return files;
    };
    const auto before = written();
    struct Move {
        std::function<void()> Make;
        const char* Shown;
    };
    const Move moves[] = {
        {[list] { list->qmDBGrid1->SendKey(VK_DOWN); }, "CARTER"},
        {[list] { list->qmDBGrid1->SendKey(VK_UP); }, "BAKER"},
        {[list] { type(list->Edit1, "AARON"); }, "AARON"},
    };
    list->qmDBGrid1->SetFocus();
    for (const Move& move : moves) {
        SCOPED_TRACE(move.Shown);
        move.Make();
        Application->ProcessMessages();
        EXPECT_EQ(patient->Caption(), move.Shown) << "the window follows its list";
        for (const auto& [file, time] : written())
            EXPECT_TRUE(before.count(file) && before.at(file) == time) << file << " written";
    }
    EXPECT_TRUE(script.Shown().empty());
}

namespace {

// A list beside its record window, and the search that picks another record.
struct Beside {
    ListWindow List;
    const char* OtherSearch;
};

// What moves the list.
enum class Move { Line, Page, Thumb, Wheel, Search };

// The list's grid, focused and its window the active one: the user's click
// brings the window forward first, a window system makes it the active
// window in its own time (a busy X server later than at once), and a grid
// scrolls only once it has the focus.
TWinControl* focusedGrid(TLookupListForm& List) {
    TWinControl* grid = List.qmDBGrid1 ? static_cast<TWinControl*>(List.qmDBGrid1) : List.DBGrid1;
    if (!grid) return nullptr;
    grid->SetFocus();
    for (int i = 0; i < 200 && !grid->Focused(); ++i) {
        Application->ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Application->ProcessMessages();
    return grid->Focused() ? grid : nullptr;
}

// Moves the list as a user does with the mouse on its scroll bar (a click on
// the down arrow, a click below the thumb, the thumb dragged to the bottom,
// a wheel notch down over the bar) or types into its search edit.
void moveList(TLookupListForm& List, Move How, const char* Search) {
    if (How == Move::Search) {
        type(List.Edit1, Search);
        return;
    }
    TWinControl* grid = focusedGrid(List);
    ASSERT_NE(grid, nullptr) << "the list's window became the active one";
    QScrollBar* bar = verticalBar(grid);
    ASSERT_NE(bar, nullptr);
    switch (How) {
    case Move::Line: click(bar, partOf(bar, QStyle::SC_ScrollBarAddLine)); break;
    case Move::Page: click(bar, partOf(bar, QStyle::SC_ScrollBarAddPage)); break;
    case Move::Thumb: {
        const QPoint thumb = partOf(bar, QStyle::SC_ScrollBarSlider);
        const QPoint bottom(thumb.x(), bar->height() - 1);
        press(bar, thumb);
        mouseEvent(bar, QEvent::MouseMove, (thumb + bottom) / 2, Qt::LeftButton);
        mouseEvent(bar, QEvent::MouseMove, bottom, Qt::LeftButton);
        release(bar, bottom);
        break;
    }
    case Move::Wheel: {
        const QPointF at(bar->width() / 2.0, bar->height() / 2.0);
        QWheelEvent wheel(at, bar->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        QApplication::instance()->notify(bar, &wheel);
        break;
    }
    case Move::Search: break;
    }
}

const ListWindow Claims{"InsuranceClaimsMenuItem", "2", "Ins.dbf", "ID", "2", "PAT_NAME",
                        [](TForm& w) { return static_cast<TButton*>(dynamic_cast<TInsuranceClaimDlg&>(w).OKBitBtn); }};

}  // namespace

// Every list beside the record window its Edit opened on a record in its
// middle, moved by its scroll bar or its search. Idle, the window follows
// the list. Typed, the move is refused in words, the list and the window
// stay on the record with the typing, nothing is stored, and the window's
// OK stores on its record alone.
TEST_F(ListBesideRecordWindowTest, ARecordWindowFollowsOnlyItsOwnList) {
    auto ok = [](TForm& w) { return static_cast<TButton*>(dynamic_cast<TRecordInfoDlg&>(w).BitBtn1); };
    const Beside lists[] = {
        {Patients, "ADAMS"},
        {Items, "ADJ"},
        {{"Personnel1", "ANN", "Personne.dbf", "ID", "1", "NAME", ok}, "ABE"},
        {{"CPTCodes1", "92012", "CptCode.dbf", "ID", "92012", "DESC", ok}, "92004"},
        {{"DiagnosisCodes1", "367.1", "DiagCode.dbf", "ID", "367.1", "DESC", ok}, "367.0"},
        {{"Patterns1", "P2", "Pattern.dbf", "ID", "P2", "DESC", ok}, "P1"},
        {{"InsuraceCompanies1", "BLUE", "InsComp.dbf", "ID", "2", "CONTACT", ok}, "AETNA"},
        {Claims, "1"},
    };
    const std::pair<Move, const char*> moves[] = {{Move::Line, "arrow"}, {Move::Page, "page"},
                                                  {Move::Thumb, "thumb"}, {Move::Wheel, "wheel"},
                                                  {Move::Search, "search"}};
    int number = 0;
    for (const Beside& beside : lists) {
        const ListWindow& list = beside.List;
        for (const auto& [how, moveName] : moves)
            for (bool typed : {false, true}) {
                SCOPED_TRACE(std::string(list.MenuItem) + ", " + moveName + (typed ? ", typed" : ", idle"));
                TForm* record = openRecordWindow(main, list);
                auto* listWindow = window<TLookupListForm>();
                ASSERT_TRUE(record && listWindow);
                TTable* table = listWindow->Table();
                ASSERT_EQ(Trim(table->FieldByName(list.KeyField)->AsString()), list.Key);
                TDBEdit* edit = editOf(record, list.EditedField);
                ASSERT_NE(edit, nullptr);
                const std::vector<std::string> before = storedColumn(list);
                const std::string text = "Typed " + std::to_string(++number);
                if (typed) {
                    type(edit, text);
                    edit->SendKey(VK_TAB);
                }

                std::vector<std::string> messages;
                {
                    TDialogScript script;
                    script.AnswerRest(always(mrOk));
                    moveList(*listWindow, how, beside.OtherSearch);
                    Application->ProcessMessages();
                    messages = messagesShown(script);
                }
                EXPECT_EQ(storedColumn(list), before) << "nothing stored by the list";
                const std::string shownKey = Trim(table->FieldByName(list.KeyField)->AsString());
                const std::string notice = "Save or cancel the change in the " + record->Caption() + " window first.";
                if (typed && how != Move::Search) {
                    EXPECT_EQ(messages, std::vector<std::string>{notice}) << "the act refused in words, once";
                }
                if (typed) {
                    EXPECT_NE(std::find(messages.begin(), messages.end(), notice), messages.end())
                        << "the move refused in words";
                    EXPECT_EQ(shownKey, list.Key) << "the window stays on its record";
                    EXPECT_EQ(edit->Text(), text) << "with its typing";
                } else {
                    EXPECT_EQ(messages, std::vector<std::string>{});
                    EXPECT_NE(shownKey, list.Key) << "the window follows its list";
                    EXPECT_EQ(edit->Text(), Trim(table->FieldByName(list.EditedField)->AsString()));
                }
                KeepPicture(renderControl(listWindow), std::string(list.MenuItem) + " list after its " + moveName +
                                                           (typed ? ", its record window typed" : ""));

                TDialogScript script;
                script.AnswerRest(always(mrOk));
                if (!typed) type(edit, text);
                list.OK(*record)->Click();
                Application->ProcessMessages();
                EXPECT_EQ(messagesShown(script), std::vector<std::string>{});
                EXPECT_EQ(stored(list, shownKey), text) << "stored on the record the window showed";
                listWindow->Close();
                Application->ProcessMessages();
                if (window<TForm>() == record) record->Close();
                Application->ProcessMessages();
            }
    }
}

namespace {

// Lets the events of Ms milliseconds be handled, as time passing on screen.
void waitMs(int Ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
    while (std::chrono::steady_clock::now() < until) {
        Application->ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace

// A list beside its typed record window, and the mouse held down on the
// list's down arrow or below its thumb: the move is refused, and its
// message shows while the button is still down. The user reads it a while
// (longer than a held arrow takes to repeat), answers it, then lets the
// button go. One message, none after; the next click, on the record
// window's OK, stores the typing.
TEST_F(ListBesideRecordWindowTest, AHeldPressOnTheBarEndsAtItsRefusal) {
    struct Held {
        const ListWindow& List;
        QStyle::SubControl Part;
        const char* Name;
    };
    const Held rows[] = {
        {Patients, QStyle::SC_ScrollBarAddLine, "Patients, down arrow"},
        {Patients, QStyle::SC_ScrollBarAddPage, "Patients, below the thumb"},
        {Items, QStyle::SC_ScrollBarAddLine, "Items, down arrow"},
        {Items, QStyle::SC_ScrollBarAddPage, "Items, below the thumb"},
        {Claims, QStyle::SC_ScrollBarAddLine, "Insurance Claims, down arrow"},
        {Personnel, QStyle::SC_ScrollBarAddLine, "Personnel, down arrow"},
    };
    int number = 0;
    for (const Held& row : rows) {
        SCOPED_TRACE(row.Name);
        const ListWindow& list = row.List;
        TForm* record = openRecordWindow(main, list);
        auto* listWindow = window<TLookupListForm>();
        ASSERT_TRUE(record && listWindow);
        TTable* table = listWindow->Table();
        TDBEdit* edit = editOf(record, list.EditedField);
        ASSERT_NE(edit, nullptr);
        const std::string text = "Held " + std::to_string(++number);
        type(edit, text);
        edit->SendKey(VK_TAB);
        const std::vector<std::string> before = storedColumn(list);

        std::vector<std::string> messages;
        {
            TDialogScript script;
            bool read = false;
            script.AnswerRest([&read](const TDialogRequest&) {
                if (!read) {
                    read = true;
                    waitMs(700);
                }
                TDialogAnswer answer;
                answer.Result = mrOk;
                return answer;
            });
            TWinControl* grid = focusedGrid(*listWindow);
            ASSERT_NE(grid, nullptr) << "the list's window became the active one";
            QScrollBar* bar = verticalBar(grid);
            ASSERT_NE(bar, nullptr);
            const QPoint at = partOf(bar, row.Part);
            press(bar, at);
            waitMs(200);
            release(bar, at);
            waitMs(100);
            messages = messagesShown(script);
        }
        EXPECT_EQ(messages, std::vector<std::string>{"Save or cancel the change in the " + record->Caption() +
                                                     " window first."});
        EXPECT_EQ(Trim(table->FieldByName(list.KeyField)->AsString()), list.Key) << "the list stays on the record";
        EXPECT_EQ(edit->Text(), text) << "with the window's typing";
        EXPECT_EQ(storedColumn(list), before) << "nothing stored by the list";

        TDialogScript script;
        script.AnswerRest(always(mrOk));
        click(list.OK(*record));
        Application->ProcessMessages();
        EXPECT_EQ(messagesShown(script), std::vector<std::string>{});
        EXPECT_EQ(stored(list, list.Key), text) << "the next click, the window's OK, stores its typing";
        listWindow->Close();
        Application->ProcessMessages();
        if (window<TForm>() == record) record->Close();
        Application->ProcessMessages();
    }
}

// Two clicks on a list's Edit, the first while the list, just opened, is
// not yet the active window: one window on the record, brought forward by
// the second.
TEST_F(ListBesideRecordWindowTest, EditOnARecordAlreadyOpenBringsItsWindowForward) {
    for (const ListWindow* list : {&Patients, &Items, &Personnel}) {
        SCOPED_TRACE(list->MenuItem);
        main->MenuItem(list->MenuItem)->Click();
        auto* listWindow = window<TLookupListForm>();
        ASSERT_NE(listWindow, nullptr);
        type(listWindow->Edit1, list->Search);
        QWidget* edit = listWindow->EditButton->Handle();
        for (int click = 0; click < 2; ++click) {
            mouseClickAt(edit, edit->rect().center());
            Application->ProcessMessages();
        }
        std::vector<TForm*> records;
        for (int i = 0; i < main->ComponentCount(); ++i)
            if (auto* form = dynamic_cast<TForm*>(main->Components(i));
                form && form != listWindow && form->Visible() && !form->Going())
                records.push_back(form);
        ASSERT_EQ(records.size(), 1u) << "one window on the record";
        EXPECT_TRUE(records.front()->Active()) << "in front";
        TDialogScript script;
        script.AnswerRest(always(mrOk));
        list->OK(*records.front())->Click();
        listWindow->Close();
        Application->ProcessMessages();
        EXPECT_EQ(messagesShown(script), std::vector<std::string>{});
    }
}

namespace {

// A click on another row of the list's grid than the current one.
void clickOtherRow(TLookupListForm& List) {
    TQmDBGrid* grid = List.qmDBGrid1;
    grid->SetFocus();
    Application->ProcessMessages();
    const int row = grid->Row() == grid->TitleOffset() ? grid->Row() + 1 : grid->TitleOffset();
    const TRect cell = grid->CellRect(grid->IndicatorOffset(), row);
    const QPointF at((cell.Left + cell.Right) / 2.0, (cell.Top + cell.Bottom) / 2.0);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, at, grid->Handle()->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(grid->Handle(), &e);
    }
}

// What the claim window holds in its Services grid when the list moves:
// the column typed in (none: nothing typed).
struct ServiceTyping {
    const char* Name;
    const char* Column;
};

// Every stored service row in record order: its claim and the one field Column.
std::vector<std::pair<std::string, std::string>> serviceRows(const std::string& Folder, const std::string& Column) {
    std::vector<std::pair<std::string, std::string>> rows;
    for (const auto& row : BooksChecker::Records(Folder, "InsDtl.dbf")) rows.emplace_back(row.at("ID"), row.at(Column));
    return rows;
}

}  // namespace

// The claim window opened by the Claims list's Edit on claim 2, a value
// typed in its first service row and not yet left (Charges or Units), then
// the list moved by its scroll bar's arrow or page, a click on another row
// or its search: refused in words, the list and the window stay on claim 2
// with its own lines and the typing; a Name then typed and the window's OK
// store the header and the line on claim 2 alone. With nothing typed the
// window follows its list, header and lines together.
TEST_F(ListBesideRecordWindowTest, AClaimWithItsServicesTypedStaysOnItsClaim) {
    const ServiceTyping typings[] = {{"nothing typed", nullptr}, {"Charges typed", "CHARGE"}, {"Units typed", "UNITS"}};
    const std::pair<Move, const char*> moves[] = {
        {Move::Line, "arrow"}, {Move::Page, "page"}, {Move::Thumb, "row click"}, {Move::Search, "search"}};
    const std::string notice = "Save or cancel the change in the Health Insurance Claim Form window first.";
    int number = 0;
    for (const ServiceTyping& typing : typings)
        for (const auto& [how, moveName] : moves) {
            SCOPED_TRACE(std::string(typing.Name) + ", " + moveName);
            const bool typed = typing.Column != nullptr;
            const std::string column = typed ? typing.Column : "CHARGE";
            // A value no row holds yet, so that where it is stored tells.
            const int value = 10 + ++number;
            const std::string keys = std::to_string(value);
            const std::string storedValue = column == "CHARGE" ? keys + ".00" : keys;
            main->MenuItem("InsuranceClaimsMenuItem")->Click();
            auto* list = window<TLookupListForm>();
            ASSERT_NE(list, nullptr);
            auto* claim = dynamic_cast<TInsuranceClaimDlg*>(openRecordWindow(list, "2"));
            ASSERT_NE(claim, nullptr);
            TTable* claims = list->Table();
            ASSERT_EQ(Trim(claims->FieldByName("ID")->AsString()), "2");
            claim->PageControl1->SetActivePage(claim->Pages[5]);
            TQmDBGrid* services = claim->qmDBGrid1;
            TTable* lines = DataModule1->InsDetailTable;
            // The first row's cell of the column, as a user clicks into it.
            auto goToCell = [&] {
                services->SetFocus();
                lines->First();
                for (int i = 0; i < services->FieldCount(); ++i)
                    if (SameText(services->Fields(i)->FieldName(), column)) services->SetSelectedIndex(i);
                renderControl(claim);
            };
            goToCell();
            const auto opened = serviceRows(company.DataDirectory(), column);
            if (typed) typeKeys(keys);

            std::vector<std::string> messages;
            {
                TDialogScript script;
                script.AnswerRest(always(mrOk));
                if (how == Move::Thumb)
                    clickOtherRow(*list);
                else
                    moveList(*list, how, "1");
                Application->ProcessMessages();
                messages = messagesShown(script);
            }
            const std::string shown = Trim(claims->FieldByName("ID")->AsString());
            if (typed) {
                EXPECT_EQ(messages, std::vector<std::string>{notice}) << "the move refused in words";
                EXPECT_EQ(shown, "2") << "nothing moved";
            } else {
                EXPECT_EQ(messages, std::vector<std::string>{});
                EXPECT_NE(shown, "2") << "the window follows its list";
            }
            EXPECT_EQ(claim->ClaimNo(), shown) << "the window's claim is the list's";
            // Every service row the window shows is its claim's.
            int shownRows = 0;
            for (int i = 0; i < services->DataLink()->RecordCount(); ++i, ++shownRows) {
                const int active = services->DataLink()->ActiveRecord();
                services->DataLink()->SetActiveRecord(i);
                EXPECT_EQ(Trim(lines->FieldByName("ID")->AsString()), shown) << "a line of another claim shown";
                services->DataLink()->SetActiveRecord(active);
            }
            EXPECT_GE(shownRows, 6);
            auto rows = serviceRows(company.DataDirectory(), column);
            if (typed) {
                EXPECT_EQ(rows, opened) << "nothing stored";
            } else {
                // Only the rows the window made for the claim it follows.
                auto others = rows;
                std::erase_if(others, [&](const auto& row) { return row.first == shown; });
                auto before = opened;
                std::erase_if(before, [&](const auto& row) { return row.first == shown; });
                EXPECT_EQ(others, before) << "nothing stored";
            }
            KeepPicture(renderControl(claim), std::string("claim window, ") + typing.Name + ", list's " + moveName);

            if (!typed) {
                goToCell();
                typeKeys(keys);
            }
            const std::string name = "SECOND " + keys;
            {
                TDialogScript script;
                script.AnswerRest(always(mrOk));
                claim->PageControl1->SetActivePage(claim->Pages[0]);
                TDBEdit* nameEdit = editOf(claim, "PAT_NAME");
                type(nameEdit, name);
                nameEdit->SendKey(VK_TAB);
                claim->OKBitBtn->Click();
                Application->ProcessMessages();
                EXPECT_EQ(messagesShown(script), std::vector<std::string>{});
            }
            const ListWindow claimsFile{nullptr, nullptr, "Ins.dbf", "ID", nullptr, "PAT_NAME", {}};
            EXPECT_EQ(stored(claimsFile, shown), name) << "the name on the claim the window showed";
            // The value in the claim's first row, and nowhere else.
            for (auto& row : rows)
                if (row.first == shown) {
                    row.second = storedValue;
                    break;
                }
            EXPECT_EQ(serviceRows(company.DataDirectory(), column), rows) << "its line on the same claim";
            Currency total;
            for (const auto& [id, charge] : serviceRows(company.DataDirectory(), "CHARGE"))
                if (id == shown && !charge.empty()) total += StrToCurr(charge);
            const ListWindow totals{nullptr, nullptr, "Ins.dbf", "ID", nullptr, "TOTAL", {}};
            EXPECT_EQ(StrToCurr(stored(totals, shown)), total) << "the claim's total is its lines'";
            list->Close();
            Application->ProcessMessages();
            if (window<TInsuranceClaimDlg>()) window<TInsuranceClaimDlg>()->Close();
            Application->ProcessMessages();
        }
}

// BAKER's window just opened from the list, his phones and social
// security number empty: the first click into one of those boxes, at its
// right end, and the digits typed there are what the window's OK stores,
// with nothing refused on the way.
TEST_F(ListBesideRecordWindowTest, TheFirstClickIntoAnEmptyMaskedBoxTakesTheDigitsTyped) {
    struct Case {
        const char* field;
        const char* typed;
        const char* stored;
    };
    const Case cases[] = {{"PHONE1", "6085550100", "(608)555-0100"},
                          {"PHONE2", "6085550111", "(608)555-0111"},
                          {"SSN", "987654321", "987-65-4321"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        TPatientInfoDlg* patient = openBaker(main);
        ASSERT_NE(patient, nullptr);
        TDBEdit* box = editOf(patient, c.field);
        ASSERT_NE(box, nullptr);
        QWidget* widget = box->Handle();
        TDialogScript script;
        script.AnswerRest(always(mrOk));
        mouseClickAt(widget, QPoint(widget->width() - 4, widget->height() / 2));
        typeKeys(c.typed);
        pressTab();
        EXPECT_EQ(messagesShown(script), std::vector<std::string>{});
        click(Patients.OK(*patient));
        Application->ProcessMessages();
        std::string stored = "(no record)";
        for (const auto& record : BooksChecker::Records(company.DataDirectory(), "Patient.dbf"))
            if (record.at("ID") == "2")
                stored = record.at(c.field);
        EXPECT_EQ(stored, c.stored);
    }
}

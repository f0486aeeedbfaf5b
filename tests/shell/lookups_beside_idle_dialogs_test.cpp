// Another window's lookups and drop-downs on the table an idle record
// window shows leave that window on its record, and its next OK stores
// there; beside a dialog holding text not yet left they are refused.
// - AnotherWindowsLookupLeavesAnIdleRecordWindowWhereItIs: the receipt's
//   lookups on the table an idle record window shows leave it on its
//   record, and its OK stores there.
// - ADroppedDownListBesideAnIdleRecordWindowMovesAsTheUserMovesIt: a
//   dropped-down list moved key by key, by its scroll bar or wheel, or
//   searched letter by letter, goes where the user moves it and picks the
//   row it shows; the record window is on its record after the close-up.
// - AListWindowKeepsItsColumnsBesideADropDownOfItsTable: the Personnel list
//   shows its own columns while the Employee list drops down on its table
//   with other columns, and after.
// - OpeningAMenuClosesADroppedDownListChoosingNothing: one popup at a time;
//   the record window beside is on its record while the menu is open.
// - TextNotYetLeftIsKeptFromAnotherWindowsDropDown: a record dialog with
//   text typed and not left beside another window's drop-down of its table
//   (personnel, CPT and diagnosis codes): the drop-down is refused in
//   words and the text is stored by the dialog's OK.
#include "WindowsKeepPlace.h"

#include <QApplication>
#include <QMenuBar>

namespace {

// The key of the row a dropped-down list shows highlighted, as painted.
std::string highlightedKey(TQmDBCustomLookupCombo* Combo) {
    TQmPopupGrid* list = Combo->PopupGrid();
    renderControl(list);
    const int record = list->ChosenRow() - list->TitleOffset();
    if (!list->Visible() || record < 0 || record >= list->DataLink()->RecordCount()) return "(none)";
    const int active = list->DataLink()->ActiveRecord();
    list->DataLink()->SetActiveRecord(record);
    std::string key = Trim(list->KeyField()->AsString());
    list->DataLink()->SetActiveRecord(active);
    return key;
}

// The key of the top row a dropped-down list shows.
std::string topKey(TQmDBCustomLookupCombo* Combo) {
    TQmPopupGrid* list = Combo->PopupGrid();
    renderControl(list);
    const int active = list->DataLink()->ActiveRecord();
    list->DataLink()->SetActiveRecord(0);
    std::string key = Trim(list->KeyField()->AsString());
    list->DataLink()->SetActiveRecord(active);
    return key;
}

// The search step runs on the combo's timer.
void waitForSearch(TQmDBCustomLookupCombo* Combo) {
    for (int i = 0; i < 40 && Combo->SearchPending(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        Application->ProcessMessages();
    }
    Application->ProcessMessages();
}

// Each key a command of its own, the list painted between them as the
// user sees it; the list shows Shown highlighted after the last.
void pressDownThreeTimes(TQmDBCustomLookupCombo* Combo, const std::string& Shown) {
    for (int i = 0; i < 3; ++i) {
        Combo->SendKey(VK_DOWN);
        Application->ProcessMessages();
        renderControl(Combo->PopupGrid());
    }
    EXPECT_EQ(highlightedKey(Combo), Shown) << "the list moved three rows down";
}

// The receipt's Employee combo dropped down.
TQmDBLookupCombo* employeeDropped(TReceiptForm& Receipt) {
    TQmDBLookupCombo* combo = Receipt.EmployeeLookupCombo;
    combo->SetFocus();
    combo->SendKey(VK_DOWN, {ssAlt});
    Application->ProcessMessages();
    EXPECT_TRUE(combo->DroppedDown());
    return combo;
}

// The receipt's Item# cell dropped down.
TQmDBLookupCombo* itemCellDropped(TReceiptForm& Receipt) {
    TQmDBGrid* grid = Receipt.LineItemDBGrid;
    grid->SetFocus();
    grid->SetSelectedIndex(1);
    renderControl(&Receipt);  // the cell's combo is placed as the grid paints
    grid->SendKey(VK_DOWN, {ssAlt});
    Application->ProcessMessages();
    TQmDBLookupCombo* combo = Receipt.ItemQmDBLookupCombo;
    EXPECT_TRUE(combo->DroppedDown());
    return combo;
}

// A left click on a row of the dropped-down list.
void clickRow(TQmDBCustomLookupCombo* Combo, int Row) {
    TQmPopupGrid* list = Combo->PopupGrid();
    const TRect cell = list->CellRect(0, Row);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        const QPointF at(cell.Left + 3, cell.Top + 3);
        QMouseEvent e(type, at, list->Handle()->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list->Handle(), &e);
    }
    Application->ProcessMessages();
}

std::string receiptEmployee(TReceiptForm& Receipt) {
    return Trim(Receipt.EmployeeLookupCombo->Field()->AsString());
}

// The Employee list dropped down and scrolled by Scroll on its bar away from
// its first rows; a click on its top row then picks the row shown there.
void scrollEmployeesAndClickTop(TReceiptForm& Receipt, const std::function<void(QScrollBar& Bar)>& Scroll) {
    TQmDBLookupCombo* combo = employeeDropped(Receipt);
    QScrollBar* bar = verticalBar(combo->PopupGrid());
    ASSERT_NE(bar, nullptr);
    Scroll(*bar);
    Application->ProcessMessages();
    const std::string top = topKey(combo);
    EXPECT_NE(top, "1") << "the list scrolled";
    clickRow(combo, 0);
    EXPECT_EQ(receiptEmployee(Receipt), top) << "the row clicked is the one shown";
}

// The fields a grid shows as its columns, in order, as it paints them.
std::vector<std::string> columnsOf(TQmCustomDBGrid* Grid) {
    renderControl(Grid);
    std::vector<std::string> fields;
    for (int i = 0; i < Grid->FieldCount(); ++i)
        fields.push_back(Grid->Fields(i)->FieldName());
    return fields;
}

std::string lineItem(TReceiptForm&) { return Trim(DataModule1->Temp2Table->FieldByName("Code")->AsString()); }

struct Lookup {
    const char* Name;
    ListWindow List;
    // What the receipt does; the record window is checked after it.
    std::function<void(TReceiptForm&)> Use;
    // What the receipt took, and what it must be ("" when nothing is picked).
    std::function<std::string(TReceiptForm&)> Picked;
    const char* Pick;
    // The list is left dropped down for the receipt's close.
    bool LeftOpen = false;
};

}  // namespace

class LookupBesideIdleDialogTest : public WindowsKeepPlaceTest {
public:
    // Each lookup used by a new receipt beside its record window, open idle.
    void checkLookups(const std::vector<Lookup>& Lookups);
};

void LookupBesideIdleDialogTest::checkLookups(const std::vector<Lookup>& lookups) {
    int number = 0;
    for (const Lookup& lookup : lookups) {
        SCOPED_TRACE(lookup.Name);
        const ListWindow& list = lookup.List;
        main->MenuItem(list.MenuItem)->Click();
        auto* listWindow = window<TLookupListForm>();
        ASSERT_NE(listWindow, nullptr);
        TTable* table = listWindow->Table();
        TForm* record = openRecordWindow(listWindow, list.Search, true);
        ASSERT_NE(record, nullptr);
        TDBEdit* edit = editOf(record, list.EditedField);
        ASSERT_NE(edit, nullptr);
        const std::string shown = edit->Text();

        {
            TDialogScript script;
            script.AnswerRest(TryAnswers{});
            main->ReceiptSpeedButton->Click();
            auto* receipt = window<TReceiptForm>();
            ASSERT_NE(receipt, nullptr);
            receipt->NewBitBtn->Click();
            receipt->AccountBitBtn->Click();
            auto stays = [&] {
                EXPECT_EQ(Trim(table->FieldByName(list.KeyField)->AsString()), list.Key) << "the window stays";
                EXPECT_EQ(edit->Text(), shown);
            };
            lookup.Use(*receipt);
            Application->ProcessMessages();
            EXPECT_EQ(messagesShown(script), std::vector<std::string>{});
            if (!lookup.LeftOpen) stays();
            if (lookup.Picked) {
                EXPECT_EQ(lookup.Picked(*receipt), lookup.Pick) << "the pick is the row shown";
            }
            KeepPicture(renderControl(record), std::string("record window beside ") + lookup.Name);
            receipt->Close();
            Application->ProcessMessages();
            stays();
        }

        const std::string text = "Looked " + std::to_string(++number);
        TDialogScript script;
        script.AnswerRest(always(mrOk));
        type(edit, text);
        list.OK(*record)->Click();
        Application->ProcessMessages();
        EXPECT_EQ(messagesShown(script), std::vector<std::string>{});
        EXPECT_EQ(stored(list, list.Key), text) << "its OK stores on its record";
        if (window<TForm>() == record) record->Close();
        Application->ProcessMessages();
    }
}

// A record window open idle beside a receipt whose lookups show the same
// table: the receipt's Item# cell opened (the Item Information window), its
// Employee list dropped down, searched and closed (the Personnel window).
// The record window stays on its record, and its next OK stores there.
TEST_F(LookupBesideIdleDialogTest, AnotherWindowsLookupLeavesAnIdleRecordWindowWhereItIs) {
    const Lookup lookups[] = {
        {"the Item# cell opened", Items,
         [](TReceiptForm& r) { r.ItemQmDBLookupCombo->Click(); }, nullptr, ""},
        {"the Employee list dropped down, searched and closed", Personnel,
         [](TReceiptForm& r) {
             TQmDBLookupCombo* combo = employeeDropped(r);
             combo->SendKey(VK_DOWN);
             combo->SendChar('B');
             waitForSearch(combo);
             combo->SendKey(VK_ESCAPE);
         },
         nullptr, ""},
    };
    checkLookups({std::begin(lookups), std::end(lookups)});
}

// The same with the list moved between commands, key by key, letter by
// letter, by its scroll bar or the wheel: it goes where the user moves it
// and picks the row it shows; the record window is on its record again
// once the list has closed up (while it is open, the window's fields may
// show the list's row: they share the table's records).
TEST_F(LookupBesideIdleDialogTest, ADroppedDownListBesideAnIdleRecordWindowMovesAsTheUserMovesIt) {
    const Lookup lookups[] = {
        {"the Employee list dropped down, Down three times and Enter", Personnel,
         [](TReceiptForm& r) {
             TQmDBLookupCombo* combo = employeeDropped(r);
             pressDownThreeTimes(combo, "4");
             combo->SendKey(VK_RETURN);
         },
         receiptEmployee, "4"},
        {"the Employee list searched letter by letter and Enter", Personnel,
         [](TReceiptForm& r) {
             TQmDBLookupCombo* combo = employeeDropped(r);
             combo->SendChar('1');
             waitForSearch(combo);
             EXPECT_EQ(highlightedKey(combo), "1") << "the search at its first letter";
             combo->SendChar('1');
             waitForSearch(combo);
             EXPECT_EQ(highlightedKey(combo), "11") << "the search narrowed";
             combo->SendKey(VK_RETURN);
         },
         receiptEmployee, "11"},
        {"the Employee list paged down by its scroll bar and a row clicked", Personnel,
         [](TReceiptForm& r) {
             scrollEmployeesAndClickTop(r, [](QScrollBar& bar) { bar.triggerAction(QAbstractSlider::SliderPageStepAdd); });
         },
         nullptr, ""},
        {"the Employee list turned by the wheel and a row clicked", Personnel,
         [](TReceiptForm& r) {
             scrollEmployeesAndClickTop(r, [&r](QScrollBar& bar) {
                 // A notch moves the list a row: enough of them to pass its last row.
                 for (int i = 0; i <= r.EmployeeLookupCombo->PopupGrid()->DataLink()->BufferCount(); ++i) {
                     const QPointF at(bar.width() / 2.0, bar.height() / 2.0);
                     QWheelEvent wheel(at, bar.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                                       Qt::NoModifier, Qt::NoScrollPhase, false);
                     QCoreApplication::sendEvent(&bar, &wheel);
                     Application->ProcessMessages();
                 }
             });
         },
         nullptr, ""},
        {"the Item# cell dropped down, Down three times and Enter", Items,
         [](TReceiptForm& r) {
             TQmDBLookupCombo* combo = itemCellDropped(r);
             EXPECT_EQ(topKey(combo), "ADJ") << "an empty cell's list opens at the first item";
             pressDownThreeTimes(combo, "LN1");
             combo->SendKey(VK_RETURN);
         },
         lineItem, "LN1"},
        {"the Employee list moved, then a key in the record window", Personnel,
         [](TReceiptForm& r) {
             TQmDBLookupCombo* combo = employeeDropped(r);
             pressDownThreeTimes(combo, "4");
             editOf(lastOwned<TRecordInfoDlg>(r.Owner()), "NAME")->SendKey(VK_END);
             EXPECT_FALSE(combo->DroppedDown()) << "an act in another window closes the list";
         },
         receiptEmployee, ""},
        {"the Employee list moved, and the receipt closed with it open", Personnel,
         [](TReceiptForm& r) { pressDownThreeTimes(employeeDropped(r), "4"); }, nullptr, "", true},
    };
    checkLookups({std::begin(lookups), std::end(lookups)});
}

// The Personnel list open beside a new receipt whose Employee list drops
// down on the same table with columns of its own (ID | Name): the Personnel
// list shows its Name | ID while the list is down and after it closes.
TEST_F(LookupBesideIdleDialogTest, AListWindowKeepsItsColumnsBesideADropDownOfItsTable) {
    main->MenuItem(Personnel.MenuItem)->Click();
    auto* list = window<TLookupListForm>();
    ASSERT_NE(list, nullptr);
    const std::vector<std::string> own{"RECNAME", "ID"};
    ASSERT_EQ(columnsOf(list->qmDBGrid1), own);
    TDialogScript script;
    script.AnswerRest(TryAnswers{});
    main->ReceiptSpeedButton->Click();
    auto* receipt = window<TReceiptForm>();
    ASSERT_NE(receipt, nullptr);
    receipt->NewBitBtn->Click();
    receipt->AccountBitBtn->Click();
    TQmDBLookupCombo* combo = employeeDropped(*receipt);
    EXPECT_EQ(columnsOf(combo->PopupGrid()), (std::vector<std::string>{"ID", "NAME"}));
    EXPECT_EQ(columnsOf(list->qmDBGrid1), own) << "while the drop-down is open";
    KeepPicture(renderControl(list), "personnel list beside the Employee drop-down");
    KeepPicture(renderControl(combo->PopupGrid()), "Employee drop-down beside the personnel list");
    combo->SendKey(VK_ESCAPE);
    Application->ProcessMessages();
    EXPECT_EQ(columnsOf(list->qmDBGrid1), own) << "after the drop-down closed";
    EXPECT_EQ(messagesShown(script), std::vector<std::string>{});
    receipt->Close();
    Application->ProcessMessages();
}

// The Personnel window open idle beside a new receipt, its Employee list
// dropped down and moved three rows (the window's fields show the list's
// row meanwhile); then a click on the main window's File menu: the list
// closes first and picks nothing, the window is on its record while the
// menu is open.
TEST_F(LookupBesideIdleDialogTest, OpeningAMenuClosesADroppedDownListChoosingNothing) {
    main->Show();
    auto* record = dynamic_cast<TRecordInfoDlg*>(openRecordWindow(main, Personnel, true));
    ASSERT_NE(record, nullptr);
    TDBEdit* name = editOf(record, Personnel.EditedField);
    const std::string shown = name->Text();
    TDialogScript script;
    script.AnswerRest(TryAnswers{});
    main->ReceiptSpeedButton->Click();
    auto* receipt = window<TReceiptForm>();
    ASSERT_NE(receipt, nullptr);
    receipt->NewBitBtn->Click();
    receipt->AccountBitBtn->Click();
    const std::string employee = receiptEmployee(*receipt);
    TQmDBLookupCombo* combo = employeeDropped(*receipt);
    pressDownThreeTimes(combo, "4");

    QMenuBar* bar = main->Menu()->menuBar();
    ASSERT_NE(bar, nullptr);
    mouseClickAt(bar, bar->actionGeometry(bar->actions().front()).center());
    Application->ProcessMessages();
    EXPECT_NE(QApplication::activePopupWidget(), nullptr) << "the File menu is open";
    EXPECT_FALSE(combo->DroppedDown()) << "one popup at a time";
    EXPECT_EQ(receiptEmployee(*receipt), employee) << "the list closed choosing nothing";
    EXPECT_EQ(Trim(DataModule1->PersonnelTable->FieldByName(Personnel.KeyField)->AsString()), Personnel.Key);
    EXPECT_EQ(name->Text(), shown) << "the window beside shows its own record";
    KeepPicture(renderControl(record), "personnel window while the File menu is open");
    if (QWidget* menu = QApplication::activePopupWidget())
        menu->close();
    Application->ProcessMessages();
    EXPECT_EQ(messagesShown(script), std::vector<std::string>{});
    receipt->Close();
    Application->ProcessMessages();
}

namespace {

// A record dialog of a code table beside another window's drop-down list of
// the same table: how that window is opened, and the combo whose list it
// drops down.
struct TypedBeside {
    const char* Name;
    ListWindow List;
    std::function<TQmDBLookupCombo*(TLogoAppForm& Main)> Open;
};

// Alt+Down pressed in Combo; what it raises is shown, as the event loop
// shows what a key raises.
void dropDown(TQmDBLookupCombo* Combo) {
    Combo->SetFocus();
    try {
        Combo->SendKey(VK_DOWN, {ssAlt});
    } catch (...) {
        Application->HandleException(Combo);
    }
    Application->ProcessMessages();
}

}  // namespace

// A record dialog and another window with a drop-down list of the same
// table open; text typed at the end of the dialog's field and not yet left
// (no Tab), then the other window's list dropped down and closed with
// Escape: the drop-down is refused in words, and the text stays in the
// dialog and is stored by its OK, on its record.
TEST_F(LookupBesideIdleDialogTest, TextNotYetLeftIsKeptFromAnotherWindowsDropDown) {
    auto ok = [](TForm& w) { return static_cast<TButton*>(dynamic_cast<TRecordInfoDlg&>(w).BitBtn1); };
    auto examPage = [](TLogoAppForm& Main) {
        TPatientInfoDlg* patient = openBaker(&Main);
        patient->PageControl1->SetActivePage(patient->IncidentTabSheet);
        return patient;
    };
    const TypedBeside rows[] = {
        {"Personnel beside the receipt's Employee list", Personnel,
         [](TLogoAppForm& Main) {
             Main.ReceiptSpeedButton->Click();
             auto* receipt = lastOwned<TReceiptForm>(&Main);
             receipt->NewBitBtn->Click();
             receipt->AccountBitBtn->Click();
             return receipt->EmployeeLookupCombo;
         }},
        {"Personnel beside the exam's Doctor list", Personnel,
         [examPage](TLogoAppForm& Main) { return examPage(Main)->DoctorDBLookupCombo; }},
        {"CPT code beside the item's CPT Code list", {"CPTCodes1", "92012", "CptCode.dbf", "ID", "92012", "DESC", ok},
         [](TLogoAppForm& Main) {
             return dynamic_cast<TItemInfoDlg&>(*openRecordWindow(&Main, Items, true)).CPTCodeDBLookupCombo;
         }},
        {"diagnosis code beside the exam's Diagnosis list",
         {"DiagnosisCodes1", "367.1", "DiagCode.dbf", "ID", "367.1", "DESC", ok},
         [examPage](TLogoAppForm& Main) { return examPage(Main)->DiagnosisDBLookupCombos[0]; }},
    };
    for (const TypedBeside& row : rows) {
        SCOPED_TRACE(row.Name);
        const ListWindow& list = row.List;
        TForm* record = openRecordWindow(main, list, true);
        ASSERT_NE(record, nullptr);
        const std::string caption = record->Caption();
        TDBEdit* edit = editOf(record, list.EditedField);
        ASSERT_NE(edit, nullptr);
        TQmDBLookupCombo* combo = nullptr;
        {
            TDialogScript script;
            script.AnswerRest(TryAnswers{});
            combo = row.Open(*main);
        }
        ASSERT_NE(combo, nullptr);
        const std::string before = stored(list, list.Key);
        const std::string typed = Trim(edit->Text()) + "X";
        edit->SetFocus();
        edit->SendKey(VK_END);
        edit->SendChar('X');

        std::vector<std::string> messages;
        {
            TDialogScript script;
            script.AnswerRest(TryAnswers{});
            dropDown(combo);
            KeepPicture(renderControl(record), std::string("typed dialog beside ") + row.Name);
            combo->SendKey(VK_ESCAPE);
            Application->ProcessMessages();
            messages = messagesShown(script);
            EXPECT_FALSE(combo->DroppedDown());
        }
        EXPECT_EQ(messages, std::vector<std::string>{"Save or cancel the change in the " + caption + " window first."})
            << "the drop-down refused in words";
        EXPECT_EQ(edit->Text(), typed) << "the text stays in the dialog";
        EXPECT_EQ(stored(list, list.Key), before) << "nothing stored yet";

        {
            TDialogScript script;
            script.AnswerRest(always(mrOk));
            list.OK(*record)->Click();
            Application->ProcessMessages();
            EXPECT_EQ(messagesShown(script), std::vector<std::string>{});
        }
        EXPECT_EQ(stored(list, list.Key), typed) << "its OK stores it on its record";
        TDialogScript closing;
        closing.AnswerRest(always(mrNo));
        for (int i = main->ComponentCount() - 1; i >= 0; --i)
            if (auto* other = i < main->ComponentCount() ? dynamic_cast<TForm*>(main->Components(i)) : nullptr) {
                other->Close();
                Application->ProcessMessages();
            }
    }
}

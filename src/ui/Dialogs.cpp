/*
 * Builds the program's message boxes, input queries, file, printer and find or replace dialogs on
 * Qt. Each dialog first describes itself as a TDialogRequest and goes through RunDialog, or
 * through ScriptedAnswer for find, so a test script can answer in place of the screen. Message box
 * buttons are walked in the fixed allButtons order both to list captions and to build the Qt box;
 * each Qt button carries its TMsgDlgBtn in a property, so a click maps back through
 * MsgDlgButtonResult. File dialogs hand over several files one a line for Execute to split, and
 * printer dialogs set the printer object's index from the chosen name. The find and replace window
 * is modeless and kept between Execute calls, and each of its button clicks feeds applyAnswer,
 * which fires OnFind or OnReplace.
 */
#include "ui/Dialogs.h"

#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <optional>

#include <unistd.h>

#include "os/Paths.h"
#include "ui/Application.h"
#include "ui/Devices.h"
#include "ui/MessageBoxOnScreen.h"
#include "ui/Printers.h"
#include "ui/Text1252.h"

namespace {
// This order fixes both the order of captions in a request and the order of buttons added to a Qt
// box.
const TMsgDlgBtn allButtons[] = {mbYes,   mbNo,  mbOK,      mbCancel,   mbAbort, mbRetry,
                                 mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp};

// The captions follow allButtons, not the order the set was written in: {mbCancel, mbOK} gives
// {"OK", "Cancel"}.
std::vector<std::string> captionsOf(TMsgDlgButtons buttons) {
    std::vector<std::string> captions;
    for (TMsgDlgBtn b : allButtons)
        if (buttons.Contains(b)) captions.push_back(MsgDlgButtonCaption(b));
    return captions;
}

// Initializes the application before making the widget, then blocks in exec until the box is
// closed.
int showMessageBoxOnScreen(const std::string& caption, const std::string& text, TMsgDlgType type,
                           TMsgDlgButtons buttons, std::optional<TMsgDlgBtn> defaultButton) {
    Application->Initialize();
    QMessageBox box;
    buildMessageBox(box, caption, text, type, buttons, defaultButton);
    box.exec();
    return messageBoxResult(box, buttons);
}

// Name of the Qt property holding each button's TMsgDlgBtn as an int, read back by
// messageBoxResult.
const char* const ButtonProperty = "qmButton";

// "Text files|*.txt|All|*.*" as Qt's "Text files (*.txt);;All (*.*)".
QString qtFilter(const std::string& filter) {
    QStringList parts = ToQString(filter).split('|');
    QStringList out;
    // Names and patterns are taken in pairs, and a trailing name without a pattern is dropped.
    // Semicolons between patterns become blanks, so "*.txt;*.log" turns into "(*.txt *.log)".
    for (int i = 0; i + 1 < parts.size(); i += 2)
        out << parts[i] + " (" + QString(parts[i + 1]).replace(';', ' ') + ")";
    return out.join(";;");
}
}  // namespace

void buildMessageBox(QMessageBox& Box, const std::string& Caption, const std::string& Text, TMsgDlgType DlgType,
                     TMsgDlgButtons Buttons, std::optional<TMsgDlgBtn> DefaultButton) {
    Box.setWindowTitle(ToQString(Caption));
    Box.setText(ToQString(Text));
    switch (DlgType) {
    case mtWarning: Box.setIcon(QMessageBox::Warning); break;
    case mtError: Box.setIcon(QMessageBox::Critical); break;
    case mtInformation: Box.setIcon(QMessageBox::Information); break;
    case mtConfirmation: Box.setIcon(QMessageBox::Question); break;
    case mtCustom: break;
    }
    for (TMsgDlgBtn b : allButtons) {
        if (!Buttons.Contains(b)) continue;
        // No and Cancel take the reject role, Help the help role, and every other button the
        // accept role.
        QMessageBox::ButtonRole role = b == mbCancel || b == mbNo ? QMessageBox::RejectRole
                                       : b == mbHelp ? QMessageBox::HelpRole : QMessageBox::AcceptRole;
        QPushButton* button = Box.addButton(ToQString(MsgDlgButtonCaption(b)), role);
        button->setProperty(ButtonProperty, static_cast<int>(b));
        // Comparing the optional with a button is false when no default was given, so then no
        // default is set here; a default not among the buttons is never reached by this loop.
        if (DefaultButton == b)
            Box.setDefaultButton(button);
    }
}

int messageBoxResult(const QMessageBox& Box, TMsgDlgButtons Buttons) {
    // A box closed without one of its own buttons, such as by the window's close, gives mrCancel
    // when Cancel is offered and mrNone otherwise.
    if (const QAbstractButton* pressed = Box.clickedButton(); pressed && pressed->property(ButtonProperty).isValid())
        return MsgDlgButtonResult(static_cast<TMsgDlgBtn>(pressed->property(ButtonProperty).toInt()));
    return Buttons.Contains(mbCancel) ? mrCancel : mrNone;
}

std::string MsgDlgCaption(TMsgDlgType DlgType) {
    switch (DlgType) {
    case mtWarning: return "Warning";
    case mtError: return "Error";
    case mtInformation: return "Information";
    case mtConfirmation: return "Confirm";
    case mtCustom: break;
    }
    // mtCustom has no fixed caption and uses the application title.
    return Application->Title();
}

std::string MsgDlgButtonCaption(TMsgDlgBtn Button) {
    switch (Button) {
    case mbYes: return "Yes";
    case mbNo: return "No";
    case mbOK: return "OK";
    case mbCancel: return "Cancel";
    case mbAbort: return "Abort";
    case mbRetry: return "Retry";
    case mbIgnore: return "Ignore";
    case mbAll: return "All";
    case mbNoToAll: return "No to All";
    case mbYesToAll: return "Yes to All";
    case mbHelp: return "Help";
    }
    return {};
}

TModalResult MsgDlgButtonResult(TMsgDlgBtn Button) {
    switch (Button) {
    case mbYes: return mrYes;
    case mbNo: return mrNo;
    case mbOK: return mrOk;
    case mbCancel: return mrCancel;
    case mbAbort: return mrAbort;
    case mbRetry: return mrRetry;
    case mbIgnore: return mrIgnore;
    case mbAll: return mrAll;
    case mbNoToAll: return mrNoToAll;
    case mbYesToAll: return mrYesToAll;
    // Help closes with no modal result.
    case mbHelp: return mrNone;
    }
    return mrNone;
}

namespace {
int showMessageBox(TDialogKind Kind, const std::string& Caption, const std::string& Text, TMsgDlgType DlgType,
                   TMsgDlgButtons Buttons, std::optional<TMsgDlgBtn> DefaultButton) {
    // A box asked for with no buttons gets OK, so it can always be answered.
    if (Buttons.Empty()) Buttons = {mbOK};
    TDialogRequest request;
    request.Kind = Kind;
    request.Caption = Caption;
    request.Text = Text;
    request.Buttons = captionsOf(Buttons);
    // A default that is not among the buttons is left out of the request, and the request's
    // DefaultButton stays empty.
    if (DefaultButton && Buttons.Contains(*DefaultButton))
        request.DefaultButton = MsgDlgButtonCaption(*DefaultButton);
    TDialogAnswer answer = RunDialog(request, [&] {
        TDialogAnswer a;
        a.Result = showMessageBoxOnScreen(Caption, Text, DlgType, Buttons, DefaultButton);
        return a;
    });
    // A scripted press of a button the box does not have is a fault of the
    // script, not an answer.
    bool offered = false;
    for (TMsgDlgBtn b : allButtons)
        if (Buttons.Contains(b) && MsgDlgButtonResult(b) == answer.Result) offered = true;
    if (!offered)
        throw EUnscriptedDialog("The answer " + std::to_string(answer.Result) + " is not a button of \"" + Text + "\"");
    return answer.Result;
}
}  // namespace

int ShowMessageBox(TDialogKind Kind, const std::string& Caption, const std::string& Text, TMsgDlgType DlgType,
                   TMsgDlgButtons Buttons) {
    return showMessageBox(Kind, Caption, Text, DlgType, Buttons, std::nullopt);
}

// The help context argument is not used, and no default button is passed.
int MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int) {
    return ShowMessageBox(TDialogKind::MessageDlg, MsgDlgCaption(DlgType), Msg, DlgType, Buttons);
}

int MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int, TMsgDlgBtn DefaultButton) {
    return showMessageBox(TDialogKind::MessageDlg, MsgDlgCaption(DlgType), Msg, DlgType, Buttons, DefaultButton);
}

bool askToDropRefused(const std::string& Text) {
    // No is the default, so Enter refuses; only an explicit Yes returns true.
    return MessageDlg(Text, mtConfirmation, {mbYes, mbNo}, 0, mbNo) == mrYes;
}

void ShowMessage(const std::string& Msg) {
    // The caption is the application title, and mtCustom gives the box no icon.
    ShowMessageBox(TDialogKind::ShowMessage, Application->Title(), Msg, mtCustom, {mbOK});
}

bool InputQuery(const std::string& ACaption, const std::string& APrompt, std::string& Value) {
    TDialogRequest request;
    request.Kind = TDialogKind::InputQuery;
    request.Caption = ACaption;
    request.Text = APrompt;
    request.Value = Value;
    request.Buttons = {"OK", "Cancel"};
    // The caller's Value is passed in as the default text, both in the request and on screen.
    TDialogAnswer answer = RunDialog(request, [&] {
        Application->Initialize();
        bool ok = false;
        QString text = QInputDialog::getText(nullptr, ToQString(ACaption), ToQString(APrompt), QLineEdit::Normal,
                                             ToQString(Value), &ok);
        TDialogAnswer a;
        a.Result = ok ? mrOk : mrCancel;
        a.Text = fromQString(text);
        return a;
    });
    // Value changes only on OK; on Cancel it keeps the caller's text.
    if (answer.Result != mrOk) return false;
    Value = answer.Text;
    return true;
}

std::string InputBox(const std::string& ACaption, const std::string& APrompt, const std::string& ADefault) {
    std::string value = ADefault;
    // The result is ignored, so Cancel returns the default unchanged, and a caller cannot tell
    // Cancel from accepting the default.
    InputQuery(ACaption, APrompt, value);
    return value;
}

// ---------------------------------------------------------------- file dialogs

TOpenDialog::TOpenDialog(TComponent* AOwner) : TOpenDialog(AOwner, TDialogKind::OpenDialog, "Open") {}

// DefaultTitle is the caption whenever Title is left empty.
TOpenDialog::TOpenDialog(TComponent* AOwner, TDialogKind Kind, std::string DefaultTitle)
    : TComponent(AOwner), kind_(Kind), defaultTitle_(std::move(DefaultTitle)) {}

TOpenDialog::~TOpenDialog() = default;

TDialogAnswer TOpenDialog::showOnScreen() const {
    Application->Initialize();
    QString caption = ToQString(title_.empty() ? defaultTitle_ : title_);
    // An empty initial folder means the current one. A preset file name, without its folder, is
    // appended so the dialog opens on that name.
    QString folder = ToQString(os::MapPath(initialDir_.empty() ? "." : initialDir_));
    if (!fileName_.empty()) folder += "/" + ToQString(os::ExtractFileName(fileName_));
    QFileDialog dialog(nullptr, caption, folder, qtFilter(filter_));
    dialog.setAcceptMode(kind_ == TDialogKind::SaveDialog ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Only open dialogs set a file mode: multi-select wins over must-exist, and with neither any
    // name may be typed. Save dialogs rely on the accept-save mode alone.
    if (kind_ == TDialogKind::OpenDialog)
        dialog.setFileMode(options_.Contains(ofAllowMultiSelect) ? QFileDialog::ExistingFiles
                           : options_.Contains(ofFileMustExist) ? QFileDialog::ExistingFile
                                                                : QFileDialog::AnyFile);
    // Qt's overwrite question is turned off unless ofOverwritePrompt asks for it.
    if (!options_.Contains(ofOverwritePrompt)) dialog.setOption(QFileDialog::DontConfirmOverwrite);
    QStringList filters = dialog.nameFilters();
    // FilterIndex counts filter pairs from 1; a value out of range leaves the selection alone.
    if (filterIndex_ >= 1 && filterIndex_ <= filters.size()) dialog.selectNameFilter(filters[filterIndex_ - 1]);
    TDialogAnswer answer;
    answer.Result = dialog.exec() == QDialog::Accepted ? mrOk : mrCancel;
    QStringList chosen = dialog.selectedFiles();
    // Several chosen files are joined one a line, the form Execute splits; Text stays empty when
    // nothing was chosen.
    if (!chosen.isEmpty()) answer.Text = fromQString(chosen.join('\n'));
    return answer;
}

bool TOpenDialog::Execute() {
    TDialogRequest request;
    request.Kind = kind_;
    request.Caption = title_.empty() ? defaultTitle_ : title_;
    request.Value = fileName_;
    request.InitialDir = initialDir_;
    request.Filter = filter_;
    request.Buttons = {kind_ == TDialogKind::SaveDialog ? "Save" : "Open", "Cancel"};
    TDialogAnswer answer = RunDialog(request, [this] { return showOnScreen(); });
    if (answer.Result != mrOk) return false;
    // Several files come one a line.
    files_.Clear();
    std::string rest = answer.Text;
    // Each line end closes one entry, and the text after the last one is always added:
    // "a.txt\nb.txt" gives a.txt then b.txt, and an empty text gives one empty entry.
    for (size_t nl; (nl = rest.find('\n')) != std::string::npos; rest.erase(0, nl + 1))
        files_.Add(rest.substr(0, nl));
    files_.Add(rest);
    for (int i = 0; i < files_.Count(); ++i) {
        std::string name = files_.Strings(i);
        // The default extension is added, with a dot, only to names without one: "report" with
        // "txt" becomes "report.txt".
        if (!defaultExt_.empty() && os::ExtractFileExt(name).empty()) files_.SetStrings(i, name + "." + defaultExt_);
    }
    // files_ always holds at least one entry here, and FileName becomes the first.
    fileName_ = files_.Strings(0);
    // Unless ofNoChangeDir is set, the process working directory moves to the chosen file's
    // folder, which changes how later relative paths resolve.
    if (!options_.Contains(ofNoChangeDir)) {
        std::string folder = os::ExtractFilePath(os::MapPath(fileName_));
        if (!folder.empty() && chdir(folder.c_str()) != 0) {
            // The folder of a chosen file exists; a failure leaves the current one.
        }
    }
    return true;
}

TSaveDialog::TSaveDialog(TComponent* AOwner) : TOpenDialog(AOwner, TDialogKind::SaveDialog, "Save As") {}

// ---------------------------------------------------------------- printing

namespace {
// Offers the installed printers by device name, not editable. The current printer is preselected,
// and an index of -1 starts on the first.
std::string choosePrinterOnScreen(const std::string& caption, bool& ok) {
    Application->Initialize();
    QStringList names;
    for (const TPrinterDriver* p : installedPrinters()) names << ToQString(p->Device());
    int current = std::max(Printer()->PrinterIndex(), 0);
    QString chosen = QInputDialog::getItem(nullptr, ToQString(caption), "Printer:", names, current, false, &ok);
    return fromQString(chosen);
}

// The printer a scripted or on-screen answer names (the current one when
// none) becomes the printer object's printer.
std::string choosePrinter(const TDialogAnswer& answer) {
    const auto& list = installedPrinters();
    // An empty answer keeps the current printer, naming it, or gives an empty name when the index
    // is outside the list.
    if (answer.Text.empty()) {
        int index = Printer()->PrinterIndex();
        return index >= 0 && index < static_cast<int>(list.size()) ? list[index]->Device() : std::string();
    }
    // The name is looked up with findPrinter, and its position in the installed list becomes the
    // printer index. A name that is not found, or a driver not in that list, raises EPrinter.
    if (const TPrinterDriver* chosen = findPrinter(answer.Text))
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i] == chosen) {
                Printer()->SetPrinterIndex(static_cast<int>(i));
                return chosen->Device();
            }
    throw EPrinter("Printer selected is not valid");
}

// Asks for a printer under Caption; on OK the chosen printer becomes the
// printer object's and its name goes into PrinterName.
bool askForPrinter(TDialogKind Kind, const std::string& Caption, std::string& PrinterName) {
    TDialogRequest request;
    request.Kind = Kind;
    request.Caption = Caption;
    request.Buttons = {"OK", "Cancel"};
    TDialogAnswer answer = RunDialog(request, [&] {
        bool ok = false;
        TDialogAnswer a;
        a.Text = choosePrinterOnScreen(Caption, ok);
        a.Result = ok ? mrOk : mrCancel;
        return a;
    });
    // Cancel leaves PrinterName and the printer object untouched.
    if (answer.Result != mrOk) return false;
    PrinterName = choosePrinter(answer);
    return true;
}
}  // namespace

TPrintDialog::TPrintDialog(TComponent* AOwner) : TComponent(AOwner) {}

bool TPrintDialog::Execute() {
    if (!askForPrinter(TDialogKind::PrintDialog, "Print", printerName_)) return false;
    // Copies are passed to the printer only after a printer was chosen; a cancelled dialog changes
    // nothing.
    Printer()->SetCopies(copies_);
    return true;
}

TPrinterSetupDialog::TPrinterSetupDialog(TComponent* AOwner) : TComponent(AOwner) {}

// Works like the print dialog under its own kind and caption, but leaves the copy count alone.
bool TPrinterSetupDialog::Execute() { return askForPrinter(TDialogKind::PrinterSetupDialog, "Print Setup", printerName_); }

// ---------------------------------------------------------------- find and replace

// The modeless window of a find or replace dialog.
class TFindDialog::Window : public QDialog {
public:
    // A replace window gets a replace edit and the Replace buttons, but no direction row. Its up
    // and down buttons are still made, outside the layout, so load and the click handlers can read
    // them.
    Window(TFindDialog* owner, bool replace) : owner_(owner) {
        setWindowTitle(replace ? "Replace" : "Find");
        auto* layout = new QVBoxLayout(this);
        auto* findRow = new QHBoxLayout;
        findRow->addWidget(new QLabel("Find what:"));
        findEdit_ = new QLineEdit;
        findRow->addWidget(findEdit_);
        layout->addLayout(findRow);
        if (replace) {
            auto* replaceRow = new QHBoxLayout;
            replaceRow->addWidget(new QLabel("Replace with:"));
            replaceEdit_ = new QLineEdit;
            replaceRow->addWidget(replaceEdit_);
            layout->addLayout(replaceRow);
        }
        wholeWord_ = new QCheckBox("Match &whole word only");
        matchCase_ = new QCheckBox("Match &case");
        layout->addWidget(wholeWord_);
        layout->addWidget(matchCase_);
        auto* direction = new QHBoxLayout;
        up_ = new QRadioButton("&Up");
        down_ = new QRadioButton("&Down");
        direction->addWidget(up_);
        direction->addWidget(down_);
        if (!replace) layout->addLayout(direction);
        auto* buttons = new QHBoxLayout;
        addButton(buttons, "&Find Next", frFindNext);
        if (replace) {
            addButton(buttons, "&Replace", frReplace);
            addButton(buttons, "Replace &All", frReplaceAll);
        }
        auto* cancel = new QPushButton("Cancel");
        buttons->addWidget(cancel);
        // Cancel only closes the window, which runs closeEvent and with it OnClose.
        connect(cancel, &QPushButton::clicked, this, &QDialog::close);
        layout->addLayout(buttons);
    }

    // Refills the controls from the owner each time Execute shows the window, so text and options
    // changed on the component between shows appear.
    void load() {
        findEdit_->setText(ToQString(owner_->FindText()));
        if (replaceEdit_) replaceEdit_->setText(ToQString(owner_->replaceText_));
        TFindOptions o = owner_->Options();
        wholeWord_->setChecked(o.Contains(frWholeWord));
        matchCase_->setChecked(o.Contains(frMatchCase));
        (o.Contains(frDown) ? down_ : up_)->setChecked(true);
        wholeWord_->setVisible(!o.Contains(frHideWholeWord));
        matchCase_->setVisible(!o.Contains(frHideMatchCase));
        wholeWord_->setEnabled(!o.Contains(frDisableWholeWord));
        matchCase_->setEnabled(!o.Contains(frDisableMatchCase));
    }

protected:
    void closeEvent(QCloseEvent* e) override {
        // The base handler runs first; an exception from OnClose goes to the application's handler
        // instead of escaping into Qt's event loop.
        QDialog::closeEvent(e);
        try {
            if (owner_->OnClose) owner_->OnClose(owner_);
        } catch (...) {
            Application->HandleException(owner_);
        }
    }

private:
    void addButton(QHBoxLayout* row, const char* caption, TFindOption action) {
        auto* b = new QPushButton(caption);
        row->addWidget(b);
        // Each click builds the answer a script would give: the button's own action bit plus the
        // checked options. Replace All with Match case checked gives the frReplaceAll and
        // frMatchCase bits. Exceptions from the handlers go to the application's handler.
        connect(b, &QPushButton::clicked, this, [this, action] {
            TDialogAnswer a;
            a.Result = mrOk;
            a.Text = fromQString(findEdit_->text());
            if (replaceEdit_) a.ReplaceText = fromQString(replaceEdit_->text());
            a.Options = findOptionBit(action);
            if (wholeWord_->isChecked()) a.Options |= findOptionBit(frWholeWord);
            if (matchCase_->isChecked()) a.Options |= findOptionBit(frMatchCase);
            if (down_->isChecked()) a.Options |= findOptionBit(frDown);
            try {
                owner_->applyAnswer(a);
            } catch (...) {
                Application->HandleException(owner_);
            }
        });
    }

    TFindDialog* owner_;
    QLineEdit* findEdit_ = nullptr;
    QLineEdit* replaceEdit_ = nullptr;
    QCheckBox* wholeWord_ = nullptr;
    QCheckBox* matchCase_ = nullptr;
    QRadioButton* up_ = nullptr;
    QRadioButton* down_ = nullptr;
};

TFindDialog::TFindDialog(TComponent* AOwner) : TFindDialog(AOwner, TDialogKind::FindDialog) {}

TFindDialog::TFindDialog(TComponent* AOwner, TDialogKind Kind) : TComponent(AOwner), kind_(Kind) {}

TFindDialog::~TFindDialog() = default;

// Only the script is asked here, not RunDialog. Without a script the window is shown modelessly
// and Execute returns at once, with no check for a screen or a user.
bool TFindDialog::Execute() {
    TDialogRequest request;
    request.Kind = kind_;
    request.Caption = kind_ == TDialogKind::ReplaceDialog ? "Replace" : "Find";
    request.Value = findText_;
    request.Buttons = {"Find Next", "Cancel"};
    if (kind_ == TDialogKind::ReplaceDialog) request.Buttons = {"Find Next", "Replace", "Replace All", "Cancel"};
    if (auto answer = ScriptedAnswer(request)) {
        // A scripted answer other than mrOk runs no search, yet Execute still returns true.
        if (answer->Result == mrOk) applyAnswer(*answer);
        return true;
    }
    Application->Initialize();
    // The window is made on the first unscripted call and reused afterwards.
    if (!window_) window_ = std::make_unique<Window>(this, kind_ == TDialogKind::ReplaceDialog);
    window_->load();
    window_->show();
    window_->raise();
    window_->activateWindow();
    return true;
}

void TFindDialog::CloseDialog() {
    if (window_) window_->close();
}

void TFindDialog::applyAnswer(const TDialogAnswer& Answer) {
    findText_ = Answer.Text;
    replaceText_ = Answer.ReplaceText;
    // The display and disable flags of the component carry over. The action, direction, case and
    // whole-word flags come only from the answer.
    TFindOptions kept;
    for (TFindOption o : {frHideMatchCase, frHideWholeWord, frHideUpDown, frDisableMatchCase, frDisableUpDown,
                          frDisableWholeWord, frShowHelp})
        if (options_.Contains(o)) kept.Include(o);
    // Bit n of the answer's Options is taken as the option whose value is n, up to frShowHelp;
    // higher bits are ignored.
    for (int bit = 0; bit <= frShowHelp; ++bit)
        if (Answer.Options & (1u << bit)) kept.Include(static_cast<TFindOption>(bit));
    // Without a replace bit the answer counts as Find Next, so every answer names an action.
    if (!kept.Contains(frReplace) && !kept.Contains(frReplaceAll)) kept.Include(frFindNext);
    options_ = kept;
    // A replace action runs Replace; any other runs Find.
    if (options_.Contains(frReplace) || options_.Contains(frReplaceAll))
        Replace();
    else
        Find();
}

void TFindDialog::Find() {
    // Does nothing when no handler is set.
    if (OnFind) OnFind(this);
}

TReplaceDialog::TReplaceDialog(TComponent* AOwner) : TFindDialog(AOwner, TDialogKind::ReplaceDialog) {}

void TReplaceDialog::Replace() {
    // Does nothing when no handler is set.
    if (OnReplace) OnReplace(this);
}

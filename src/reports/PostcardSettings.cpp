/*
 * Builds the postcard options form in code, loads its six values from the company's settings file
 * when it is created and writes them back on close. Three check boxes sit at the top, three
 * labelled message boxes of NoteLength characters each below them, and OK at the bottom. The
 * message boxes' enabled state is set from "Print Messages " after loading and on each click of
 * that box or of the other-reason box. Without a data folder the form opens on its defaults and
 * writes nothing.
 */
#include "reports/PostcardSettings.h"

#include "app/DataModule.h"
#include "app/MultiLineSetting.h"
#include "app/Settings.h"
#include "ui/FormHandlers.h"
#include "ui/FormKit.h"
#include "ui/StdCtrls.h"

TPostcardSettingsForm::TPostcardSettingsForm(TComponent* AOwner) : TForm(AOwner) {
    SetCaption("Postcard Settings");
    SetPosition(poScreenCenter);
    SetClientWidth(392);
    SetClientHeight(372);

    PrintReturnAddressCheckBox = place<TCheckBox>(this, 16, 12, 200, 17, "Print Return Address");
    PrintMessageCheckBox = place<TCheckBox>(this, 16, 34, 200, 17, "Print Messages ");
    PrintOtherReasonCheckBox = place<TCheckBox>(this, 16, 56, 220, 17, "Print reason for Other Recall ");
    // The memo sits 16 below its label's top; the label tops 84, 164 and 244 are 80 apart, 60 of
    // it the memo's height.
    auto note = [this](int Top, const char* Caption, TLabel*& Label, TMemo*& Memo) {
        Label = place<TLabel>(this, 16, Top, 300, 13, Caption);
        Memo = place<TMemo>(this, 16, Top + 16, 360, 60);
        Memo->SetMaxLength(NoteLength);
        Memo->SetScrollBars(ssVertical);
    };
    note(84, "Spectacles Recall Message", SpectaclesLabel, SpectaclesNote);
    note(164, "Contact Lens Recall Message", ContactLensLabel, ContactLensNote);
    note(244, "Other Recall Message", OtherLabel, OtherNote);
    OKBtn = place<TButton>(this, 158, 334, 75, 25, "OK");
    OKBtn->SetDefault(true);

    bindEvent(PrintMessageCheckBox->OnClick, this, &TPostcardSettingsForm::PrintMessageCheckBoxClick);
    // The other-reason box shares the handler, which reads only "Print Messages ", so its click
    // just re-applies that state.
    bindEvent(PrintOtherReasonCheckBox->OnClick, this, &TPostcardSettingsForm::PrintMessageCheckBoxClick);
    bindEvent(OKBtn->OnClick, this, &TPostcardSettingsForm::OKBtnClick);
    bindFormHandlers(this);
}

std::string TPostcardSettingsForm::dataDirectory() { return DataModule1 ? DataModule1->DataDirectory : std::string(); }

void TPostcardSettingsForm::FormCreate(TObject*) {
    const std::string folder = dataDirectory();
    // The controls keep their defaults, but the message boxes are still set from the check box.
    if (folder.empty()) {
        PrintMessageCheckBoxClick(this);
        return;
    }
    const TSettingsFile file = CompanyIni::File(folder);
    PrintReturnAddressCheckBox->SetChecked(file.Read(CompanyIni::PrintReturnAddress));
    PrintMessageCheckBox->SetChecked(file.Read(CompanyIni::PrintMessage));
    PrintOtherReasonCheckBox->SetChecked(file.Read(CompanyIni::PrintOtherReason));
    SpectaclesNote->SetText(MultiLineSetting::Read(file, CompanyIni::SpectaclesNote));
    ContactLensNote->SetText(MultiLineSetting::Read(file, CompanyIni::ContactLensNote));
    OtherNote->SetText(MultiLineSetting::Read(file, CompanyIni::OtherNote));
    // A check box left as it was raises no click.
    PrintMessageCheckBoxClick(this);
}

void TPostcardSettingsForm::PrintMessageCheckBoxClick(TObject*) {
    const bool messages = PrintMessageCheckBox->Checked();
    SpectaclesNote->SetEnabled(messages);
    ContactLensNote->SetEnabled(messages);
    OtherNote->SetEnabled(messages);
}

void TPostcardSettingsForm::OKBtnClick(TObject*) {
    // Both ways end in a close, and every close writes the settings.
    if (Modal())
        SetModalResult(mrOk);
    else
        Close();
}

// Writing on close covers OK as well as any other way of closing the form.
void TPostcardSettingsForm::FormClose(TObject*, TCloseAction&) { writeSettings(); }

void TPostcardSettingsForm::writeSettings() {
    const std::string folder = dataDirectory();
    if (folder.empty()) return;
    // All six values are collected first and written in one Write call; WriteSettings shows the
    // given message when that write fails.
    TSettingsChanges changes;
    changes.Write(CompanyIni::PrintReturnAddress, PrintReturnAddressCheckBox->Checked());
    changes.Write(CompanyIni::PrintMessage, PrintMessageCheckBox->Checked());
    changes.Write(CompanyIni::PrintOtherReason, PrintOtherReasonCheckBox->Checked());
    MultiLineSetting::Write(changes, CompanyIni::SpectaclesNote, SpectaclesNote->Text());
    MultiLineSetting::Write(changes, CompanyIni::ContactLensNote, ContactLensNote->Text());
    MultiLineSetting::Write(changes, CompanyIni::OtherNote, OtherNote->Text());
    WriteSettings([&] { CompanyIni::File(folder).Write(changes); }, "The postcard settings were not saved.");
}

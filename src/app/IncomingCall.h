#pragma once
// TIncomingCallForm: the small window that pops up over everything for a
// call the caller-ID modem reports. It shows the caller's number, the line
// the call came in on and, when a patient has that number as first or second
// phone, the patient's name; "Edit" then opens the patient's record window
// or shows the open one on the caller.
// Each call has its own window; closing frees it.
//
// The modem's line is no act of the user: it only opens this window, which
// reads the caller through a cursor of its own and moves no shared table.
// Its Edit is a command of this window; what it then opens or changes waits
// until that command has put back what it kept: the caller is sought as a
// command of the open patient window or, with none open, outside every
// command, and the patient window made (a window's making keeps the records
// the others show).
//
// A phone is stored as the edit mask shows it, "(555)123-4567", perhaps
// followed by an extension, so the number is sought as the beginning of the
// stored phone.
#include <cstdint>
#include <string>

#include "ui/Forms.h"

class TBitBtn;
class TLabel;
class TXbTable;

class TIncomingCallForm : public TForm {
public:
    explicit TIncomingCallForm(TComponent* AOwner);

    TLabel* PhoneNumberLabel;
    TLabel* NameLabel;
    TLabel* LineLabel;
    TBitBtn* BitBtn1;
    TBitBtn* BitBtn2;
    TXbTable* XbTable1;

    // The patient found by the number, 0 when none was.
    int64_t FoundPatientID() const { return foundPatientID_; }

    void FormShow(TObject* Sender);
    // Opens the found patient's record window, owned by this window, or
    // brings the open patient window forward on the caller; once the click
    // is done (the events then run). While a window holds typing on another
    // patient or an exam it says so and moves nothing. The patients stay in
    // the order they were in.
    void BitBtn1Click(TObject* Sender);

private:
    bool seekPhone(const char* Tag, const std::string& Number);
    void showCaller();

    int64_t foundPatientID_ = 0;
};

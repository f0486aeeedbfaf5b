/*
 * Looks up a patient's exams on the exam table's "ID" order, keying by the patient number padded
 * on the left to 10 and, for one exam, the exam number padded to 4. Each lookup first builds a
 * TExamTablePlace, which moves the table to "ID" and clears the scope; its destructor restores
 * both and the record whenever the lookup returns.
 */
#include "app/PatientExams.h"

#include "app/AppUtils.h"
#include "app/DataModule.h"
#include "app/DocumentFields.h"
#include "base/SysUtils.h"
#include "xbase/Qmtable.h"
#include "xbase/Xbase.h"
#include "xbengine/XbCodes.h"

namespace PatientExams {

namespace {

// Puts the exam table's order, the scope of the order and the record back
// as they were, on every way out.
class TExamTablePlace {
public:
    // Members initialize in declaration order, so table_ is set before order_ and recNo_ read it;
    // an empty table gives recNo_ 0 and no Go on the way out.
    explicit TExamTablePlace(TDataModule1& Module)
        : table_(Module.IncidentTable), engine_(Module.IncidentXbase), order_(table_->IndexName()),
          recNo_(table_->IsEmpty() ? 0 : engine_->RecNo()) {
        table_->SetIndexName("ID");
        engine_->GetScope(XB_SCOPE_LOW, low_);
        engine_->GetScope(XB_SCOPE_HIGH, high_);
        // Cleared so a scope already set cannot hide the patient's exams from the seek.
        engine_->SetScope("", "");
    }
    ~TExamTablePlace() {
        engine_->SetScope(low_, high_);
        table_->SetIndexName(order_);
        if (recNo_ > 0)
            engine_->Go(recNo_);
    }
    TExamTablePlace(const TExamTablePlace&) = delete;
    TExamTablePlace& operator=(const TExamTablePlace&) = delete;

private:
    TTable* table_;
    TXbase* engine_;
    std::string order_;
    int recNo_;
    std::string low_, high_;
};

// A blank or all-zero number means no exam: "", " 0" and "000" give true, "10" false.
bool none(const std::string& Exam) {
    const std::string exam = TrimBlanks(Exam);
    return exam.empty() || exam.find_first_not_of('0') == std::string::npos;
}

}  // namespace

std::string key(const std::string& PatID) { return AppUtils::PadLeft(TrimBlanks(PatID), 10); }

std::string last(TDataModule1& Module, const std::string& PatID) {
    if (TrimBlanks(PatID).empty())
        return "";
    TExamTablePlace place(Module);
    TXbase* engine = Module.IncidentXbase;
    // A refused scope gives "", and the destructor still puts the scope back.
    if (!engine->SetScope(key(PatID), key(PatID)))
        return "";
    engine->GoBottom();
    return Module.IncidentTable->IsEmpty() ? "" : DocumentFields::numberText(Module.IncidentTable, "ID");
}

bool ofPatient(TDataModule1& Module, const std::string& PatID, const std::string& Exam) {
    if (none(Exam))
        return true;
    if (TrimBlanks(PatID).empty())
        return false;
    TExamTablePlace place(Module);
    // Both must hold: the seek must succeed and leave the table short of its end.
    return Module.IncidentXbase->Seek(key(PatID) + AppUtils::PadLeft(TrimBlanks(Exam), 4)) &&
           !Module.IncidentTable->Eof();
}

std::string notOfPatient(const std::string& Exam) {
    return "Exam " + TrimBlanks(Exam) + " is not one of this patient's exams: choose one from the Exam list, or leave "
                                     "the Exam box empty.";
}

}  // namespace PatientExams

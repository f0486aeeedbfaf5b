#pragma once
// A patient's exams, as the exam table files them on its "ID" order (the
// patient number, then the exam number): the one a receipt takes when its
// patient is chosen, and whether an exam number is one of the patient's. A
// receipt's exam is one of its patient's exams or none. Each lookup leaves
// the exam table's order, scope and record as it found them: the patient
// form may be showing an exam from it.
#include <string>

class TDataModule1;

namespace PatientExams {

// The key prefix of the patient's exams on the "ID" order.
std::string key(const std::string& PatID);
// The number of the patient's last exam; "" when the patient has none.
std::string last(TDataModule1& Module, const std::string& PatID);
// True when Exam is none (blank or 0) or the number of one of the patient's exams.
bool ofPatient(TDataModule1& Module, const std::string& PatID, const std::string& Exam);
// What refuses an exam that is not one of the patient's.
std::string notOfPatient(const std::string& Exam);

}  // namespace PatientExams

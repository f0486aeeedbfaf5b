#pragma once
// The patients' search index, Patient.ia, kept in step with Patient.dbf:
// key n belongs to record n, for every record slot (a deleted record's key
// deleted), so that Advanced Search finds every live patient.
//
// A key the disk refused, a record slot taken without its key, or an index
// that would not open marks the index for rebuilding: the file
// Patient.ia.rebuild beside it, which every workstation's next key and the
// next open of the company see, and this process's own note besides (the
// disk may refuse the mark too). The next key written with room, the next
// search and the next open build the index again from the table under the
// patients' append lock; then the mark goes. An index that does not open (a
// stop inside a key's write leaves its header saying it is being updated; a
// copy cut short leaves it shorter than its pages) is built again in the
// same way at the open and at its first use. A refusal is said in the
// program's words followed by the file and the disk's ("Error adding IA key!
// The disk holding Data/Shop is full: Patient.ia could not be written."),
// once for each act of the user: a key refused again for the same patient
// while the index stays marked (the new patient's window storing the record
// whose first key was refused) is not said again. A rebuild that puts
// things right says nothing.
//
// A patient's record is written before its key's text is replaced (and a
// deleted patient's key goes before the record). So that a stop between the
// two never leaves a patient found by an old text, or not at all, each
// workstation marks the index before the first such write it makes: a
// file of its own beside the index, Patient.ia.saving-..., its name flushed
// to the disk once and then held locked until the company closes, when it
// goes. A mark nobody holds was left by a workstation that stopped; the
// next open or search builds the index again and lets such marks go. The
// marks of workstations at work are theirs alone: none clears another's.
#include <functional>
#include <string>

class TFts;
class TXbase;

namespace PatientSearchIndex {

// Gives the new patient record Patients stands on, committed already, its
// key at its record number; a marked index, one that does not open, or one
// whose keys stood out of step with the records, is built again instead. What
// to tell the user, "" for nothing. REQUIRES: this workstation holds the
// patients' append lock, so no other new patient comes between.
std::string addKey(const std::string& DataDirectory, TFts* Fts, TXbase* Patients);

// Replaces the key of the stored patient record Patients stands on. A
// marked index, or one that does not open, is built again instead, under the
// patients' append lock when it can be had. What to tell the user, "" for
// nothing.
std::string replaceKey(const std::string& DataDirectory, TFts* Fts, TXbase* Patients);

// Deletes the key of the patient record Patients stands on, before the
// record is deleted. A marked index keeps its mark for the next key or open.
// What to tell the user, "" for nothing.
std::string deleteKey(const std::string& DataDirectory, TFts* Fts, TXbase* Patients);

// Before a patient record and its key are written one after the other (a
// stored record whose key's text follows, a key deleted before its record):
// makes sure this workstation's mark is on the disk (made at the first call
// only). When the disk refuses it, the index is marked for rebuilding
// instead.
void beforeRecordWrite(const std::string& DataDirectory);

// The company closes at this workstation, the key of every patient it
// stored in: its mark goes.
void releaseMark(const std::string& DataDirectory);

// Marks the company's index for rebuilding (a record slot was taken without
// its key).
void mark(const std::string& DataDirectory);

// Whether the company's index is marked for rebuilding.
bool marked(const std::string& DataDirectory);

// As the company opens: builds the index again when it is marked, when a
// workstation stopped after storing a patient (its mark left), when it does
// not open, or when it holds another number of keys than the table has
// record slots (a stop between a new record and its key). Quiet; a rebuild
// that cannot be done now is left marked to the first use. REQUIRES: Patients's
// table is open.
void bringInStep(const std::string& DataDirectory, TXbase* Patients);

// Opens the company's index into Fts for a search. A marked index, one a
// stopped workstation's mark stands for, or one that does not open, is
// built again first under the patients' append lock.
// What to tell the user, "" for nothing: when it could not be built again,
// that some patients may not be found (the old index opened) or that none
// can be (Fts left closed), and why.
std::string openForSearch(const std::string& DataDirectory, TFts* Fts, TXbase* Patients);

// A search of the index that failed with Result, in words, the library's
// code in parentheses; a damaged index is marked so the next search builds
// it again.
std::string searchRefused(const std::string& DataDirectory, int Result);

// Makes the index at Path anew from the patient table bound to Engine: key
// n for record n, deleted records included (their keys deleted again), then
// opens it again to check it holds a key for each live record. Progress
// hears the share of records done (0..100). False when the file could not be
// made, written or read back.
bool write(TXbase* Engine, TFts* Fts, const std::string& Path, const std::function<void(int Percent)>& Progress);

// The index of the company was built again and is on the disk (its folder
// flushed): its mark goes.
void unmark(const std::string& DataDirectory);

}  // namespace PatientSearchIndex

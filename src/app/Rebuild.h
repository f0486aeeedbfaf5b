#pragma once
// The "Rebuild Indexes" dialog: replaces every index file of the open
// company, building all tags anew from the catalogue (IndexCatalog.h), and
// the patients' search index with the patient table. One table at a time:
// its index file (and Patient.ia) is set aside, built and confirmed before
// the next is taken, so the disk needs room for one table's index beside
// the others. A table that another workstation holds, or the first tag or
// search key the disk refuses, stops the rebuild with one message: the
// tables already done keep their new files, the stopped one gets its old
// files back and those after it are not touched; an old file that could
// not be put back is said, and the next open builds it. The company is held
// from the check that every table is free to the last table's end
// (CompanyHold.h): no workstation opens it meanwhile. This workstation's
// own windows let their tables go for the run (WindowTables.h). It shows
// itself when created and frees itself when closed.
#include <functional>
#include <string>
#include <vector>

#include "ui/Forms.h"

class TButton;
class TDataSource;
class TFts;
class TGauge;
class TLabel;
class TTable;
class TXbase;

// What the rebuild needs of the company it works on; the data module
// provides it. The rebuild closes the company first, since it needs every
// table for exclusive use.
class TCompanyFiles {
public:
    virtual ~TCompanyFiles() = default;
    // The company's data folder.
    virtual std::string DataFolder() const = 0;
    virtual void CloseFiles() = 0;
    virtual void OpenFiles() = 0;
};

// Removes the company's index files a rebuild set aside ("Sales.nsx.old"),
// also those one that was stopped left behind, once the index files in use
// are on the disk (the folder flushed first; each was flushed as it was
// built). Only those names: a user's own files stay. False when the folder
// could not be flushed, and then nothing is removed.
bool RemoveIndexFilesSetAside(const std::string& Folder);

// Refuses a rebuild of the indexes of the company in DataFolder while this
// workstation's windows hold typing not yet saved in its tables, which
// closing them would drop: said once (refusedForOthersTyping), true when
// refused. Only typing on the table files stops it: the scratch tables stay
// open under their windows and the company stays the one they were typed
// in. Asked before the dialog opens, so nothing is asked first, and again
// when the build starts.
bool refusedRebuildForTyping(const std::string& DataFolder);

// Test seam: heard after each table is built, before the next is taken (a
// rebuild paused between two tables); empty for none.
void SetTableBuiltHook(std::function<void(const std::string& FileName)> Hook);

class TRebuildDlg : public TForm {
public:
    TRebuildDlg(TComponent* AOwner, TCompanyFiles* Company);

    TLabel* FileLabel;
    TGauge* DataBaseGauge;
    TLabel* TagLabel;
    TGauge* IndexGauge;
    TButton* OKBtn;
    TButton* CancelBtn;
    TButton* HelpBtn;

    // Rebuilds every index file of the company. A Sender that is the company
    // itself (the data module's open sequence) gets no completion message;
    // with Reopen set the company is opened again afterwards, also when a
    // table in use elsewhere stopped the rebuild, and its tables are put back
    // where they stood. A window's typing not yet saved stops it before the
    // company is closed. The dialog closes at the end.
    void RebuildFiles(TObject* Sender, bool Reopen);

    // Heard at the end of RebuildFiles: Complete when every table's tags
    // and the full-text index were built.
    std::function<void(TObject* Sender, bool Complete)> OnRebuilt;

    void OKBtnClick(TObject* Sender);
    // Closes the dialog, unless a rebuild is running.
    void CancelBtnClick(TObject* Sender);
    // The progress channel: a key code whose high byte has any of the bits
    // 0x70 set carries a percentage negated in 16 bits; it moves IndexGauge
    // and is swallowed. Real keys pass unchanged.
    void OKBtnKeyDown(TObject* Sender, Word& Key, TShiftState Shift);

private:
    // Makes "Patient.ia" anew from the patient table bound to Engine
    // (PatientSearchIndex::write), the gauge following. False when the file
    // could not be made, written or read back.
    bool rebuildFts(TXbase* Engine, const std::string& Label);
    // Builds one tag of the table bound to Engine into the table's own
    // index file, the gauge following; the engine's result (0 when refused).
    int buildTag(TXbase* Engine, const std::string& TagName, const std::string& Expression, int Option,
                  const std::string& Condition);
    class TTablesHeld;
    void openTable(const std::string& FileName);
    // The whole rebuild, the company held throughout; what stopped it, in
    // words ("" when nothing did).
    std::string rebuildHeld();
    // Builds every table's tags, and the full-text index, each table taken
    // from Tables as its turn comes. What stopped it, in words ("" when
    // nothing did).
    std::string buildAll(TTablesHeld& Tables);
    // Sets aside, builds and confirms the index files of the catalogue's
    // table at Index (the mapped Folder ends with a separator). What stopped
    // it, in words: an old index file that could not be set aside, the
    // table that could not be opened for exclusive use, the first tag or
    // search key refused; its old files are then back, or the words say
    // which could not be.
    std::string buildTable(TTablesHeld& Tables, size_t Index, const std::string& Folder);

    TCompanyFiles* company_;
    TTable* table_;
    TDataSource* source_;
    TXbase* xbase_;
    TFts* fts_;
    bool rebuilding_ = false;
};

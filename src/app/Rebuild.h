#pragma once
// The "Rebuild Indexes" dialog: replaces every index file of the open
// company, building all tags anew from the catalogue (IndexCatalog.h), then
// the patients' full-text index. Either every table is rebuilt or the index
// files stay as they were: a table that another workstation holds, or the
// first tag the disk refuses, stops the rebuild with one message saying so. The company is held from the check that
// every table is free to the last table's end (CompanyHold.h): no workstation
// opens it meanwhile. This workstation's own windows let their tables go for
// the run (WindowTables.h). It shows itself when created and frees itself
// when closed.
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
    // Build one tag of the table bound to Engine into the table's own index
    // file; each returns the engine's result (the new order, 0 when refused).
    int RebuildTag(TXbase* Engine, const std::string& TagName, const std::string& Expression);
    int RebuildUniqueTag(TXbase* Engine, const std::string& TagName, const std::string& Expression);
    int RebuildConditionalTag(TXbase* Engine, const std::string& TagName, const std::string& Condition,
                              const std::string& Expression);
    // Makes "Patient.ia" anew from the patient table bound to Engine: key n
    // for record n, deleted records included (their keys deleted again).
    void RebuildFts(TXbase* Engine, const std::string& Label);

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
    // The engine's result; nothing is said.
    int buildTag(TXbase* Engine, const std::string& TagName, const std::string& Expression, int Option,
                  const std::string& Condition);
    // As buildTag, and a refused tag is said in a message.
    int buildTagSaid(TXbase* Engine, const std::string& TagName, const std::string& Expression, int Option,
                     const std::string& Condition);
    class TTablesHeld;
    void openTable(const std::string& FileName);
    // The whole rebuild, the company held throughout; what stopped it, in
    // words ("" when nothing did).
    std::string rebuildHeld();
    // Builds every table's tags, and the full-text index, each table taken
    // from Tables as its turn comes. What stopped it, in words ("" when
    // nothing did): an old index file that could not be set aside, a table
    // that could not be opened for exclusive use, or the first tag refused;
    // the company then keeps the index files it had.
    std::string buildAll(TTablesHeld& Tables);

    TCompanyFiles* company_;
    TTable* table_;
    TDataSource* source_;
    TXbase* xbase_;
    TFts* fts_;
    bool rebuilding_ = false;
};

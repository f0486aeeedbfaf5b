// The diagnosis window and the diagnosis-code combo it shares with the
// claim dialog.
#include "patients/DiagnosisDlg.h"

#include "app/DataModule.h"
#include "base/SysUtils.h"
#include "controls/ControlKit.h"
#include "data/Variant.h"
#include "controls/qmdblook.h"
#include "data/DataSet.h"
#include "data/Fields.h"
#include "ui/FormHandlers.h"
#include "ui/FormKit.h"
#include "ui/StdCtrls.h"
#include "xbase/Qmtable.h"

namespace ClaimDiagnosis {

// Builds the combo for diagnosis Index (0 to 3) over DiagCodeTable keyed by ID, with three shown
// columns, tied to InsSource's column DIAG<Index+1>; Index 0 gives column DIAG1 and the control
// name Diagnosis1.
TQmDBLookupCombo* placeCombo(TWinControl* Parent, int Left, int Top, int Width, int Index) {
    auto* combo = placeLookupCombo(Parent, Left, Top, Width, DataModule1->DiagCodeTable, "ID",
                                   {"ID\t8\tCode", "DESC\t30\tDescription", "CATEGORY\t20\tCategory"},
                                   DataModule1->InsSource, "DIAG" + std::to_string(Index + 1));
    combo->SetName("Diagnosis" + std::to_string(Index + 1));
    return combo;
}

// Returns the trimmed DESC of the row whose ID equals the trimmed code, or an empty string when
// the code is blank, there is no data module, the table is closed, or no row matches.
std::string description(const std::string& Code) {
    const std::string code = Trim(Code);
    TDataSet* codes = DataModule1 ? DataModule1->DiagCodeTable : nullptr;
    if (code.empty() || !codes || !codes->Active())
        return "";
    // The combos over this table stand on its current record.
    TBookmark at = codes->GetBookmark();
    std::string found;
    if (codes->Locate("ID", Variant(code), {}))
        found = Trim(codes->FieldByName("DESC")->AsString());
    // The table's place is restored whether or not Locate found the code.
    codes->GotoBookmark(at);
    codes->FreeBookmark(at);
    return found;
}

}  // namespace ClaimDiagnosis

// Lays out four numbered rows 28 pixels apart, row i at top 10 + 28i (the fourth at 94), each with
// a code combo and a description label; changing a combo refreshes only its own label.
TDiagnosisDlg::TDiagnosisDlg(TComponent* AOwner) : TForm(AOwner) {
    SetName("DiagnosisDlg");
    SetCaption("Diagnosis");
    SetBounds(0, 0, 380, 150);
    SetBorderStyle(bsToolWindow);
    for (int i = 0; i < 4; ++i) {
        const int top = 10 + 28 * i;
        FormLayout::caption(this, 10, top, std::to_string(i + 1) + ".");
        Diagnosis[size_t(i)] = ClaimDiagnosis::placeCombo(this, 30, top, 80, i);
        DiagnosisLabels[size_t(i)] = place<TLabel>(this, 120, top + 3, 250, 15, "");
        Diagnosis[size_t(i)]->OnChange = [this, i](TObject*) { DiagnosisChange(i); };
    }
    // Only the fourth code is read-only here.
    Diagnosis[3]->SetReadOnly(true);
    bindFormHandlers(this);
}

void TDiagnosisDlg::DiagnosisChange(int Index) {
    DiagnosisLabels[size_t(Index)]->SetCaption(ClaimDiagnosis::description(Diagnosis[size_t(Index)]->Text()));
}

// Fills all four description labels from the codes the combos show when the window opens.
void TDiagnosisDlg::FormShow(TObject*) {
    for (int i = 0; i < 4; ++i)
        DiagnosisChange(i);
}

// Closing frees the window itself.
void TDiagnosisDlg::FormClose(TObject*, TCloseAction& Action) { Action = caFree; }

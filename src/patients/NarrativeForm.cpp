/*
 * Edits the current exam's NARRATIVE rich text in a window, with a toolbar and ruler stacked above
 * the editor. The editor is bound to IncidentSource and linked to both bars. Showing the form puts
 * IncidentTable into edit, and closing posts any edit or insert before freeing the form.
 */
#include "patients/NarrativeForm.h"

#include "app/DataModule.h"
#include "data/DataSet.h"
#include "richtext/RtRuler.h"
#include "richtext/RtTbar.h"
#include "richtext/Rtdbrich.h"
#include "ui/FormHandlers.h"
#include "ui/FormKit.h"
#include "xbase/Qmtable.h"

namespace {

constexpr int ToolBarHeight = 31;
constexpr int RulerHeight = 24;

}  // namespace

TNarrativeForm::TNarrativeForm(TComponent* AOwner) : TForm(AOwner) {
    SetCaption("Narrative");
    SetPosition(poScreenCenter);
    SetBounds(0, 0, 640, 440);
    const int width = ClientWidth();
    RtToolBar1 = place<TRtToolBar>(this, 0, 0, width, ToolBarHeight);
    // The toolbar is set up with font lists, style and alignment icons, print actions and
    // clipboard actions.
    RtToolBar1->Setsel_ListBoxes({SelFontName, SelFontSize});
    RtToolBar1->Setsel_StatusIcons({SelNormal, SelBold, SelItalic, SelUnder, SelLeft, SelRight, SelCenter});
    RtToolBar1->Setsel_ActionIcons({SelPrint, SelPrintSetup});
    RtToolBar1->Setsel_EditIcons({SelCopy, SelCut, SelPaste});
    RtRuler1 = place<TRtRuler>(this, 0, ToolBarHeight, width, RulerHeight);
    RtRuler1->SetUnits(Inch);
    const int top = ToolBarHeight + RulerHeight;
    // The editor starts 55 pixels down, below the toolbar and ruler, and takes the rest of the
    // client height.
    DBRtRichText1 = placeBound<TDBRtRichText>(this, 0, top, width, ClientHeight() - top,
                                              DataModule1->IncidentSource, "NARRATIVE");
    DBRtRichText1->SetWordWrap(true);
    DBRtRichText1->SetRtToolBar(RtToolBar1);
    DBRtRichText1->SetRtRuler(RtRuler1);
    bindFormHandlers(this);
}

// Edit is called on show so typing goes straight into the current exam record.
void TNarrativeForm::FormShow(TObject*) { DataModule1->IncidentTable->Edit(); }

void TNarrativeForm::FormClose(TObject*, TCloseAction& Action) {
    TDataSet* exam = DataModule1->IncidentTable;
    // A refused post raises: the form stays open with the text.
    if (exam->State() == dsEdit || exam->State() == dsInsert)
        exam->Post();
    // caFree frees the form once it closes.
    Action = caFree;
}

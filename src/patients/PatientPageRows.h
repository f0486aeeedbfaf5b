#pragma once
// The rows the patient record's pages repeat: an edit named by a caption on
// its own row, and the city, state and zip row of an address group.
#include "ui/DBCtrls.h"
#include "ui/FormKit.h"

class TDataSource;

namespace PatientPageRows {

// An edit of Column at (EditLeft, Top), Width wide, named by Caption at
// (CaptionLeft, Top); MaxLength 0 takes the column's width.
inline TDBEdit* captionedEdit(TWinControl* Parent, int Top, const char* Caption, int Width, TDataSource* Source,
                              const char* Column, int MaxLength = 0, int EditLeft = 88, int CaptionLeft = 10) {
    TDBEdit* control = FormLayout::edit(Parent, EditLeft, Top, Width, Source, Column, MaxLength);
    FormLayout::caption(Parent, CaptionLeft, Top, Caption, control);
    return control;
}

// City, state (capitals) and zip on one row; the state's edit.
inline TDBEdit* cityStateZip(TWinControl* Parent, int Top, TDataSource* Source, const char* City, const char* State,
                             const char* Zip, int CityLength = 0, int EditLeft = 88) {
    captionedEdit(Parent, Top, "City/State/Zip", 104, Source, City, CityLength, EditLeft);
    TDBEdit* state = FormLayout::upperEdit(Parent, EditLeft + 108, Top, 30, Source, State, 2);
    FormLayout::edit(Parent, EditLeft + 142, Top, 70, Source, Zip, 10);
    return state;
}

}  // namespace PatientPageRows

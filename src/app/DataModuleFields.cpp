/*
 * Gives the module's tables persistent fields, built from each table's layout in the schema
 * catalogue or the scratch-table layouts, then dressed from the display tables below. For every
 * stored column, createTableFields makes a field of the class fieldTypeOf picks and sizes text
 * fields. It applies grid visibility when a visible list is given and the label, width, mask,
 * money flag, range and formats of a matching TFieldLook. It attaches each field to its table
 * last, then appends the calculated fields. CreateFields runs this once per table named in it.
 */
#include "app/DataModuleFields.h"

#include <span>
#include <string>

#include "app/DataModule.h"
#include "app/ScratchTables.h"
#include "app/Schemas.h"
#include "base/SysUtils.h"
#include "data/DbTables.h"
#include "data/Fields.h"
#include "xbase/Qmtable.h"

namespace {

// Display properties of one field; what is left out keeps the field's default.
struct TFieldLook {
    // Matched to a column's name without regard to case (SameText), so the layout's spelling
    // decides the component name, not this one.
    const char* Field;
    // An empty string or zero in any member below means "leave as is": createTableFields tests
    // each one before setting it.
    const char* Label = "";
    int Width = 0;
    const char* DisplayFormat = "";
    const char* EditMask = "";
    const char* EditFormat = "";
    // Unlike the others, this is always applied when the field has a look, so every listed field
    // ends up with Required set to this value.
    bool Required = false;
    // Takes effect only on float fields, as do MinValue and MaxValue.
    bool Currency = false;
    // A number field's range (the class library's MinValue and MaxValue);
    // both 0: none.
    double MinValue = 0;
    double MaxValue = 0;
};

// A field with no column in the file; it is created calculated and added after all the stored
// fields of its table.
struct TCalcField {
    const char* Name;
    TFieldType DataType;
    int Size;  // of a text field
    const char* Label = "";
    const char* DisplayFormat = "";
};

// "Visible in grids only ...": every field not listed here is hidden.
using TVisibleList = std::span<const char* const>;

// Phone numbers and the social security number keep their literals when saved (";1").
constexpr const char* PhoneWithExtension = "!\\(999\\)000-0000 9999;1; ";
// In the edit masks, 0 is a digit that must be typed and 9 one that may be left out. Phone
// therefore needs the seven-digit number but not the area code; ClaimPhone needs none of its
// digits.
constexpr const char* Phone = "!\\(999\\)000-0000;1; ";
constexpr const char* ClaimPhone = "!\\(999\\)999-9999;1; ";
constexpr const char* Money = "###,##0.00";
// Format sections are positive;negative;zero. The empty negative section falls back to the first,
// and the single space shows a zero amount as blank.
constexpr const char* MoneyBlankZero = "$#,##0.00;; ";

// A number field shown as money is money: typed amounts read by the money
// rule and refused as amounts.
constexpr TFieldLook money(const char* Field, const char* DisplayFormat = Money, const char* Label = "") {
    // Currency is set by every look made here; the label defaults to empty, so a money field keeps
    // its own label unless one is given.
    return {.Field = Field, .Label = Label, .DisplayFormat = DisplayFormat, .Currency = true};
}

constexpr TFieldLook PatientLooks[] = {
    {"ID", "Account"},
    {"RECNAME", "NAME", 33},
    money("BALANCE", Money, "Balance"),
    {"PHONE1", "", 0, "", PhoneWithExtension},
    {"PHONE2", "", 0, "", PhoneWithExtension},
    {"PHONE3", "", 0, "", PhoneWithExtension},
    {"PHONE4", "", 0, "", PhoneWithExtension},
    {"SSN", "", 0, "", "000\\-00\\-0000;1;_"},
    {"INS_PHONE", "", 0, "", Phone},
    {"OTH_PHONE", "", 0, "", Phone},
    {"CAR_PHONE", "", 0, "", Phone},
};
// The only columns of Patient.dbf a grid shows; every other patient column is hidden.
constexpr const char* PatientVisible[] = {"RECNAME", "ID", "BALANCE"};

constexpr TFieldLook InsLooks[] = {
    {"ID", "Claim#"},
    {"DATE", "Date"},
    {.Field = "PAT_NAME", .Label = "Name", .Required = true},
    {"EBILLED", "EBilled"},
    {"PRINTED", "Printed"},
    {"PAT_PHONE", "", 0, "", ClaimPhone},
    {"INS_PHONE", "", 0, "", ClaimPhone},
    {"OTH_PHONE", "", 0, "", ClaimPhone},
    {"FAC_PHONE", "", 0, "", ClaimPhone},
    {"BILL_PHONE", "", 0, "", ClaimPhone},
    {"CAR_PHONE", "", 0, "", ClaimPhone},
    money("TOTAL"),
    money("PAID"),
    money("BALANCE"),
    money("OUTLABCHGS"),
};
// Sizes 1, 1 and 4 make these text fields one, one and four characters wide.
constexpr TCalcField InsCalculated[] = {
    {"PAT_SexMale", ftString, 1},
    {"PAT_SexFemale", ftString, 1},
    {"Pat_BirthYear", ftString, 4},
};
// Visibility is applied only to stored columns. The three calculated names here are never looked
// up and keep their default visibility.
constexpr const char* InsVisible[] = {"ID",          "DATE",          "PAT_NAME",     "EBILLED", "PRINTED",
                                      "ACPTASSIGN",  "PAT_SexMale",   "PAT_SexFemale", "Pat_BirthYear"};

constexpr TFieldLook InsDetailLooks[] = {
    {"DATEFROM", "From"},
    {"DATETO", "To"},
    {"CPTCODE", "CPT Code"},
    {"MODIFIER", "Mod"},
    {"DIAGCODES", "Diagnosis"},
    money("CHARGE", "###,##0.00;; ", "Charges"),
    {"UNITS", "Units", 0, "###;; "},
    {"LOCAL", "Local"},
};

constexpr TFieldLook PersonnelLooks[] = {
    {"RECNAME", "Name"},
    {"NAME", "Name"},
};
constexpr const char* PersonnelVisible[] = {"RECNAME"};

constexpr TFieldLook AccountLooks[] = {
    money("BALANCE"),
};

// The zero section "0" shows a zero balance as 0 rather than blank.
constexpr TCalcField AccountCalculated[] = {
    {"CalcBalance", ftFloat, 0, "Balance", "###,##0.00;;0"},
};

constexpr TFieldLook ItemLooks[] = {
    {"ID", "Item"},
    {"CATEGORY", "Category"},
    {"DESC", "Description"},
    {"QTYONHAND", "Quantity", 0, "#####0"},
    money("COST"),
    money("SELL"),
    {"REORDERPT", "", 0, "#####0"},
};

constexpr TFieldLook PaymentLooks[] = {
    {"ID", "Payment#"},
    {"PATID", "Patient ID"},
    {"PAIDWITH", "Paid With"},
    money("AMOUNT", MoneyBlankZero, "Amount"),
    {"CHECKNO", "Number"},
};

constexpr TFieldLook PaymentDtlLooks[] = {
    {"PAYMENTID", "Payment No."},
    {"DATE", "Date"},
    money("PAYMENT", MoneyBlankZero, "Amount"),
    {"RECEIPT", "Receipt No."},
};

constexpr TFieldLook DepositLooks[] = {
    money("CURRENCY"),
    money("COINS"),
    money("CHECKS"),
    money("CHARGES"),
    money("TOTAL"),
};

constexpr TFieldLook InsCompLooks[] = {
    {"NAME", "Name"},
    {"STATE", "State"},
    {"CITY", "City"},
    {"ID", "Acct#"},
    {"PHONE", "", 0, "", ClaimPhone},
};

// EditFormat reaches only numeric fields (applyFormats), so it has no effect if Terms is not a
// number field.
constexpr TFieldLook Temp1Looks[] = {
    {"Receipt", "", 0, "", "9999999999;; "},
    {.Field = "Terms", .EditFormat = "999;; "},
};

// Money typed in the payment and deposit windows reads by the money rule.
constexpr TFieldLook Temp3Looks[] = {
    {.Field = "AMOUNT", .Currency = true},    {.Field = "BALANCE", .Currency = true},
    {.Field = "PYMTAPP", .Currency = true},   {.Field = "CREDITAPP", .Currency = true},
    {.Field = "TOTALPAID", .Currency = true}, {.Field = "CREDIT", .Currency = true},
    {.Field = "TENDERED", .Currency = true},  {.Field = "CHANGE", .Currency = true},
};

constexpr TFieldLook Temp4Looks[] = {
    {.Field = "AMOUNT", .Currency = true},
    {.Field = "BALANCE", .Currency = true},
    {.Field = "PAYMENT", .Currency = true},
};

// Coins are counted money: none below nothing.
constexpr TFieldLook Temp5Looks[] = {
    {.Field = "CoinTotal", .Currency = true, .MinValue = 0, .MaxValue = 9999999.99},
};

constexpr TFieldLook Temp2Looks[] = {
    {"Qty", "", 0, "#,###.##"},
    {.Field = "Price", .DisplayFormat = "$#,##0.00;; ", .Currency = true},
    {.Field = "Cost", .DisplayFormat = "$##,##0.00;;", .Currency = true},
    {"Code", "", 0, "", "cccccccccc;1;_"},
};

constexpr TCalcField Temp3Calculated[] = {
    {"NetBalDue", ftCurrency, 0},
};

// The field class the engine glue gives an xBase field, so that the
// persistent field binds to it when the table opens.
TFieldType fieldTypeOf(const TFieldSchema& Field) {
    // The xBase type letter decides the class; only its first character is read.
    switch (Field.FieldType[0]) {
        case 'C': return ftString;
        case 'D': return ftDate;
        case 'L': return ftBoolean;
        case 'M': return ftMemo;
        // Any other letter, such as N, is a number. For example, a width of 4 with 0 decimals
        // becomes ftSmallint, while a width of 5 or any decimals gives ftFloat.
        default: return Field.Decimals == 0 && Field.Width < 5 ? ftSmallint : ftFloat;
    }
}

// Returns the first look whose name matches, or null when the column has none; later duplicates
// are never reached.
const TFieldLook* findLook(std::span<const TFieldLook> Looks, const std::string& Field) {
    for (const TFieldLook& look : Looks)
        if (SameText(look.Field, Field))
            return &look;
    return nullptr;
}

bool listed(TVisibleList Visible, const std::string& Field) {
    for (const char* name : Visible)
        if (SameText(name, Field))
            return true;
    return false;
}

// A display format is given to numeric and date fields, an edit format only to numeric ones;
// fields of other classes ignore both.
void applyFormats(TField* Field, const char* DisplayFormat, const char* EditFormat) {
    if (auto* numeric = dynamic_cast<TNumericField*>(Field)) {
        if (*DisplayFormat)
            numeric->SetDisplayFormat(DisplayFormat);
        if (*EditFormat)
            numeric->SetEditFormat(EditFormat);
    } else if (auto* date = dynamic_cast<TDateField*>(Field); date && *DisplayFormat) {
        date->SetDisplayFormat(DisplayFormat);
    }
}

// The component name is the table's name followed by the column's. For example, PatientTable and
// "ID" make "PatientTableID", which keeps names of same-named columns in different tables apart.
TField* newField(TDataModule1* Module, TTable* Table, const std::string& Name, TFieldType Type) {
    TField* field = createFieldOfType(Type, Module);
    field->SetName(Table->Name() + Name);
    field->SetFieldName(Name);
    return field;
}

// With Visible empty the fields keep their default visibility; with it given, every stored column
// not in the list is hidden.
void createTableFields(TDataModule1* Module, TTable* Table, const TTableSchema& Layout,
                       std::span<const TFieldLook> Looks, TVisibleList Visible = {},
                       std::span<const TCalcField> Calculated = {}) {
    for (const TFieldSchema& schema : Layout.Fields) {
        TField* field = newField(Module, Table, schema.Name, fieldTypeOf(schema));
        // Only text fields take the layout's width; the other classes keep their own size.
        if (schema.FieldType[0] == 'C')
            field->SetSize(schema.Width);
        if (!Visible.empty())
            field->SetVisible(listed(Visible, schema.Name));
        if (const TFieldLook* look = findLook(Looks, schema.Name)) {
            if (*look->Label)
                field->SetDisplayLabel(look->Label);
            if (look->Width)
                field->SetDisplayWidth(look->Width);
            if (*look->EditMask)
                field->SetEditMask(look->EditMask);
            field->SetRequired(look->Required);
            // Money, MinValue and MaxValue are set only when the field came out as ftFloat. The
            // range is written even when both are 0, which means no range.
            if (auto* floating = dynamic_cast<TFloatField*>(field)) {
                if (look->Currency)
                    floating->SetCurrency(true);
                floating->SetMinValue(look->MinValue);
                floating->SetMaxValue(look->MaxValue);
            }
            applyFormats(field, look->DisplayFormat, look->EditFormat);
        }
        // Attached only after every property is set, so the table gets the finished field.
        field->SetDataSet(Table);
    }
    // Calculated fields come after every stored column, so they follow them in the table's field
    // order.
    for (const TCalcField& calc : Calculated) {
        TField* field = newField(Module, Table, calc.Name, calc.DataType);
        field->SetCalculated(true);
        if (calc.Size)
            field->SetSize(calc.Size);
        if (*calc.Label)
            field->SetDisplayLabel(calc.Label);
        // A calculated field gets no edit format.
        applyFormats(field, calc.DisplayFormat, "");
        field->SetDataSet(Table);
    }
}

// Dereferences the catalogue's answer, so FileName must be a table the catalogue knows.
const TTableSchema& company(const char* FileName) { return *Schemas::findTable(FileName); }

}  // namespace

namespace DataModuleFields {

// Only the tables named here get fields made from their layouts. Pattern.dbf gets them with no
// looks and no visible list, so its columns keep their defaults and all show.
void CreateFields(TDataModule1* Module) {
    createTableFields(Module, Module->PatientTable, company("Patient.dbf"), PatientLooks, PatientVisible);
    createTableFields(Module, Module->InsTable, company("Ins.dbf"), InsLooks, InsVisible, InsCalculated);
    createTableFields(Module, Module->InsDetailTable, company("InsDtl.dbf"), InsDetailLooks);
    createTableFields(Module, Module->PersonnelTable, company("Personne.dbf"), PersonnelLooks, PersonnelVisible);
    createTableFields(Module, Module->AccountTable, company("Acct.dbf"), AccountLooks, {}, AccountCalculated);
    createTableFields(Module, Module->ItemTable, company("Item.dbf"), ItemLooks);
    createTableFields(Module, Module->PaymentTable, company("Pymt.dbf"), PaymentLooks);
    createTableFields(Module, Module->PaymentDtlTable, company("PymtDtl.dbf"), PaymentDtlLooks);
    createTableFields(Module, Module->DepositTable, company("Deposit.dbf"), DepositLooks);
    createTableFields(Module, Module->InsCompTable, company("InsComp.dbf"), InsCompLooks);
    createTableFields(Module, Module->PatternTable, company("Pattern.dbf"), {});
    createTableFields(Module, Module->Temp1Table, ScratchTables::Temp1(), Temp1Looks);
    createTableFields(Module, Module->Temp2Table, ScratchTables::Temp2(), Temp2Looks);
    createTableFields(Module, Module->Temp3Table, ScratchTables::Temp3(), Temp3Looks, {}, Temp3Calculated);
    createTableFields(Module, Module->Temp4Table, ScratchTables::Temp4(), Temp4Looks);
    createTableFields(Module, Module->Temp5Table, ScratchTables::Temp5(), Temp5Looks);
}

}  // namespace DataModuleFields

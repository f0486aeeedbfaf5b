/*
 * Helpers the mailing outputs share: the address of the current patient record, the lines of its
 * address block, and the set-up of a label shell and of a report runner, both owned by the given
 * form.
 */
#include "reports/MailingLabels.h"

#include "base/SysUtils.h"
#include "data/DataSet.h"
#include "data/Fields.h"
#include "reporting/RSBase.h"
#include "reporting/RSLabel.h"
#include "reporting/RSSystem.h"

TPostalAddress patientAddress(TDataSet& Patients) {
    // Each field is trimmed, so blanks around a stored value never reach the printed line.
    auto field = [&Patients](const char* Name) { return Trim(Patients.FieldByName(Name)->AsString()); };
    return {field("NAME"), field("ADDR"), field("CITY"), field("STATE"), field("ZIP")};
}

bool hasNameToPrint(TDataSet& Patients) { return !Trim(Patients.FieldByName("NAME")->AsString()).empty(); }

// With City "Springfield", State "IL" and Zip "62701" the line is "Springfield, IL  62701";
// without a state it is "Springfield  62701". An empty city with a state still starts with ", ".
std::string CityLine(const TPostalAddress& Address) {
    std::string line = Address.City;
    if (!Address.State.empty()) line += ", " + Address.State;
    if (!Address.Zip.empty()) line += "  " + Address.Zip;
    return line;
}

void printAddressBlock(TBaseReport& Report, const TPostalAddress& Address, bool AtTabStop) {
    auto line = [&Report, AtTabStop](const std::string& Text) {
        if (AtTabStop)
            Report.PrintTab(Text);
        else
            Report.Print(Text);
        Report.NewLine();
    };
    // The name and the city line always print, even when empty; only an empty street line is left
    // out.
    line(Address.Name);
    if (!Address.Addr.empty()) line(Address.Addr);
    line(CityLine(Address));
}

TLabelShell* makeAddressLabels(TComponent* Form, TReportSystem* Runner, const char* Name) {
    auto* shell = new TLabelShell(Form);
    shell->SetName(Name);
    // The shell prints on Runner's output; the caller's print handler starts it.
    shell->SetEngine(Runner);
    // The stock brings the geometry and the rounded outline.
    shell->SetLabelBrand(lbAV5260);
    shell->SetBorder(0.2);
    shell->SetDrawExtents(true);
    return shell;
}

TReportSystem* makeMailingReportSystem(TComponent* Form) {
    auto* runner = new TReportSystem(Form);
    runner->SetName("ReportSystem1");
    runner->SetTitleSetup("Report Setup");
    runner->SetTitleStatus("Report Status");
    runner->SetTitlePreview("Report Preview");
    runner->SystemFiler()->SetStatusFormat("Generating page %p");
    runner->SystemPreview()->SetMarginPercent(1.0);
    runner->SystemPreview()->SetShadowDepth(2);
    runner->SystemPreview()->SetZoomFactor(70);
    TSystemPrinter* printer = runner->SystemPrinter();
    // Print scale is 100 on both axes, with units factor 1.0.
    printer->SetScaleX(100);
    printer->SetScaleY(100);
    printer->SetStatusFormat("Printing page %p");
    printer->SetTitle("DazedeVedodev Report");
    printer->SetUnitsFactor(1.0);
    return runner;
}

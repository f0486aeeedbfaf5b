/*
 * Starts the program: a named instance guard allows only one running copy, the application is set
 * up, the shell's window classes are registered, and then the main window, the about box and a
 * registered balance rebuild form are created before the message loop runs. Registration must come
 * before the forms are created, because createRegisteredForm finds its class by name among the
 * registered classes.
 */
#include "shell/Startup.h"

#include "app/LookupListMembers.h"
#include "app/Preference.h"
#include "app/RebuildAccountBalances.h"
#include "os/InstanceGuard.h"
#include "sales/ItemInfoDlg.h"
#include "sales/PrintSkuLabelsForm.h"
#include "shell/AboutBox.h"
#include "shell/CallerIDStart.h"
#include "shell/LogoMain.h"
#include "ui/Application.h"

namespace {

const char* const InstanceGuardName = "SEM_zaRuzAvavGuard";
const char* const BalanceRebuildClass = "TRebuildAccountBalances";

// Creates a form from its registered class name, with the application as owner; a class that is
// not registered, or that is not a form, is skipped silently.
void createRegisteredForm(const char* ClassName) {
    const TPersistentClass* registered = GetClass(ClassName);
    if (!registered)
        return;
    if (auto* form = dynamic_cast<TForm*>(registered->Create(Application)))
        form->AfterConstruction();
}

}  // namespace

void registerShellParts() {
    RegisterClass<TPreferencesDlg>();
    registerRebuildAccountBalances();
    registerLookupLists();
    registerItemForms();
    registerSkuLabelForms();
    hookUpCallerID();
}

int runQuenmark(int argc, char** argv) {
    // Held until the process ends; the system drops it however the process ends.
    static os::InstanceGuard guard(InstanceGuardName);
    // A second copy finds the guard taken and exits with 0 before any window is made.
    if (!guard.Acquire())
        return 0;

    Application->Initialize(argc, argv);
    Application->SetTitle("Quenmark 2003");
    Application->SetHelpFile(".\\program\\QMHelp.HLP");
    registerShellParts();

    TLogoAppForm* mainForm = nullptr;
    // The first form created becomes the application's main window; its pointer is not kept here.
    Application->CreateForm(mainForm);
    Application->CreateForm(AboutBox);
    createRegisteredForm(BalanceRebuildClass);

    Application->Run();
    return 0;
}

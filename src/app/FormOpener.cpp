/*
 * Opens a window by class name. OpenForm first looks for a window it can show again: any open
 * instance, for classes registered as single-instance, else a visible window of the owner when
 * ReuseVisible is set. Otherwise it makes the registered class, or a placeholder that keeps the
 * requested class name when GetClass finds none. Class names compare case-blind everywhere, and
 * formClassName makes a placeholder report the class it stands for, so both lookups find it. A new
 * window is named after its class and then shown in the target's style.
 */
#include "app/FormOpener.h"

#include <strings.h>

#include <memory>
#include <set>

#include "app/DataModule.h"
#include "app/SharedTablePlace.h"
#include "base/Exceptions.h"
#include "ui/Application.h"
#include "ui/FormKit.h"
#include "ui/Menus.h"
#include "ui/StdCtrls.h"

namespace {

// Case-blind ordering, so registering "TReceipt" makes isSingleInstance("treceipt") true.
struct TCaseBlindLess {
    bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};

std::set<std::string, TCaseBlindLess>& singleInstanceClasses() {
    static std::set<std::string, TCaseBlindLess> classes;
    return classes;
}

bool sameClass(const TForm* Form, const std::string& ClassName) {
    return strcasecmp(formClassName(Form).c_str(), ClassName.c_str()) == 0;
}

// A shown window of the class that Owner owns.
TForm* visibleOwned(TComponent* Owner, const std::string& ClassName) {
    if (!Owner)
        return nullptr;
    for (int i = 0; i < Owner->ComponentCount(); ++i) {
        auto* form = dynamic_cast<TForm*>(Owner->Components(i));
        // Forms whose Going() is true are passed over, as in openInstance.
        if (form && form->Visible() && sameClass(form, ClassName) && !form->Going())
            return form;
    }
    return nullptr;
}

// Windows are known by component name (the close check names them): the
// class name without its "T", numbered when the owner has one of that name.
void nameAfterClass(TForm* Form, const std::string& ClassName) {
    if (!Form->Name().empty())
        return;
    // "TReceipt" gives "Receipt"; a one-letter name, or one not starting with T, is used whole; a
    // base that is not a valid identifier leaves the form unnamed.
    std::string base = ClassName.size() > 1 && (ClassName[0] == 'T' || ClassName[0] == 't') ? ClassName.substr(1)
                                                                                            : ClassName;
    if (!IsValidIdent(base))
        return;
    TComponent* owner = Form->Owner();
    std::string name = base;
    // With "Receipt" already taken under the owner, this tries "Receipt_1", then "Receipt_2",
    // until a name is free.
    for (int n = 1; owner && owner->FindComponent(name); ++n)
        name = base + "_" + std::to_string(n);
    Form->SetName(name);
}

TForm* createRegistered(const TPersistentClass& Class, TComponent* Owner) {
    // The unique_ptr deletes whatever Create made when it is not a form before the throw; it is
    // released only after the cast succeeds.
    std::unique_ptr<TPersistent> made(Class.Create(Owner));
    auto* form = dynamic_cast<TForm*>(made.get());
    if (!form)
        throw EInvalidOperation("Class " + Class.ClassName() + " is not a form");
    made.release();
    return form;
}

}  // namespace

TForm* openInstance(const std::string& ClassName) {
    for (int i = 0; i < Screen->FormCount(); ++i) {
        TForm* form = Screen->Forms(i);
        if (sameClass(form, ClassName) && !form->Going())
            return form;
    }
    return nullptr;
}

void registerSingleInstance(const std::string& ClassName) { singleInstanceClasses().insert(ClassName); }

bool isSingleInstance(const std::string& ClassName) { return singleInstanceClasses().count(ClassName) != 0; }

std::string formClassName(const TForm* Form) {
    if (auto* placeholder = dynamic_cast<const TPlaceholderForm*>(Form))
        return placeholder->TargetClassName();
    return Form->ClassName();
}

TForm* OpenForm(TComponent* Owner, const TFormTarget& Target) {
    // The single-instance lookup searches every screen form whatever its owner, while ReuseVisible
    // searches only Owner's components.
    TForm* open = isSingleInstance(Target.ClassName) ? openInstance(Target.ClassName) : nullptr;
    if (!open && Target.ReuseVisible)
        open = visibleOwned(Owner, Target.ClassName);
    if (open) {
        open->Show();
        return open;
    }

    TForm* form = nullptr;
    bool standIn = false;
    {
        // The shared tables the open windows show stand on the records they
        // stood on when this one is made, whatever its making readies for itself.
        TModuleTablesPlace shown(DataModule1, TModuleTablesPlace::ShownRecords);
        if (const TPersistentClass* registered = GetClass(Target.ClassName)) {
            form = createRegistered(*registered, Owner);
            nameAfterClass(form, registered->ClassName());
        } else {
            form = new TPlaceholderForm(Owner, Target.ClassName, Target.Caption);
            nameAfterClass(form, Target.ClassName);
            standIn = true;
        }
        // AfterConstruction still runs while shown is alive, so whatever it readies is covered by
        // the same record placement.
        form->AfterConstruction();
    }

    // A placeholder has nothing to do on its own: it stays in view.
    TOpenStyle style = Target.Style;
    // So osHidden and osHiddenClosed become osShow for a placeholder, while osModal stays modal.
    if (standIn && style != osModal)
        style = osShow;
    switch (style) {
    case osShow:
        form->Show();
        break;
    case osModal:
        form->ShowModal();
        break;
    case osHidden:
        form->Hide();
        break;
    case osHiddenClosed:
        form->Hide();
        form->Close();
        break;
    }
    return form;
}

TPlaceholderForm::TPlaceholderForm(TComponent* AOwner, const std::string& TargetClassName,
                                   const std::string& Caption)
    : TForm(AOwner), targetClassName_(TargetClassName) {
    SetCaption(stripHotkey(Caption));
    SetBorderStyle(bsDialog);
    SetPosition(poOwnerFormCenter);
    SetBounds(0, 0, 300, 110);
    // A fixed 300 by 110 dialog holding only the message and an OK button.
    MessageLabel = place<TLabel>(this, 24, 20, 252, 16, "This window is not available yet.");
    OKBtn = place<TButton>(this, 112, 48, 75, 25, "OK");
    OKBtn->SetDefault(true);
    OKBtn->SetCancel(true);
    OKBtn->SetModalResult(mrOk);
    // In a modal show, mrOk ends the dialog; shown modelessly, the click has to close it.
    OKBtn->OnClick = [this](TObject*) {
        if (!Modal())
            Close();
    };
    // caFree frees the window once closed, whether it was shown modally or not.
    OnClose = [](TObject*, TCloseAction& Action) { Action = caFree; };
}

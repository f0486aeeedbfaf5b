/*
 * Gives each kind of settings file its path, counts the workstations opening and closing a company
 * through locked Update calls on Company.ini, and turns a settings write's exception into a single
 * error message.
 */
#include "app/Settings.h"

#include "app/InstallLayout.h"
#include "base/Exceptions.h"
#include "ui/Dialogs.h"

namespace Vo97Ini {

TSettingsFile File() { return TSettingsFile("VO97.ini"); }

}  // namespace Vo97Ini

namespace CompanyIni {

TSettingsFile File(const std::string& DataDirectory) {
    return TSettingsFile(InstallLayout::companySettingsFileName(DataDirectory));
}

int CountOpening(const std::string& DataDirectory, const std::function<void()>& Joining) {
    return File(DataDirectory).Update(OpenCount, [&](int Old) {
        if (Joining)
            Joining();
        // A negative stored count restarts at 1; otherwise it rises by one, 2 becoming 3. Update
        // returns the value found before.
        return Old < 0 ? 1 : Old + 1;
    });
}

void countClosing(const std::string& DataDirectory) {
    // A count of 0 or less is written as 0, so extra closings never make it negative.
    File(DataDirectory).Update(OpenCount, [](int Old) { return Old > 0 ? Old - 1 : 0; });
}

}  // namespace CompanyIni

namespace CompanyRegistry {

TSettingsFile File(const std::string& CompanyName) {
    return TSettingsFile(InstallLayout::companyRegistryFileName(CompanyName));
}

}  // namespace CompanyRegistry

bool WriteSettings(const std::function<void()>& Write, const std::string& NotSaved) {
    try {
        Write();
        return true;
    } catch (const EIniFileException& e) {
        std::string message = e.Message();
        // A period is added so that the NotSaved sentence follows a complete one.
        if (!message.empty() && message.back() != '.')
            message += '.';
        MessageDlg(message + " " + NotSaved, mtError, {mbOK});
        return false;
    }
}

// Every report form binds the runner and shell handlers it declares: each
// registered form is made as the menu makes it, and every handler its class
// (or a base of it in this folder) declares or takes from its base as
// <Component><Event>, for its runner ReportSystem1, its report shell
// ReportShell1 and its label shells (LabelShell1, Labels, Postcards), must
// be set on that component's event. A handler named after no event, or one
// left unbound, fails here instead of silently never running.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "base/Classes.h"
#include "reporting/RSLabel.h"
#include "reporting/RSShell.h"
#include "reporting/RSSystem.h"
#include "reports/ReportForms.h"
#include "reports/ShellReport.h"
#include "support/ShopFixture.h"

namespace {

struct DeclaredClass {
    std::string base;
    std::vector<std::string> handlers;  // "ReportShell1RowPrint"
};

// The classes of the folder's headers with the handlers each declares.
std::map<std::string, DeclaredClass> readDeclarations() {
    static const std::regex head(R"re(class (T\w+)(?: final)? : public (?:TShellReport<)?(T\w+))re");
    // A handler of the form's own, or a stock handler of the base it takes.
    static const std::regex handler(
        R"re((?:void |using TShellReport::)((?:ReportSystem1|ReportShell1|LabelShell1|Labels|Postcards)\w+)[(;])re");
    std::map<std::string, DeclaredClass> classes;
    for (const auto& entry : std::filesystem::directory_iterator(QM_SOURCE_DIR "/src/reports")) {
        if (entry.path().extension() != ".h") continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string source = text.str();
        for (std::sregex_iterator it(source.begin(), source.end(), head), end; it != end; ++it) {
            DeclaredClass& declared = classes[(*it)[1]];
            declared.base = (*it)[2];
            const auto bodyBegin = source.begin() + it->position() + it->length();
            const auto bodyEnd = source.begin() + source.find("\n};", it->position());
            for (std::sregex_iterator h(bodyBegin, bodyEnd, handler); h != std::sregex_iterator(); ++h)
                declared.handlers.push_back((*h)[1]);
        }
    }
    return classes;
}

using EventSet = std::function<bool(TComponent*)>;

template <class Component, class Event>
EventSet isSet(Event Component::*event) {
    return [event](TComponent* c) {
        auto* component = dynamic_cast<Component*>(c);
        return component && static_cast<bool>(component->*event);
    };
}

using EventTable = std::vector<std::pair<std::string, EventSet>>;

// A table row per event of a list the forms bind by: the event's name and
// whether Class's event of that name is set.
#define QM_EVENT_ROW(Class, Event) {#Event, isSet(&Class::On##Event)},

struct NamedEvent {
    std::string component;
    EventSet isSet;
};

// The events a handler can be named after, by the component's name and the event's.
const std::map<std::string, NamedEvent>& events() {
    static const std::map<std::string, NamedEvent> table = [] {
        const EventTable runner = {QM_RUNNER_EVENTS(QM_EVENT_ROW, TReportSystem)};
        const EventTable reportShell = {QM_REPORT_SHELL_EVENTS(QM_EVENT_ROW, TReportShell)};
        const EventTable labelShell = {QM_LABEL_SHELL_EVENTS(QM_EVENT_ROW, TLabelShell)};
        const std::vector<std::pair<std::string, const EventTable*>> components = {
            {"ReportSystem1", &runner}, {"ReportShell1", &reportShell}, {"LabelShell1", &labelShell},
            {"Labels", &labelShell},    {"Postcards", &labelShell},
        };
        std::map<std::string, NamedEvent> byHandler;
        for (const auto& [component, componentEvents] : components)
            for (const auto& [event, eventSet] : *componentEvents) byHandler[component + event] = {component, eventSet};
        return byHandler;
    }();
    return table;
}

class ReportHandlersTest : public ShopTest {};

TEST_F(ReportHandlersTest, EveryDeclaredHandlerOfEveryReportFormIsBound) {
    registerReportForms();
    const auto classes = readDeclarations();
    // The scan reads the folder at all (a moved folder would otherwise pass).
    ASSERT_TRUE(classes.count("TTrialBalanceForm"));
    for (const auto& [name, declared] : classes) {
        const TPersistentClass* registered = GetClass(name);
        if (!registered) continue;
        std::unique_ptr<TPersistent> made(registered->Create(nullptr));
        auto* form = dynamic_cast<TComponent*>(made.get());
        ASSERT_NE(form, nullptr) << name;
        for (std::string cls = name; classes.count(cls); cls = classes.at(cls).base) {
            for (const std::string& handler : classes.at(cls).handlers) {
                const auto event = events().find(handler);
                ASSERT_NE(event, events().end()) << cls << "::" << handler << " is named after no event";
                EXPECT_TRUE(event->second.isSet(form->FindComponent(event->second.component)))
                    << name << ": " << cls << "::" << handler << " is declared and not bound";
            }
        }
    }
}

}  // namespace

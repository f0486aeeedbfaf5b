/*
 * Keeps one process-wide caller ID start function, stored by setCallerIDStart and read back by
 * callerIDStart.
 */
#include "shell/CallerIDHookup.h"

namespace {

TCallerIDStart& startHook() {
    static TCallerIDStart hook;
    return hook;
}

}  // namespace

void setCallerIDStart(TCallerIDStart Start) { startHook() = std::move(Start); }

const TCallerIDStart& callerIDStart() { return startHook(); }

/*
 * The component that wraps one dispatcher port. While closed it only stores its settings in
 * fields. Opening goes through ser::InitPort, then reapplies every setting with force_ set, and
 * then registers window_ so trigger messages reach ComWindowProc, which finds the component by
 * port handle in componentTable. Closing saves the triggers and moves the trace and log out before
 * DonePort, and writes their files only once the port is gone. Setters store the field and, while
 * portActive_, send the value to the dispatcher, passing failures to check; portHandle() opens the
 * port on demand when autoOpen_ is set.
 */
#include "SerPort.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "SerErrors.h"
#include "SerExcept.h"
#include "SerPortRec.h"
#include "SerTermiosLayer.h"
#include "ui/Application.h"

namespace {

// Indexed by port handle from 1 to kMaxComponentPorts, so slot 0 stays unused. ClosePort clears a
// slot, and that is how ComWindowProc tells that a handler closed the port mid-notification.
std::array<TSerCustomComPort*, kMaxComponentPorts + 1>& componentTable() {
    static std::array<TSerCustomComPort*, kMaxComponentPorts + 1> table{};
    return table;
}

// The unit's start-up: ports opened from now on get the termios layer.
const bool kLayerInstalled = [] {
    // Runs once during this unit's static initialization, before any component is constructed.
    ser::installTermiosDeviceLayer();
    return true;
}();

// A recorder that is on or paused still holds entries inside the dispatcher, so closing, aborting
// and resizing must deal with it.
bool onOrPaused(TTraceLogState s) { return s == tlOn || s == tlPause; }

}  // namespace

TSerCustomComPort::TSerCustomComPort(TComponent* AOwner) : TComponent(AOwner) {
    (void)kLayerInstalled;
    // ActivateDeviceLayer calls this for dlOther, so by default that choice also installs the
    // termios layer.
    CustomDeviceLayerProc = ser::installTermiosDeviceLayer;
}

TSerCustomComPort::~TSerCustomComPort() {
    // portActive_ can be true with open_ false after Assign, so either flag triggers the close;
    // errors from check are swallowed here.
    if (open_ || portActive_) {
        // A destructor cannot report a trace or log that failed to write.
        try {
            ClosePort();
        } catch (...) {
        }
    }
    hooks_.clear();
}

// In both states SetOpen only records the wish, and Loaded carries it out later.
bool TSerCustomComPort::loadingOrDesigning() const {
    return ComponentState().Contains(csLoading) || ComponentState().Contains(csDesigning);
}

// Every dispatcher result passes through here, so a negative code becomes whatever
// RaiseForErrorCode does with it.
int TSerCustomComPort::check(int Code) const { return RaiseForErrorCode(this, Code); }

int TSerCustomComPort::portHandle() {
    // Lazy open: any call that needs the port opens it first, unless the component is loading or
    // designing or already active.
    if (!loadingOrDesigning() && !portActive_ && autoOpen_) SetOpen(true);
    return portHandle_;
}

// A source of another type is ignored.
void TSerCustomComPort::Assign(const TPersistent* Source) {
    auto* src = dynamic_cast<const TSerCustomComPort*>(Source);
    if (!src) return;
    hooks_ = src->hooks_;
    // The source's live triggers are snapshotted so that this component's next open restores them.
    if (src->portActive_) {
        ser::GetTriggers(src->portHandle_, triggerSnapshot_);
        savedTriggers_ = true;
    }
    force_ = src->force_;
    deviceLayer_ = src->deviceLayer_;
    CustomDeviceLayerProc = src->CustomDeviceLayerProc;
    // This component's own port stops writing into takeSpan_ before the handle is replaced.
    if (portActive_) ser::useTakeSpan(portHandle_, nullptr);  // that port no longer ours
    portHandle_ = src->portHandle_;
    // portActive_ is not copied, so the span is aimed at the new handle only if this component was
    // already active.
    aimTakeSpan();
    comNumber_ = src->comNumber_;
    baud_ = src->baud_;
    parity_ = src->parity_;
    dataBits_ = src->dataBits_;
    stopBits_ = src->stopBits_;
    inSize_ = src->inSize_;
    outSize_ = src->outSize_;
    dtr_ = src->dtr_;
    rts_ = src->rts_;
    bufferFull_ = src->bufferFull_;
    bufferResume_ = src->bufferResume_;
    hwFlowOptions_ = src->hwFlowOptions_;
    swFlowOptions_ = src->swFlowOptions_;
    xOnChar_ = src->xOnChar_;
    xOffChar_ = src->xOffChar_;
    trace_ = src->trace_;
    log_ = src->log_;
    triggerLength_ = src->triggerLength_;
    OnTrigger = src->OnTrigger;
    OnTriggerAvail = src->OnTriggerAvail;
    OnTriggerData = src->OnTriggerData;
    OnTriggerStatus = src->OnTriggerStatus;
    OnTriggerTimer = src->OnTriggerTimer;
    OnPortOpen = src->OnPortOpen;
    OnPortClose = src->OnPortClose;
    tapiMode_ = src->tapiMode_;
    // The copy counts as closed even though it now holds the source's handle.
    open_ = false;
}

void TSerCustomComPort::Loaded() {
    TComponent::Loaded();
    if (ComponentState().Contains(csDesigning)) return;
    // A SetOpen(true) made during loading left openPending_ set.
    if (openPending_) open_ = true;
    if (open_) {
        openPending_ = false;
        // Cleared first so that a failed OpenPort leaves the component closed; openWith sets open_
        // only on success.
        open_ = false;
        OpenPort();
    }
}

// ---------------------------------------------------------------------------
// Opening and closing

void TSerCustomComPort::SetOpen(bool Value) {
    // Requesting the current state does nothing, so a repeated SetOpen(true) never reopens.
    if (Value == open_) return;
    if (loadingOrDesigning()) {
        open_ = Value;
        if (Value) openPending_ = true;
        return;
    }
    if (Value) {
        // In tmOn mode the device handle is adopted and the line settings are read back from it,
        // and there is no com-number check.
        if (tapiMode_ == tmOn)
            OpenPortDirect();
        else
            OpenPort();
    } else {
        ClosePort();
    }
}

void TSerCustomComPort::CheckComNumber() {
    // A component with no port number raises ecNoPortSelected before any device work.
    if (comNumber_ == 0) check(ser::ecNoPortSelected);
}

void TSerCustomComPort::ActivateDeviceLayer() {
    // dlWin32 installs the termios layer, and dlOther runs the custom proc. A null proc, or any
    // other value such as dlNone or dlFossil, raises ecNullApi.
    switch (deviceLayer_) {
    case dlWin32:
        ser::installTermiosDeviceLayer();
        break;
    case dlOther:
        if (!CustomDeviceLayerProc) check(ser::ecNullApi);
        else CustomDeviceLayerProc();
        break;
    default:
        check(ser::ecNullApi);
    }
}

int TSerCustomComPort::InitPort() {
    char name[32];
    // For example, comNumber_ 3 produces the path \\.\COM3.
    std::snprintf(name, sizeof name, "\\\\.\\COM%d", comNumber_);
    int handle = 0;
    int r = ser::InitPort(handle, dispatcherMode_, name, baud_, parity_, dataBits_, stopBits_, inSize_,
                          outSize_, DirectDeviceHandle);
    // A negative result is an error; otherwise the new handle is returned, and openWith tells the
    // two apart.
    return r < 0 ? r : handle;
}

void TSerCustomComPort::OpenPort() {
    CheckComNumber();
    ActivateDeviceLayer();
    // ser::InitPort opens Name only when DevHandle is 0, so the adopted handle is zeroed for this
    // call and restored even if InitPort throws.
    uint16_t saved = DirectDeviceHandle;
    DirectDeviceHandle = 0;
    int result;
    try {
        result = InitPort();
    } catch (...) {
        DirectDeviceHandle = saved;
        throw;
    }
    DirectDeviceHandle = saved;
    openWith(result);
}

void TSerCustomComPort::OpenPortDirect() {
    ActivateDeviceLayer();
    openWith(InitPort());
    if (!portActive_) return;
    int baud, parity, dataBits, stopBits;
    // The component's line fields take on the adopted device's current settings; if GetLine fails
    // they keep their old values.
    if (ser::GetLine(portHandle_, baud, parity, dataBits, stopBits) >= 0) {
        baud_ = baud;
        parity_ = static_cast<TParity>(parity);
        dataBits_ = static_cast<uint16_t>(dataBits);
        stopBits_ = static_cast<uint16_t>(stopBits);
    }
}

void TSerCustomComPort::openWith(int Result) {
    // Device-open errors are mapped to the component's own codes: access denied becomes already
    // open, and a missing path or file becomes a bad id.
    if (Result == ser::ecAccessDenied) Result = ser::ecAlreadyOpen;
    if (Result == ser::ecPathNotFound || Result == ser::ecFileNotFound) Result = ser::ecBadId;
    // Anything outside 1 to kMaxComponentPorts, including 0 and every negative code, goes to check
    // and opens nothing.
    if (Result < 1 || Result > kMaxComponentPorts) {
        check(Result);
        return;
    }
    portHandle_ = Result;
    // portActive_ must be set before reapplySettings, because every setter talks to the dispatcher
    // only while it is true.
    portActive_ = true;
    aimTakeSpan();
    try {
        // force_ is still true if a setter raised, which is why the handler clears it.
        reapplySettings();
    } catch (...) {
        // A setting the device refuses leaves no port half open.
        force_ = false;
        ser::DonePort(portHandle_);
        portActive_ = false;
        aimTakeSpan();
        portHandle_ = 0;
        throw;
    }
    // The component is published in the table and its window registered only after all settings
    // succeed, so no notification reaches a half-configured port.
    open_ = true;
    componentTable()[portHandle_] = this;
    ser::RegisterHandler(portHandle_, &window_, nullptr, 0, true);
    windowRegistered_ = true;
    // These are the triggers saved by an earlier close, Assign or SetComNumber.
    if (savedTriggers_) {
        savedTriggers_ = false;
        ser::SetTriggers(portHandle_, triggerSnapshot_);
    }
    // Hooks and OnPortOpen run last, when the port is fully usable.
    DoPortOpen();
}

void TSerCustomComPort::reapplySettings() {
    // With force_ set, the flow and recorder setters send their value even when it equals the
    // stored field, so the fresh port gets every setting.
    force_ = true;
    SetTracing(trace_.state);
    SetLogging(log_.state);
    SetHWFlowOptions(hwFlowOptions_);
    SetSWFlowOptions(swFlowOptions_);
    SetXOnChar(xOnChar_);
    SetXOffChar(xOffChar_);
    SetTriggerLength(triggerLength_);
    // DTR and RTS are not set when the device layer is dlFossil.
    if (deviceLayer_ != dlFossil) {
        SetDTR(dtr_);
        SetRTS(rts_);
    }
    // The option setters are called with their current bits so that the same bits are sent to the
    // new port.
    SetUseMSRShadow(UseMSRShadow());
    SetConsumeDuringNotify(ConsumeDuringNotify());
    SetUseEventWord(UseEventWord());
    SetCommNotificationLevel(commNotificationLevel_);
    force_ = false;
}

void TSerCustomComPort::ClosePort() {
    ser::TTraceState trace;
    ser::TLogState log;
    bool closed = false;
    if (portActive_) {
        // Hooks and OnPortClose run first, while the port can still be used.
        DoPortClose();
        // The trace and log go to their files once the port is closed.
        if (onOrPaused(trace_.state)) ser::takeTrace(portHandle_, trace);
        if (onOrPaused(log_.state)) ser::takeLog(portHandle_, log);
        // Recording stays off after a reopen, since reapplySettings sends tlOff; SetComNumber
        // restores these states itself.
        trace_.state = tlOff;
        log_.state = tlOff;
        // The snapshot is what openWith restores on the next open.
        if (ser::GetTriggers(portHandle_, triggerSnapshot_) >= 0) savedTriggers_ = true;
        if (windowRegistered_) ser::DeregisterHandler(portHandle_, &window_, 0);
        windowRegistered_ = false;
        ser::DonePort(portHandle_);
        // Clearing the slot makes ComWindowProc's stillThere test fail for a close made inside a
        // handler.
        componentTable()[portHandle_] = nullptr;
        portActive_ = false;
        aimTakeSpan();
        portHandle_ = 0;
        closed = true;
    }
    // open_ is cleared even when no port was active, for example after Assign.
    open_ = false;
    if (!closed) return;
    // Both files are written before either result is checked, so a failing trace write does not
    // stop the log write; the trace error is raised first.
    int traceResult = ser::writeTraceFile(trace, trace_.name, trace_.hex, false);
    int logResult = ser::writeLogFile(log, log_.name, log_.hex, false);
    check(traceResult);
    check(logResult);
}

void TSerCustomComPort::notifyHooks(bool Opening) {
    // The loop walks a copy, newest hook first, so a hook that adds or removes hooks does not
    // disturb the iteration.
    std::vector<PortHook> hooks = hooks_;
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) {
        if (it->Window)
            it->Window->WindowProc(Opening ? APW_PORTOPEN : APW_PORTCLOSE, 0, 0);
        else if (it->Proc)
            it->Proc(it->Data, this, Opening);
    }
}

void TSerCustomComPort::DoPortOpen() {
    notifyHooks(true);
    if (OnPortOpen) OnPortOpen(this);
}

void TSerCustomComPort::DoPortClose() {
    notifyHooks(false);
    if (OnPortClose) OnPortClose(this);
}

void TSerCustomComPort::addPortHook(ser::TSerWindow* Window, TPortHookProc Proc, uint32_t Data) {
    hooks_.push_back({Window, std::move(Proc), Data});
}

void TSerCustomComPort::removePortHook(ser::TSerWindow* Window, uint32_t Data) {
    // With no Window, every hook carrying that Data is removed, whether it is a window hook or a
    // proc hook.
    std::erase_if(hooks_, [&](const PortHook& h) { return Window ? h.Window == Window : h.Data == Data; });
}

// ---------------------------------------------------------------------------
// Settings

void TSerCustomComPort::SetComNumber(uint16_t Value) {
    if (Value == comNumber_) return;
    // While active, the port is closed and reopened on the new number, and its triggers and
    // recording states are carried across.
    bool wasActive = portActive_;
    ser::TTriggerSnapshot snapshot;
    TTraceLogState tracing = trace_.state, logging = log_.state;
    if (wasActive) {
        check(ser::GetTriggers(portHandle_, snapshot));
        SetOpen(false);
    }
    comNumber_ = Value;
    if (wasActive) {
        // ClosePort turned these states off, so they are restored before reopening. Because force_
        // is set during the reopen, a recorder that was on starts again through init with an empty
        // buffer.
        trace_.state = tracing;
        log_.state = logging;
        SetOpen(true);
        check(ser::SetTriggers(portHandle_, snapshot));
    }
}

void TSerCustomComPort::SetDeviceLayer(TDeviceLayer Value) {
    // Ignored while a port is active; values other than dlNone, dlWin32 and dlOther are ignored
    // without an error.
    if (portActive_) return;
    if (Value != dlNone && Value != dlWin32 && Value != dlOther) return;
    deviceLayer_ = Value;
    DeviceLayerChanged();
}

void TSerCustomComPort::SetDispatcherMode(TDispatcherMode Value) {
    if (portActive_) return;
    // Ignored while a port is active; only dNone and dWin32 are accepted.
    if (Value != dNone && Value != dWin32) return;
    dispatcherMode_ = Value;
}

// Each line setter stores its field and then sends all four line values together, so SetLine never
// sees a partial change.
#define QM_LINE_SETTER(Setter, Member, Type)                                                     \
    void TSerCustomComPort::Setter(Type Value) {                                                 \
        Member = Value;                                                                          \
        if (portActive_) check(ser::SetLine(portHandle_, baud_, parity_, dataBits_, stopBits_)); \
    }
QM_LINE_SETTER(SetBaud, baud_, int32_t)
QM_LINE_SETTER(SetParity, parity_, TParity)
QM_LINE_SETTER(SetDataBits, dataBits_, uint16_t)
QM_LINE_SETTER(SetStopBits, stopBits_, uint16_t)
#undef QM_LINE_SETTER

void TSerCustomComPort::SetInSize(uint16_t Value) {
    inSize_ = Value;
    if (portActive_) ser::SetBufferSizes(portHandle_, inSize_, outSize_);
}

void TSerCustomComPort::SetOutSize(uint16_t Value) {
    outSize_ = Value;
    if (portActive_) ser::SetBufferSizes(portHandle_, inSize_, outSize_);
}

void TSerCustomComPort::applyFlowWithForce() {
    // force_ is saved and restored, even on an exception, so that a caller already inside
    // reapplySettings keeps its force.
    bool force = force_;
    force_ = true;
    try {
        SetHWFlowOptions(hwFlowOptions_);
        SetSWFlowOptions(swFlowOptions_);
    } catch (...) {
        force_ = force;
        throw;
    }
    force_ = force;
}

void TSerCustomComPort::SetBufferFull(uint16_t Value) {
    bufferFull_ = Value > inSize_ ? static_cast<uint16_t>(Value * 0.9) : Value;
    applyFlowWithForce();
}

void TSerCustomComPort::SetBufferResume(uint16_t Value) {
    // A resume level above the full level is replaced by a tenth of the full level; for example,
    // bufferFull_ 3686 and Value 4000 give 368.
    bufferResume_ = Value > bufferFull_ ? static_cast<uint16_t>(bufferFull_ * 0.1) : Value;
    applyFlowWithForce();
}

// A flow control switched on gets thresholds that fit the input buffer when
// it has none or they no longer fit; Word 0 switches it off.
void TSerCustomComPort::applyFlow(uint16_t Word,
                                  int (*Enable)(int Handle, uint16_t Full, uint16_t Resume, uint16_t Options),
                                  int (*Disable)(int Handle)) {
    if (Word != 0) {
        // For example, with inSize_ 4096 and no thresholds set, full becomes 3686 and resume
        // becomes 409.
        if (bufferFull_ == 0 || bufferFull_ > inSize_) bufferFull_ = static_cast<uint16_t>(inSize_ * 0.9);
        if (bufferResume_ == 0 || bufferResume_ > bufferFull_)
            bufferResume_ = static_cast<uint16_t>(inSize_ * 0.1);
    }
    // A closed port only gets its fields updated; the thresholds reach the dispatcher at the next
    // open.
    if (portActive_) check(Word != 0 ? Enable(portHandle_, bufferFull_, bufferResume_, Word) : Disable(portHandle_));
}

void TSerCustomComPort::SetHWFlowOptions(THWFlowOptions Value) {
    if (Value == hwFlowOptions_ && !force_) return;
    // Each flag maps to a bit of the dispatcher's hardware flow options: DTR 1, RTS 2, DSR 4 and
    // CTS 8.
    uint16_t word = (Value.Contains(hwfUseDTR) ? 1 : 0) | (Value.Contains(hwfUseRTS) ? 2 : 0) |
                    (Value.Contains(hwfRequireDSR) ? 4 : 0) | (Value.Contains(hwfRequireCTS) ? 8 : 0);
    applyFlow(word, ser::HWFlowEnable, ser::HWFlowDisable);
    // The field is stored only after applyFlow, so a raise keeps the old value.
    hwFlowOptions_ = Value;
}

void TSerCustomComPort::SetSWFlowOptions(TSWFlowOptions Value) {
    if (Value == swFlowOptions_ && !force_) return;
    // Receive maps to 2, transmit to 1 and both to 3; any other value is 0, which disables
    // software flow.
    uint16_t word = Value == swfReceive ? 2 : Value == swfTransmit ? 1 : Value == swfBoth ? 3 : 0;
    applyFlow(word, ser::SWFlowEnable, ser::SWFlowDisable);
    swFlowOptions_ = Value;
}

void TSerCustomComPort::SetXOnChar(char Value) {
    // Both flow characters are always sent together.
    changeSetting(xOnChar_, Value, [&] { return ser::SetFlowChars(portHandle_, xOnChar_, xOffChar_); });
}

void TSerCustomComPort::SetXOffChar(char Value) {
    changeSetting(xOffChar_, Value, [&] { return ser::SetFlowChars(portHandle_, xOnChar_, xOffChar_); });
}

void TSerCustomComPort::SetDTR(bool Value) {
    changeSetting(dtr_, Value, [&] { return ser::SetDTR(portHandle_, Value); });
}

void TSerCustomComPort::SetRTS(bool Value) {
    changeSetting(rts_, Value, [&] { return ser::SetRTS(portHandle_, Value); });
}

void TSerCustomComPort::setOption(uint16_t Option, bool On) {
    // For example, options_ 1 with Option 4 switched on becomes 5, and only the changed bit is
    // sent.
    uint16_t options = On ? options_ | Option : options_ & ~Option;
    changeSetting(options_, options,
                  [&] { return On ? ser::SetOption(portHandle_, Option) : ser::ClearOption(portHandle_, Option); });
}

void TSerCustomComPort::SetTriggerLength(uint16_t Value) {
    changeSetting(triggerLength_, Value, [&] { return ser::SetTriggerLength(portHandle_, Value); });
}

void TSerCustomComPort::SetCommNotificationLevel(uint16_t Value) {
    changeSetting(commNotificationLevel_, Value, [&] { return ser::SetCommNotificationLevel(portHandle_, Value); });
}

// ---------------------------------------------------------------------------
// Tracing and logging

const TSerCustomComPort::RecorderCalls TSerCustomComPort::traceCalls_{
    ser::InitTracing,  ser::StartTracing, ser::StopTracing, ser::ClearTracing,
    ser::AbortTracing, ser::DumpTrace,    ser::AppendTrace, ser::kMaxTraceEntries};
const TSerCustomComPort::RecorderCalls TSerCustomComPort::logCalls_{
    ser::InitLogging,  ser::StartLogging, ser::StopLogging, ser::ClearLogging,
    ser::AbortLogging, ser::DumpLog,      ser::AppendLog,   ser::kMaxLogSize};

void TSerCustomComPort::switchRecorder(Recorder& R, TTraceLogState Value) {
    if (Value == R.state && !force_) return;
    // A closed port only remembers whether recording should be on; any other request becomes off
    // and takes effect at the next open.
    if (!portActive_) {
        R.state = Value == tlOn ? tlOn : tlOff;
        return;
    }
    const RecorderCalls& calls = *R.calls;
    switch (Value) {
    case tlOff:
        if (onOrPaused(R.state)) check(calls.abort(portHandle_));
        R.state = tlOff;
        break;
    case tlOn:
        // A paused recorder resumes with start and keeps its entries; otherwise init starts a new
        // buffer of R.size.
        check(R.state == tlPause && !force_ ? calls.start(portHandle_) : calls.init(portHandle_, R.size));
        R.state = tlOn;
        break;
    case tlDump:
    case tlAppend:
        // A recorder that is on or paused is started before the dump or append, and it always ends
        // off afterwards.
        if (onOrPaused(R.state)) check(calls.start(portHandle_));
        R.state = tlOff;
        check(Value == tlDump ? calls.dump(portHandle_, R.name, R.hex) : calls.append(portHandle_, R.name, R.hex));
        break;
    case tlClear:
        // Clearing leaves the state unchanged.
        if (onOrPaused(R.state)) check(calls.clear(portHandle_));
        break;
    case tlPause:
        // Pausing acts only from tlOn.
        if (R.state == tlOn) {
            check(calls.stop(portHandle_));
            R.state = tlPause;
        }
        break;
    }
}

// A running recorder starts again at its new size.
void TSerCustomComPort::resizeRecorder(Recorder& R, uint16_t Size) {
    // The size is capped at the dispatcher maximum held in calls.
    Size = std::min(Size, R.calls->maxSize);
    if (Size == R.size) return;
    R.size = Size;
    if (portActive_ && onOrPaused(R.state)) {
        TTraceLogState former = R.state;
        // Aborting first sets the state to off, so a recorder that was on goes through init again
        // with the new size.
        switchRecorder(R, tlOff);
        switchRecorder(R, former);
    }
}

void TSerCustomComPort::recorderCall(Recorder& R, int Code, TTraceLogState Result) {
    // The state changes only if check did not raise.
    check(Code);
    R.state = Result;
}

void TSerCustomComPort::initRecorder(Recorder& R, uint16_t Size) {
    // A Size of 0 keeps the previous size.
    if (Size != 0) R.size = Size;
    recorderCall(R, R.calls->init(portHandle(), R.size), tlOn);
}

void TSerCustomComPort::InitTracing(uint16_t NumEntries) { initRecorder(trace_, NumEntries); }
void TSerCustomComPort::StartTracing() { recorderCall(trace_, ser::StartTracing(portHandle()), tlOn); }
void TSerCustomComPort::StopTracing() { recorderCall(trace_, ser::StopTracing(portHandle()), tlPause); }
void TSerCustomComPort::ClearTracing() { recorderCall(trace_, ser::ClearTracing(portHandle()), trace_.state); }
void TSerCustomComPort::AbortTracing() { recorderCall(trace_, ser::AbortTracing(portHandle()), tlOff); }
void TSerCustomComPort::DumpTrace(const std::string& FName, bool InHex) {
    recorderCall(trace_, ser::DumpTrace(portHandle(), FName, InHex), tlOff);
}
void TSerCustomComPort::AppendTrace(const std::string& FName, bool InHex) {
    recorderCall(trace_, ser::AppendTrace(portHandle(), FName, InHex), tlOff);
}

void TSerCustomComPort::InitLogging(uint16_t Size) { initRecorder(log_, Size); }
void TSerCustomComPort::StartLogging() { recorderCall(log_, ser::StartLogging(portHandle()), tlOn); }
void TSerCustomComPort::StopLogging() { recorderCall(log_, ser::StopLogging(portHandle()), tlPause); }
void TSerCustomComPort::ClearLogging() { recorderCall(log_, ser::ClearLogging(portHandle()), log_.state); }
void TSerCustomComPort::AbortLogging() { recorderCall(log_, ser::AbortLogging(portHandle()), tlOff); }
void TSerCustomComPort::DumpLog(const std::string& FName, bool InHex) {
    recorderCall(log_, ser::DumpLog(portHandle(), FName, InHex), tlOff);
}
void TSerCustomComPort::AppendLog(const std::string& FName, bool InHex) {
    recorderCall(log_, ser::AppendLog(portHandle(), FName, InHex), tlOff);
}

// ---------------------------------------------------------------------------
// Data

uint16_t TSerCustomComPort::AddDataTrigger(const std::string& Data, bool IgnoreCase) {
    int h = portHandle();
    // The positive result is the new trigger's handle.
    return static_cast<uint16_t>(check(ser::AddDataTrigger(h, Data, IgnoreCase)));
}

void TSerCustomComPort::aimTakeSpan() {
    // The span is emptied first so that no stale pointer into an old ring survives; a closed port
    // is left with an empty span.
    takeSpan_ = ser::TTakeSpan{};
    if (portActive_) ser::useTakeSpan(portHandle_, &takeSpan_);
}

char TSerCustomComPort::takeChar() {
    unsigned char c = 0;
    // An active port is used directly, which skips portHandle's auto-open test on every character.
    int r = ser::takeNextChar(portActive_ ? portHandle_ : portHandle(), c);  // ser::GetChar, inline
    if (r < 0) {
        check(r);
        // This is reached only if check did not raise for a negative code.
        return '\0';
    }
    return static_cast<char>(c);
}

void TSerCustomComPort::PutString(const std::string& S) {
    int h = portHandle();
    check(ser::PutBlock(h, S.data(), static_cast<int>(S.size())));
}

int TSerCustomComPort::ProcessCommunications() { return check(ser::ProcessCommunications(portHandle())); }

// ---------------------------------------------------------------------------
// Notifications

void TSerCustomComPort::DoTrigger(uint16_t Msg, uint16_t TriggerHandle, uint16_t Data) {
    if (OnTrigger) OnTrigger(this, Msg, TriggerHandle, Data);
}
void TSerCustomComPort::DoTriggerAvail(uint16_t Count) {
    if (OnTriggerAvail) OnTriggerAvail(this, Count);
}
void TSerCustomComPort::DoTriggerData(uint16_t TriggerHandle) {
    if (OnTriggerData) OnTriggerData(this, TriggerHandle);
}
void TSerCustomComPort::DoTriggerStatus(uint16_t TriggerHandle) {
    if (OnTriggerStatus) OnTriggerStatus(this, TriggerHandle);
}
void TSerCustomComPort::DoTriggerTimer(uint16_t TriggerHandle) {
    if (OnTriggerTimer) OnTriggerTimer(this, TriggerHandle);
}
void TSerCustomComPort::DoTriggerLineError(uint16_t Error, bool LineBreak) {
    if (OnTriggerLineError) OnTriggerLineError(this, Error, LineBreak);
}
void TSerCustomComPort::DoTriggerModemStatus() {
    if (OnTriggerModemStatus) OnTriggerModemStatus(this);
}
void TSerCustomComPort::DoTriggerOutbuffFree() {
    if (OnTriggerOutbuffFree) OnTriggerOutbuffFree(this);
}
void TSerCustomComPort::DoTriggerOutbuffUsed() {
    if (OnTriggerOutbuffUsed) OnTriggerOutbuffUsed(this);
}
void TSerCustomComPort::DoTriggerOutSent() {
    if (OnTriggerOutSent) OnTriggerOutSent(this);
}
void TSerCustomComPort::DoWaitChar(char C) {
    if (OnWaitChar) OnWaitChar(this, C);
}

intptr_t TSerCustomComPort::ComWindowProc(uint32_t Msg, uint32_t wParam, uint32_t lParam) {
    // The dispatcher puts the port handle in the high word of lParam; for example, 0x00030007
    // gives handle 3.
    int handle = static_cast<int>(lParam >> 16);
    if (handle < 1 || handle > kMaxComponentPorts) return 0;
    TSerCustomComPort* port = componentTable()[handle];
    if (!port) return 0;
    // Only the four trigger messages, avail through status, are handled.
    if (Msg < ser::APW_TRIGGERAVAIL || Msg > ser::APW_TRIGGERSTATUS) return 0;
    // Any handler may close the port, which clears the table slot, so this test runs after each
    // handler that can do so.
    auto stillThere = [&] { return componentTable()[handle] == port; };
    const uint16_t w = static_cast<uint16_t>(wParam);
    try {
        port->DoTrigger(static_cast<uint16_t>(Msg), w,
                        Msg == ser::APW_TRIGGERAVAIL ? w : static_cast<uint16_t>(lParam & 0xFFFF));
        if (!stillThere()) return 0;
        switch (Msg) {
        case ser::APW_TRIGGERAVAIL: port->DoTriggerAvail(w); break;
        case ser::APW_TRIGGERDATA: port->DoTriggerData(w); break;
        case ser::APW_TRIGGERTIMER: port->DoTriggerTimer(w); break;
        case ser::APW_TRIGGERSTATUS: {
            port->DoTriggerStatus(w);
            if (!stillThere()) return 0;
            ser::TTriggerSnapshot triggers;
            ser::GetTriggers(handle, triggers);
            uint16_t kind = 0;
            // The handle is checked against kMaxTriggerHandles before indexing, and only a status
            // trigger looks up its kind; any other handle leaves kind 0, which fires nothing
            // further.
            if (w <= ser::kMaxTriggerHandles && triggers.Handles[w].Kind == ser::tkStatus)
                kind = triggers.Status[triggers.Handles[w].Index].Kind;
            switch (kind) {
            case ser::stModem: port->DoTriggerModemStatus(); break;
            case ser::stLineError: {
                int error = ser::GetLineError(handle);
                // Reading the line error clears it, and a negative error code is passed on as 0.
                bool lineBreak = ser::CheckLineBreak(handle) == 1;
                port->DoTriggerLineError(static_cast<uint16_t>(std::max(error, 0)), lineBreak);
                break;
            }
            case ser::stOutBuffFree: port->DoTriggerOutbuffFree(); break;
            case ser::stOutBuffUsed: port->DoTriggerOutbuffUsed(); break;
            case ser::stOutSent: port->DoTriggerOutSent(); break;
            default: break;
            }
            break;
        }
        }
    } catch (...) {
        // Exceptions from handlers go to the application's handler instead of leaving the window
        // procedure.
        Application->HandleException(port);
    }
    return 0;
}

#pragma once
// TSerCustomComPort and TSerComPort: the non-visual component that talks to
// one serial port. It owns one dispatcher port (SerDispatch.h), keeps the
// line, flow, trace and log settings as properties, opens and closes the
// port, and turns the dispatcher's trigger notifications into events that
// run on the main thread. Every negative dispatcher result raises the
// exception of its code (SerExcept.h), except while the component loads.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "SerDispatch.h"
#include "base/Classes.h"

enum TDeviceLayer { dlNone, dlComm, dlFossil, dlWin32, dlWinsock, dlOther };
enum TParity { pNone, pOdd, pEven, pMark, pSpace };
enum TDispatcherMode { dNone, dTimer, dCommEvents, dAuto, dWin32 };
enum THWFlowOption { hwfUseDTR, hwfUseRTS, hwfRequireDSR, hwfRequireCTS };
using THWFlowOptions = TSet<THWFlowOption>;
enum TSWFlowOptions { swfNone, swfReceive, swfTransmit, swfBoth };
enum TTraceLogState { tlOff, tlOn, tlDump, tlAppend, tlClear, tlPause };
enum TTapiMode { tmNone, tmAuto, tmOn, tmOff };

using TTriggerEvent = std::function<void(TObject* CP, uint16_t Msg, uint16_t TriggerHandle, uint16_t Data)>;
using TTriggerAvailEvent = std::function<void(TObject* CP, uint16_t Count)>;
using TTriggerHandleEvent = std::function<void(TObject* CP, uint16_t TriggerHandle)>;
using TTriggerLineErrorEvent = std::function<void(TObject* CP, uint16_t Error, bool LineBreak)>;
using TWaitCharEvent = std::function<void(TObject* CP, char C)>;
// A port hook's procedure gets (Data, the component, True on open / False on close).
using TPortHookProc = std::function<void(uint32_t Data, TObject* CP, bool Opening)>;

// Messages a hook window gets when the port opens or closes.
constexpr uint32_t APW_PORTOPEN = 32264;
constexpr uint32_t APW_PORTCLOSE = 32265;
// Component references by dispatcher port handle.
constexpr int kMaxComponentPorts = 100;

class TSerCustomComPort : public TComponent {
public:
    explicit TSerCustomComPort(TComponent* AOwner);
    ~TSerCustomComPort() override;

    void Assign(const TPersistent* Source) override;
    void Loaded() override;

    TDeviceLayer DeviceLayer() const { return deviceLayer_; }
    void SetDeviceLayer(TDeviceLayer Value);
    uint16_t ComNumber() const { return comNumber_; }
    void SetComNumber(uint16_t Value);
    int32_t Baud() const { return baud_; }
    void SetBaud(int32_t Value);
    TParity Parity() const { return parity_; }
    void SetParity(TParity Value);
    uint16_t DataBits() const { return dataBits_; }
    void SetDataBits(uint16_t Value);
    uint16_t StopBits() const { return stopBits_; }
    void SetStopBits(uint16_t Value);
    uint16_t InSize() const { return inSize_; }
    void SetInSize(uint16_t Value);
    uint16_t OutSize() const { return outSize_; }
    void SetOutSize(uint16_t Value);
    bool AutoOpen() const { return autoOpen_; }
    void SetAutoOpen(bool Value) { autoOpen_ = Value; }
    TDispatcherMode DispatcherMode() const { return dispatcherMode_; }
    void SetDispatcherMode(TDispatcherMode Value);
    bool Open() const { return open_; }
    void SetOpen(bool Value);
    bool DTR() const { return dtr_; }
    void SetDTR(bool Value);
    bool RTS() const { return rts_; }
    void SetRTS(bool Value);
    THWFlowOptions HWFlowOptions() const { return hwFlowOptions_; }
    void SetHWFlowOptions(THWFlowOptions Value);
    TSWFlowOptions SWFlowOptions() const { return swFlowOptions_; }
    void SetSWFlowOptions(TSWFlowOptions Value);
    char XOnChar() const { return xOnChar_; }
    void SetXOnChar(char Value);
    char XOffChar() const { return xOffChar_; }
    void SetXOffChar(char Value);
    uint16_t BufferFull() const { return bufferFull_; }
    void SetBufferFull(uint16_t Value);
    uint16_t BufferResume() const { return bufferResume_; }
    void SetBufferResume(uint16_t Value);
    TTraceLogState Tracing() const { return trace_.state; }
    void SetTracing(TTraceLogState Value) { switchRecorder(trace_, Value); }
    uint16_t TraceSize() const { return trace_.size; }
    void SetTraceSize(uint16_t Value) { resizeRecorder(trace_, Value); }
    const std::string& TraceName() const { return trace_.name; }
    void SetTraceName(const std::string& Value) { trace_.name = Value.substr(0, 255); }
    bool TraceHex() const { return trace_.hex; }
    void SetTraceHex(bool Value) { trace_.hex = Value; }
    TTraceLogState Logging() const { return log_.state; }
    void SetLogging(TTraceLogState Value) { switchRecorder(log_, Value); }
    uint16_t LogSize() const { return log_.size; }
    void SetLogSize(uint16_t Value) { resizeRecorder(log_, Value); }
    const std::string& LogName() const { return log_.name; }
    void SetLogName(const std::string& Value) { log_.name = Value.substr(0, 255); }
    bool LogHex() const { return log_.hex; }
    void SetLogHex(bool Value) { log_.hex = Value; }
    bool UseMSRShadow() const { return hasOption(ser::poUseMSRShadow); }
    virtual void SetUseMSRShadow(bool Value) { setOption(ser::poUseMSRShadow, Value); }
    bool UseEventWord() const { return hasOption(ser::poUseEventWord); }
    void SetUseEventWord(bool Value) { setOption(ser::poUseEventWord, Value); }
    bool ConsumeDuringNotify() const { return hasOption(ser::poConsumeDuringNotify); }
    void SetConsumeDuringNotify(bool Value) { setOption(ser::poConsumeDuringNotify, Value); }
    uint16_t TriggerLength() const { return triggerLength_; }
    void SetTriggerLength(uint16_t Value);
    uint16_t CommNotificationLevel() const { return commNotificationLevel_; }
    void SetCommNotificationLevel(uint16_t Value);
    TTapiMode TapiMode() const { return tapiMode_; }
    void SetTapiMode(TTapiMode Value) { tapiMode_ = Value; }

    // The dispatcher port exists.
    bool PortActive() const { return portActive_; }
    // The dispatcher port handle, opening first when AutoOpen allows (0
    // when the port is not open).
    int portHandle();

    // REQUIRES (for all below): an open port, or AutoOpen.
    uint16_t AddDataTrigger(const std::string& Data, bool IgnoreCase);
    // The next received character; raises (EBufferIsEmpty) when there is none.
    // Inline: a handler takes every character with a call, and inside a
    // notification most are one step along the port's take span.
    char GetChar() {
        if (takeSpan_.Next != takeSpan_.End) [[likely]]
            return static_cast<char>(*takeSpan_.Next++);
        return takeChar();
    }
    // Queues every byte of S for output.
    void PutString(const std::string& S);
    int ProcessCommunications();

    void InitTracing(uint16_t NumEntries);
    void StartTracing();
    void StopTracing();
    void ClearTracing();
    void AbortTracing();
    void DumpTrace(const std::string& FName, bool InHex);
    void AppendTrace(const std::string& FName, bool InHex);
    void InitLogging(uint16_t Size);
    void StartLogging();
    void StopLogging();
    void ClearLogging();
    void AbortLogging();
    void DumpLog(const std::string& FName, bool InHex);
    void AppendLog(const std::string& FName, bool InHex);

    // Port hooks, told of every open and close (last added first).
    void addPortHook(ser::TSerWindow* Window, TPortHookProc Proc, uint32_t Data);
    void removePortHook(ser::TSerWindow* Window, uint32_t Data);

    // The layer installed for DeviceLayer = dlOther (initially the termios layer).
    std::function<void()> CustomDeviceLayerProc;
    // A device descriptor OpenPortDirect adopts (0: open by name).
    uint16_t DirectDeviceHandle = 0;

    TTriggerEvent OnTrigger;
    TTriggerAvailEvent OnTriggerAvail;
    TTriggerHandleEvent OnTriggerData;
    TTriggerHandleEvent OnTriggerStatus;
    TTriggerHandleEvent OnTriggerTimer;
    TTriggerLineErrorEvent OnTriggerLineError;
    TNotifyEvent OnTriggerModemStatus;
    TNotifyEvent OnTriggerOutbuffFree;
    TNotifyEvent OnTriggerOutbuffUsed;
    TNotifyEvent OnTriggerOutSent;
    TWaitCharEvent OnWaitChar;
    TNotifyEvent OnPortOpen;
    TNotifyEvent OnPortClose;

    // What the hidden window does with a dispatcher message.
    static intptr_t ComWindowProc(uint32_t Msg, uint32_t wParam, uint32_t lParam);

protected:
    virtual void ActivateDeviceLayer();
    virtual void DeviceLayerChanged() {}
    virtual int InitPort();
    virtual void CheckComNumber();
    virtual void DoTrigger(uint16_t Msg, uint16_t TriggerHandle, uint16_t Data);
    virtual void DoTriggerAvail(uint16_t Count);
    virtual void DoTriggerData(uint16_t TriggerHandle);
    virtual void DoTriggerStatus(uint16_t TriggerHandle);
    virtual void DoTriggerTimer(uint16_t TriggerHandle);
    virtual void DoTriggerLineError(uint16_t Error, bool LineBreak);
    virtual void DoTriggerModemStatus();
    virtual void DoTriggerOutbuffFree();
    virtual void DoTriggerOutbuffUsed();
    virtual void DoTriggerOutSent();
    virtual void DoWaitChar(char C);
    virtual void ClosePort();
    virtual void DoPortOpen();
    virtual void DoPortClose();
    virtual void OpenPort();
    virtual void OpenPortDirect();

private:
    struct PortHook {
        ser::TSerWindow* Window;
        TPortHookProc Proc;
        uint32_t Data;
    };
    // The hidden window: passes each message to ComWindowProc.
    class ComWindow : public ser::TSerWindow {
    public:
        intptr_t WindowProc(uint32_t Msg, uint32_t wParam, uint32_t lParam) override {
            return ComWindowProc(Msg, wParam, lParam);
        }
    };

    int check(int Code) const;
    // GetChar past its span: through the dispatcher.
    char takeChar();
    // Empties takeSpan_ and, with the port open, has the port keep its span
    // there.
    void aimTakeSpan();
    // The dispatcher's calls for one recorder, the trace or the log, and the
    // largest size it takes.
    struct RecorderCalls {
        int (*init)(int Handle, int Size);
        int (*start)(int Handle);
        int (*stop)(int Handle);
        int (*clear)(int Handle);
        int (*abort)(int Handle);
        int (*dump)(int Handle, const std::string& FileName, bool InHex);
        int (*append)(int Handle, const std::string& FileName, bool InHex);
        uint16_t maxSize;
    };
    static const RecorderCalls traceCalls_;
    static const RecorderCalls logCalls_;
    // The trace's or the log's settings and state.
    struct Recorder {
        const RecorderCalls* calls;
        std::string name;
        TTraceLogState state = tlOff;
        uint16_t size = 10000;
        bool hex = true;
    };
    // The trace and the log follow one state machine; only their calls differ.
    void switchRecorder(Recorder& R, TTraceLogState Value);
    void resizeRecorder(Recorder& R, uint16_t Size);
    void initRecorder(Recorder& R, uint16_t Size);
    // Raises for a failed Code, else the recorder's state becomes Result.
    void recorderCall(Recorder& R, int Code, TTraceLogState Result);
    void openWith(int DevHandle);
    void reapplySettings();
    void applyFlowWithForce();
    // Stores a setting that changed (any, while forced) and hands it to the
    // open port.
    template <class T, class Apply>
    void changeSetting(T& Member, T Value, Apply ApplyToPort) {
        if (Value == Member && !force_) return;
        Member = Value;
        if (portActive_) check(ApplyToPort());
    }
    bool hasOption(uint16_t Option) const { return (options_ & Option) != 0; }
    // Sets or clears one dispatcher option (ser::po*), here and on the open
    // port.
    void setOption(uint16_t Option, bool On);
    void applyFlow(uint16_t Word, int (*Enable)(int Handle, uint16_t Full, uint16_t Resume, uint16_t Options),
                   int (*Disable)(int Handle));
    void notifyHooks(bool Opening);
    bool loadingOrDesigning() const;

    std::vector<PortHook> hooks_;
    bool force_ = false;
    bool portActive_ = false;
    bool openPending_ = false;
    bool savedTriggers_ = false;
    ser::TTriggerSnapshot triggerSnapshot_;
    ComWindow window_;
    bool windowRegistered_ = false;
    int portHandle_ = 0;
    ser::TTakeSpan takeSpan_;  // the open port's span, kept here for GetChar

    TDeviceLayer deviceLayer_ = dlWin32;
    uint16_t comNumber_ = 0;
    int32_t baud_ = 19200;
    TParity parity_ = pNone;
    uint16_t dataBits_ = 8;
    uint16_t stopBits_ = 1;
    uint16_t inSize_ = 4096;
    uint16_t outSize_ = 4096;
    bool autoOpen_ = true;
    TDispatcherMode dispatcherMode_ = dWin32;
    bool open_ = false;
    bool dtr_ = true;
    bool rts_ = true;
    THWFlowOptions hwFlowOptions_;
    TSWFlowOptions swFlowOptions_ = swfNone;
    char xOnChar_ = 17;
    char xOffChar_ = 19;
    uint16_t bufferFull_ = 0;
    uint16_t bufferResume_ = 0;
    Recorder trace_{&traceCalls_, "SERIAL.TRC"};
    Recorder log_{&logCalls_, "SERIAL.LOG"};
    uint16_t options_ = ser::poUseMSRShadow | ser::poUseEventWord;
    uint16_t triggerLength_ = 1;
    uint16_t commNotificationLevel_ = 10;
    TTapiMode tapiMode_ = tmAuto;
};

// The component as forms place it: every property published.
class TSerComPort : public TSerCustomComPort {
public:
    explicit TSerComPort(TComponent* AOwner) : TSerCustomComPort(AOwner) {}
};

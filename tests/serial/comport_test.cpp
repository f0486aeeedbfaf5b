/*
 * Exercises TSerComPort, the component-level serial port, against a pseudo-terminal pair that the
 * fixture exports as COM2, so bytes the port writes can be read at the far end and the reverse.
 * Trigger notifications reach the OnTriggerAvail and OnTriggerData handlers only while events run
 * on the main thread, so tests pump the loop with runEventsUntil and runEventsFor. Most tests
 * follow one order: set properties and handlers, open with SetOpen(true), add a data trigger, push
 * bytes through the pty, run events, then check what the handlers collected. Other tests cover
 * defaults, error exceptions, trace and log files, open and close hooks, and that repeated closing
 * frees threads and descriptors.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "EventLoop.h"
#include "serial/SerDispatch.h"
#include "serial/SerExcept.h"
#include "serial/SerPort.h"
#include "support/ChildProcess.h"
#include "support/PtyPair.h"
#include "support/TempDir.h"
#include "ui/Application.h"
#include "ui/DialogResponder.h"
#include "os/SerialDevice.h"
#include "support/FileBytes.h"

#include <QThread>

namespace {

// Compares the thread that owns the application object with the caller's thread; instance() is
// dereferenced directly, so a QCoreApplication must already exist.
bool onMainThread() { return QCoreApplication::instance()->thread() == QThread::currentThread(); }

// A port as the forms place it (COM2, 4800 baud, no automatic open) on a pty.
class ComPort : public ::testing::Test {
protected:
    // Exporting the pty as COM2 makes it the device that SetComNumber(2) selects; AutoOpen is off
    // so a test opens the device only through SetOpen, and calls on a closed port fail instead of
    // opening it.
    void SetUp() override {
        ASSERT_TRUE(pty_.valid());
        pty_.exportAs(2);
        port_ = std::make_unique<TSerComPort>(nullptr);
        port_->SetComNumber(2);
        port_->SetBaud(4800);
        port_->SetAutoOpen(false);
    }

    PtyPair pty_;
    std::unique_ptr<TSerComPort> port_;
};

// Counts every directory entry, "." and ".." included, so results mean something only when
// compared with each other; a folder that cannot be opened gives 0.
int entriesIn(const char* folder) {
    int count = 0;
    if (DIR* d = opendir(folder)) {
        while (readdir(d)) ++count;
        closedir(d);
    }
    return count;
}

// Adds user and system CPU time of this process in seconds; for example 1 s 200000 µs user plus 0
// s 300000 µs system gives 1.5.
double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

// A separate port is built because the fixture's port_ already has COM2 and 4800 baud; these are
// the values of a port nobody has configured.
TEST_F(ComPort, ConstructorValues) {
    TSerComPort fresh(nullptr);
    EXPECT_EQ(fresh.DeviceLayer(), dlWin32);
    EXPECT_EQ(fresh.ComNumber(), 0);
    EXPECT_EQ(fresh.Baud(), 19200);
    EXPECT_EQ(fresh.Parity(), pNone);
    EXPECT_EQ(fresh.DataBits(), 8);
    EXPECT_EQ(fresh.StopBits(), 1);
    EXPECT_EQ(fresh.InSize(), 4096);
    EXPECT_EQ(fresh.OutSize(), 4096);
    EXPECT_TRUE(fresh.AutoOpen());
    EXPECT_EQ(fresh.DispatcherMode(), dWin32);
    EXPECT_FALSE(fresh.Open());
    EXPECT_TRUE(fresh.DTR() && fresh.RTS());
    EXPECT_TRUE(fresh.HWFlowOptions().Empty());
    EXPECT_EQ(fresh.SWFlowOptions(), swfNone);
    EXPECT_EQ(fresh.XOnChar(), 17);
    EXPECT_EQ(fresh.XOffChar(), 19);
    EXPECT_EQ(fresh.Tracing(), tlOff);
    EXPECT_EQ(fresh.TraceSize(), 10000);
    EXPECT_EQ(fresh.TraceName(), "SERIAL.TRC");
    EXPECT_EQ(fresh.LogName(), "SERIAL.LOG");
    EXPECT_TRUE(fresh.TraceHex() && fresh.LogHex() && fresh.UseMSRShadow() && fresh.UseEventWord());
    EXPECT_EQ(fresh.TriggerLength(), 1);
    EXPECT_EQ(fresh.CommNotificationLevel(), 10);
    EXPECT_EQ(fresh.TapiMode(), tmAuto);
}

// For each option in turn, reads all three options on a fresh port, flips only that one through
// its setter, then checks that it alone changed; the member pointers on TSerCustomComPort let one
// loop drive every getter and setter pair.
TEST(ComPortOptions, EachDispatcherOptionSwitchesAlone) {
    struct Option {
        const char* name;
        bool (TSerCustomComPort::*get)() const;
        void (TSerCustomComPort::*set)(bool);
    };
    const Option options[] = {
        {"UseMSRShadow", &TSerCustomComPort::UseMSRShadow, &TSerCustomComPort::SetUseMSRShadow},
        {"UseEventWord", &TSerCustomComPort::UseEventWord, &TSerCustomComPort::SetUseEventWord},
        {"ConsumeDuringNotify", &TSerCustomComPort::ConsumeDuringNotify, &TSerCustomComPort::SetConsumeDuringNotify},
    };
    for (const Option& changed : options) {
        TSerComPort port(nullptr);
        std::vector<bool> before;
        for (const Option& o : options) before.push_back((port.*o.get)());
        // The new value is the inverse of the current one, so the check holds whether an option
        // starts on or off.
        bool value = !(port.*changed.get)();
        (port.*changed.set)(value);
        for (size_t i = 0; i < std::size(options); ++i) {
            bool expected = &options[i] == &changed ? value : before[i];
            EXPECT_EQ((port.*options[i].get)(), expected) << changed.name << " changed, " << options[i].name << " read";
        }
    }
}

// Caller ID: the program sends "ATSN\r"; the modem's line comes in two
// pieces; avail counts add up to the text, GetChar collects it, then one
// data event, all on the main thread.
TEST_F(ComPort, CallerIdExchange) {
    std::string collected;
    int availTotal = 0, dataEvents = 0;
    bool allOnMainThread = true;
    // Takes each announced character with GetChar as soon as the avail notice arrives, so the ring
    // is emptied in step with the notices.
    port_->OnTriggerAvail = [&](TObject*, uint16_t Count) {
        allOnMainThread = allOnMainThread && onMainThread();
        availTotal += Count;
        for (int i = 0; i < Count; ++i) collected += port_->GetChar();
    };
    port_->OnTriggerData = [&](TObject*, uint16_t) {
        allOnMainThread = allOnMainThread && onMainThread();
        ++dataEvents;
    };
    port_->SetOpen(true);
    ASSERT_TRUE(port_->Open());
    uint16_t trigger = port_->AddDataTrigger("\r", false);
    EXPECT_GT(trigger, 1);
    port_->PutString("ATSN\r");
    // The far end must see exactly the five command bytes, and nothing more within the short
    // second read.
    EXPECT_EQ(pty_.read(5), "ATSN\r");
    EXPECT_EQ(pty_.read(1, 100), "") << "nothing more than the command";
    pty_.write("+1 5551234567 001\r", 7, 60);
    // Notifications reach the handlers only while events run; the extra 100 ms gives a duplicate
    // data event time to show before counting.
    ASSERT_TRUE(runEventsUntil([&] { return dataEvents > 0; }));
    runEventsFor(100);
    // The reply is 18 bytes; the avail counts add up to 17, the text before the matching "\r",
    // which is left for the data event.
    EXPECT_EQ(availTotal, 17);
    EXPECT_EQ(collected, "+1 5551234567 001");
    EXPECT_EQ(dataEvents, 1);
    EXPECT_TRUE(allOnMainThread);
}

TEST_F(ComPort, CashDrawerBytesArriveByteForByte) {
    port_->SetOpen(true);
    // Includes a zero byte and one above 127, both of which must reach the far end unchanged.
    const std::string code{27, 112, 0, 25, static_cast<char>(250)};
    port_->PutString(code);
    EXPECT_EQ(pty_.read(5), code);
}

TEST_F(ComPort, EveryByteValueReadsBackUnchanged) {
    port_->SetOpen(true);
    std::string all;
    // All 256 values, including 17 and 19, which the default swfNone leaves as plain data rather
    // than flow control.
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    pty_.write(all);
    std::string got;
    runEventsUntil([&] {
        while (got.size() < 256 && ser::InBuffUsed(port_->portHandle()) > 0) got += port_->GetChar();
        return got.size() == 256;
    });
    EXPECT_EQ(got, all);
}

// Each case starts from a port that could open COM2 and spoils one setting; the exception is
// caught through the ESerialException base and identified by ClassName.
TEST_F(ComPort, OpenFailures) {
    struct Case {
        std::function<void(TSerComPort&)> arrange;
        const char* className;
    } cases[] = {
        {[](TSerComPort& p) { p.SetComNumber(0); }, "ENoPortSelected"},
        {[](TSerComPort& p) { p.SetComNumber(9); }, "EBadId"},  // COM9: /dev/ttyS8 does not exist
        {[](TSerComPort& p) { p.SetDeviceLayer(dlNone); }, "ENullApi"},
    };
    // Points COM9 at a path that does not exist so the EBadId case fails at open; it is removed
    // after the loop so later tests see no override.
    setenv("QUENMARK_COM9", "/dev/no-such-serial-device", 1);
    for (const Case& c : cases) {
        TSerComPort port(nullptr);
        port.SetComNumber(2);
        c.arrange(port);
        try {
            port.SetOpen(true);
            ADD_FAILURE() << c.className << " not raised";
        } catch (const ESerialException& e) {
            EXPECT_STREQ(e.ClassName(), c.className);
        }
        // A failed open must leave the port neither open nor active.
        EXPECT_FALSE(port.Open());
        EXPECT_FALSE(port.PortActive());
    }
    unsetenv("QUENMARK_COM9");
}

TEST_F(ComPort, ABusyDeviceIsAlreadyOpen) {
    RUN_OFFSCREEN_TO_FORK();
    port_->SetOpen(true);
    TSerComPort second(nullptr);
    second.SetComNumber(2);
    // A second component on the same COM number is refused while the first holds the device, and
    // stays closed.
    EXPECT_THROW(second.SetOpen(true), EAlreadyOpen);
    EXPECT_FALSE(second.Open());
    port_->SetOpen(false);
    // The child opens the device itself, signals with Send, then blocks in Receive until the
    // parent has tried its own open; a failed open throws out of the child body.
    ChildProcess child([&](ChildProcess& self) {
        os::SerialDevice device;
        if (device.open(pty_.devicePath()) != 0) throw 1;
        self.Send();
        self.Receive();
    });
    // Waiting for the child's signal ensures the device is held before the parent tries to open
    // it.
    ASSERT_TRUE(child.Receive());
    EXPECT_THROW(port_->SetOpen(true), EAlreadyOpen) << "held by another process";
    // Releasing the child lets it exit, expected with status 0, which frees the device for the
    // last open.
    child.Send();
    EXPECT_EQ(child.Wait(), 0);
    port_->SetOpen(true);
    EXPECT_TRUE(port_->Open());
}

TEST_F(ComPort, UseOfAClosedPort) {
    // With AutoOpen off, writing to a closed port throws EBadHandle and leaves it closed; with
    // AutoOpen on, the same write opens the port and sends the byte.
    EXPECT_THROW(port_->PutString("x"), EBadHandle);
    EXPECT_FALSE(port_->Open());
    port_->SetAutoOpen(true);
    port_->PutString("x");
    EXPECT_TRUE(port_->Open()) << "AutoOpen opens on first use";
    EXPECT_EQ(pty_.read(1), "x");
}

TEST_F(ComPort, BadInputRaises) {
    port_->SetOpen(true);
    // A 22-character trigger is too long; after twenty more "\r" triggers the next is refused;
    // 4097 bytes is one more than the default 4096 output size; none of these failures closes the
    // port.
    EXPECT_THROW(port_->AddDataTrigger(std::string(22, 'x'), false), ETriggerTooLong);
    for (int i = 0; i < 20; ++i) port_->AddDataTrigger("\r", false);
    EXPECT_THROW(port_->AddDataTrigger("\r", false), ENoMoreTriggers);
    EXPECT_THROW(port_->PutString(std::string(4097, 'x')), EOutputBufferTooSmall);
    EXPECT_THROW(port_->GetChar(), EBufferIsEmpty);
    EXPECT_TRUE(port_->Open());
}

TEST_F(ComPort, OpenWhileLoadingWaitsForLoaded) {
    // While loading, SetOpen(true) only records the request and the port stays inactive; Loaded()
    // performs the open.
    port_->SetLoading(true);
    port_->SetOpen(true);
    EXPECT_FALSE(port_->PortActive());
    port_->Loaded();
    EXPECT_TRUE(port_->PortActive());
    EXPECT_TRUE(port_->Open());
}

TEST_F(ComPort, FlowThresholdsAndClosedStates) {
    port_->SetHWFlowOptions({hwfRequireCTS});
    // With the default InSize of 4096, the expected marks are 90% and 10% truncated: 3686 and 409.
    EXPECT_EQ(port_->BufferFull(), 3686);
    EXPECT_EQ(port_->BufferResume(), 409);
    // 5000 is not kept; the expected 368 is a tenth of the 3686 full mark, truncated.
    port_->SetBufferResume(5000);
    EXPECT_EQ(port_->BufferResume(), 368);
    // While closed, tlDump is not accepted and tracing stays off, whereas tlOn is stored; once
    // open, tracing moves between tlPause and tlOn.
    port_->SetTracing(tlDump);
    EXPECT_EQ(port_->Tracing(), tlOff);
    port_->SetTracing(tlOn);
    EXPECT_EQ(port_->Tracing(), tlOn);
    port_->SetOpen(true);
    port_->SetTracing(tlPause);
    EXPECT_EQ(port_->Tracing(), tlPause);
    port_->StartTracing();
    EXPECT_EQ(port_->Tracing(), tlOn);
    EXPECT_THROW(port_->SetHWFlowOptions({hwfUseDTR}), ENotSupported) << "termios has no DTR handshake";
}

TEST_F(ComPort, TraceAndLogSizesKeepToTheirOwnLimitsAndARunningOneGoesOn) {
    // Each size has its own cap: 40000 for the trace comes back as 32760, and 65535 for the log as
    // 65520.
    port_->SetTraceSize(40000);
    port_->SetLogSize(65535);
    EXPECT_EQ(port_->TraceSize(), 32760);
    EXPECT_EQ(port_->LogSize(), 65520);
    port_->SetOpen(true);
    port_->SetTracing(tlOn);
    // Resizing while tracing runs keeps it running at the new size, and logging, never switched
    // on, stays off.
    port_->SetTraceSize(100);
    EXPECT_EQ(port_->TraceSize(), 100);
    EXPECT_EQ(port_->Tracing(), tlOn);
    EXPECT_EQ(port_->Logging(), tlOff);
}

TEST_F(ComPort, TriggerHandlesSurviveAComNumberChange) {
    PtyPair other;
    // The second pty is exported as COM3 so that the change of COM number has a device to reopen
    // on.
    other.exportAs(3);
    std::vector<uint16_t> fired;
    port_->OnTriggerData = [&](TObject*, uint16_t Handle) { fired.push_back(Handle); };
    port_->SetOpen(true);
    uint16_t handle = port_->AddDataTrigger("OK", false);
    // Changing the number on an open port moves it to COM3 and leaves it open; the handle taken
    // before the change must be the one reported when "OK" arrives inside "xOKy".
    port_->SetComNumber(3);
    ASSERT_TRUE(port_->Open());
    other.write("xOKy");
    ASSERT_TRUE(runEventsUntil([&] { return !fired.empty(); }));
    EXPECT_EQ(fired, std::vector<uint16_t>{handle});
}

TEST_F(ComPort, TraceAndLogAreWrittenAtClose) {
    TempDir dir;
    port_->SetTraceName(dir.file("serial.trc"));
    port_->SetLogName(dir.file("serial.log"));
    port_->SetTracing(tlOn);
    port_->SetLogging(tlOn);
    size_t taken = 0;
    // The avail handler takes every announced byte, so taken counts reply bytes removed from the
    // ring.
    port_->OnTriggerAvail = [&](TObject*, uint16_t Count) {
        for (int i = 0; i < Count; ++i, ++taken) port_->GetChar();
    };
    port_->SetOpen(true);
    port_->PutString("AT\r");
    EXPECT_EQ(pty_.read(3), "AT\r");
    pty_.write("OK");
    // The buffer is empty before the reply arrives too: wait for the reply taken.
    ASSERT_TRUE(runEventsUntil([&] { return taken == 2; }));
    // Closing writes both files; the trace shows the carriage return as [0D].
    port_->SetOpen(false);
    EXPECT_EQ(fileBytes(dir.file("serial.trc")), "Transmit: AT[0D]\r\nReceive: OK\r\n");
    // Timestamps differ from run to run, so each eight-digit time followed by two spaces is
    // replaced with a fixed placeholder before matching.
    std::string log = std::regex_replace(fileBytes(dir.file("serial.log")), std::regex("\\d{8}  "), "TTTTTTTT  ");
    EXPECT_NE(log.find("Time      Type      SubType       Data  OtherData\r\n"
                       "----      ----      -------       ----  ---------\r\n"
                       "TTTTTTTT  dispatch  writecom      0003  AT[0D]\r\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("TTTTTTTT  dispatch  readcom       0002  OK\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("TTTTTTTT  trigger   avail         0002  \r\n"), std::string::npos) << log;
    EXPECT_EQ(port_->Tracing(), tlOff);

    // A trace that cannot be written is reported once the port is closed.
    port_->SetTraceName(dir.file("no/such/folder/serial.trc"));
    port_->SetTracing(tlOn);
    port_->SetOpen(true);
    port_->PutString("x");
    EXPECT_THROW(port_->SetOpen(false), EInOutError);
    EXPECT_FALSE(port_->PortActive());
    TSerComPort again(nullptr);
    again.SetComNumber(2);
    again.SetOpen(true);
    EXPECT_TRUE(again.Open()) << "the device was released";
}

// The main thread is busy while the far end writes more than the ring holds;
// every line still arrives whole and in order.
TEST_F(ComPort, LinesArriveWholeAndInOrderWhileTheMainThreadIsBusy) {
    std::vector<std::string> lines;
    std::string current;
    // Each line is rebuilt from the avail characters plus the "\r" taken in the data handler.
    port_->OnTriggerAvail = [&](TObject*, uint16_t Count) {
        for (int i = 0; i < Count; ++i) current += port_->GetChar();
    };
    port_->OnTriggerData = [&](TObject*, uint16_t) {
        current += port_->GetChar();  // the "\r" itself
        lines.push_back(current);
        current.clear();
    };
    port_->SetOpen(true);
    port_->AddDataTrigger("\r", false);
    std::string all;
    std::vector<std::string> expected;
    // Each line is 47 bytes, so 400 lines make 18,800 bytes, over four times the 4096-byte input
    // size.
    for (int i = 0; i < 400; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "line %04d of the far end, some text to fill it\r", i);
        expected.push_back(line);
        all += line;
    }
    std::thread writer([&] { pty_.write(all, 500, 2); });
    // Blocks the main thread, so no event is processed while the writer sends.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));  // busy
    ASSERT_TRUE(runEventsUntil([&] { return lines.size() >= expected.size(); }, 10000));
    writer.join();
    EXPECT_EQ(lines, expected);
}

// A handler held up inside a notification: the port's own thread goes on
// reading, so what the far end sends meanwhile waits in the ring.
TEST_F(ComPort, AHandlerHeldUpStillHasTheRingFilled) {
    // Expected in the ring: 6 bytes of the first line plus 6000 more, 6006 in all.
    const std::string first = "first\r", more(6000, 'm');
    const int all = static_cast<int>(first.size() + more.size());  // nothing taken: no avail handler
    std::thread writer;
    int buffered = -1;
    // Only the first notification acts: it starts the writer, then holds the main thread, polling
    // InBuffUsed every 5 ms until all bytes are buffered or 10 seconds pass; once buffered is
    // non-negative, later calls return at once.
    port_->OnTriggerData = [&](TObject*, uint16_t) {
        port_->GetChar();
        if (buffered >= 0) return;
        writer = std::thread([&] { pty_.write(more); });
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        do {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            buffered = ser::InBuffUsed(port_->portHandle());
        } while (buffered < all && std::chrono::steady_clock::now() < deadline);
    };
    port_->SetOpen(true);
    port_->AddDataTrigger("\r", false);
    pty_.write(first);
    bool notified = runEventsUntil([&] { return buffered >= 0; }, 20000);
    // The writer is joined before the assertion, so a failed check never destroys a joinable
    // std::thread, which would terminate the program.
    if (writer.joinable()) writer.join();
    ASSERT_TRUE(notified);
    EXPECT_EQ(buffered, all);
}

// A burst several times what one pass reads before other work of the main
// thread gets its turn: every line arrives whole and in order, and work
// queued meanwhile runs before the end.
TEST_F(ComPort, ABurstBeyondOnePassArrivesWholeAndLetsOtherWorkRun) {
    std::vector<std::string> lines;
    std::string current;
    size_t linesWhenOtherWorkRan = 0;
    port_->OnTriggerAvail = [&](TObject*, uint16_t Count) {
        for (int i = 0; i < Count; ++i) current += port_->GetChar();
    };
    port_->OnTriggerData = [&](TObject*, uint16_t) {
        current += port_->GetChar();
        lines.push_back(current);
        current.clear();
        // At the hundredth line a task is queued on the main thread; it records how many lines had
        // arrived by the time it ran.
        if (lines.size() == 100) queueOnMainThread([&] { linesWhenOtherWorkRan = lines.size(); });
    };
    port_->SetOpen(true);
    port_->AddDataTrigger("\r", false);
    std::string all;
    std::vector<std::string> expected;
    // Each line is padded with dots to 79 characters and ended with "\r", so 6000 lines of 80
    // bytes make 480,000 bytes.
    for (int i = 0; i < 6000; ++i) {  // 480,000 bytes
        std::string line = "burst line " + std::to_string(i) + " ";
        line.resize(79, '.');
        expected.push_back(line + '\r');
        all += expected.back();
    }
    std::thread writer([&] { pty_.write(all); });
    ASSERT_TRUE(runEventsUntil([&] { return lines.size() >= expected.size(); }, 20000));
    writer.join();
    EXPECT_EQ(lines, expected);
    EXPECT_GE(linesWhenOtherWorkRan, 100u);
    EXPECT_LT(linesWhenOtherWorkRan, expected.size()) << "queued work waited for the whole burst";
    auto start = std::chrono::steady_clock::now();
    // Closing right after a large burst must still return within 500 ms.
    port_->SetOpen(false);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
}

TEST_F(ComPort, OpenCloseCyclesLeaveNoThreadOrDescriptor) {
    // One open and close with a trigger, then a 50 ms settle, comes before the baseline, so
    // anything created only on a first open is already counted.
    port_->SetOpen(true);
    port_->AddDataTrigger("\r", false);
    port_->SetOpen(false);
    runEventsFor(50);
    const int threads = entriesIn("/proc/self/task"), descriptors = entriesIn("/proc/self/fd");
    for (int i = 0; i < 100; ++i) {
        port_->SetOpen(true);
        // Odd cycles write a line, so a notification may be pending when the port closes.
        if (i % 2) pty_.write("x\r");  // now and then with a notification on its way
        port_->SetOpen(false);
    }
    runEventsFor(50);
    EXPECT_EQ(entriesIn("/proc/self/task"), threads);
    EXPECT_EQ(entriesIn("/proc/self/fd"), descriptors);
}

TEST_F(ComPort, ClosingWithANotificationWaitingReturnsAtOnce) {
    int events = 0;
    port_->OnTriggerData = [&](TObject*, uint16_t) { ++events; };
    port_->SetOpen(true);
    port_->AddDataTrigger("\r", false);
    pty_.write("x\r");
    // Sleeping without running events lets the port's thread receive the line and wait for the
    // main thread; the close must not wait for that hand-off.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));  // the hand-off waits for the main thread
    auto start = std::chrono::steady_clock::now();
    port_->SetOpen(false);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    runEventsFor(100);
    EXPECT_EQ(events, 0) << "a notification after the close does nothing";
}

TEST_F(ComPort, AHungUpFarEndStopsPollingAndCloseStillWorks) {
    port_->SetOpen(true);
    pty_.hangUp();
    // After 100 ms to settle, CPU time over the next 500 ms of events must stay under a quarter
    // second.
    runEventsFor(100);
    double before = cpuSeconds();
    runEventsFor(500);
    EXPECT_LT(cpuSeconds() - before, 0.25) << "no busy loop after the hang-up";
    port_->SetOpen(false);
    EXPECT_FALSE(port_->PortActive());
}

TEST_F(ComPort, AHandlersExceptionIsShownByTheApplication) {
    TDialogScript script;
    // The script answers IDOK to the dialog the application shows for the handler's exception; the
    // shown text is the message with a period added, and the port stays open.
    script.Answer(IDOK);
    port_->OnTriggerData = [](TObject*, uint16_t) { throw Exception("handler failed"); };
    port_->SetOpen(true);
    port_->AddDataTrigger("\r", false);
    pty_.write("\r");
    ASSERT_TRUE(runEventsUntil([&] { return !script.Shown().empty(); }));
    EXPECT_EQ(script.Shown()[0].Text, "handler failed.");
    EXPECT_TRUE(port_->Open());
}

TEST_F(ComPort, AHandlerMayCloseThePort) {
    int events = 0;
    // OnTrigger sees every notification; the first data event closes the port from inside its
    // handler, so "b" and "c" produce nothing.
    port_->OnTrigger = [&](TObject*, uint16_t, uint16_t, uint16_t) { ++events; };
    port_->OnTriggerData = [&](TObject*, uint16_t) { port_->SetOpen(false); };
    port_->SetOpen(true);
    port_->AddDataTrigger("\r", false);
    pty_.write("a\rb\rc\r");
    ASSERT_TRUE(runEventsUntil([&] { return !port_->PortActive(); }));
    runEventsFor(100);
    EXPECT_EQ(events, 2) << "the avail and the data of the first line, nothing after the close";
    port_->SetOpen(true);
    EXPECT_TRUE(port_->Open());
}

TEST_F(ComPort, HooksHearOpenAndCloseLastAddedFirst) {
    std::vector<std::string> heard;
    // Hooks are added with data 1, then 2, and are called newest first on both open and close; on
    // opening they run before OnPortOpen.
    for (uint32_t data : {1u, 2u})
        port_->addPortHook(nullptr, [&](uint32_t Data, TObject*, bool Opening) {
            heard.push_back(std::to_string(Data) + (Opening ? " open" : " close"));
        }, data);
    port_->OnPortOpen = [&](TObject*) { heard.push_back("OnPortOpen"); };
    port_->SetOpen(true);
    port_->SetOpen(false);
    EXPECT_EQ(heard, (std::vector<std::string>{"2 open", "1 open", "OnPortOpen", "2 close", "1 close"}));
}

TEST_F(ComPort, AssignCopiesTheSettingsButNotTheOpenState) {
    // Assign from an open port copies COM number, baud, trace name and trigger length but not the
    // open state; a source that is not a comport leaves the copy unchanged.
    port_->SetTraceName("X.TRC");
    port_->SetTriggerLength(4);
    port_->SetOpen(true);
    TSerComPort copy(nullptr);
    copy.Assign(port_.get());
    EXPECT_EQ(copy.ComNumber(), 2);
    EXPECT_EQ(copy.Baud(), 4800);
    EXPECT_EQ(copy.TraceName(), "X.TRC");
    EXPECT_EQ(copy.TriggerLength(), 4);
    EXPECT_FALSE(copy.Open());
    TComponent other(nullptr);
    copy.Assign(&other);  // any other source is ignored
    EXPECT_EQ(copy.Baud(), 4800);
}

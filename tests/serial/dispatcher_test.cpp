/*
 * Tests the handle-based dispatcher layer beneath the component: InitPort opens a pty exported as
 * COM5 through the termios device layer and yields an integer handle that every other call takes.
 * Handlers registered with RegisterHandler receive APW_TRIGGERAVAIL and APW_TRIGGERDATA messages
 * while the event loop runs, and take characters with GetChar, which peeks or consumes depending
 * on poConsumeDuringNotify. Results are checked as return codes, 0 for success and ec values for
 * failures. Which device layer InitPort uses is chosen by the install calls made before it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "EventLoop.h"
#include "serial/SerDeviceLayer.h"
#include "serial/SerDispatch.h"
#include "serial/SerErrors.h"
#include "serial/SerTermiosLayer.h"
#include "support/PtyPair.h"

using namespace ser;

namespace {

// A dispatcher port on a pty pair, exported as COM5.
class DispatcherPort : public ::testing::Test {
protected:
    // InitPort opens through the installed device layer, so the termios table is installed first;
    // 1024 is the output ring size that the free-space test relies on.
    void SetUp() override {
        ASSERT_TRUE(pty_.valid());
        pty_.exportAs(5);
        installTermiosDeviceLayer();
        ASSERT_EQ(InitPort(handle_, dmWin32, "\\\\.\\COM5", 19200, 0, 8, 1, 4096, 1024, 0), 0);
    }
    void TearDown() override {
        // DonePort is called only when InitPort produced a handle.
        if (handle_) DonePort(handle_);
    }

    // Drains the ring with GetChar until it returns nonzero, which it does once the ring is empty.
    std::string takeAll() {
        std::string got;
        unsigned char c;
        while (GetChar(handle_, c) == 0) got += static_cast<char>(c);
        return got;
    }

    PtyPair pty_;
    int handle_ = 0;
};

// One recorded notification; taken holds the characters the handler got, or in one test the two
// halves of lParam as "high:low".
struct Note {
    std::string who;
    uint32_t msg, wParam;
    std::string taken;
};

}  // namespace

// The default table fails InitPort and GetLine with ecNullApi while SetEventMask still returns 0;
// after the termios table is installed COM5 opens, and COM6, never exported, gives ecFileNotFound.
TEST(DeviceLayer, DefaultTableRefusesToOpen) {
    PtyPair pty;
    pty.exportAs(5);
    installDefaultDeviceLayer();
    int handle = 0;
    EXPECT_EQ(InitPort(handle, dmWin32, "\\\\.\\COM5", 19200, 0, 8, 1, 4096, 4096, 0), ecNullApi);
    TDeviceLayerTable t = defaultDeviceLayer();
    TDCB dcb;
    EXPECT_EQ(t.GetLine(3, dcb), ecNullApi);
    EXPECT_EQ(t.SetEventMask(3, 0), 0);
    installTermiosDeviceLayer();
    EXPECT_EQ(InitPort(handle, dmWin32, "\\\\.\\COM5", 19200, 0, 8, 1, 4096, 4096, 0), 0);
    DonePort(handle);
    EXPECT_EQ(InitPort(handle, dmWin32, "\\\\.\\COM6", 19200, 0, 8, 1, 4096, 4096, 0), ecFileNotFound)
        << "COM6 maps to a device that does not exist";
}

TEST(DeviceLayer, OldRateCodesReadBack) {
    struct Case {
        uint32_t code;
        int rate;
    } cases[] = {{0xFF10, 110}, {0xFF18, 19200}, {0xFF1B, 38400}, {0xFF27, 256000}, {0xFEFF, 115200},
                 {0xFF19, 0xFF19}, {4800, 4800}};
    // Codes with an entry translate to rates; a code without one, 0xFF19, and a plain rate such as
    // 4800 come back unchanged.
    for (const Case& c : cases) EXPECT_EQ(rateFromDCB(c.code), c.rate) << c.code;
}

TEST_F(DispatcherPort, LineSettingsRules) {
    int baud, parity, dataBits, stopBits;
    struct Case {
        int baudIn, stopIn, baudOut, stopOut;
    } cases[] = {{4800, 2, 4800, 2}, {0, 3, 4800, 2}, {9600, 0, 9600, 1}, {9600, 7, 9600, 2}};
    // Baud 0 keeps the current rate, 4800 from the first case; stop bits 0 become 1, while 3 and 7
    // become 2.
    for (const Case& c : cases) {
        ASSERT_EQ(SetLine(handle_, c.baudIn, 5, 9, c.stopIn), 0);
        ASSERT_EQ(GetLine(handle_, baud, parity, dataBits, stopBits), 0);
        EXPECT_EQ(baud, c.baudOut);
        EXPECT_EQ(stopBits, c.stopOut);
    }
    // A rate with no entry, such as 12345, gives ecBaudRate.
    EXPECT_EQ(SetLine(handle_, 12345, 5, 9, 3), ecBaudRate);
}

TEST_F(DispatcherPort, FlowControlRules) {
    struct Case {
        uint16_t full, resume, options;
        int result;
    } cases[] = {
        {3686, 409, 8, 0},          {3686, 409, 2 | 8, 0},       {409, 3686, 8, ecBadArgument},
        {5000, 409, 8, ecBadArgument}, {3686, 409, 1, ecNotSupported}, {3686, 409, 4, ecNotSupported},
    };
    // A full mark below the resume mark fails, as does 5000, above the 4096 input size; option
    // values 1 and 4 give ecNotSupported, while 8 alone or with 2 is accepted.
    for (const Case& c : cases) EXPECT_EQ(HWFlowEnable(handle_, c.full, c.resume, c.options), c.result);
    EXPECT_EQ(HWFlowDisable(handle_), 0);
    EXPECT_EQ(SWFlowEnable(handle_, 3686, 409, 3), 0);
    EXPECT_EQ(SWFlowDisable(handle_), 0);
    EXPECT_EQ(SetDTR(handle_, false), 0);
    EXPECT_EQ(SetRTS(handle_, true), 0);
    EXPECT_EQ(GetModemStatus(handle_), 0) << "a pty has no modem lines";
    // 999 is no open handle.
    EXPECT_EQ(SetLine(999, 0, 5, 9, 3), ecBadHandle);
}

TEST_F(DispatcherPort, OutputBeyondTheFreeSpaceIsRefused) {
    // The far end sends XOFF, so the device takes nothing and the ring keeps what it gets.
    ASSERT_EQ(SWFlowEnable(handle_, 900, 100, 1), 0);
    pty_.write("\x13");
    runEventsFor(100);
    std::string block(1024, 'o');
    ASSERT_EQ(PutBlock(handle_, block.data(), 1000), 0);
    runEventsFor(100);
    int free = outBuffFree(handle_);
    // With the 1024-byte output ring, 1000 bytes held back leave 24 free.
    ASSERT_EQ(free, 24);
    // One byte beyond the free space is refused as a whole, so the ring is still not full
    // afterwards.
    EXPECT_EQ(PutBlock(handle_, block.data(), free + 1), ecOutputBufferTooSmall);
    EXPECT_FALSE(outBuffFull(handle_));
    EXPECT_EQ(PutBlock(handle_, block.data(), free), 0);
    EXPECT_TRUE(outBuffFull(handle_)) << "exactly the free space fills the ring";
    EXPECT_EQ(PutBlock(handle_, block.data(), 1), ecOutputBufferTooSmall);
    EXPECT_EQ(PutBlock(handle_, block.data(), 0), 0) << "an empty block is no failure";
    pty_.write("\x11");
    EXPECT_EQ(pty_.read(1024).size(), 1024u) << "XON lets the ring drain";
}

TEST_F(DispatcherPort, AvailThenDataAndPeekingHandlers) {
    std::vector<Note> notes;
    // Builds a handler that takes up to take characters and records them with the message it got.
    auto handler = [&](const std::string& who, int take) {
        return [&, who, take](uint32_t, uint32_t msg, uint32_t wParam, uint32_t) {
            Note n{who, msg, wParam, ""};
            unsigned char c;
            for (int i = 0; i < take && GetChar(handle_, c) == 0; ++i) n.taken += static_cast<char>(c);
            notes.push_back(n);
        };
    };
    ClearOption(handle_, poConsumeDuringNotify);  // peek mode, as the component sets it
    // "older" is registered with data 1, then "newer" with data 2; the newest registration is
    // called first.
    ASSERT_EQ(RegisterHandler(handle_, nullptr, handler("older", 3), 1, true), 0);
    ASSERT_EQ(RegisterHandler(handle_, nullptr, handler("newer", 5), 2, true), 0);
    int trigger = AddDataTrigger(handle_, "\r", false);
    ASSERT_GT(trigger, 0);
    SetTriggerLength(handle_, 1);
    // "abcdefg\r" announces 7 characters, the text before the "\r"; newer peeks five, and older,
    // starting at the same place, three.
    pty_.write("abcdefg\r");
    ASSERT_TRUE(runEventsUntil([&] { return notes.size() >= 4; }));
    runEventsFor(50);
    ASSERT_EQ(notes.size(), 4u) << "the data notification follows an avail not wholly taken";
    EXPECT_EQ(notes[0].who, "newer") << "newest registration first";
    EXPECT_EQ(notes[0].msg, APW_TRIGGERAVAIL);
    EXPECT_EQ(notes[0].wParam, 7u);
    EXPECT_EQ(notes[0].taken, "abcde");
    EXPECT_EQ(notes[1].taken, "abc") << "each handler sees the same characters";
    EXPECT_EQ(notes[2].msg, APW_TRIGGERDATA);
    EXPECT_EQ(notes[2].wParam, static_cast<uint32_t>(trigger));
    EXPECT_EQ(notes[2].taken, "fg\r") << "the avail advanced the ring by 5 of its 7";
    EXPECT_EQ(notes[3].taken, "fg\r");
    // After both data notifications the ring is empty.
    EXPECT_EQ(InBuffUsed(handle_), 0);
}

// A handler consuming past a matched line end takes that match with it: the
// next line fires its own trigger, and only that one.
TEST_F(DispatcherPort, ALineEndTakenByTheHandlerLeavesNoMatchBehind) {
    std::vector<uint32_t> fired;
    bool swallowed = false;
    auto handler = [&](uint32_t, uint32_t msg, uint32_t wParam, uint32_t) {
        unsigned char c;
        if (msg == APW_TRIGGERDATA) {
            fired.push_back(wParam);
            GetChar(handle_, c);
        } else if (!swallowed) {
            while (GetChar(handle_, c) == 0) swallowed = swallowed || c == '\r';
        } else {
            for (uint32_t i = 0; i < wParam; ++i) GetChar(handle_, c);
        }
    };
    // Consume mode: characters taken in a handler leave the ring.
    SetOption(handle_, poConsumeDuringNotify);
    ASSERT_EQ(RegisterHandler(handle_, nullptr, handler, 1, true), 0);
    AddDataTrigger(handle_, "\r", false);
    int lineFeed = AddDataTrigger(handle_, "\n", false);
    SetTriggerLength(handle_, 1);
    pty_.write("abc\r");
    // The first avail handler drains past the "\r", taking the matched line end; every later avail
    // handler takes exactly wParam characters.
    ASSERT_TRUE(runEventsUntil([&] { return swallowed; }));
    runEventsFor(50);
    // Cleared so only firings caused by "de\n" are counted.
    fired.clear();
    pty_.write("de\n");
    ASSERT_TRUE(runEventsUntil([&] { return !fired.empty(); }));
    runEventsFor(50);
    EXPECT_EQ(fired, std::vector<uint32_t>{static_cast<uint32_t>(lineFeed)});
}

TEST_F(DispatcherPort, NoAvailWithTriggerLengthZeroAndPassOnStops) {
    std::vector<Note> notes;
    auto record = [&](const std::string& who) {
        return [&, who](uint32_t, uint32_t msg, uint32_t wParam, uint32_t lParam) {
            notes.push_back({who, msg, wParam, std::to_string(lParam >> 16) + ":" + std::to_string(lParam & 0xFFFF)});
        };
    };
    // With no SetTriggerLength call no avail is sent; "only", the newest and registered with false
    // as its last argument, is the sole receiver, so "never" is not called.
    RegisterHandler(handle_, nullptr, record("never"), 1, true);
    RegisterHandler(handle_, nullptr, record("only"), 2, false);
    int trigger = AddDataTrigger(handle_, "OK\r", false);
    // "OK\r" is split over two writes 150 ms apart, so the match spans separate reads, and "AT\r"
    // alone matches nothing.
    pty_.write("AT\rO");
    runEventsFor(150);
    pty_.write("K\r");
    ASSERT_TRUE(runEventsUntil([&] { return !notes.empty(); }));
    runEventsFor(100);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].who, "only");
    EXPECT_EQ(notes[0].msg, APW_TRIGGERDATA);
    EXPECT_EQ(notes[0].wParam, static_cast<uint32_t>(trigger));
    // lParam carries the port handle in its high 16 bits and 3 in its low 16.
    EXPECT_EQ(notes[0].taken, std::to_string(handle_) + ":3") << "port handle and trigger length";
    // The handler took nothing, so all the input is still in the ring.
    EXPECT_EQ(takeAll(), "AT\rOK\r");
}

TEST_F(DispatcherPort, SnapshotCarriesTheTriggers) {
    int first = AddDataTrigger(handle_, "\r", false);
    SetTriggerLength(handle_, 4);
    TTriggerSnapshot snapshot;
    ASSERT_EQ(GetTriggers(handle_, snapshot), 0);
    // Clearing frees the handle, so the next trigger gets the same number.
    ClearTriggers(handle_);
    EXPECT_EQ(AddDataTrigger(handle_, "x", false), first) << "cleared tables give the handle out again";
    // Restoring the snapshot puts back the "\r" trigger in that slot and trigger length 4, so the
    // next addition gets first + 1.
    ASSERT_EQ(SetTriggers(handle_, snapshot), 0);
    EXPECT_EQ(AddDataTrigger(handle_, "y", false), first + 1);
    TTriggerSnapshot back;
    GetTriggers(handle_, back);
    EXPECT_EQ(back.TriggerLength, 4);
    EXPECT_EQ(back.Handles[first].Kind, tkData);
}

// A handler that starts tracing or consuming partway through a notification
// takes on under the new rule from the character it has reached: what it
// peeked before is counted, what it takes after is traced or consumed.
TEST_F(DispatcherPort, AHandlerChangingHowItTakesGoesOnFromWhereItWas) {
    struct Case {
        const char* name;
        std::function<void(int handle)> change;
        std::string taken;  // two before the change, two after
        std::string trace;
    };
    const std::vector<Case> cases = {
        {"tracing", [](int h) { InitTracing(h, 100); }, "abcd", "Receive: cd\r\n"},
        // Consuming takes from the ring's front, which peeking did not move.
        {"consuming", [](int h) { SetOption(h, poConsumeDuringNotify); }, "abab", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Triggers, peek mode and tracing are reset so each case starts the same way.
        ClearTriggers(handle_);
        ClearOption(handle_, poConsumeDuringNotify);
        AbortTracing(handle_);
        std::string taken;
        bool done = false;
        // Takes four characters, making the change before the third; done stops later
        // notifications from taking more.
        auto handler = [&](uint32_t, uint32_t msg, uint32_t, uint32_t) {
            if (msg != APW_TRIGGERAVAIL || done) return;
            unsigned char ch;
            for (int i = 0; i < 4; ++i) {
                if (i == 2) c.change(handle_);
                if (GetChar(handle_, ch) == 0) taken += static_cast<char>(ch);
            }
            done = true;
        };
        ASSERT_EQ(RegisterHandler(handle_, nullptr, handler, 1, true), 0);
        AddDataTrigger(handle_, "\r", false);
        SetTriggerLength(handle_, 1);
        pty_.write("abcdef\r");
        ASSERT_TRUE(runEventsUntil([&] { return done; }));
        runEventsFor(50);
        // Deregistering leaves the next case with only its own handler, and takeAll below empties
        // the ring for it.
        DeregisterHandler(handle_, nullptr, 1);
        EXPECT_EQ(taken, c.taken);
        TTraceState trace;
        takeTrace(handle_, trace);
        // In the tracing case only "cd", taken after InitTracing, appears in the trace.
        EXPECT_EQ(traceText(trace, false), c.trace);
        takeAll();
    }
}

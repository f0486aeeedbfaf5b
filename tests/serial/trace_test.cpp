/*
 * Tests for the serial trace and the dispatch log. Each test fills one through initTrace and
 * addTraceEntry or initLog and addLogEntry, then compares the exact text traceText or logText
 * renders. The tests also cover each buffer's size limit, how old entries give way, and how
 * writeTraceFile writes a trace out to a file.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "serial/SerTrace.h"
#include "support/FileBytes.h"
#include "support/TempDir.h"

using namespace ser;

namespace {

// Builds a trace of Capacity holding Entries in order; a failed initTrace is only reported by
// EXPECT_EQ, so the state is still returned and filled.
TTraceState traceOf(int capacity, const std::vector<std::pair<char, uint8_t>>& entries) {
    TTraceState t;
    EXPECT_EQ(initTrace(t, capacity), 0);
    for (auto [kind, byte] : entries) addTraceEntry(t, kind, byte);
    return t;
}

}  // namespace

// Each heading follows an entry's kind: 'T' gives Transmit, 'R' gives Receive and any other kind
// gives Special-<kind>, with a new line at each change of kind. Unprintable bytes go in brackets,
// in hex when inHex and in decimal otherwise, so 13 shows as [0D] or [13]. A space prints as
// itself in decimal mode but as [20] in hex mode. With capacity 3, the four entries lose the first
// ('1'). No entries give an empty string.
TEST(Trace, TextOfEntries) {
    struct Case {
        int capacity;
        std::vector<std::pair<char, uint8_t>> entries;
        bool inHex;
        std::string expected;
    } cases[] = {
        {10, {{'T', 'A'}, {'T', 13}, {'R', 'B'}}, true, "Transmit: A[0D]\r\nReceive: B\r\n"},
        {10, {{'T', 'A'}, {'T', 13}, {'R', 'B'}}, false, "Transmit: A[13]\r\nReceive: B\r\n"},
        {10, {{'R', ' '}, {'R', 200}, {'R', 7}}, false, "Receive:  [200][7]\r\n"},
        {10, {{'R', ' '}, {'R', 200}}, true, "Receive: [20][C8]\r\n"},
        // Wrapped: written from the oldest entry.
        {3, {{'T', '1'}, {'T', '2'}, {'R', '3'}, {'R', '4'}}, true, "Transmit: 2\r\nReceive: 34\r\n"},
        {5, {{'X', 'q'}}, true, "Special-X: q\r\n"},
        {5, {}, true, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(traceText(traceOf(c.capacity, c.entries), c.inHex), c.expected);
}

// 80 'x' bytes put 78 after "Receive: " and the last 2 on a continuation line with no heading.
// Twenty zero bytes fit 19 "[00]" after "Transmit: " and move the 20th to the next line, so a
// bracketed byte is never split.
TEST(Trace, LinesBreakWhenTheColumnReaches79) {
    std::vector<std::pair<char, uint8_t>> entries(80, {'R', 'x'});
    std::string text = traceText(traceOf(100, entries), true);
    EXPECT_EQ(text, "Receive: " + std::string(78, 'x') + "\r\n" + std::string(2, 'x') + "\r\n");
    entries.assign(20, {'T', 0});
    text = traceText(traceOf(100, entries), true);
    std::string first;
    for (int i = 0; i < 19; ++i) first += "[00]";
    EXPECT_EQ(text, "Transmit: " + first + "\r\n[00]\r\n");
}

// A capacity above kMaxTraceEntries is refused with -1002. The second write, with the last flag
// true, adds to the file instead of replacing it, so both lines are there. An empty trace returns
// 0 but makes no file, and a missing folder returns -3.
TEST(Trace, SizeLimitAndFile) {
    TTraceState t;
    EXPECT_EQ(initTrace(t, kMaxTraceEntries + 1), -1002);
    TempDir dir;
    t = traceOf(4, {{'T', 'A'}});
    EXPECT_EQ(writeTraceFile(t, dir.file("serial.trc"), true, false), 0);
    t = traceOf(4, {{'R', 'B'}});
    EXPECT_EQ(writeTraceFile(t, dir.file("serial.trc"), true, true), 0);
    EXPECT_EQ(fileBytes(dir.file("serial.trc")), "Transmit: A\r\nReceive: B\r\n");
    EXPECT_FALSE(t.exists()) << "writing frees the trace";
    t = traceOf(4, {});
    EXPECT_EQ(writeTraceFile(t, dir.file("empty.trc"), true, false), 0);
    EXPECT_FALSE(std::ifstream(dir.file("empty.trc")).good()) << "an empty trace writes no file";
    t = traceOf(4, {{'T', 'A'}});
    EXPECT_EQ(writeTraceFile(t, dir.file("no/such/folder/x.trc"), true, false), -3);
}

// Time is printed as 8 decimal digits (70000 becomes 00070000) and Data as 4 hex digits (0x31
// becomes 0031). OtherData shows the bytes as a hex trace does. A modem-status entry adds a line
// indented 40 columns that names its status bits.
TEST(DispatchLog, TextOfEntries) {
    TLogState log;
    ASSERT_EQ(initLog(log, 1000, 100), 0);
    const uint8_t read[] = {'+', '1', 13};
    addLogEntry(log, ltDispatch, lsReadCom, 12, 3, read, 3);
    addLogEntry(log, ltTrigger, lsAvail, 13, 2, nullptr, 0);
    addLogEntry(log, ltTrigger, lsData, 13, 2, nullptr, 0);
    addLogEntry(log, ltDispatch, lsModemStatus, 70000, 0x31, nullptr, 0);
    EXPECT_EQ(logText(log, true),
              "Time      Type      SubType       Data  OtherData\r\n"
              "----      ----      -------       ----  ---------\r\n"
              "00000012  dispatch  readcom       0003  +1[0D]\r\n"
              "00000013  trigger   avail         0002  \r\n"
              "00000013  trigger   data          0002  \r\n"
              "00070000  dispatch  modem status  0031  \r\n"
              "                                        DCTS CTS DSR \r\n");
}

// Of 40 bytes (Data 0028), 38 fill the first line and the rest continue on a line indented 40
// spaces, under OtherData.
TEST(DispatchLog, LongDataContinuesIndented) {
    TLogState log;
    ASSERT_EQ(initLog(log, 1000, 100), 0);
    std::vector<uint8_t> data(40, 'z');
    addLogEntry(log, ltDispatch, lsWriteCom, 1, 40, data.data(), 40);
    std::string text = logText(log, false);
    EXPECT_NE(text.find("0028  " + std::string(38, 'z') + "\r\n" + std::string(40, ' ') + "zz\r\n"),
              std::string::npos)
        << text;
}

// Six empty entries in a 45-byte log keep only the last four (3 to 6). A 40-byte entry larger than
// the log is dropped and changes nothing. A later 3-byte entry evicts only the oldest whole entry
// (3), so 4 remains.
TEST(DispatchLog, OldEntriesMakeRoomWholeAndOversizedOnesAreDropped) {
    TLogState log;
    ASSERT_EQ(initLog(log, 45, 10), 0);  // room for four empty entries and a bit
    for (uint16_t i = 1; i <= 6; ++i) addLogEntry(log, ltTrigger, lsData, i, i, nullptr, 0);
    std::string text = logText(log, true);
    EXPECT_EQ(text.find("00000001"), std::string::npos);
    EXPECT_EQ(text.find("00000002"), std::string::npos);
    EXPECT_NE(text.find("00000003  trigger   data          0003"), std::string::npos);
    EXPECT_NE(text.find("00000006  trigger   data          0006"), std::string::npos);
    std::vector<uint8_t> big(40, 'b');
    addLogEntry(log, ltDispatch, lsReadCom, 7, 40, big.data(), 40);
    EXPECT_EQ(logText(log, true), text) << "an entry larger than the buffer is not stored";
    uint8_t three[] = {'a', 'b', 'c'};
    addLogEntry(log, ltDispatch, lsReadCom, 8, 3, three, 3);
    text = logText(log, true);
    EXPECT_NE(text.find("00000008  dispatch  readcom       0003  abc"), std::string::npos) << text;
    EXPECT_EQ(text.find("00000003"), std::string::npos) << text;
    EXPECT_NE(text.find("00000004"), std::string::npos) << text;
}

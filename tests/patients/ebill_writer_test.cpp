/*
 * Checks the electronic claim writer against the fixture claim. SubmitEBill appends one 66-line
 * block per claim to the capture file in the folder, marks EBILLED and shows one message.
 * buildEBillBlock returns the same text without writing. Pieces are read by 1-based line and
 * column from the CRLF-split lines. Data lines are checked by length, which is 80 blanks plus the
 * widths of their pieces. A failed write must leave both the file and the claim as they were.
 * Concurrent appendEBillBlock and removeEBillBlock calls must keep every block whole and each
 * writer's blocks in order.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

#include "EBillSupport.h"
#include "os/Paths.h"
#include "patients/EBillFile.h"
#include "patients/EBillWriter.h"
#include "support/TempDir.h"
#include "ui/DialogResponder.h"

namespace {

using namespace ebill_test;

// The one message a successful capture shows; the first test compares the scripted dialog's text
// with it.
const std::string kStored = "Electronic claim stored for capture by claims processing software.";

// Builds the blank runs the expected lines are made of; blanks(40) is the margin before the
// carrier lines at the top of the block.
std::string blanks(int n) { return std::string(size_t(n), ' '); }

// Also true for an empty string, since find_first_not_of then returns npos.
bool onlyBlanks(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

using ClaimCaptureTest = ClaimCompany;

TEST_F(ClaimCaptureTest, TheFixtureClaimsBlockHasTheFormsBytes) {
    open();
    TDialogScript script;
    // One answer for the one message SubmitEBill shows after storing the block.
    script.Answer(mrOk);
    SubmitEBill(claim(), rows(), folder());

    const std::string bytes = fileBytes(eBillFilePath(folder()));
    const std::vector<std::string> l = crlfLines(bytes);
    // Lines are 1-based in the pieces below: line N is l[N-1], so l[0] is the claim line and l[65]
    // the last of the 66.
    ASSERT_EQ(l.size(), 66u);
    EXPECT_EQ(l[0], blanks(40) + "Claim: 12");
    EXPECT_EQ(l[1], " ");
    EXPECT_EQ(l[3], blanks(40) + "MEDICARE PART B");
    EXPECT_EQ(l[5], blanks(40));  // CAR_ADDR2 is empty
    EXPECT_EQ(l[6], blanks(40) + "CHICAGO IL 60601");
    EXPECT_EQ(l[65], " ");

    // Each text starts at its column.
    struct Piece {
        int line, column;
        std::string text;
    };
    // A piece's column plus its width can meet the next piece: the referring doctor's 20
    // characters and 7 blanks run from column 3 for 27 characters, to 3 + 27 = 30, where the
    // 12-character id starts.
    for (const Piece& p : std::vector<Piece>{
             {10, 2, "X"},                 // "Medicare"
             {10, 52, "123-45-6789A"},
             {12, 3, "DOE, JANE Q"},
             {12, 32, "03 14 75"},
             {12, 43, " "},
             {12, 48, "X"},                 // "Female"
             {18, 15, "(217)555-0100"},
             {18, 35, "X"},                 // employed
             {24, 35, " "},
             {24, 41, "X"},                 // COND_AUTO false ...
             {24, 47, "  "},                // ... and no state
             {32, 7, "SIGNATURE ON FILE."},
             {32, 56, blanks(18)},
             {36, 3, "DR. BARTHOLOMEW FEAT       "},  // REFPHYS cut to 20
             {36, 30, "UPIN-0012345"},          // REFPHYS_ID cut to 12
             {38, 52, " "},
             {38, 57, "X"},                 // OUTSIDELAB false ...
             {38, 63, blanks(8)},           // ... and no charges
             {46, 2, "01 05 26"},
             {46, 19, "11"},
             {46, 50, "     12.50"},
             {46, 60, "  1"},
             {48, 27, "V2020"},
             {48, 33, "RT"},
             {48, 50, "     -5.00"},    // a negative charge keeps its minus
             {48, 71, "LENS"},
             {58, 20, "X"},                 // "EIN"
             {58, 38, "X"},                 // accepts assignment
             {58, 52, "   12.50"},
             {58, 62, blanks(8)},           // zero paid
             {58, 72, "   -3.25"},
             {62, 12, "01/07/26"},
             {62, 24, "SPRINGFIELD IL "},  // the blank before an empty zip stays
         }) {
        // at reads width characters from the given line and column, so each piece is checked only
        // where it sits; the streamed text names the place when it fails.
        EXPECT_EQ(at(l, p.line, p.column, int(p.text.size())), p.text) << "line " << p.line << " column " << p.column;
    }

    // Each data line is 80 blanks plus its pieces.
    EXPECT_EQ(l[9].size(), 80u + 1 + 12);               // X, INS_ID
    EXPECT_EQ(l[27].size(), 80u + 1);                   // only box 11d's "X"
    EXPECT_EQ(l[35].size(), 80u + 20 + 12);             // box 17 cut
    EXPECT_EQ(l[61].size(), 80u + 8 + 15 + 2);          // date, facility, empty billing city
    // Worked: 80 + 10 + 1 + 4 + 1 + 24 = 120 characters.
    EXPECT_EQ(l[57].size(), 80u + 10 + 1 + 4 + 1 + 3 * 8);  // tax id, X, account, X, amounts
    // Rows 3 to 6 are empty: nothing but the blanks of their zero amounts.
    for (int line : {50, 52, 54, 56}) {
        // An empty row still adds a 10-wide charge and a 3-wide units field, 80 + 13 = 93
        // characters, all blanks; with no rows at all, the third test finds these lines at exactly
        // 80.
        EXPECT_TRUE(onlyBlanks(l[size_t(line - 1)])) << line;
        EXPECT_EQ(l[size_t(line - 1)].size(), 80u + 10 + 3) << line;
    }

    // Marked only now, and stored with the block: EBILLED today.
    EXPECT_EQ(claim()->State(), dsBrowse);
    EXPECT_EQ(claim()->FieldByName("EBILLED")->AsDateTime(), EncodeDate(2026, 3, 9));
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Shown()[0].Text, kStored);

    // A second capture appends the claim again.
    script.Answer(mrOk);
    SubmitEBill(claim(), rows(), folder());
    const std::string twice = fileBytes(eBillFilePath(folder()));
    EXPECT_EQ(crlfLines(twice).size(), 132u);
    // Appending the identical block doubles both the bytes and the line count, 2 × 66 = 132; the
    // earlier block is neither replaced nor changed.
    EXPECT_EQ(twice, bytes + bytes);
}

TEST_F(ClaimCaptureTest, ChoicesConditionsAndJoinsFollowTheClaimsValues) {
    open();
    struct Case {
        const char* name;
        std::function<void(TDataSet*)> change;
        int line, column;
        std::string text;
    };
    // Returns a change that sets one field from text, so most cases need only the field name and
    // its value.
    auto set = [](const char* field, const char* value) {
        return [=](TDataSet* c) { c->FieldByName(field)->SetAsString(value); };
    };
    // Worked columns: with COND_AUTO true, the X sits at 35, 11 blanks follow, and the state
    // starts at 35 + 1 + 11 = 47, kept in lower case while other texts go to capitals. With
    // outside lab, the X sits at 52 and the 8-wide charges at 52 + 1 + 10 = 63. A tab, a CR and an
    // LF each become one blank, so "12 Elm\r\nSt" shows two blanks.
    const std::vector<Case> cases = {
        {"a plan type in other letters is no choice", set("PLAN_TYPE", "medicare"), 10, 2, " "},
        {"group plan", set("PLAN_TYPE", "Group Plan"), 10, 32, "X"},
        {"part-time student", set("PAT_STUDNT", "Part-Time"), 18, 47, "X"},
        {"auto accident with its state as stored",
         [](TDataSet* c) { c->FieldByName("COND_AUTO")->SetAsBoolean(true); }, 24, 35, "X" + blanks(11) + "ny"},
        {"outside lab with charges",
         [](TDataSet* c) { c->FieldByName("OUTSIDELAB")->SetAsBoolean(true); }, 38, 52,
         "X" + blanks(10) + "   40.00"},
        {"outside lab charges of zero are blanks",
         [](TDataSet* c) {
             c->FieldByName("OUTSIDELAB")->SetAsBoolean(true);
             c->FieldByName("OUTLABCHGS")->SetAsFloat(0);
         },
         38, 52, "X" + blanks(18)},
        {"no outside lab charges write nothing",
         [](TDataSet* c) {
             c->FieldByName("OUTSIDELAB")->SetAsBoolean(true);
             c->FieldByName("OUTLABCHGS")->Clear();
         },
         38, 1, blanks(51) + "X" + blanks(29)},
        {"carrier city parts trimmed", set("CAR_CITY", "  Oak Park"), 7, 41, "OAK PARK IL 60601"},
        {"facility city line in upper case", set("FAC_ZIP", "62701-1234"), 62, 24,
         "SPRINGFIELD IL 62701-1234"},
        {"high bytes pass unchanged", set("PAT_NAME", "Mu\xF1oz, Jos\xE9"), 12, 3, "MU\xF1OZ, JOS\xE9"},
        {"a pasted tab is a blank", set("PAT_NAME", "Doe,\tJane Q"), 12, 3, "DOE, JANE Q"},
        {"a line break typed into the address keeps the line whole", set("PAT_ADDRS", "12 Elm\r\nSt"), 14, 3,
         "12 ELM  ST"},
    };
    // The cleared-charges case is read from column 1 over 81 characters: the whole line is 80
    // blanks plus the X, so a null charge adds no width, while a zero charge adds 8 blanks.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case edits the claim and cancels after building, so no change carries into the next
        // case; buildEBillBlock reads the record while it is in edit state.
        claim()->Edit();
        c.change(claim());
        const std::vector<std::string> l = crlfLines(buildEBillBlock(claim(), rows()));
        EXPECT_EQ(l.size(), 66u);
        EXPECT_EQ(at(l, c.line, c.column, int(c.text.size())), c.text);
        claim()->Cancel();
    }
}

TEST_F(ClaimCaptureTest, FewerThanSixRowsRepeatTheLastAndNoRowsGiveBlankLines) {
    open(2);
    const std::vector<std::string> two = crlfLines(buildEBillBlock(claim(), rows()));
    for (int line : {50, 52, 54, 56}) EXPECT_EQ(two[size_t(line - 1)], two[47]) << line;
    EXPECT_EQ(at(two, 56, 50, 10), "     -5.00");

    rows()->First();
    while (!rows()->IsEmpty()) rows()->Delete();
    const std::vector<std::string> none = crlfLines(buildEBillBlock(claim(), rows()));
    // With no rows, all six row lines, 46 to 56 in steps of 2, are exactly 80 blanks, with no
    // blanks for amounts.
    for (int line = 46; line <= 56; line += 2) EXPECT_EQ(none[size_t(line - 1)], blanks(80)) << line;
}

TEST_F(ClaimCaptureTest, AFileThatCannotBeWrittenLeavesTheClaimUnmarked) {
    open();
    // A directory at the capture file's path makes opening it for writing fail; the next test
    // names the same path, folder() + "/EBill.dat".
    ASSERT_TRUE(os::ForceDirectories(folder() + "/EBill.dat"));  // a folder where the file should be
    TDialogScript script;
    // The script has no answers queued; the checks below require that no message was shown at all.
    EXPECT_THROW(SubmitEBill(claim(), rows(), folder()), EInOutError);
    EXPECT_EQ(claim()->State(), dsBrowse);
    EXPECT_TRUE(claim()->FieldByName("EBILLED")->IsNull());
    EXPECT_TRUE(script.Shown().empty());
}

TEST_F(ClaimCaptureTest, AWriteCutShortLeavesTheFileAsItWas) {
    open();
    const std::string before = "earlier claims\r\n";
    writeFile(folder() + "/EBill.dat", before);
    // The file may not grow past a few bytes more: the block's write fails half-way.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // SIGXFSZ is ignored so the over-limit write fails with an error instead of ending the test
    // process. A limit of 100 bytes past the current size is far short of a block of 66 lines,
    // most of them at least 80 characters long.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = before.size() + 100;
    setrlimit(RLIMIT_FSIZE, &small);
    TDialogScript script;
    EXPECT_THROW(SubmitEBill(claim(), rows(), folder()), EInOutError);
    // Limit and handler are put back right after the call, so the file can be read below and later
    // tests run without them.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    // The bytes equal the earlier content, so no part of the block is left after the failed write.
    EXPECT_EQ(fileBytes(folder() + "/EBill.dat"), before);
    EXPECT_TRUE(claim()->FieldByName("EBILLED")->IsNull());
}

TEST(EBillFormatTest, MoneyAndUnitsPictures) {
    struct Case {
        double value;
        int width;
        std::string text;
    };
    // 0.004 rounds to zero at two places and prints as blanks, like 0. -99999.99 takes 9
    // characters in a width of 8, so the width does not cut. 1234567.895 rounds up to .90.
    for (const Case& c : std::vector<Case>{{12.5, 8, "   12.50"},
                                           {0, 8, blanks(8)},
                                           {0.004, 8, blanks(8)},
                                           {-0.5, 8, "   -0.50"},
                                           {99999.99, 8, "99999.99"},
                                           {-99999.99, 8, "-99999.99"},
                                           {1234567.895, 10, "1234567.90"}})
        EXPECT_EQ(eBillMoney(Currency(c.value), c.width), c.text) << c.value;
    // Units are 3 wide and right-aligned; zero is three blanks, and a minus sign takes one of the
    // places.
    EXPECT_EQ(eBillUnits(0), "   ");
    EXPECT_EQ(eBillUnits(3), "  3");
    EXPECT_EQ(eBillUnits(-2), " -2");
    EXPECT_EQ(eBillUnits(120), "120");
}

// Every block of a capture file: 66 lines of one tag, numbered 1 to 66.
std::vector<std::string> blockTags(const std::string& bytes) {
    const std::vector<std::string> lines = crlfLines(bytes);
    // A count that is not a multiple of 66 points to a cut or interleaved block; the loop below
    // still reads only whole 66-line groups.
    EXPECT_EQ(lines.size() % 66, 0u);
    std::vector<std::string> tags;
    for (size_t first = 0; first + 66 <= lines.size(); first += 66) {
        // The tag is the text before the first blank of a block's first line. Every line of that
        // block must then be the tag, a blank and its 1-based number.
        const std::string tag = lines[first].substr(0, lines[first].find(' '));
        for (size_t i = 0; i < 66; ++i)
            EXPECT_EQ(lines[first + i], tag + " " + std::to_string(i + 1)) << "block of " << tag;
        tags.push_back(tag);
    }
    return tags;
}

// Makes a block whose 66 lines each name it, from "W2-5 1" to "W2-5 66" for example, so blockTags
// sees any interleaving or cut.
std::string taggedBlock(const std::string& tag) {
    std::string block;
    for (int i = 1; i <= 66; ++i) block += tag + " " + std::to_string(i) + "\r\n";
    return block;
}

TEST(EBillFileTest, CapturesAndRemovalsAtOnceKeepEveryBlockWholeAndInOrder) {
    TempDir dir;
    // Ten seeded blocks, S0 to S9, are in the file before any writer starts.
    for (int i = 0; i < 10; ++i) appendEBillBlock(dir.path(), taggedBlock("S" + std::to_string(i)));

    constexpr int kWriters = 4, kBlocks = 20, kRemovals = 10;
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w)
        threads.emplace_back([&, w] {
            for (int n = 0; n < kBlocks; ++n)
                appendEBillBlock(dir.path(), taggedBlock("W" + std::to_string(w) + "-" + std::to_string(n)));
        });
    threads.emplace_back([&] {
        // Ten removal calls run against the four writers; the expected total of 80 blocks requires
        // that these calls take the ten seeded blocks.
        for (int n = 0; n < kRemovals; ++n) removeEBillBlock(dir.path(), 1);
    });
    for (std::thread& t : threads) t.join();

    const std::vector<std::string> tags = blockTags(fileBytes(eBillFilePath(dir.path())));
    ASSERT_EQ(tags.size(), size_t(kWriters * kBlocks));  // the ten seeded blocks went first
    for (int w = 0; w < kWriters; ++w) {
        int next = 0;
        for (const std::string& tag : tags)
            if (tag.rfind("W" + std::to_string(w) + "-", 0) == 0) {
                // next counts this writer's blocks in file order, so any reordering fails here,
                // and the check after the loop requires all 20.
                EXPECT_EQ(tag, "W" + std::to_string(w) + "-" + std::to_string(next++));
            }
        EXPECT_EQ(next, kBlocks);
    }
}

}  // namespace

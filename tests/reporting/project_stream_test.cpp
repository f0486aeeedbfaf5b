// Component records and the project stream: the exact entries, a project
// written and read back as the same tree, old versions, damaged blocks and
// untrusted bytes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <climits>
#include <memory>

#include "ProjectTestComponents.h"
#include "reporting/project/DZFiler.h"
#include "reporting/project/DZProj.h"
#include "reporting/project/Extended80.h"
#include "support/TempDir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies exactly Size() bytes starting at Memory(), so saved output can be compared and searched
// as a plain byte vector.
Bytes bytesOf(TMemoryStream& stream) { return Bytes(stream.Memory(), stream.Memory() + stream.Size()); }

// Shown texts are collected instead of being put in a message box.
class ProjectStreamTest : public ::testing::Test {
protected:
    // Test component classes are registered before any stream is read, so their names resolve on
    // load. The message hook is swapped so each shown text lands in Shown instead of a box.
    void SetUp() override {
        RegisterTestComponents();
        saved_ = DuzuShowMessage;
        DuzuShowMessage = [this](const std::string& text) { Shown.push_back(text); };
    }
    // Restores the hook saved in SetUp, so later tests see the normal message function again.
    void TearDown() override { DuzuShowMessage = saved_; }

    // The caller picks the compression. kCompressStored leaves class and component names readable
    // in the bytes, which the damaged-class test searches for; the default LZW does not.
    static Bytes save(TDuzuProjectManager& project, std::uint8_t method = kCompressLzw) {
        TMemoryStream stream;
        TStreamHelper helper(&stream);
        helper.SetCompressMethod(method);
        project.SaveToStreamHelper(&helper);
        return bytesOf(stream);
    }
    // Loads from an in-memory string copy of the bytes, so any prefix or patched copy can be fed
    // to the reader.
    static void load(TDuzuProjectManager& project, const Bytes& bytes) {
        TStringStream stream(std::string(bytes.begin(), bytes.end()));
        project.LoadFromStream(&stream);
    }
    // Constructs the text with the parent's page, then sets its parent, so it is written under
    // that parent in the tree.
    static TTestText* text(TDuzuComponent* parent, const std::string& name) {
        auto* t = new TTestText(parent->Page());
        t->SetName(name);
        t->SetParent(parent);
        return t;
    }

    std::vector<std::string> Shown;

private:
    std::function<void(const std::string&)> saved_;
};

// The bytes of a property record for one object.
Bytes propertyRecord(TObject* object, TDuzuComponent* parent = nullptr) {
    // The writer gets only a parent component and one WriteProperties call. The result is the bare
    // property record with its leading byte, not a whole component or project.
    TMemoryStream stream;
    TStreamHelper helper(&stream);
    TDuzuWriter writer(&helper);
    writer.SetParentComponent(parent);
    writer.WriteProperties(object);
    return bytesOf(stream);
}

// Builds one record entry: a single length byte, the name's bytes, then the already encoded value.
// The cast keeps only the low eight bits of the length, so names must be shorter than 256.
Bytes entry(const std::string& name, const Bytes& value) {
    Bytes out;
    out.reserve(1 + name.size() + value.size());
    out.push_back(static_cast<std::uint8_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
    out.insert(out.end(), value.begin(), value.end());
    return out;
}

// A float value is tag 5 followed by the bytes encodeExtended produces for it.
Bytes floatEntry(const std::string& name, double value) {
    TExtended80 bytes = encodeExtended(value);
    Bytes v{5};
    v.insert(v.end(), bytes.begin(), bytes.end());
    return entry(name, v);
}

TEST_F(ProjectStreamTest, APropertyRecordHoldsEventsAlwaysFloatsAlwaysAndTheRestWhenNotDefault) {
    TDuzuPage page(nullptr);
    TTestText* t = text(&page, "Text1");
    // The record starts with byte 8 and ends with a zero. Both events and the four position floats
    // appear although all are unset or zero. Count and Text are absent because they hold their
    // defaults.
    Bytes expected{8};
    for (const Bytes& e : {entry("OnBeforePrint", {8, 0}), entry("OnAfterPrint", {8, 0}), floatEntry("Left", 0),
                           floatEntry("Top", 0), floatEntry("Width", 0), floatEntry("Height", 0)})
        expected.insert(expected.end(), e.begin(), e.end());
    expected.push_back(0);
    EXPECT_EQ(propertyRecord(t), expected);
}

TEST_F(ProjectStreamTest, IntegersTakeTheSmallestTag) {
    struct Case {
        int value;
        Bytes stored;
    };
    // Worked cases: 5 and -5 take tag 1 or 2 and one byte. 268435455 (2^28 - 1) still fits the
    // tag-1 form in four bytes. 300000000 (0x11E1A300) does not, so it falls back to tag 3 and a
    // little-endian int32: 00 A3 E1 11. INT_MIN takes the same form.
    const Case cases[] = {
        {5, {1, 5}},
        {-5, {2, 5}},
        {268435455, {1, 0xEF, 0xFF, 0xFF, 0xFF}},
        {300000000, {3, 0x00, 0xA3, 0xE1, 0x11}},
        {INT_MIN, {3, 0x00, 0x00, 0x00, 0x80}},
    };
    for (const Case& c : cases) {
        TDuzuPage page(nullptr);
        TTestText* t = text(&page, "Text1");
        t->SetCount(c.value);
        Bytes record = propertyRecord(t);
        Bytes wanted = entry("Count", c.stored);
        // Only the Count entry is searched for, because the event and float entries around it do
        // not change between cases.
        EXPECT_NE(std::search(record.begin(), record.end(), wanted.begin(), wanted.end()), record.end()) << c.value;

        TDuzuPage copy(nullptr);
        TTestText* back = text(&copy, "Text1");
        // The record's leading byte is skipped, because ReadProperties is fed the entries that
        // follow it.
        TStringStream stream(std::string(record.begin() + 1, record.end()));
        TStreamHelper helper(&stream);
        TDuzuReader(&helper).ReadProperties(back);
        EXPECT_EQ(back->Count(), c.value);
    }
}

class SampleProject {
public:
    // Report1 with Page1 (a band holding a text that refers to Page2's text)
    // and Page2, and the pages printed in a chosen order.
    explicit SampleProject(TDuzuProjectManager& project) {
        // A factor of 2.54 is what later reads back as unCM.
        project.SetUnitsFactor(2.54);
        project.Categories()->Add("Daily");
        TDuzuReport* report = project.NewReport();
        report->SetCopies(2);
        report->SetCollate(pcTrue);
        report->SetMaxPages(7);
        report->SetReportText("kept as it is");
        // A new report already holds one page, so Page1 is child 0 and NewPage adds Page2 as child
        // 1.
        TDuzuPage* page1 = static_cast<TDuzuPage*>(report->GetChild(0));
        TDuzuPage* page2 = report->NewPage();
        page2->SetOrientation(TOrientation::poLandScape);
        page2->SetGotoMode(gmCallEach);
        page2->SetBinCustom("Tray 2");
        auto* band = new TTestBand(page1);
        band->SetName("Band1");
        band->SetParent(page1);
        band->SetBounds(MakeRect(0.5, 1, 8, 2.25));
        // The fixture's text() is a protected member of the test class, so this class keeps its
        // own copy of it.
        TTestText* inBand = ProjectStreamTest_text(band, "Text1");
        // The text holds a byte above 127, so a string that is not plain ASCII must survive the
        // round trip unchanged.
        inBand->SetText("Amount \xE9");
        inBand->SetCount(-12);
        inBand->OnBeforePrint()->SetHeader("procedure X;");
        TTestText* other = ProjectStreamTest_text(page2, "Text1");
        other->SetText("on page two");
        // Page2 is written after Page1, so this link is still unresolved when Text1 in the band is
        // read. The reader must resolve it once the whole project is in.
        inBand->SetLink(other);
        TStringList params;
        params.Add("BegDate");
        params.Add("EndDate");
        project.SetParameters(&params);
        // The print order is the reverse of the child order, so a reader that rebuilt PageRefs
        // from the children would change the dump.
        TDuzuComponentList order;
        order.Add(page2);
        order.Add(page1);
        report->SetPageList(&order);
    }

    static TTestText* ProjectStreamTest_text(TDuzuComponent* parent, const std::string& name) {
        auto* t = new TTestText(parent->Page());
        t->SetName(name);
        t->SetParent(parent);
        return t;
    }
};

// Adds each report's page references and report text to the tree dump, so print order and the text
// kept as it is are also compared.
std::string dumpProject(TDuzuProjectManager& project) {
    std::string out = DumpTree(&project);
    for (TDuzuReport* report : project.ReportList()) {
        out += DumpTree(report) + "refs:";
        for (TDuzuPage* page : report->PageRefs()) out += " " + page->Name();
        out += " text:" + report->ReportText() + "\n";
    }
    return out;
}

TEST_F(ProjectStreamTest, AProjectReadsBackAsTheSameTree) {
    TDuzuProjectManager project(nullptr);
    SampleProject sample(project);
    std::string before = dumpProject(project);

    Bytes bytes = save(project);
    // The first nine bytes are the four-byte signature, the version as little-endian int32 (0x7534
    // = 30004), and a zero byte.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 9), (Bytes{0x44, 0x55, 0x5A, 0x1A, 0x34, 0x75, 0, 0, 0}));

    TDuzuProjectManager back(nullptr);
    load(back, bytes);
    EXPECT_EQ(dumpProject(back), before);
    EXPECT_TRUE(Shown.empty());
    ASSERT_EQ(back.ReportList().size(), 1u);
    TDuzuReport* report = back.ReportList()[0];
    EXPECT_EQ(back.ActiveReport(), report);
    auto* page2 = static_cast<TDuzuPage*>(report->GetChild(1));
    auto* inBand = static_cast<TTestText*>(report->GetChild(0)->GetChild(0)->GetChild(0));
    // Both pages hold a component named Text1, so this checks that the link found the one on Page2
    // and not the one in the band.
    EXPECT_EQ(inBand->Link(), page2->GetChild(0));  // the forward reference Page2.Text1
    EXPECT_EQ(back.Units(), unCM);
    // No forward reference may stay pending after a complete load.
    EXPECT_FALSE(hasForwardRefs());
    // Saving the loaded copy must give identical bytes, which also proves nothing was added or
    // reordered on load.
    EXPECT_EQ(save(back), bytes);  // written again byte for byte
}

TEST_F(ProjectStreamTest, OlderVersionsLoadWithTheirFirstReportActive) {
    // Streams of the two older versions are built by hand, using the same helper calls the writer
    // uses.
    for (std::int32_t version : {30002, 30003}) {
        TMemoryStream stream;
        TStreamHelper out(&stream);
        out.WriteBuf("DUZ\x1A", 4);
        out.WriteInt32(version);
        out.WriteByte(0);
        // Only from 30003 on does the stream hold the manager's own record. A 30002 stream goes
        // from the zero byte straight to the report items.
        if (version >= 30003) {  // the manager's record, without a current report name
            out.WriteByte(0);
            out.WriteString("TDuzuProjectManager");
            out.WriteString("");
            out.WriteBuf("\x08\x00", 2);
            out.WriteIndex(0);
        }
        for (const char* name : {"First", "Second"}) {
            out.WriteByte(kItemReport);
            out.WriteString(name);
            // Each report's data sits in a block written between BeginWriteBlock and
            // EndWriteBlock.
            out.BeginWriteBlock();
            out.WriteIndex(0);  // no own pages, no report text before 30004
            out.WriteIndex(0);
            out.WriteByte(0);
            out.WriteString("TDuzuReport");
            out.WriteString(name);
            out.WriteBuf("\x08\x00", 2);
            out.WriteIndex(0);
            out.EndWriteBlock();
        }
        TDuzuProjectManager project(nullptr);
        load(project, bytesOf(stream));
        ASSERT_EQ(project.ReportList().size(), 2u) << version;
        // With no current report name stored, the first report read becomes the active one for
        // both versions.
        EXPECT_EQ(project.ActiveReport(), project.ReportList()[0]) << version;
        EXPECT_EQ(project.FileVersion(), version);
    }

    TDuzuProjectManager empty(nullptr);
    // A header with no items loads as an empty project with no active report.
    load(empty, {0x44, 0x55, 0x5A, 0x1A, 0x32, 0x75, 0, 0, 0});  // the header of 30002 alone
    EXPECT_TRUE(empty.ReportList().empty());
    EXPECT_EQ(empty.ActiveReport(), nullptr);
}

TEST_F(ProjectStreamTest, AWrongHeaderIsRefused) {
    struct Case {
        Bytes bytes;
        const char* message;
    };
    // The first case alters the signature's last byte and gets the format error. The second keeps
    // the signature and version but puts 1 in the ninth byte, which gets the header-code error.
    const Case cases[] = {
        {{0x44, 0x55, 0x5A, 0x1B, 0x34, 0x75, 0, 0, 0}, "Invalid Project Format"},
        {{0x44, 0x55, 0x5A, 0x1A, 0x34, 0x75, 0, 0, 1}, "Invalid Project Header Code"},
    };
    for (const Case& c : cases) {
        TDuzuProjectManager project(nullptr);
        try {
            load(project, c.bytes);
            ADD_FAILURE() << c.message;
        } catch (const EDuzuException& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

TEST_F(ProjectStreamTest, AnUnknownClassEndsItsPageAndTheNextPageIsRead) {
    // A damaged class name, of a component on page 1 and of page 1 itself;
    // page 2 keeps its classes.
    struct Case {
        // Each pattern holds the length byte, the class name and the component name, so the search
        // hits one record and not some other use of the class name.
        std::string record, damaged;
    } cases[] = {
        {"\x09TTestText\x05Text1\x08", "TTestTxxx"},
        {"\x09TDuzuPage\x05Page1", "T@uzuPage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damaged);
        Shown.clear();
        TDuzuProjectManager project(nullptr);
        SampleProject sample(project);
        Bytes bytes = save(project, kCompressStored);
        auto at = std::search(bytes.begin(), bytes.end(), c.record.begin(), c.record.end());
        ASSERT_NE(at, bytes.end());
        // Writing at at + 1 skips the length byte. The damaged names are the same length, so no
        // other byte of the stream moves.
        std::copy(c.damaged.begin(), c.damaged.end(), at + 1);

        TDuzuProjectManager back(nullptr);
        load(back, bytes);
        ASSERT_EQ(Shown.size(), 1u);
        // rfind with position 0 checks that the message starts with this text; anything after it
        // is not compared.
        EXPECT_EQ(Shown[0].rfind("Unknown class \"" + c.damaged + "\" found.", 0), 0u);
        TDuzuReport* report = back.ReportList()[0];
        // Whichever record was damaged, Page2 is read whole and still holds only its own text.
        ASSERT_EQ(report->GetChild(1)->GetChildCount(), 1);
        EXPECT_EQ(static_cast<TTestText*>(report->GetChild(1)->GetChild(0))->Text(), "on page two");
    }
}

TEST_F(ProjectStreamTest, AComponentItsParentRefusesIsReadAndDropped) {
    TDuzuProjectManager project(nullptr);
    TDuzuReport* report = project.NewReport();
    auto* page = static_cast<TDuzuPage*>(report->GetChild(0));
    // A reader refuses this component's class under a page, yet the manager still writes it
    // because it was placed by hand.
    auto* picky = new TTestPicky(page);  // placed by hand; a reader refuses it
    picky->SetName("Picky");
    picky->SetParent(page);
    picky->SetText("dropped");
    text(page, "After")->SetText("kept");

    TDuzuProjectManager back(nullptr);
    load(back, save(project));
    auto* pageBack = back.ReportList()[0]->GetChild(0);
    ASSERT_EQ(pageBack->GetChildCount(), 1);
    // The component written after the refused one still loads, so the reader skipped exactly the
    // refused record.
    EXPECT_EQ(pageBack->GetChild(0)->Name(), "After");
    EXPECT_EQ(pageBack->Page()->FindComponent("Picky"), nullptr);
    // Dropping a refused component shows no message, unlike an unknown class.
    EXPECT_TRUE(Shown.empty());
}

TEST_F(ProjectStreamTest, EveryCutOfAProjectLoadsOrRaises) {
    TDuzuProjectManager project(nullptr);
    SampleProject sample(project);
    for (std::uint8_t method : {kCompressStored, kCompressLzw}) {
        Bytes bytes = save(project, method);
        // Every prefix, from the empty stream up to one byte short, is loaded with both
        // compressions. Each must either load or throw an Exception, and none may leave forward
        // references pending.
        for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
            TDuzuProjectManager back(nullptr);
            try {
                load(back, Bytes(bytes.begin(), bytes.begin() + static_cast<long>(cut)));
            } catch (const Exception&) {
            }
            EXPECT_FALSE(hasForwardRefs());
        }
    }
}

TEST_F(ProjectStreamTest, NamesAndUnitsOfTheManager) {
    TDuzuProjectManager project(nullptr);
    project.NewReport();
    project.NewReport();
    // Report1 and Report2 exist, so the first free name is Report3.
    EXPECT_EQ(project.GetUniqueName("Report", &project, false), "Report3");
    EXPECT_EQ(project.GetUniqueName("Main|Page", &project, true), "Main");

    TDuzuReport* only = project.ReportList()[0];
    project.DeleteItem(project.ReportList()[1]);
    // Deleting the last report makes a new one before the old one goes. Report1 still exists at
    // that moment, so the new report is named Report2.
    project.DeleteItem(only);  // the last one: a new report comes first
    ASSERT_EQ(project.ReportList().size(), 1u);
    EXPECT_EQ(project.ReportList()[0]->Name(), "Report2");
    EXPECT_EQ(project.ReportList()[0]->GetChildCount(), 1);
    EXPECT_EQ(project.ActiveReport(), project.ReportList()[0]);

    project.SetUnitsFactor(25.40005);
    EXPECT_EQ(project.Units(), unMM);
    // A factor of zero is ignored and the previous factor stays.
    project.SetUnitsFactor(0);
    EXPECT_EQ(project.UnitsFactor(), 25.40005);

    project.SetParamValue("BegDate", "01/01/2026");
    // Parameter names ignore case. The second call overwrites the first, and a parameter never set
    // reads as an empty string.
    project.SetParamValue("begdate", "01/02/2026");
    EXPECT_EQ(project.GetParamValue("BEGDATE"), "01/02/2026");
    EXPECT_EQ(project.GetParamValue("EndDate"), "");
}

}  // namespace

namespace {

TEST_F(ProjectStreamTest, AFontReadsBackWithItsStyleSet) {
    TDuzuFont font;
    font.SetName("Arial");
    font.SetSize(12);
    font.SetColor(clRed);
    font.SetStyle({fsBold, fsUnderline});
    Bytes record = propertyRecord(&font);
    // A set is tag 7 followed by each member's name with its length byte and a closing zero. The
    // members appear in the order the test expects, bold before underline.
    const std::string style = "\x05Style\x07\x06" "fsBold\x0B" "fsUnderline\x00";
    EXPECT_NE(std::search(record.begin(), record.end(), style.begin(), style.end()), record.end());

    TDuzuFont back;
    TStringStream stream(std::string(record.begin() + 1, record.end()));
    TStreamHelper helper(&stream);
    TDuzuReader(&helper).ReadProperties(&back);
    EXPECT_EQ(back.Name(), "Arial");
    EXPECT_EQ(back.Size(), 12);
    EXPECT_EQ(back.Color(), clRed);
    EXPECT_TRUE(back.Style() == (TFontStyles{fsBold, fsUnderline}));
}

TEST_F(ProjectStreamTest, LoadReadsTheFileOrMakesANewProject) {
    TempDir dir;
    TDuzuProjectManager project(nullptr);
    // Loading a file that does not exist gives a fresh project with one report, Report1, and the
    // default file name Project1.rav.
    project.SetFileName(dir.file("Missing.rav"));
    project.Load();
    EXPECT_EQ(project.FileName(), "Project1.rav");
    ASSERT_EQ(project.ReportList().size(), 1u);
    EXPECT_EQ(project.ReportList()[0]->Name(), "Report1");

    // The sample adds its report to the fresh project, so the saved file holds two reports.
    SampleProject sample(project);
    Bytes bytes = save(project);
    std::string path = dir.file("QM.duz");
    {
        TFileStream file(path, fmCreate);
        file.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    }
    ::chmod(path.c_str(), 0444);
    TDuzuProjectManager back(nullptr);
    back.SetFileName(path);
    back.Load();
    EXPECT_TRUE(back.FileLoaded());
    EXPECT_EQ(back.ReportList().size(), 2u);
    back.SetModified(true);
    EXPECT_TRUE(back.Modified());
    EXPECT_EQ(Shown, (std::vector<std::string>{
                         "The report project file you are modifying is marked read only.  You will be prompted for "
                         "another file name when saving."}));
    // The state is already modified, so the same call again shows nothing new.
    back.SetModified(true);  // once per change of state
    EXPECT_EQ(Shown.size(), 1u);
}

}  // namespace

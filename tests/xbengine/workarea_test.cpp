// The work area's plug points for index orders, visibility tests and write
// listeners, driven as an index tag and a filter would drive them.

#include "xbengine/Engine.h"
#include "StorageSupport.h"

namespace {

// Visits the records from the highest record number down.
class Descending : public xb::RecordOrder {
public:
    // Holds the area only to read RecCount. A result of 0 marks the end of the order: Next from
    // record 1 gives 0, as does Prior from the last record. With 6 records, First is 6 and Last is
    // 1.
    explicit Descending(xb::WorkArea& area) : area_(area) {}
    uint32_t First() override { return area_.RecCount(); }
    uint32_t Last() override { return area_.RecCount() > 0 ? 1 : 0; }
    uint32_t Next(const xb::RecordView& current) override { return current.recNo - 1; }
    uint32_t Prior(const xb::RecordView& current) override {
        return current.recNo < area_.RecCount() ? current.recNo + 1 : 0;
    }

private:
    xb::WorkArea& area_;
};

// Reads N's three characters after the deletion flag, which is byte 0 of the buffer.
int ValueOf(const xb::RecordView& record) { return std::atoi(std::string(record.buffer + 1, 3).c_str()); }

}  // namespace

TEST_F(StorageTest, OrderAndVisibilityPlugIntoMovement) {
    std::string path = dir.file("plug.dbf");
    ASSERT_EQ(CreateTable(path, {{"N", "N", 3, 0}}), "");
    ASSERT_GT(xb_Use(path.c_str(), "", XB_SHARED, XB_DRIVER_NSX), 0);
    for (int i = 1; i <= 6; ++i)
        ASSERT_TRUE(AppendValues({{"N", std::to_string(i)}}));
    // The table just opened is the engine's current area.
    xb::WorkArea* area = xb::Engine::Instance().Current();
    area->SetOrder(std::make_unique<Descending>(*area));
    // Only even values are visible. With the descending order, the visible records run 6, 4, 2.
    area->SetVisibility([](const xb::RecordView& r) { return ValueOf(r) % 2 == 0; });

    std::vector<int> seen;
    for (xb_GoTop(); !xb_Eof(); xb_Skip(1))
        seen.push_back(xb_RecNo());
    EXPECT_EQ(seen, (std::vector<int>{6, 4, 2}));
    EXPECT_EQ(xb_Count(), 3);
    xb_GoBottom();
    EXPECT_EQ(xb_RecNo(), 2);
    // Record 2 is third among the visible records in this order.
    EXPECT_EQ(xb_OrderRecNo(), 3);
    // In the descending order a step back goes to a higher number. Prior from 2 gives 3, which is
    // hidden, and then 4.
    xb_Skip(-1);
    EXPECT_EQ(xb_RecNo(), 4);
    xb_Go(5);  // stands on a hidden record when asked to
    EXPECT_EQ(xb_RecNo(), 5);
    // Next from 5 gives 4, which is visible.
    xb_Skip(1);
    EXPECT_EQ(xb_RecNo(), 4);

    // Null restores the natural order and shows every record again.
    area->SetOrder(nullptr);
    area->SetVisibility(nullptr);
    xb_GoTop();
    EXPECT_EQ(xb_RecNo(), 1);
    EXPECT_EQ(xb_Count(), 6);
}

TEST_F(StorageTest, WriteListenerSeesEveryRecordChange) {
    std::string path = dir.file("listen.dbf");
    ASSERT_EQ(CreateTable(path, {{"N", "N", 3, 0}, {"C", "C", 2, 0}}), "");
    ASSERT_GT(xb_Use(path.c_str(), "", XB_SHARED, XB_DRIVER_NSX), 0);
    xb::WorkArea* area = xb::Engine::Instance().Current();
    std::vector<std::string> heard;
    // Records each write as the record's 6 bytes before and after the write, or "new" when no
    // before-image is passed.
    area->onRecordWritten = [&](uint32_t recNo, const char* before, const char* after) {
        heard.push_back(std::to_string(recNo) + ":" + (before ? std::string(before, 6) : "new") + ">" +
                        std::string(after, 6));
        return true;
    };
    bool zapped = false;
    area->onZapped = [&] { zapped = true; };

    ASSERT_EQ(xb_AppendEx(), XB_APPEND_DONE);
    ASSERT_TRUE(xb_PutRecord("   7ab"));
    ASSERT_TRUE(xb_Replace("C", XB_REPLACE_TEXT, "xy"));
    ASSERT_TRUE(xb_Delete());
    // The append is heard as a new blank record. Then come the whole-record write, the field
    // change, and the delete, which sets the flag to '*'.
    EXPECT_EQ(heard, (std::vector<std::string>{"1:new>      ", "1:      >   7ab", "1:   7ab>   7xy",
                                               "1:   7xy>*  7xy"}));
    xb_Close();
    ASSERT_GT(xb_Use(path.c_str(), "", XB_EXCLUSIVE, XB_DRIVER_NSX), 0);
    // The handler is set on the area opened exclusively, because Zap needs exclusive use.
    xb::Engine::Instance().Current()->onZapped = [&] { zapped = true; };
    ASSERT_TRUE(xb_Zap());
    EXPECT_TRUE(zapped);
}

// A record appended with its values is heard once, as new, with those values:
// its keys reach the tags once. A new record points at no memo, unless one
// was staged for it.
TEST_F(StorageTest, AFilledAppendIsOneNewRecordWithItsValues) {
    std::string path = dir.file("filled.dbf");
    ASSERT_EQ(CreateTable(path, {{"N", "N", 3, 0}, {"C", "C", 2, 0}, {"NOTE", "M", 10, 0}}), "");
    ASSERT_GT(xb_Use(path.c_str(), "", XB_SHARED, XB_DRIVER_NSX), 0);
    xb::WorkArea* area = xb::Engine::Instance().Current();
    std::vector<std::string> heard;
    area->onRecordWritten = [&](uint32_t recNo, const char* before, const char* after) {
        heard.push_back(std::to_string(recNo) + ":" + (before ? std::string(before, 6) : "new") + ">" +
                        std::string(after, 6));
        return true;
    };

    // Neither the caller's '*' flag nor its memo bytes are taken. The record is heard once with a
    // space flag, is not deleted, and has no memo.
    ASSERT_EQ(xb_AppendRecord("*  7ab      1234"), XB_APPEND_DONE);
    EXPECT_EQ(heard, (std::vector<std::string>{"1:new>   7ab"}));
    EXPECT_EQ(xb_RecNo(), 1);
    EXPECT_FALSE(xb_Deleted());
    EXPECT_EQ(Memo("NOTE"), "");

    // The staged blob goes with the next appended record, record 2.
    ASSERT_TRUE(xb_PutBlob("NOTE", "seen", 4));
    ASSERT_EQ(xb_AppendRecord("   8cd          "), XB_APPEND_DONE);
    EXPECT_EQ(xb_RecNo(), 2);
    EXPECT_EQ(Memo("NOTE"), "seen");
    xb_Unlock(XB_UNLOCK_ALL);
    xb_Close();

    ASSERT_GT(xb_Use(path.c_str(), "", XB_SHARED, XB_DRIVER_NSX), 0);
    std::vector<std::string> stored;
    for (xb_GoTop(); !xb_Eof(); xb_Skip(1))
        stored.push_back(Str(xb_GetTrimString("N")) + Str(xb_GetTrimString("C")) + Memo("NOTE"));
    // Trimming keeps N's leading spaces, so "  7" and "  8" come first.
    EXPECT_EQ(stored, (std::vector<std::string>{"  7ab", "  8cdseen"}));
}

// A record just stepped onto is handed over as the step read it; a plain
// read takes it from the file again and sees another opener's change.
TEST_F(StorageTest, ARecordJustMovedOntoIsHandedOverAsRead) {
    std::string path = dir.file("moved.dbf");
    ASSERT_EQ(CreateTable(path, {{"C", "C", 2, 0}}), "");
    const int mine = xb_Use(path.c_str(), "MINE", XB_SHARED, XB_DRIVER_NSX);
    ASSERT_GT(mine, 0);
    ASSERT_TRUE(AppendValues({{"C", "ab"}}));
    ASSERT_TRUE(AppendValues({{"C", "cd"}}));
    xb_GoTop();
    xb_Skip(1);
    char asMoved[4] = {}, again[4] = {};
    // GetHeldRecord returns the buffer as the skip read record 2.
    ASSERT_TRUE(xb_GetHeldRecord(asMoved));
    EXPECT_EQ(std::string(asMoved, 3), " cd");

    // A second area opens the same file and becomes the selected one, so the Go and Replace below
    // act there.
    const int other = xb_Use(path.c_str(), "OTHER", XB_SHARED, XB_DRIVER_NSX);
    ASSERT_GT(other, 0);
    xb_Go(2);
    ASSERT_TRUE(xb_Replace("C", XB_REPLACE_TEXT, "ef"));
    xb_Unlock(XB_UNLOCK_ALL);
    xb_Select(mine);
    // Back in MINE, GetRecord reads record 2 from the file again and sees the other area's "ef".
    ASSERT_TRUE(xb_GetRecord(again));
    EXPECT_EQ(std::string(again, 3), " ef");
}

// Appends through both ways in, a blank record with the values put over it
// or the values at once: each leaves the same record in the table and its
// tag, or refuses for the same reason and leaves the table as it was.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <memory>

#include "IndexSupport.h"
#include "support/ChildProcess.h"

namespace {

enum class Way { Blank, Filled };

// Appends the record (N, C and a memo pointer the engine does not take) the given way.
int appendRecord(Way way, const std::string& record) {
    if (way == Way::Filled)
        return xb_AppendRecord(record.c_str());
    const int code = xb_AppendEx();
    if (code == XB_APPEND_DONE) {
        EXPECT_TRUE(xb_PutRecord(record.c_str()));
    }
    return code;
}

// Makes the closed table claim as many records as a table can hold; the
// file grows to fit them without taking the room.
void fillToTheLastRecord(const std::string& path) {
    const int fd = open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    unsigned char header[12];
    ASSERT_EQ(pread(fd, header, sizeof header, 0), static_cast<ssize_t>(sizeof header));
    const uint64_t headerSize = header[8] | header[9] << 8;
    const uint64_t recordSize = header[10] | header[11] << 8;
    const unsigned char most[4] = {0xFE, 0xFF, 0xFF, 0xFF};  // 0xFFFFFFFE
    EXPECT_EQ(pwrite(fd, most, sizeof most, 4), static_cast<ssize_t>(sizeof most));
    EXPECT_EQ(ftruncate(fd, static_cast<off_t>(headerSize + 0xFFFFFFFEull * recordSize + 1)), 0);
    close(fd);
}

class AppendTest : public StorageTest {
protected:
    // A table of its own for each run, holding record 1 and a tag on C.
    std::string freshTable() {
        const std::string path = dir.file("append" + std::to_string(++tables_) + ".dbf");
        EXPECT_EQ(CreateTable(path, {{"N", "N", 3, 0}, {"C", "C", 2, 0}, {"NOTE", "M", 10, 0}}), "");
        EXPECT_GT(xb_Use(path.c_str(), "", XB_SHARED, XB_DRIVER_NSX), 0);
        EXPECT_EQ(xb_IndexTag("", "C", "c", XB_INDEX_PLAIN, XB_ASCENDING, ""), 1);
        EXPECT_TRUE(AppendValues({{"N", "1"}, {"C", "mm"}}));
        xb_CloseAll();
        return path;
    }

private:
    int tables_ = 0;
};

}  // namespace

TEST_F(AppendTest, BothWaysInLeaveTheSameRecordOrRefuseAlike) {
    std::unique_ptr<ChildProcess> holder;
    // Another user's document holds the index until told to end.
    auto holdIndex = [&](const std::string& path) {
        xb_CloseAll();
        holder = std::make_unique<ChildProcess>([&](ChildProcess& self) {
            if (!xb_Use(path.c_str(), "", XB_SHARED, XB_DRIVER_NSX))
                _exit(10);
            xb_BeginScope();
            if (!AppendValues({{"N", "9"}, {"C", "hh"}}))
                _exit(11);
            self.Send();
            self.Receive();
            _exit(xb_EndScope() ? 0 : 12);
        });
        ASSERT_TRUE(holder->Receive());
        ASSERT_GT(xb_Use(path.c_str(), "", XB_SHARED, XB_DRIVER_NSX), 0);
        xb_SetLockTimeout(50);
        xb_BeginScope();
    };
    auto fillTable = [](const std::string& path) {
        xb_CloseAll();
        fillToTheLastRecord(path);
        ASSERT_GT(xb_Use(path.c_str(), "", XB_SHARED, XB_DRIVER_NSX), 0);
    };
    const std::string blank(16, ' ');
    const std::string filled = "   7ab          ";
    struct Case {
        const char* name;
        int mode;
        std::function<void(const std::string& path)> arrange;  // once the table is open
        std::string record;
        int code;
        const char* memo;  // staged before the append, when not empty
    };
    const Case cases[] = {
        {"blank", XB_SHARED, {}, blank, XB_APPEND_DONE, ""},
        {"filled", XB_SHARED, {}, filled, XB_APPEND_DONE, ""},
        {"filled, exclusive", XB_EXCLUSIVE, {}, filled, XB_APPEND_DONE, ""},
        {"staged blob", XB_SHARED, {}, filled, XB_APPEND_DONE, "seen"},
        {"read-only", XB_READONLY, {}, filled, XB_APPEND_READ_ONLY, ""},
        {"index locked", XB_SHARED, holdIndex, filled, XB_APPEND_INDEX_LOCKED, ""},
        {"table full", XB_SHARED, fillTable, filled, XB_APPEND_TABLE_FULL, ""},
    };
    for (const Case& c : cases) {
        for (Way way : {Way::Blank, Way::Filled}) {
            SCOPED_TRACE(std::string(c.name) + (way == Way::Blank ? ", blank then put" : ", filled at once"));
            const std::string path = freshTable();
            ASSERT_GT(xb_Use(path.c_str(), "", c.mode, XB_DRIVER_NSX), 0);
            if (c.arrange)
                c.arrange(path);
            xb_Go(1);
            if (c.memo[0]) {
                ASSERT_TRUE(xb_PutBlob("NOTE", c.memo, static_cast<int>(std::strlen(c.memo))));
            }
            const int countBefore = xb_RecCount();

            EXPECT_EQ(appendRecord(way, c.record), c.code);
            const bool done = c.code == XB_APPEND_DONE;
            EXPECT_EQ(xb_RecNo(), done ? 2 : 1);
            EXPECT_EQ(xb_RecCount(), done ? 2 : countBefore);
            if (!done) {
                EXPECT_EQ(Str(xb_GetString("C")), "mm");
            }
            if (holder) {
                xb_Unlock(XB_UNLOCK_ALL);
                xb_EndScope();
                holder->Send();
                EXPECT_EQ(holder->Wait(), 0);
                holder.reset();
                xb_SetLockTimeout(1000);
            }
            xb_CloseAll();

            // As the next user finds it: the record, its memo and its key.
            if (done) {
                ASSERT_GT(xb_Use(path.c_str(), "", XB_SHARED, XB_DRIVER_NSX), 0);
                xb_Go(2);
                EXPECT_FALSE(xb_Deleted());
                EXPECT_EQ(Str(xb_GetString("N")) + Str(xb_GetString("C")), c.record.substr(1, 5));
                EXPECT_EQ(Memo("NOTE"), c.memo);
                xb_SetOrder(1);
                EXPECT_EQ(Walk(), (Recs{2, 1}));
                EXPECT_TRUE(xb_Seek(c.record.substr(4, 2).c_str()));
                EXPECT_EQ(xb_RecNo(), 2);
                xb_CloseAll();
            }
        }
    }
}

// Moving an account's balance when its tag cannot be trusted: an account the
// chart holds but the tag misses (another workstation was building the file
// again) refuses the document; one not in the chart is passed over.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "ModuleFixture.h"
#include "app/Cents.h"
#include "app/LedgerPostings.h"
#include "data/Fields.h"
#include "xbase/Qmtable.h"

namespace {

// Rewrites the ID of the Acct.dbf record holding From to To in the file's
// bytes, as a write the tags never heard of: the tag still files the record
// under From.
void renumberBehindTheTag(const std::string& Path, int From, int To) {
    std::fstream file(Path, std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(file) << Path;
    unsigned char head[32];
    file.read(reinterpret_cast<char*>(head), sizeof head);
    const uint32_t records = head[4] | head[5] << 8 | head[6] << 16 | static_cast<uint32_t>(head[7]) << 24;
    const int headerLength = head[8] | head[9] << 8;
    const int recordLength = head[10] | head[11] << 8;
    int offset = 1, width = 0;  // after the deletion flag
    for (int at = 32; at + 32 <= headerLength; at += 32) {
        char field[32];
        file.seekg(at);
        file.read(field, sizeof field);
        if (field[0] == '\r')
            break;
        if (std::string(field) == "ID") {
            width = static_cast<unsigned char>(field[16]);
            break;
        }
        offset += static_cast<unsigned char>(field[16]);
    }
    ASSERT_GT(width, 0);
    for (uint32_t r = 0; r < records; ++r) {
        const std::streamoff at = headerLength + static_cast<std::streamoff>(r) * recordLength + offset;
        std::string id(static_cast<size_t>(width), ' ');
        file.seekg(at);
        file.read(id.data(), width);
        if (std::stoi(id) != From)
            continue;
        std::string to = std::to_string(To);
        to.insert(0, static_cast<size_t>(width) - to.size(), ' ');
        file.seekp(at);
        file.write(to.data(), width);
        return;
    }
    FAIL() << "no account " << From;
}

class LedgerPostingsTest : public ModuleTest {
protected:
    Currency balanceOf(int Account) {
        TQmTable* accounts = module->AccountTable;
        accounts->SetIndexName("");
        for (accounts->First(); !accounts->Eof(); accounts->Next())
            if (accounts->FieldByName("ID")->AsInteger() == Account)
                return Cents::read(accounts->FieldByName("BALANCE"));
        ADD_FAILURE() << "no account " << Account;
        return {};
    }
};

}  // namespace

TEST_F(LedgerPostingsTest, AnAccountTheTagMissesRefusesThePostingAndOneNotInTheChartIsPassedOver) {
    using LedgerPostings::moveAccountBalance;
    using LedgerPostings::Side;
    renumberBehindTheTag(company.File("Acct.dbf"), 8, 9);
    open();

    EXPECT_THROW(moveAccountBalance(*module, 9, Side::Debit, Currency(5)), EDatabaseError);
    EXPECT_EQ(balanceOf(9), Currency());
    EXPECT_FALSE(moveAccountBalance(*module, 42, Side::Debit, Currency(5)));
    EXPECT_TRUE(moveAccountBalance(*module, 4, Side::Debit, Currency(5)));
    EXPECT_EQ(balanceOf(4), Currency(5));
}

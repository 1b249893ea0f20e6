// The stored packets of each connection come out in arrival order whichever
// packet is taken, also once a connection's ring has wrapped around.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "net/engine/simple_lists.h"

namespace {

/// The data of the connection's packets, oldest first (each packet's data differs).
std::vector<std::string> DataOf(const SimpleInDataList& list, int32_t sockID) {
    std::vector<std::string> data;
    uint64_t key = 0;
    const auto unseen = [&](const SimpleInDataList::Packet& p) {
        return std::ranges::find(data, p.BinData) == data.end();
    };
    while (const auto* packet = list.FirstOf(sockID, unseen, &key)) data.push_back(packet->BinData);
    return data;
}

TEST(StoredPackets, EachConnectionKeepsItsArrivalOrderThroughTakesAndWraps) {
    SimpleInDataList list;
    auto add = [&](int32_t sockID, std::string data, int32_t socket = 5) {
        list.Append(sockID, data).OnSocket = socket;
    };
    auto take = [&](int32_t sockID, const std::string& data) {
        uint64_t key = 0;
        ASSERT_NE(list.FirstOf(
                      sockID, [&](const auto& p) { return p.BinData == data; }, &key),
                  nullptr)
            << data;
        list.Remove(sockID, key);
    };
    add(1, "a1"), add(2, "b1"), add(1, "a2"), add(1, "a3");
    uint64_t key = 0;
    list.FirstOf(
        1, [](const auto& p) { return p.BinData == "a3"; }, &key);
    EXPECT_EQ(list.PositionOf(key), 4u);
    take(1, "a2");                                // from the middle
    take(1, "a1");                                // the oldest
    add(1, "a4"), add(1, "a5"), add(1, "a6", 6);  // into the freed slots, then one more
    EXPECT_EQ(DataOf(list, 1), (std::vector<std::string>{"a3", "a4", "a5", "a6"}));
    EXPECT_EQ(list.Count(), 5u);
    EXPECT_EQ(list.BytesOf(1), 8u);
    EXPECT_EQ(list.RemoveOf(1, 5), 3);
    EXPECT_EQ(DataOf(list, 1), (std::vector<std::string>{"a6"}));
    EXPECT_EQ(DataOf(list, 2), (std::vector<std::string>{"b1"}));
    EXPECT_EQ(list.Count(), 2u);
}

}  // namespace

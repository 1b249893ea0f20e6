/*
 * Implements the engine's three process-wide lists. Client records live in a map keyed by SockID.
 * Side maps lead from socket message and lookup handle back to SockID, and they stay in step only
 * when those fields change through their setters. A set holds the SockIDs the periodic checks must
 * visit. Stored packets sit in one ring per SockID, whose slots and buffers are reused, each
 * stamped with a global key giving arrival order across connections. Queued packets sit in one
 * deque per SockID, in append order.
 */
#include "net/engine/simple_lists.h"

#include <algorithm>
#include <utility>

SimpleClientSocketList qSimpleClientSockets;
SimpleInDataList qSimpleInData;
SimpleOutQueue qSimpleOutQueue;

namespace {

// Compares family, port and address only; any other field of the address is ignored.
bool SameAddress(const platform::SockAddrIn& a, const platform::SockAddrIn& b) {
    return a.sin_family == b.sin_family && a.sin_port == b.sin_port && a.sin_addr == b.sin_addr;
}

}  // namespace

// ---- client socket records ----

SimpleClientSocketList::Record* SimpleClientSocketList::BySockID(int32_t sockID) {
    auto found = records_.find(sockID);
    return found == records_.end() ? nullptr : &found->second;
}

// A stale index entry whose record is gone still yields null through BySockID.
SimpleClientSocketList::Record* SimpleClientSocketList::ByMessage(int32_t message) {
    auto found = byMessage_.find(message);
    return found == byMessage_.end() ? nullptr : BySockID(found->second);
}

SimpleClientSocketList::Record* SimpleClientSocketList::ByDNSHandle(int32_t handle) {
    auto found = byHandle_.find(handle);
    return found == byHandle_.end() ? nullptr : BySockID(found->second);
}

bool SimpleClientSocketList::Add(const Record& record) {
    auto [where, added] = records_.emplace(record.SockID, record);
    if (!added) return false;
    Record& stored = where->second;
    // The copy's message and handle are zeroed first, because the setters take a record's current
    // value as already indexed. Setting them again then points the indexes at this record, taking
    // a value over from any record that had it.
    const int32_t message = std::exchange(stored.AsyncMessage, 0);
    const int32_t handle = std::exchange(stored.AsyncDNSHandle, 0);
    SetAsyncMessage(stored, message);
    SetAsyncDNSHandle(stored, handle);
    Watch(stored);
    return true;
}

bool SimpleClientSocketList::Save(const Record& record) {
    Record* stored = BySockID(record.SockID);
    if (stored == nullptr) return false;
    if (stored == &record) return true;
    // The setters move the index entries from the stored values to the new ones before the copy,
    // which then writes the same values again.
    SetAsyncMessage(*stored, record.AsyncMessage);
    SetAsyncDNSHandle(*stored, record.AsyncDNSHandle);
    *stored = record;
    Watch(*stored);
    return true;
}

void SimpleClientSocketList::Erase(int32_t sockID) {
    Record* record = BySockID(sockID);
    if (record == nullptr) return;
    SetAsyncMessage(*record, 0);
    SetAsyncDNSHandle(*record, 0);
    records_.erase(sockID);
    watched_.erase(sockID);
}

void SimpleClientSocketList::SetAsyncMessage(Record& record, int32_t message) {
    // Zero means none and is never indexed; moving message 5 to 7 erases entry 5 and maps 7 to
    // this SockID.
    if (record.AsyncMessage != 0) byMessage_.erase(record.AsyncMessage);
    record.AsyncMessage = message;
    if (message != 0) byMessage_[message] = record.SockID;
}

void SimpleClientSocketList::SetAsyncDNSHandle(Record& record, int32_t handle) {
    if (record.AsyncDNSHandle != 0) byHandle_.erase(record.AsyncDNSHandle);
    record.AsyncDNSHandle = handle;
    if (handle != 0) byHandle_[handle] = record.SockID;
}

bool SimpleClientSocketList::NeedsChecks(const Record& record) {
    return record.AsyncOpenStopTime != 0 || record.InactiveTimeout != 0 || record.PhaseOneCloseCalled != 0;
}

void SimpleClientSocketList::Watch(const Record& record) {
    // Watch only adds; a record that no longer needs checks is dropped later by Watched.
    if (NeedsChecks(record)) watched_.insert(record.SockID);
}

std::vector<int32_t> SimpleClientSocketList::SockIDs() const {
    std::vector<int32_t> ids;
    ids.reserve(records_.size());
    for (const auto& entry : records_) ids.push_back(entry.first);
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::vector<int32_t> SimpleClientSocketList::Watched() {
    std::erase_if(watched_, [this](int32_t sockID) {
        const Record* record = BySockID(sockID);
        return record == nullptr || !NeedsChecks(*record);
    });
    return {watched_.begin(), watched_.end()};
}

void SimpleClientSocketList::Clear() {
    records_.clear();
    watched_.clear();
    byMessage_.clear();
    byHandle_.clear();
}

// ---- stored packets ----

SimpleInDataList::Packet& SimpleInDataList::Append(int32_t sockID, std::string_view data) {
    Owned& owned = bySockID_[sockID];
    // A full ring includes the first append, when both are 0. For example, ring C,D,A,B with head
    // 2 rotates to A,B,C,D with head 0, and a fifth slot is added, so the new packet always has a
    // slot.
    if (owned.size == owned.ring.size()) {  // full: one more slot, the oldest packet first
        std::rotate(owned.ring.begin(), owned.ring.begin() + static_cast<std::ptrdiff_t>(owned.head), owned.ring.end());
        owned.head = 0;
        owned.ring.emplace_back();
    }
    Slot& slot = owned.At(owned.size++);
    // The old slot's buffer is moved out and back around the reset, so its capacity is reused
    // while every other field starts fresh.
    std::string buffer = std::move(slot.packet.BinData);
    buffer.assign(data);
    slot.key = next_++;
    slot.packet = Packet{};
    slot.packet.SockID = sockID;
    slot.packet.BinData = std::move(buffer);
    owned.bytes += data.size();
    ++count_;
    return slot.packet;
}

// Counts stored keys below `key` across all connections: with keys 3, 5 and 9 stored, key 5 is at
// position 2.
std::size_t SimpleInDataList::PositionOf(uint64_t key) const {
    std::size_t before = 0;
    for (const auto& [sockID, owned] : bySockID_)
        for (std::size_t i = 0; i < owned.size; ++i) before += owned.At(i).key < key ? 1u : 0u;
    return before + 1;
}

void SimpleInDataList::Release(Slot& slot) {
    // Buffers grown past kSpareBytes are freed; smaller ones stay for the next packet.
    if (slot.packet.BinData.capacity() > kSpareBytes) std::string().swap(slot.packet.BinData);
}

void SimpleInDataList::Remove(int32_t sockID, uint64_t key) {
    auto found = bySockID_.find(sockID);
    if (found == bySockID_.end()) return;
    Owned& owned = found->second;
    std::size_t at = 0;
    while (at < owned.size && owned.At(at).key != key) ++at;
    if (at == owned.size) return;
    owned.bytes -= owned.At(at).packet.BinData.size();
    if (at == 0) {  // the usual case: the oldest packet's slot becomes the free one after the newest
        Release(owned.At(0));
        // For example, with 4 slots and head 3, head wraps to 0 and the old slot becomes the free
        // one after the newest.
        owned.head = (owned.head + 1) % owned.ring.size();
    } else {  // a later packet: those after it move up a slot
        // Swapping carries the removed slot, buffer and all, to the last used place, keeping the
        // arrival order of the rest.
        for (; at + 1 < owned.size; ++at) std::swap(owned.At(at), owned.At(at + 1));
        Release(owned.At(at));
    }
    --owned.size;
    --count_;
    if (owned.size == 0) {
        owned.head = 0;
        // The emptied entry stays in the map, trimmed to kSpareSlots slots.
        if (owned.ring.size() > kSpareSlots) owned.ring.resize(kSpareSlots);
    }
}

int32_t SimpleInDataList::RemoveOf(int32_t sockID, int32_t socket) {
    auto owner = bySockID_.find(sockID);
    if (owner == bySockID_.end()) return 0;
    Owned& owned = owner->second;
    int32_t removed = 0;
    // Kept slots are moved in order into a fresh vector that becomes the ring, so the ring has no
    // spare slot and the next Append grows it.
    std::vector<Slot> kept;
    for (std::size_t i = 0; i < owned.size; ++i) {
        Slot& slot = owned.At(i);
        if (slot.packet.OnSocket == socket) {
            owned.bytes -= slot.packet.BinData.size();
            ++removed;
        } else {
            kept.push_back(std::move(slot));
        }
    }
    count_ -= static_cast<std::size_t>(removed);
    if (kept.empty()) {
        // With nothing left, the whole entry goes, spare slots with it; this also happens when the
        // entry was already empty.
        bySockID_.erase(owner);
    } else {
        owned.ring = std::move(kept);
        owned.head = 0;
        owned.size = owned.ring.size();
    }
    return removed;
}

void SimpleInDataList::Clear() {
    bySockID_.clear();
    count_ = 0;
}

std::size_t SimpleInDataList::CountOf(int32_t sockID) const {
    auto owner = bySockID_.find(sockID);
    return owner == bySockID_.end() ? 0 : owner->second.size;
}

std::size_t SimpleInDataList::BytesOf(int32_t sockID) const {
    auto owner = bySockID_.find(sockID);
    return owner == bySockID_.end() ? 0 : owner->second.bytes;
}

// ---- queued packets ----

void SimpleOutQueue::Append(Packet packet) {
    auto& queue = bySockID_[packet.SockID];
    queue.push_back(std::move(packet));
    ++count_;
}

SimpleOutQueue::Packet* SimpleOutQueue::FirstFor(int32_t sockID, int32_t socket, const platform::SockAddrIn& addr) {
    auto owner = bySockID_.find(sockID);
    if (owner == bySockID_.end()) return nullptr;
    for (Packet& packet : owner->second) {
        if (packet.Socket == socket && SameAddress(packet.Addr, addr)) return &packet;
    }
    return nullptr;
}

// Removes only the first packet with that id, and keeps the connection's entry even when its deque
// empties.
void SimpleOutQueue::RemoveFirst(int32_t sockID, int32_t packetID) {
    auto owner = bySockID_.find(sockID);
    if (owner == bySockID_.end()) return;
    auto& queue = owner->second;
    auto found =
        std::find_if(queue.begin(), queue.end(), [&](const Packet& p) { return p.SimplePacketID == packetID; });
    if (found == queue.end()) return;
    queue.erase(found);
    --count_;
}

int32_t SimpleOutQueue::RemoveOf(int32_t sockID, int32_t socket, uint32_t ip) {
    auto owner = bySockID_.find(sockID);
    if (owner == bySockID_.end()) return 0;
    const auto before = owner->second.size();
    std::erase_if(owner->second,
                  [&](const Packet& p) { return p.Socket == socket && (ip == 0 || p.Addr.sin_addr == ip); });
    const auto removed = before - owner->second.size();
    count_ -= removed;
    // Unlike RemoveFirst, this drops the entry once its deque is empty.
    if (owner->second.empty()) bySockID_.erase(owner);
    return static_cast<int32_t>(removed);
}

int32_t SimpleOutQueue::CountOf(int32_t sockID, int32_t socket, int64_t* bytes) const {
    int32_t count = 0;
    int64_t total = 0;
    auto owner = bySockID_.find(sockID);
    if (owner != bySockID_.end()) {
        for (const Packet& p : owner->second) {
            if (p.Socket != socket) continue;
            ++count;
            // Counts whole packet lengths, without regard to BytesSent; with no entry, the count
            // is 0 and *bytes is 0.
            total += static_cast<int64_t>(p.BinData.size());
        }
    }
    if (bytes != nullptr) *bytes = total;
    return count;
}

void SimpleOutQueue::Clear() {
    bySockID_.clear();
    count_ = 0;
}

/*
 * Groups items by table and address, then cuts each table's sorted list into runs of consecutive
 * addresses within the protocol's per-request caps, one Request per run. ByTable runs first in
 * both planners, so duplicates are settled and addresses sorted before ForEachRun, which depends
 * on that order. PutPdu encodes a Request as a PDU, and ReadValues decodes a read reply against
 * the Request that asked for it.
 */
#include "modbus/request_plan.h"

#include <algorithm>

namespace dl06 {
namespace {

// The word a write-single-coil request carries for on. Any nonzero item value is sent as this and
// zero as 0x0000.
constexpr uint16_t kCoilOn = 0xFF00;

void PutWord(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value & 0xFF));
}

/// Splits items (sorted, unique addresses) into runs of consecutive addresses,
/// each at most `most` long, and hands each run to `make`.
template <typename Make>
void ForEachRun(const std::vector<Item>& items, uint16_t most, Make make) {
    std::size_t begin = 0;
    while (begin < items.size()) {
        std::size_t end = begin + 1;
        while (end < items.size() && end - begin < most && items[end].address == items[end - 1].address + 1) ++end;
        make(std::span(items).subspan(begin, end - begin));
        begin = end;
    }
}

// Names the run for messages: its first item's name alone, or the first and last names joined by
// "..".
std::string Covers(std::span<const Item> run) {
    return run.size() == 1 ? run.front().name : run.front().name + ".." + run.back().name;
}

/// Items per table, sorted by address; a later item replaces an earlier one at its address.
std::map<Table, std::vector<Item>> ByTable(const std::vector<Item>& items) {
    std::map<Table, std::map<uint16_t, Item>> sorted;
    // insert_or_assign lets the later of two items at one address replace the earlier. The inner
    // map's key order yields ascending addresses, and the outer map orders tables by their enum
    // value.
    for (const auto& item : items) sorted[item.table].insert_or_assign(item.address, item);
    std::map<Table, std::vector<Item>> out;
    for (auto& [table, byAddress] : sorted)
        for (auto& [address, item] : byAddress) out[table].push_back(item);
    return out;
}

}  // namespace

std::vector<uint8_t> Request::Pdu() const {
    std::vector<uint8_t> pdu;
    PutPdu(pdu);
    return pdu;
}

void Request::PutPdu(std::vector<uint8_t>& pdu) const {
    pdu.clear();
    pdu.reserve(6 + 2 * values.size());  // function, start, quantity, count and the data, in one allocation
    pdu.push_back(function);
    PutWord(pdu, start);
    // Single writes put their value where the other functions put the quantity, and they carry no
    // byte count.
    if (function == kWriteSingleCoil) {
        PutWord(pdu, values.at(0) != 0 ? kCoilOn : 0);
    } else if (function == kWriteSingleRegister) {
        PutWord(pdu, values.at(0));
    } else {
        PutWord(pdu, quantity);
    }
    if (function == kWriteMultipleCoils) {
        // The byte count for function 15: 10 coils need (10 + 7) / 8 = 2 bytes.
        pdu.push_back(static_cast<uint8_t>((quantity + 7) / 8));
        for (std::size_t i = 0; i < values.size(); i += 8) {
            uint8_t byte = 0;
            // Coil i goes to bit i % 8 of byte i / 8, with the first coil in the lowest bit. The
            // bound stops at the last value, so the unused high bits of a partial final byte stay
            // 0.
            for (std::size_t bit = 0; bit < 8 && i + bit < values.size(); ++bit)
                if (values[i + bit] != 0) byte = static_cast<uint8_t>(byte | (1u << bit));
            pdu.push_back(byte);
        }
    } else if (function == kWriteMultipleRegisters) {
        // Two bytes per register. Since a run holds at most 123 registers, the count fits in one
        // byte.
        pdu.push_back(static_cast<uint8_t>(2 * quantity));
        for (uint16_t value : values) PutWord(pdu, value);
    }
}

std::vector<Request> PlanReads(const std::vector<Item>& items) {
    std::vector<Request> requests;
    for (const auto& [table, list] : ByTable(items)) {
        // Bit tables take up to 2000 addresses per read and register tables up to 125.
        const uint16_t most = IsBitTable(table) ? kMostBitsRead : kMostRegistersRead;
        ForEachRun(list, most, [&](std::span<const Item> run) {
            requests.push_back(
                {table, ReadFunction(table), run.front().address, static_cast<uint16_t>(run.size()), {}, Covers(run)});
        });
    }
    return requests;
}

std::vector<Request> PlanWrites(const std::vector<Item>& items) {
    std::vector<Request> requests;
    for (const auto& [table, list] : ByTable(items)) {
        const bool bits = IsBitTable(table);
        ForEachRun(list, bits ? kMostCoilsWritten : kMostRegistersWritten, [&](std::span<const Item> run) {
            // The function code stays 0 here until the run's size decides it.
            Request request{table, 0, run.front().address, static_cast<uint16_t>(run.size()), {}, Covers(run)};
            for (const auto& item : run) request.values.push_back(item.value);
            // A one-item run uses function 5 or 6, longer runs 15 or 16.
            if (run.size() == 1)
                request.function = bits ? kWriteSingleCoil : kWriteSingleRegister;
            else
                request.function = bits ? kWriteMultipleCoils : kWriteMultipleRegisters;
            requests.push_back(std::move(request));
        });
    }
    return requests;
}

std::optional<std::vector<uint16_t>> ReadValues(const Request& request, std::span<const uint8_t> pdu,
                                                std::string& error) {
    // Only function 3 is decoded as registers; every other function is decoded as packed bits.
    const bool registers = request.function == kReadHoldingRegisters;
    // Ten bits need (10 + 7) / 8 = 2 bytes, and three registers need 6.
    const std::size_t needed = registers ? 2u * request.quantity : (request.quantity + 7u) / 8u;
    // pdu[1] is the reply's byte count. Both it and the PDU's length must cover the needed bytes,
    // while surplus bytes are accepted. An exception reply fails the function check.
    if (pdu.size() < 2 || pdu[0] != request.function || pdu[1] < needed || pdu.size() < 2 + needed) {
        error = "a short or malformed reply to the read of " + request.what;
        return std::nullopt;
    }
    std::vector<uint16_t> values;
    // Registers are high-byte-first pairs after the count byte. Bit i is bit i % 8 of data byte i
    // / 8, so bit 9 is bit 1 of pdu[3].
    for (std::size_t i = 0; i < request.quantity; ++i) {
        if (registers)
            values.push_back(static_cast<uint16_t>((pdu[2 + 2 * i] << 8) | pdu[3 + 2 * i]));
        else
            values.push_back(static_cast<uint16_t>((pdu[2 + i / 8] >> (i % 8)) & 1));
    }
    return values;
}

}  // namespace dl06

/*
 * Holds the fixed table of DL06 memory types and finds a type by prefix. Three constexpr helpers
 * fill in the table and the function codes for each kind, so each row states only its prefix,
 * meaning, last number and base address. Lookups scan the rows in order, and that order settles
 * which prefix a reference matches.
 */
#include "modbus/dl06_model.h"

#include <array>

namespace dl06 {
namespace {

constexpr MemoryType Bits(std::string_view prefix, std::string_view meaning, uint32_t last, uint16_t first) {
    return {prefix, meaning, Table::Coils, last, first, kReadCoils, kWriteSingleCoil, kWriteMultipleCoils};
}
// A write code of 0 marks the type as read-only.
constexpr MemoryType Inputs(std::string_view prefix, std::string_view meaning, uint32_t last, uint16_t first) {
    return {prefix, meaning, Table::DiscreteInputs, last, first, kReadDiscreteInputs, 0, 0};
}
constexpr MemoryType Words(std::string_view prefix, std::string_view meaning, uint32_t last, uint16_t first) {
    return {prefix,
            meaning,
            Table::HoldingRegisters,
            last,
            first,
            kReadHoldingRegisters,
            kWriteSingleRegister,
            kWriteMultipleRegisters};
}

// Octal ranges and addresses of the DL06 memory map (DL06 User Manual, Modbus
// addressing): V memory is register octal-number; bits sit above it.
constexpr std::array<MemoryType, 12> kTypes{{
    Words("CTA", "counter current values", 0177, 01000),
    Inputs("GX", "global inputs", 03777, 0),
    Bits("GY", "global outputs", 03777, 0),
    Inputs("SP", "special relays", 0777, 3072),
    Words("TA", "timer current values", 0377, 0),
    Bits("CT", "counter contacts", 0177, 6400),
    Inputs("X", "inputs", 0777, 2048),
    Bits("Y", "outputs", 0777, 2048),
    Bits("C", "control relays", 01777, 3072),
    Bits("T", "timer contacts", 0377, 6144),
    Bits("S", "stage bits", 01777, 5120),
    Words("V", "V memory", 041237, 0),
}};

}  // namespace

// Refers to a static constexpr array, so the span stays valid for the whole run.
std::span<const MemoryType> MemoryTypes() { return kTypes; }

// The prefix must match exactly, with the case as written in the table.
const MemoryType* TypeNamed(std::string_view prefix) {
    for (const auto& type : kTypes)
        if (type.prefix == prefix) return &type;
    return nullptr;
}

// The first row whose prefix starts the reference wins, so the order of kTypes matters: CTA comes
// before CT, and CT before C; SP comes before S and TA before T. "CTA5" is therefore CTA, "CT5" is
// CT and "C5" is C.
const MemoryType* TypeOf(std::string_view reference) {
    for (const auto& type : kTypes)
        if (reference.starts_with(type.prefix)) return &type;
    return nullptr;
}

// Holding registers fall through to 3, as does any other value.
uint8_t ReadFunction(Table table) {
    switch (table) {
        case Table::Coils:
            return kReadCoils;
        case Table::DiscreteInputs:
            return kReadDiscreteInputs;
        case Table::HoldingRegisters:
            break;
    }
    return kReadHoldingRegisters;
}

}  // namespace dl06

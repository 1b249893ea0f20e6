// The DL06's memory as its Modbus map serves it: each memory type with its
// octal range, the Modbus table it lives in, the address of its number 0, and
// the function codes that read and write it. The command line, the Utility
// tab and the Watch sheet take the map from here; the simulator keeps its own
// map on purpose, as an independent witness of this one.
//
// Constant data; any thread may call.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace dl06 {

/// The Modbus table a memory type lives in.
enum class Table {
    Coils,             ///< read with 1, written with 5 and 15
    DiscreteInputs,    ///< read with 2, never written
    HoldingRegisters,  ///< read with 3, written with 6 and 16
};

struct MemoryType {
    std::string_view prefix;   ///< the letters before the octal number: "X", "CTA"
    std::string_view meaning;  ///< "inputs"
    Table table;
    uint32_t last;   ///< the highest number, as a value (X777 -> 511)
    uint16_t first;  ///< the Modbus address (from 0) of number 0
    uint8_t read;    ///< function code that reads it
    uint8_t write;   ///< function code that writes one item; 0 = read only
    uint8_t writeMany;
};

inline constexpr uint8_t kReadCoils = 1;
inline constexpr uint8_t kReadDiscreteInputs = 2;
inline constexpr uint8_t kReadHoldingRegisters = 3;
inline constexpr uint8_t kWriteSingleCoil = 5;
inline constexpr uint8_t kWriteSingleRegister = 6;
inline constexpr uint8_t kWriteMultipleCoils = 15;
inline constexpr uint8_t kWriteMultipleRegisters = 16;

/// Every memory type; the longer of two prefixes that start alike comes first
/// ("CTA" before "CT" before "C"), so the first whose prefix a reference
/// starts with is its type.
std::span<const MemoryType> MemoryTypes();

/// The type with exactly this prefix, or nullptr.
const MemoryType* TypeNamed(std::string_view prefix);

/// The type a reference starts with ("CT100" -> CT), or nullptr.
const MemoryType* TypeOf(std::string_view reference);

/// The function codes of a table.
uint8_t ReadFunction(Table table);
constexpr bool IsBitTable(Table table) { return table != Table::HoldingRegisters; }

}  // namespace dl06

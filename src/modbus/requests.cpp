/*
 * Builds the fixed requests the window sends: a read of 20 inputs, a 16-coil write of outputs or
 * control relays, a read or write of 128 counter values in two frames of 64, and a read or write
 * of one V-memory word. Each request starts in StartRequest, which takes the transaction header
 * from NewRequest and adds function, start and quantity. It is then filled in and passed to
 * EnterRequest, which declines it while an identical request from the same owner still waits.
 * Register values leave as packed BCD.
 */
#include "modbus/requests.h"

#include "modbus/conversions.h"
#include "modbus/dl06_model.h"
#include "modbus/send_log.h"

namespace {

constexpr uint8_t kReadCoils = 1;
constexpr uint8_t kReadHoldingRegisters = 3;
constexpr uint8_t kWriteMultipleCoils = 15;
constexpr uint8_t kWriteMultipleRegisters = 16;

// The areas come from the DL06 model: Y0, C0 and CTA0 (V1000).
const uint16_t kOutputsStart = dl06::TypeNamed("Y")->first;
const auto kInputsStart = static_cast<uint16_t>(kOutputsStart - 1);  // read from one coil below, whose bit is not used
// Twenty bits need a 3-byte reply, since (20 + 7) / 8 = 3.
constexpr uint16_t kInputsQuantity = 20;
const uint16_t kControlRelaysStart = dl06::TypeNamed("C")->first;
// Two coil bytes: entries 1 to 16 of Outputs or ControlRelays.
constexpr uint16_t kCoilsWritten = 16;
const uint16_t kCountersStart = dl06::TypeNamed("CTA")->first;
// Two frames of 64 cover CTA0 to CTA177, which is 128 words.
constexpr uint16_t kCountersPerFrame = 64;

uint8_t HighByte(uint32_t value) { return static_cast<uint8_t>((value >> 8) & 0xFF); }
uint8_t LowByte(uint32_t value) { return static_cast<uint8_t>(value & 0xFF); }

/// Function code, start and quantity: the first four data bytes of every request.
CommsRow StartRequest(TestData& data, uint8_t functionCode, uint16_t start, uint16_t quantity, int16_t lengthField) {
    CommsRow row = NewRequest(data);
    ModbusTcpFrame& frame = row.OutModbusTcpFrame;
    // The MBAP length field counts the unit identifier, the function code and the data, so a read
    // has 1 + 1 + 4 = 6.
    frame.SetLengthField(lengthField);
    frame.SetFunctionCode(functionCode);
    frame.DataByte(1) = HighByte(start);
    frame.DataByte(2) = LowByte(start);
    frame.DataByte(3) = HighByte(quantity);
    frame.DataByte(4) = LowByte(quantity);
    return row;
}

void EnterRead(TestData& data, uint8_t functionCode, uint16_t start, uint16_t quantity) {
    EnterRequest(data, StartRequest(data, functionCode, start, quantity, 6));
}

/// Entries `first` .. `first`+7 as one coil byte, the first in bit 0.
template <std::size_t N>
uint8_t PackCoils(TestData& data, const OneBased<int32_t, N>& coils, std::size_t first) {
    // The byte is built in data.LvByte as well as returned, so LvByte keeps the last byte packed.
    data.LvByte = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        // Only the low byte of the shifted entry is kept. An entry of 1 sets bit i, and an entry
        // of 0 leaves it clear.
        uint32_t shifted = static_cast<uint32_t>(coils[first + i]) << i;
        data.LvByte = static_cast<uint8_t>(data.LvByte | LowByte(shifted));
    }
    return data.LvByte;
}

template <std::size_t N>
void EnterCoilWrite(TestData& data, uint16_t start, const OneBased<int32_t, N>& coils) {
    // The length of 9 is the unit, the function, the start (2), the quantity (2), the byte count
    // and two coil bytes.
    CommsRow row = StartRequest(data, kWriteMultipleCoils, start, kCoilsWritten, 9);
    ModbusTcpFrame& frame = row.OutModbusTcpFrame;
    frame.DataByte(5) = 2;
    // Entries 1 to 8 fill the first byte and entries 9 to 16 the second, with the lower entry in
    // the lower bit.
    frame.DataByte(6) = PackCoils(data, coils, 1);
    frame.DataByte(7) = PackCoils(data, coils, 9);
    EnterRequest(data, row);
}

/// Write multiple registers: each value as packed BCD of its lowest four digits.
void EnterRegisterWrite(TestData& data, uint16_t start, std::span<const int32_t> values) {
    auto quantity = static_cast<uint16_t>(values.size());
    // The length is 7 for the fixed fields plus the data: one register gives 7 + 2 = 9.
    auto lengthField = static_cast<int16_t>(7 + 2 * quantity);
    CommsRow row = StartRequest(data, kWriteMultipleRegisters, start, quantity, lengthField);
    ModbusTcpFrame& frame = row.OutModbusTcpFrame;
    frame.DataByte(5) = static_cast<uint8_t>(2 * quantity);
    for (std::size_t k = 0; k < values.size(); ++k) {
        auto bcd = static_cast<uint32_t>(DecToBcd(values[k]));
        // HighByte and LowByte keep the BCD word's lower 16 bits, high byte first.
        frame.DataByte(6 + 2 * k) = HighByte(bcd);
        frame.DataByte(7 + 2 * k) = LowByte(bcd);
    }
    EnterRequest(data, row);
}

void EnterCounterWrite(TestData& data, std::size_t firstEntry) {
    std::array<int32_t, kCountersPerFrame> values{};
    for (std::size_t k = 0; k < values.size(); ++k) values[k] = data.CounterCurrentValues[firstEntry + k];
    // Entries are numbered from 1, so entry 1 goes to kCountersStart and entry 65 starts the
    // second frame at kCountersStart + 64.
    auto start = static_cast<uint16_t>(kCountersStart + firstEntry - 1);
    EnterRegisterWrite(data, start, values);
}

}  // namespace

void rRequestInputs(TestData& data) { EnterRead(data, kReadCoils, kInputsStart, kInputsQuantity); }

void rSendOutputs(TestData& data) { EnterCoilWrite(data, kOutputsStart, data.Outputs); }

void rSendControlRelays(TestData& data) { EnterCoilWrite(data, kControlRelaysStart, data.ControlRelays); }

void rRequestAllCounters(TestData& data) {
    // These are two separate transactions, because 128 registers exceed the 125 one read may
    // carry.
    EnterRead(data, kReadHoldingRegisters, kCountersStart, kCountersPerFrame);
    EnterRead(data, kReadHoldingRegisters, kCountersStart + kCountersPerFrame, kCountersPerFrame);
}

void rSendAllCounters(TestData& data) {
    // Entries 1 to 64 go first, then entries 65 to 128 of CounterCurrentValues.
    EnterCounterWrite(data, 1);
    EnterCounterWrite(data, 1 + kCountersPerFrame);
}

// VMemAddr's 16-bit pattern is used directly as the register address.
void rRequestVMem(TestData& data) { EnterRead(data, kReadHoldingRegisters, static_cast<uint16_t>(data.VMemAddr), 1); }

void rSendVMem(TestData& data) {
    int32_t value = data.VMemValue;
    // One value goes as a one-element span, so even a single word goes out with function 16.
    EnterRegisterWrite(data, static_cast<uint16_t>(data.VMemAddr), std::span(&value, 1));
}

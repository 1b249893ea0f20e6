// The Watch sheet's rows: any DL06 references in the views the command line
// reads, polled and written through the window's send log. Its requests carry
// kWatchOwner, so their replies fill only the sheet's rows, never the tabs.
//
// Reads of all rows are planned into as few requests as the protocol allows.
// A bit of a word (B2000.3) is written in two steps: a read of the word, then
// the write of the changed word.
//
// Window thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "modbus/dl06_reference.h"
#include "modbus/request_plan.h"
#include "modbus/test_data.h"

namespace window {

/// Rows the sheet holds at most (all of V memory is 17056 words).
inline constexpr std::size_t kMostWatchRows = 2000;
/// Said in a row's Status while its write waits for the controller.
inline constexpr std::string_view kWriting = "writing";
/// How long "written hh:mm:ss" or a write's failure stays in Status, hundredths.
inline constexpr int32_t kWriteNoteShown = 1000;

/// How far back a trend reaches, hundredths; and the longest gap between two
/// samples of a value that stays the same.
inline constexpr int64_t kTrendSpan = 60000;
inline constexpr int64_t kTrendQuietGap = 100;

/// One value of a row's trend: when it was read (clock ticks and time of day) and the value.
struct TrendPoint {
    int64_t ticks = 0;
    int32_t timeOfDay = 0;
    double value = 0;
};

struct WatchRow {
    dl06::Reference reference;
    uint32_t id = 0;              ///< stays the row's while rows come and go
    std::vector<uint16_t> words;  ///< as last read; empty before the first reply
    std::string value;            ///< in the row's view; "" when there is none
    std::string raw;              ///< "0x03E8", a pair "0xF5C3 0x4048", a bit "1"
    std::string updated;          ///< hh:mm:ss.cc of the last reply read
    std::string readStatus;       ///< "ok", "not BCD" or an exception's name
    int32_t waitingSince = 0;     ///< time of day its read went in unanswered; 0 = none waits
    bool writing = false;         ///< a write waits for the controller
    std::string writeNote;        ///< "written hh:mm:ss" or why a write failed
    int32_t writeNoteAt = 0;      ///< time of day of writeNote
    /// Its numbers over the last kTrendSpan: a sample when the value changes,
    /// and at least every kTrendQuietGap, so memory stays bounded.
    std::deque<TrendPoint> trend;

    bool ReadOnly() const { return reference.table == dl06::Table::DiscreteInputs; }
    bool IsBit() const { return reference.view == dl06::View::Bit || reference.view == dl06::View::WordBit; }
};

class WatchSheet {
public:
    /// Adds one row per reference `text` names. False, with `error` in the
    /// command line's words and no row added, when it names none.
    bool Add(std::string_view text, std::string& error);
    /// Removes the rows at `indexes` (any order).
    void Remove(std::vector<std::size_t> indexes);
    const std::vector<WatchRow>& Rows() const { return rows_; }
    /// Each row's reference as it was typed back ("V2000:real"), for the settings file.
    std::vector<std::string> References() const;
    /// Replaces the rows by `references`; a reference no longer understood is left out.
    void SetReferences(const std::vector<std::string>& references);

    /// Enters the reads of every row into the send log; a read still waiting
    /// there is not entered twice. `now` is the time of day.
    void RequestAll(TestData& data, int32_t now);
    /// Writes `text` in the view of row `index`. False, with `error` (also
    /// shown in the row), when the row is read-only or the view refuses the
    /// value: nothing is entered then.
    bool Write(TestData& data, std::size_t index, std::string_view text, int32_t now, std::string& error);
    /// Writes the other value of a bit row (a bit of a word reads the word first).
    bool Toggle(TestData& data, std::size_t index, int32_t now, std::string& error);
    /// Takes the reply in `row` (a send-log row of kWatchOwner, reply well-formed).
    /// Leaves the send log alone: reply processing holds a place in it. A
    /// request that must follow (the write of a bit's word) waits for EnterFollowing.
    void TookReply(const CommsRow& row, int32_t now);
    /// Enters the requests that replies taken since the last call asked for.
    void EnterFollowing(TestData& data, int32_t now);

    /// Forgets its requests that no longer wait in the send log (Clear removed
    /// them): a row whose write was among them stops saying "writing".
    void Forget(const TestData& data);

    /// What the row's Status cell says at time of day `now`.
    std::string Status(const WatchRow& row, int32_t now) const;

    /// The trends of the rows at `indexes` as CSV: time, reference, value.
    std::string TrendCsv(const std::vector<std::size_t>& indexes) const;
    /// Counts the replies taken: a trend drawn from an older count is out of date.
    uint64_t Changes() const { return changes_; }

    int32_t PollWatch = 0;  ///< the Config tab's "Poll Watch": the send-all pass requests the sheet

private:
    enum class Step { Read, Write, ReadForBit };
    struct Pending {
        Step step = Step::Read;
        dl06::Request request;
        uint32_t rowId = 0;
        std::optional<uint16_t> bit;  // ReadForBit: the value to set; none = toggle
    };
    uint16_t Enter(TestData& data, const dl06::Request& request);
    WatchRow* RowWithId(uint32_t id);
    void TookRead(const dl06::Request& request, std::span<const uint16_t> values, int32_t now);
    bool WriteWords(TestData& data, WatchRow& row, const std::vector<uint16_t>& words, int32_t now);
    void WriteBit(TestData& data, WatchRow& row, std::optional<uint16_t> bit, int32_t now);

    std::vector<WatchRow> rows_;
    uint32_t nextId_ = 1;
    uint64_t changes_ = 0;
    std::map<uint16_t, std::vector<Pending>> pending_;      // by transaction identifier
    std::vector<std::pair<uint32_t, uint16_t>> following_;  // row id and the word to write
};

}  // namespace window

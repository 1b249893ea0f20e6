/*
 * Keeps the Watch sheet's rows and carries them to and from the send log. RequestAll plans reads
 * of every row, and WriteWords and WriteBit plan writes. Enter puts each request in the send log
 * under kWatchOwner, or reuses an identical one still waiting. pending_ remembers, by transaction
 * identifier, which steps each reply must finish. TookReply fills rows from reads, closes writes,
 * or for a bit of a word queues the changed word in following_ for EnterFollowing to enter later.
 * Forget runs first in RequestAll so pending_ only names requests still waiting.
 */
#include "window/watch_sheet.h"

#include <algorithm>
#include <set>
#include <sstream>
#include <utility>

#include "modbus/exception_names.h"
#include "modbus/send_log.h"
#include "modbus/value_view.h"
#include "platform/clock.h"

namespace window {
namespace {

/// The request's PDU as a send-log row of the Watch sheet.
CommsRow WatchRequestRow(TestData& data, const dl06::Request& request) {
    CommsRow row = NewRequest(data);
    row.Owner = kWatchOwner;
    const std::vector<uint8_t> pdu = request.Pdu();
    ModbusTcpFrame& frame = row.OutModbusTcpFrame;
    // The length field counts the unit identifier plus the PDU: a read PDU of 5 bytes (function
    // code, two-byte start, two-byte quantity) gives 6.
    frame.SetLengthField(static_cast<int16_t>(pdu.size() + 1));  // unit identifier and PDU
    frame.SetFunctionCode(pdu[0]);
    // The function code has its own field, so only the bytes after it go into the data area.
    std::copy(pdu.begin() + 1, pdu.end(), frame.DataBytes().begin());
    return row;
}

/// The reply's PDU: function code and data.
std::span<const uint8_t> ReplyPdu(const CommsRow& row) {
    const ModbusTcpFrame& reply = row.InModbusTcpFrame;
    // Dropping the unit identifier from the length field gives the PDU size, and a zero or
    // negative length field gives 0. Example: a length field of 7 gives a 6-byte PDU, which is a
    // function code, a byte count and two words.
    const auto length = static_cast<std::size_t>(std::max<int16_t>(reply.LengthField(), 1)) - 1;
    // The span starts one byte before the data, at the function code, and is capped at kDataSize +
    // 1 so that no length field can reach past the frame.
    return reply.Bytes().subspan(ModbusTcpFrame::kDataOffset - 1, std::min(length, ModbusTcpFrame::kDataSize + 1));
}

void AddToTrend(std::deque<TrendPoint>& trend, double value, int64_t ticks, int32_t now) {
    // A sample is added when the trend is empty, when the value changed, or after kTrendQuietGap
    // ticks. Example: value 5 kept at 1000, again 5 at 1050 is skipped, and 5 at 1100 is added.
    if (trend.empty() || trend.back().value != value || ticks - trend.back().ticks >= kTrendQuietGap)
        trend.push_back({ticks, now, value});
    while (!trend.empty() && trend.front().ticks < ticks - kTrendSpan) trend.pop_front();
}

// Keeps the first eight characters of the sent-time text, the hh:mm:ss part without hundredths.
std::string WrittenNote(int32_t now) { return "written " + SentTimeText(now).substr(0, 8); }

dl06::Request ReadOf(const dl06::Reference& reference) {
    // One item for every word the reference spans; the first request the planner makes of them is
    // used.
    std::vector<dl06::Item> items;
    for (uint16_t k = 0; k < reference.words; ++k)
        items.push_back({reference.table, static_cast<uint16_t>(reference.address + k), 0, reference.name});
    return dl06::PlanReads(items).front();
}

}  // namespace

bool WatchSheet::Add(std::string_view text, std::string& error) {
    // The whole text is parsed before anything is added, so a bad reference adds nothing.
    auto references = dl06::ParseReferences(text, error);
    if (!references) return false;
    // The limit is checked for the whole list at once: with 1999 rows, two more references are
    // refused and none is added.
    if (rows_.size() + references->size() > kMostWatchRows) {
        error = "the Watch sheet holds at most " + std::to_string(kMostWatchRows) + " rows";
        return false;
    }
    for (dl06::Reference& reference : *references) {
        WatchRow row;
        row.reference = std::move(reference);
        // Ids come from a counter that is never reset, so a pending step for a deleted row cannot
        // match a row added later.
        row.id = nextId_++;
        rows_.push_back(std::move(row));
    }
    return true;
}

void WatchSheet::Remove(std::vector<std::size_t> indexes) {
    // Indexes are erased from the highest down, so each erase leaves the lower indexes still to
    // erase in place; out-of-range indexes are skipped.
    std::ranges::sort(indexes, std::greater<>());
    for (std::size_t index : indexes)
        if (index < rows_.size()) rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(index));
}

std::vector<std::string> WatchSheet::References() const {
    std::vector<std::string> names;
    for (const WatchRow& row : rows_) names.push_back(row.reference.name);
    return names;
}

void WatchSheet::SetReferences(const std::vector<std::string>& references) {
    // References that no longer parse, or that pass kMostWatchRows, are dropped silently because
    // the error is discarded; ids go on from nextId_.
    rows_.clear();
    std::string error;
    for (const std::string& reference : references) Add(reference, error);
}

uint16_t WatchSheet::Enter(TestData& data, const dl06::Request& request) {
    const CommsRow row = WatchRequestRow(data, request);
    // A newly entered request may reuse an identifier from earlier, so any steps left under it are
    // erased before the caller appends its own.
    if (EnterRequest(data, row)) {
        // An identifier handed out again (after Clear or a wrap) starts with nothing remembered.
        pending_.erase(row.OutModbusTcpFrame.TransactionIdentifier());
        return row.OutModbusTcpFrame.TransactionIdentifier();
    }
    // The same request waits already: its reply serves this one too.
    const auto waiting = std::ranges::find_if(data.QComms, [&](const CommsRow& other) {
        return other.Recieved == 0 && other.Owner == kWatchOwner &&
               std::ranges::equal(other.OutKeyDataBytes(), row.OutKeyDataBytes());
    });
    return waiting->OutModbusTcpFrame.TransactionIdentifier();
}

// Requests that Clear removed will never be answered to the sheet.
void WatchSheet::Forget(const TestData& data) {
    // Identifiers of the sheet's requests still unanswered in the send log; pending entries under
    // any other identifier are dropped.
    std::set<uint16_t> waiting;
    for (const CommsRow& row : data.QComms)
        if (row.Owner == kWatchOwner && row.Recieved == 0)
            waiting.insert(row.OutModbusTcpFrame.TransactionIdentifier());
    std::erase_if(pending_, [&](const auto& entry) { return !waiting.contains(entry.first); });
    std::set<uint32_t> writing;
    for (const auto& [identifier, steps] : pending_)
        for (const Pending& step : steps)
            if (step.step != Step::Read) writing.insert(step.rowId);
    for (WatchRow& row : rows_) row.writing = row.writing && writing.contains(row.id);
}

void WatchSheet::RequestAll(TestData& data, int32_t now) {
    // Forget comes first so that stale pending entries are gone before new requests may reuse
    // their identifiers.
    Forget(data);
    std::vector<dl06::Item> items;
    for (WatchRow& row : rows_) {
        for (uint16_t k = 0; k < row.reference.words; ++k)
            items.push_back(
                {row.reference.table, static_cast<uint16_t>(row.reference.address + k), 0, row.reference.name});
        // waitingSince is only set when it is zero, so "waiting n s" counts from the first
        // unanswered read and not from each poll.
        if (row.waitingSince == 0) row.waitingSince = now;
    }
    // Items from all rows are planned together, so adjacent addresses in one table can share a
    // request.
    for (const dl06::Request& request : dl06::PlanReads(items)) {
        std::vector<Pending>& steps = pending_[Enter(data, request)];
        // A read still waiting is answered once: it is remembered once.
        if (std::ranges::none_of(steps, [](const Pending& step) { return step.step == Step::Read; }))
            steps.push_back({Step::Read, request, 0, std::nullopt});
    }
}

WatchRow* WatchSheet::RowWithId(uint32_t id) {
    // A linear search by id; nullptr once the row has been removed.
    auto found = std::ranges::find(rows_, id, &WatchRow::id);
    return found == rows_.end() ? nullptr : &*found;
}

bool WatchSheet::Write(TestData& data, std::size_t index, std::string_view text, int32_t now, std::string& error) {
    if (index >= rows_.size()) return false;
    WatchRow& row = rows_[index];
    std::vector<uint16_t> words;
    // Discrete inputs cannot be written, so the refusal goes into the row's writeNote like an
    // encoding error.
    if (row.ReadOnly()) {
        error = row.reference.name + ": an input bit cannot be written";
    } else if (dl06::EncodeValue(row.reference, text, words, error)) {
        // For a bit of a word the encoded value's first word is the bit to set; the word itself is
        // written only after it is read.
        if (row.reference.view == dl06::View::WordBit) {
            WriteBit(data, row, words.front(), now);
            return true;
        }
        return WriteWords(data, row, words, now);
    }
    row.writeNote = error;
    row.writeNoteAt = now;
    return false;
}

// Toggle asks no value of a bit of a word: nullopt tells the ReadForBit step to invert whatever
// the word holds.
bool WatchSheet::Toggle(TestData& data, std::size_t index, int32_t now, std::string& error) {
    if (index >= rows_.size()) return false;
    WatchRow& row = rows_[index];
    if (!row.IsBit()) {
        error = row.reference.name + ": only a bit is toggled";
        return false;
    }
    if (row.reference.view == dl06::View::WordBit) {
        WriteBit(data, row, std::nullopt, now);
        return true;
    }
    if (row.words.empty()) {
        error = row.reference.name + ": not read yet, so there is nothing to toggle";
        return false;
    }
    // A plain bit needs a value already read: nonzero writes "0", zero writes "1", both through
    // Write's checks.
    return Write(data, index, row.words.front() != 0 ? "0" : "1", now, error);
}

bool WatchSheet::WriteWords(TestData& data, WatchRow& row, const std::vector<uint16_t>& words, int32_t now) {
    std::vector<dl06::Item> items;
    for (std::size_t k = 0; k < words.size(); ++k)
        items.push_back(
            {row.reference.table, static_cast<uint16_t>(row.reference.address + k), words[k], row.reference.name});
    // Words go to consecutive addresses from the reference's address; the planner may split them,
    // and each request gets its own Write step for the row.
    for (const dl06::Request& request : dl06::PlanWrites(items))
        pending_[Enter(data, request)].push_back({Step::Write, request, row.id, std::nullopt});
    row.writing = true;
    row.writeNote.clear();
    row.writeNoteAt = now;
    return true;
}

void WatchSheet::WriteBit(TestData& data, WatchRow& row, std::optional<uint16_t> bit, int32_t now) {
    const dl06::Request read = ReadOf(row.reference);
    // The word is read first and its step keeps the bit value or nullopt; the write follows from
    // TookReply through following_.
    pending_[Enter(data, read)].push_back({Step::ReadForBit, read, row.id, bit});
    row.writing = true;
    row.writeNote.clear();
    row.writeNoteAt = now;
}

void WatchSheet::TookReply(const CommsRow& row, int32_t now) {
    auto found = pending_.find(row.OutModbusTcpFrame.TransactionIdentifier());
    // Only replies whose identifier has pending steps are taken; others are ignored.
    if (found == pending_.end()) return;
    const uint8_t function = row.InModbusTcpFrame.FunctionCode();
    const bool exception = modbus::IsExceptionFunction(function);
    const std::string exceptionName =
        exception ? std::string(modbus::ExceptionName(row.InModbusTcpFrame.DataByte(1))) : std::string();
    // An exception leaves the request waiting in the send log: it stays ours.
    std::vector<Pending> steps = exception ? found->second : std::move(found->second);
    if (!exception) pending_.erase(found);
    for (const Pending& step : steps) {
        WatchRow* target = RowWithId(step.rowId);
        if (step.step == Step::Read) {
            if (exception) {
                for (WatchRow& each : rows_) {
                    const auto& reference = each.reference;
                    // A refused read marks every row inside the request's address range with the
                    // exception name and stops its waiting.
                    if (reference.table == step.request.table && reference.address >= step.request.start &&
                        reference.address < step.request.start + step.request.quantity) {
                        each.readStatus = exceptionName;
                        each.waitingSince = 0;
                    }
                }
                continue;
            }
            std::string error;
            // A reply that ReadValues cannot decode leaves the rows as they were.
            if (auto values = dl06::ReadValues(step.request, ReplyPdu(row), error))
                TookRead(step.request, *values, now);
            continue;
        }
        if (target == nullptr) continue;  // the row was deleted meanwhile
        if (exception) {
            target->writing = false;
            target->writeNote = exceptionName;
            target->writeNoteAt = now;
            // A refused write drops its whole entry, so a later reply under that identifier is
            // ignored.
            if (step.step == Step::Write) pending_.erase(row.OutModbusTcpFrame.TransactionIdentifier());
            continue;
        }
        if (step.step == Step::Write) {
            target->writing = false;
            target->writeNote = WrittenNote(now);
            target->writeNoteAt = now;
            continue;
        }
        // The word is read: its changed bit goes back in the same word.
        std::string error;
        auto values = dl06::ReadValues(step.request, ReplyPdu(row), error);
        if (!values) continue;
        // Example: bit 3 gives mask 0x0008; for a toggle of word 0x00F0 the bit is clear, so set
        // is true and 0x00F8 is queued.
        const uint16_t mask = static_cast<uint16_t>(1u << target->reference.bit);
        const uint16_t word = values->front();
        const bool set = step.bit ? *step.bit != 0 : (word & mask) == 0;
        // The word is queued, not entered, because TookReply must leave the send log alone.
        following_.emplace_back(target->id, static_cast<uint16_t>(set ? word | mask : word & ~mask));
    }
}

void WatchSheet::EnterFollowing(TestData& data, int32_t now) {
    // std::exchange empties following_ before entering, so each queued word is written once; rows
    // deleted meanwhile are skipped.
    for (const auto& [id, word] : std::exchange(following_, {}))
        if (WatchRow* row = RowWithId(id)) WriteWords(data, *row, {word}, now);
}

void WatchSheet::TookRead(const dl06::Request& request, std::span<const uint16_t> values, int32_t now) {
    // One time text and one tick count stamp every row this reply fills.
    const std::string updated = SentTimeText(now);
    const int64_t ticks = platform::TheClock().Ticks();
    for (WatchRow& row : rows_) {
        const dl06::Reference& reference = row.reference;
        // A row is filled only when all its words lie inside the request. Example: start 2000,
        // quantity 4; a two-word row at 2002 takes values 2 and 3, and one at 2003 is skipped
        // since 2005 > 2004.
        if (reference.table != request.table || reference.address < request.start ||
            reference.address + reference.words > request.start + request.quantity)
            continue;
        const auto first = static_cast<std::size_t>(reference.address - request.start);
        row.words.assign(values.begin() + static_cast<std::ptrdiff_t>(first),
                         values.begin() + static_cast<std::ptrdiff_t>(first + reference.words));
        std::string error;
        auto value = dl06::ShowValue(reference, row.words, error);  // a bit of a word: the view takes the word
        row.value = value.value_or("");
        row.readStatus = value ? "ok" : error;
        // A bit table shows its word as a plain number, and other tables show their raw words.
        row.raw = dl06::IsBitTable(reference.table) ? std::to_string(row.words.front()) : dl06::RawWords(row.words);
        row.updated = updated;
        row.waitingSince = 0;
        if (auto number = dl06::NumberValue(reference, row.words)) AddToTrend(row.trend, *number, ticks, now);
    }
    // Counted once per reply, even when no row matched, so a drawn trend can compare its count
    // with Changes().
    ++changes_;
}

std::string WatchSheet::TrendCsv(const std::vector<std::size_t>& indexes) const {
    // Rows are written in the order of `indexes`, each row's points oldest first; out-of-range
    // indexes are skipped and values use the stream's default format.
    std::string csv = "time,reference,value\n";
    for (std::size_t index : indexes) {
        if (index >= rows_.size()) continue;
        for (const TrendPoint& point : rows_[index].trend) {
            std::ostringstream value;
            value << point.value;
            csv += SentTimeText(point.timeOfDay) + "," + rows_[index].reference.name + "," + value.str() + "\n";
        }
    }
    return csv;
}

std::string WatchSheet::Status(const WatchRow& row, int32_t now) const {
    // Priority: a waiting write first, then a note younger than kWriteNoteShown, then a wait of at
    // least one second, then the last read status.
    if (row.writing) return std::string(kWriting);
    if (!row.writeNote.empty() && HundredthsSince(row.writeNoteAt, now) < kWriteNoteShown) return row.writeNote;
    if (row.waitingSince != 0) {
        // Whole seconds from hundredths: 150 hundredths waited shows "waiting 1 s", and 99 shows
        // the read status instead.
        const int32_t seconds = HundredthsSince(row.waitingSince, now) / 100;
        if (seconds >= 1) return "waiting " + std::to_string(seconds) + " s";
    }
    return row.readStatus;
}

}  // namespace window

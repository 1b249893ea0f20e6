/*
 * Runs one parsed command against the controller and returns its exit status. RunCommandLine
 * parses the options and targets. Run then starts an embedded simulator and a capture file when
 * asked, opens a Session, and hands it to a Job for read, write, check or poll. Each Job method
 * plans transfers of items, runs them through RunTransfer into Outcomes keyed by table and
 * address, turns those into Rows, and prints them with FormatRows. Worst merges the statuses of
 * all steps by rank.
 */
#include "cli/run.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>

#include "app/simulator_option.h"
#include "capture/capturing_connection.h"
#include "cli/options.h"
#include "cli/output.h"
#include "cli/session.h"
#include "cli/targets.h"
#include "cli/transfer.h"
#include "modbus/reconnect_pace.h"
#include "modbus/value_view.h"
#include "platform/clock.h"

namespace cli {
namespace {

/// The addresses a reference covers: its words, or its bit.
std::vector<dl06::Item> ReadItems(const std::vector<Target>& targets) {
    // Each reference gives one item per word, at consecutive addresses from its first. A reference
    // of 2 words at 2000 gives items at 2000 and 2001, each with value 0 since they are only read.
    std::vector<dl06::Item> items;
    for (const Target& target : targets) {
        const dl06::Reference& r = target.reference;
        for (uint16_t k = 0; k < r.words; ++k)
            items.push_back({r.table, static_cast<uint16_t>(r.address + k), 0, r.name});
    }
    return items;
}

/// The reference's words (or bit) from `outcomes`; false with the first error.
bool WordsOf(const dl06::Reference& r, const Outcomes& outcomes, std::vector<uint16_t>& words, std::string& error) {
    words.clear();
    // Every word needs an outcome marked done. A missing entry is reported as "no reply";
    // otherwise the outcome's own error is passed on.
    for (uint16_t k = 0; k < r.words; ++k) {
        const auto found = outcomes.find({r.table, static_cast<uint16_t>(r.address + k)});
        if (found == outcomes.end() || !found->second.done) {
            error = found == outcomes.end() ? "no reply" : found->second.error;
            return false;
        }
        words.push_back(found->second.value);
    }
    return true;
}

/// A row for a reference read: its value, or why it has none.
Row ReadRow(const dl06::Reference& r, const Outcomes& outcomes) {
    Row row;
    row.ref = r.name;
    row.address = r.address;
    row.numeric = dl06::IsNumeric(r.view);
    std::vector<uint16_t> words;
    if (!WordsOf(r, outcomes, words, row.error)) return row;
    // Bit tables show no raw words. ShowValue can still fail, for example on a word that is not
    // BCD; then it leaves the value empty and sets the error.
    if (!dl06::IsBitTable(r.table)) row.raw = dl06::RawWords(words);
    row.value = dl06::ShowValue(r, words, row.error);
    return row;
}

/// The value a write sends, as its view shows it (a word that is no value of
/// its view as the raw word).
void WrittenValue(const Target& target, Row& row) {
    const dl06::Reference& r = target.reference;
    std::string error;
    // A bit, including a bit of a word, shows as 1 or 0 from the first word. When ShowValue fails,
    // the raw words are shown, marked non-numeric so that JSON quotes them.
    if (r.view == dl06::View::Bit || r.view == dl06::View::WordBit) {
        row.value = target.words[0] != 0 ? "1" : "0";
    } else if (auto shown = dl06::ShowValue(r, target.words, error)) {
        row.value = *shown;
        row.numeric = dl06::IsNumeric(r.view);
    } else {
        row.value = dl06::RawWords(target.words);
        row.numeric = false;
    }
}

/// After a failed write of the output, with errno saying why.
void SayOutputLost(TextOut& err) {
    err << std::string(kProgramPrefix) + "the output could not be written: " + std::strerror(errno) + "\n";
}

class Job {
public:
    Job(Session& session, const Options& options, const std::vector<Target>& targets, TextOut& out, TextOut& err)
        : session_(session), options_(options), targets_(targets), out_(out), err_(err) {}

    int Read();
    int Write();
    int Check();
    int Poll();

private:
    /// Writes `text` to the output; false, with a message, when it cannot.
    bool Emit(const std::string& text);

    Session& session_;
    const Options& options_;
    const std::vector<Target>& targets_;
    TextOut& out_;
    TextOut& err_;
};

bool Job::Emit(const std::string& text) {
    // Output is flushed on every emit, so a closed pipe is found at once and a poll stops instead
    // of running on with its output lost.
    if ((out_ << text).Flush()) return true;
    SayOutputLost(err_);
    return false;
}

int Job::Read() {
    Outcomes outcomes;
    const int status = RunTransfer(session_, PlanTransfer(ReadItems(targets_), false), outcomes, err_);
    std::vector<Row> rows;
    for (const Target& target : targets_) rows.push_back(ReadRow(target.reference, outcomes));
    return Emit(FormatRows(rows, RowKind::Read, options_.format)) ? status : Worst(status, kExitOutput);
}

int Job::Write() {
    // A bit of a word: the word is read first, the bit changed, the word written back.
    std::vector<dl06::Item> wordsOfBits;
    for (const Target& target : targets_)
        if (target.reference.view == dl06::View::WordBit)
            wordsOfBits.push_back({target.reference.table, target.reference.address, 0, target.reference.name});
    // The read comes first only when some target is a bit of a word; otherwise the status starts
    // at kExitDone.
    Outcomes before;
    int status =
        wordsOfBits.empty() ? kExitDone : RunTransfer(session_, PlanTransfer(wordsOfBits, false), before, err_);

    std::map<uint16_t, uint16_t> words;  // V words as this command leaves them, for the next bit of one
    std::vector<dl06::Item> items;
    std::vector<std::string> unwritten(targets_.size());
    for (std::size_t i = 0; i < targets_.size(); ++i) {
        const dl06::Reference& r = targets_[i].reference;
        // Bits of one word build on each other within a single command. The first bit starts from
        // the word read before, and later bits from the word as already changed. Setting bits 0
        // and 3 of a word that reads 0 sends 0x0001, then 0x0009.
        if (r.view == dl06::View::WordBit) {
            auto word = words.find(r.address);
            if (word == words.end()) {
                const Outcome& read = before[{r.table, r.address}];
                // When the word could not be read, no item is sent for this bit, and its row gets
                // the message instead.
                if (!read.done) {
                    unwritten[i] = "not written: its word could not be read (" + read.error + ")";
                    continue;
                }
                word = words.emplace(r.address, read.value).first;
            }
            const auto mask = static_cast<uint16_t>(1u << r.bit);
            word->second =
                static_cast<uint16_t>(targets_[i].words[0] != 0 ? word->second | mask : word->second & ~mask);
            items.push_back({r.table, r.address, word->second, r.name});
            continue;
        }
        for (uint16_t k = 0; k < r.words; ++k) {
            const auto address = static_cast<uint16_t>(r.address + k);
            items.push_back({r.table, address, targets_[i].words[k], r.name});
            // Whole-word writes to holding registers are recorded too, so a later bit of the same
            // address starts from the value this command writes.
            if (r.table == dl06::Table::HoldingRegisters) words[address] = targets_[i].words[k];
        }
    }
    Outcomes written;
    // All writes go out in one planned transfer, after the reads. With verify, every target is
    // then read again.
    status = Worst(status, RunTransfer(session_, PlanTransfer(items, true), written, err_));
    Outcomes back;
    if (options_.verify)
        status = Worst(status, RunTransfer(session_, PlanTransfer(ReadItems(targets_), false), back, err_));

    std::vector<Row> rows;
    for (std::size_t i = 0; i < targets_.size(); ++i) {
        const Target& target = targets_[i];
        const dl06::Reference& r = target.reference;
        Row row;
        row.ref = r.name;
        row.address = r.address;
        WrittenValue(target, row);
        std::vector<uint16_t> sent;
        if (!unwritten[i].empty()) {
            row.error = unwritten[i];
        } else if (WordsOf(r, written, sent, row.error)) {
            row.result = "written";
        }
        // Only written rows are verified. A bit of a word compares just that bit of the word read
        // back; other views compare all the words.
        if (options_.verify && row.error.empty()) {
            std::vector<uint16_t> read;
            if (!WordsOf(r, back, read, row.error)) {
                row.error = "written, but not read back: " + row.error;
            } else if (r.view == dl06::View::WordBit ? ((read[0] >> r.bit) & 1) != target.words[0]
                                                     : read != target.words) {
                std::string why;
                // The value read back is shown as its view shows it, or as raw words when
                // ShowValue fails. Any mismatch raises the status to kExitDiffers.
                row.error = "reads back " + dl06::ShowValue(r, read, why).value_or(dl06::RawWords(read));
                status = Worst(status, kExitDiffers);
            } else {
                row.result = "verified";
            }
        }
        rows.push_back(std::move(row));
    }
    return Emit(FormatRows(rows, RowKind::Write, options_.format)) ? status : Worst(status, kExitOutput);
}

int Job::Check() {
    Outcomes outcomes;
    int status = RunTransfer(session_, PlanTransfer(ReadItems(targets_), false), outcomes, err_);
    std::vector<Row> rows;
    for (const Target& target : targets_) {
        // ReadRow fills in value, raw and error; the words are fetched again here only to test the
        // expectation. A row that could not be read stays not ok but does not add kExitDiffers.
        Row row = ReadRow(target.reference, outcomes);
        row.expected = target.expected;
        std::vector<uint16_t> words;
        std::string error;
        const bool read = WordsOf(target.reference, outcomes, words, error);
        row.ok = read && Meets(target, words);
        if (read && !row.ok) status = Worst(status, kExitDiffers);
        rows.push_back(std::move(row));
    }
    return Emit(FormatRows(rows, RowKind::Check, options_.format)) ? status : Worst(status, kExitOutput);
}

int64_t WallMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int Job::Poll() {
    const Transfer transfer = PlanTransfer(ReadItems(targets_), false);
    ReconnectPace pace;
    int status = kExitDone;
    Outcomes outcomes;
    // Without a count, the loop runs until it is interrupted or the output fails. A count of 0
    // prints nothing and returns kExitDone.
    for (int64_t n = 0; !options_.count || n < *options_.count; ++n) {
        // The pause comes before every poll but the first, and Interrupted is checked right after
        // it.
        if (n > 0) session_.Idle(std::chrono::milliseconds(options_.intervalMs));
        if (Interrupted()) break;
        const std::string time = IsoLocalTime(WallMilliseconds());
        int once = kExitDone;
        const int64_t now = platform::TheClock().Ticks();
        // While the connection is closed and the pace says to wait, no request is sent. Every item
        // gets the failure and the wait as its error, so rows still print each round and that
        // round counts as no reply.
        if (!session_.Open() && !pace.MayOpen(now)) {
            // Waiting out a failure: the controller's connection slots are not hammered.
            const std::string why =
                session_.Failure() + "; next try in " + std::to_string(pace.SecondsToWait(now)) + " s";
            outcomes.clear();
            for (const auto& item : transfer.items) outcomes[{item.table, item.address}] = {false, 0, why};
            once = kExitNoReply;
        } else {
            once = RunTransfer(session_, transfer, outcomes, err_);
            // A round with no reply drops the connection and records the failure, so ReconnectPace
            // spaces out the next opens; any other status resets the pace. An interrupt during the
            // transfer ends the loop without printing that round.
            if (once == kExitNoReply) {
                if (Interrupted()) break;
                session_.Drop();  // a controller that stopped answering gets a new connection
                pace.Failed(platform::TheClock().Ticks());
            } else {
                pace.Reset();
            }
        }
        status = Worst(status, once);
        std::vector<Row> rows;
        for (const Target& target : targets_) {
            rows.push_back(ReadRow(target.reference, outcomes));
            rows.back().time = time;
        }
        // Each table round gets a blank line before it and its own header. CSV prints its header
        // only on the first round, and JSON prints one array per round.
        if (options_.format == Format::Table && n > 0 && !Emit("\n")) return Worst(status, kExitOutput);
        if (!Emit(FormatRows(rows, RowKind::Read, options_.format, options_.format == Format::Table || n == 0)))
            return Worst(status, kExitOutput);
    }
    return status;
}

int Run(const Options& options, const std::vector<Target>& targets, TextOut& out, TextOut& err) {
    // When a simulator is wanted, the session connects to the simulator's address and port instead
    // of the server options.
    app::EmbeddedSimulator simulator;
    SessionSettings settings{options.server, options.port, options.timeoutMs, options.retries, options.unit};
    if (options.simulator.wanted) {
        std::string message;
        if (!simulator.Start(options.simulator, message)) {
            err << message << "\n";
            return kExitNoReply;
        }
        settings.server = simulator.Server().server;
        settings.port = simulator.Server().port;
    }
    std::unique_ptr<capture::TcpCapture> capture;
    Session::ConnectionMaker maker;
    if (!options.capture.empty()) {
        std::string error;
        capture = capture::TcpCapture::Create(options.capture, error);
        if (!capture) {
            err << kProgramPrefix << error << "\n";
            return kExitOutput;
        }
        // The maker holds the capture by reference. The session lives in the inner scope below, so
        // the capture outlives every connection the maker creates.
        maker = [&](TestData& data, TestWindowServices& window) {
            return capture::MakeCapturingConnection(data, window, *capture);
        };
    }
    int status = kExitDone;
    {
        Session session(settings, maker);
        Job command(session, options, targets, out, err);
        switch (options.command) {
            case cli::Command::Write:
                status = command.Write();
                break;
            case cli::Command::Check:
                status = command.Check();
                break;
            case cli::Command::Poll:
                status = command.Poll();
                break;
            default:
                status = command.Read();
                break;
        }
    }
    // Capture errors are checked only after the session's scope has ended.
    if (capture && !capture->Error().empty()) {
        err << kProgramPrefix << "the capture file could not be written: " << capture->Error() << "\n";
        status = Worst(status, kExitOutput);
    }
    return status;
}

}  // namespace

int Worst(int a, int b) {
    // Statuses rank by their place in this list, not by their number: the first listed status that
    // either argument holds wins. So Worst(kExitDone, kExitDiffers) gives kExitDiffers, and only
    // when neither is listed does the larger number win.
    static constexpr std::array<int, 6> kFirstWins{kExitUsage,     kExitOutput,  kExitNoReply,
                                                   kExitException, kExitDiffers, kExitDone};
    for (int status : kFirstWins)
        if (a == status || b == status) return status;
    return std::max(a, b);
}

int RunCommandLine(const std::vector<std::string>& arguments, TextOut& out, TextOut& err) {
    std::string error;
    const std::optional<Options> options = ParseOptions(arguments, error);
    std::vector<Target> targets;
    // Help and version print before any target is parsed or any connection is made. A failed flush
    // turns into the output status.
    if (options && (options->command == cli::Command::Help || options->command == cli::Command::Version)) {
        out << (options->command == cli::Command::Help ? HelpText() : "brackwater-cli " BRACKWATER_VERSION "\n");
        if (out.Flush()) return kExitDone;
        SayOutputLost(err);
        return kExitOutput;
    }
    // A parse error and a bad target both give the usage status, with the message set by whichever
    // step failed.
    if (!options || !ParseTargets(*options, targets, error)) {
        err << kProgramPrefix << error << "\nTry 'brackwater-cli --help'.\n";
        return kExitUsage;
    }
    return Run(*options, targets, out, err);
}

}  // namespace cli

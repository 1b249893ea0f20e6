/*
 * Plans a read or write of items into requests, runs them through the session and records an
 * Outcome per address. RunTransfer exchanges the planned requests, then Settle maps each answer
 * onto the items it covers. An exception to a request covering more than one reference name sends
 * those items to a second round, planned one reference at a time and settled without further
 * splitting. A failed exchange is still settled, so requests left NoReply give their items the
 * session's failure words.
 */
#include "cli/transfer.h"

#include <algorithm>

#include "cli/run.h"
#include "modbus/exception_names.h"

namespace cli {
namespace {

/// Most reference names one exception message lists.
constexpr std::size_t kNamesShown = 4;

// An item is covered when it lies in the request's table and in [start, start + quantity): start
// 100, quantity 4 covers 100 to 103.
std::vector<const dl06::Item*> ItemsOf(const dl06::Request& request, const std::vector<dl06::Item>& items) {
    std::vector<const dl06::Item*> covered;
    for (const auto& item : items)
        if (item.table == request.table && item.address >= request.start &&
            item.address < request.start + request.quantity)
            covered.push_back(&item);
    return covered;
}

// Names are kept once each, in first-seen order, since one reference can span several items.
std::vector<std::string> NamesOf(const std::vector<const dl06::Item*>& items) {
    std::vector<std::string> names;
    for (const auto* item : items)
        if (std::ranges::find(names, item->name) == names.end()) names.push_back(item->name);
    return names;
}

std::string Listed(const std::vector<std::string>& names) {
    std::string out;
    // Six names show the first four, then "and 2 more".
    for (std::size_t i = 0; i < names.size() && i < kNamesShown; ++i) out += (i > 0 ? ", " : "") + names[i];
    if (names.size() > kNamesShown) out += " and " + std::to_string(names.size() - kNamesShown) + " more";
    return out;
}

/// Outcomes of one round of requests. Items of a merged request refused with
/// an exception go to `again` when `split`.
int Settle(Session& session, const Transfer& transfer, const std::vector<dl06::Request>& requests,
           const std::vector<Answer>& answers, bool split, Outcomes& outcomes, std::vector<dl06::Item>& again,
           TextOut& err) {
    int status = kExitDone;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const dl06::Request& request = requests[i];
        const Answer& answer = answers[i];
        const auto covered = ItemsOf(request, transfer.items);
        auto fail = [&](const std::string& why) {
            // Outcomes are keyed by table and address, so the second round overwrites the first's
            // entry for the same address.
            for (const auto* item : covered) outcomes[{item->table, item->address}] = {false, 0, why};
        };
        if (answer.kind == Answer::Kind::NoReply) {
            fail(session.Failure().empty() ? "no reply" : session.Failure());
            continue;
        }
        if (answer.kind == Answer::Kind::Exception) {
            const auto names = NamesOf(covered);
            // A request with a single reference name cannot be split further, so its exception is
            // reported at once.
            if (split && names.size() > 1) {
                for (const auto* item : covered) again.push_back(*item);
                continue;
            }
            const std::string why = "exception " + modbus::DescribeException(answer.exception);
            err << Listed(names) << ": " << why << "\n";
            fail(why);
            status = Worst(status, kExitException);
            continue;
        }
        // A write records the values sent; a read replaces them with the decoded reply. Either way
        // the key is start + k for each value.
        std::vector<uint16_t> values = request.values;
        if (!transfer.write) {
            std::string error;
            auto read = dl06::ReadValues(request, answer.pdu, error);
            if (!read) {
                err << kProgramPrefix << error << "\n";
                fail("a malformed reply");
                status = Worst(status, kExitNoReply);
                continue;
            }
            values = std::move(*read);
        }
        for (std::size_t k = 0; k < values.size(); ++k)
            outcomes[{request.table, static_cast<uint16_t>(request.start + k)}] = {true, values[k], {}};
    }
    return status;
}

}  // namespace

Transfer PlanTransfer(std::vector<dl06::Item> items, bool write) {
    Transfer transfer{write, std::move(items), {}};
    transfer.requests = write ? dl06::PlanWrites(transfer.items) : dl06::PlanReads(transfer.items);
    return transfer;
}

int RunTransfer(Session& session, const Transfer& transfer, Outcomes& outcomes, TextOut& err) {
    outcomes.clear();
    std::vector<Answer> answers;
    std::string error;
    int status = kExitDone;
    // Settling goes on after a failed exchange, so every covered item still gets an outcome.
    if (!session.Exchange(transfer.requests, answers, error)) {
        err << kProgramPrefix << error << "\n";
        status = kExitNoReply;
    }
    std::vector<dl06::Item> again;
    status = Worst(status, Settle(session, transfer, transfer.requests, answers, true, outcomes, again, err));
    if (again.empty()) return status;
    // Each reference of a refused merged request on its own.
    std::vector<dl06::Request> parts;
    std::vector<std::string> done;
    for (const auto& item : again) {
        // Each name is planned once, with all of its items from `again` together.
        if (std::ranges::find(done, item.name) != done.end()) continue;
        done.push_back(item.name);
        std::vector<dl06::Item> own;
        std::ranges::copy_if(again, std::back_inserter(own), [&](const auto& i) { return i.name == item.name; });
        auto planned = PlanTransfer(std::move(own), transfer.write).requests;
        parts.insert(parts.end(), planned.begin(), planned.end());
    }
    // `answers` is reused; Exchange resizes it and resets every entry to NoReply before sending.
    if (!session.Exchange(parts, answers, error)) {
        err << kProgramPrefix << error << "\n";
        status = Worst(status, kExitNoReply);
    }
    return Worst(status, Settle(session, transfer, parts, answers, false, outcomes, again, err));
}

}  // namespace cli

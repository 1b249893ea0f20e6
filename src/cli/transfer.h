// One read or write of many DL06 addresses through a session, with an outcome
// for every address: its value (or the value written), or why it has none. A
// merged request that the controller answers with an exception is asked again
// reference by reference, so that one missing address does not take its
// neighbours' values with it, and no message names a range the user did not
// type.
//
// The session's thread only.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "cli/session.h"
#include "cli/text_out.h"
#include "modbus/request_plan.h"

namespace cli {

struct Outcome {
    bool done = false;   ///< read, or written
    uint16_t value = 0;  ///< the value read or written
    std::string error;   ///< when not done: "exception 02 Illegal Data Address", "no reply within 1000 ms"
};
using Outcomes = std::map<std::pair<dl06::Table, uint16_t>, Outcome>;

/// A read or a write, planned once (a poll repeats it).
struct Transfer {
    bool write = false;
    std::vector<dl06::Item> items;
    std::vector<dl06::Request> requests;
};

Transfer PlanTransfer(std::vector<dl06::Item> items, bool write);

/// Runs `transfer`; every address of its items gets an outcome. Messages go
/// to `err`. Gives the exit status earned: 0, 1 (an exception) or 3 (no
/// connection or no reply).
int RunTransfer(Session& session, const Transfer& transfer, Outcomes& outcomes, TextOut& err);

}  // namespace cli

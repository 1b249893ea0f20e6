/*
 * Formats the counters as the status line's one-line summary, reconnects derived by Reconnects.
 */
#include "modbus/traffic_counts.h"

#include <fmt/format.h>

std::string TrafficCounts::Text() const {
    return fmt::format("Sent {}, answered {}, exceptions {}, unanswered {}, reconnects {}", sent, answered, exceptions,
                       unanswered, Reconnects());
}

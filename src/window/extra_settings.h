// The settings file's sections beside [Test]: [Connection] (the reply
// time-out), [Window] (where the window stood and its size) and [Watch] (the
// Watch sheet's references and its Poll Watch box). They are read
// when the window opens and written when it closes, together with [Test],
// which they never touch, nor the framework's [__Dont_Touch_Me__]. A missing
// or damaged key gives its default.
//
// Window thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "window/host.h"

namespace window {

inline constexpr std::string_view kConnectionSection = "Connection";
inline constexpr std::string_view kWindowSection = "Window";
inline constexpr std::string_view kWatchSection = "Watch";
/// Most references [Watch] keeps.
inline constexpr int64_t kMostWatched = 10000;
inline constexpr int32_t kDefaultReplyTimeoutSeconds = 5;
inline constexpr int32_t kLongestReplyTimeoutSeconds = 3600;

struct ExtraSettings {
    /// [Connection] ReplyTimeout: seconds requests may wait with nothing received.
    int32_t replyTimeoutSeconds = kDefaultReplyTimeoutSeconds;
    /// The file held a ReplyTimeout: it is written back. A default never
    /// stored is not written, so a plain run leaves the file as before.
    bool replyTimeoutStored = false;
    /// [Window] X, Y, Width, Height in the desktop's pixels; none on a first run.
    std::optional<Rect> window;
    /// [Watch] Count, Reference1 .. ReferenceN and PollWatch.
    std::vector<std::string> watched{};
    int32_t pollWatch = 0;
    /// The file held [Watch]: it is written back even when the sheet is empty now.
    bool watchStored = false;
};

ExtraSettings ReadExtraSettings(std::string_view file);
/// A failed write is not shown to the user; one trace line says why.
void WriteExtraSettings(const ExtraSettings& settings, std::string_view file);

/// Reads the sections into `settings` and tells `host` where the window stood.
void ReadExtraSettings(ExtraSettings& settings, WindowHost& host, std::string_view file);
/// Takes the window's place from `host`, then writes the sections.
void WriteExtraSettings(ExtraSettings& settings, const WindowHost& host, std::string_view file);

}  // namespace window

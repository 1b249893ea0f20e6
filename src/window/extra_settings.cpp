/*
 * Reads and writes the settings file's [Connection], [Window] and [Watch] sections as one
 * ExtraSettings value. Reading takes each key through ReadSettingNumber or the raw profile string,
 * and writing puts keys back only when the file had them or the run changed them from their
 * defaults. The overloads taking a WindowHost wrap the plain pair: on reading they hand the stored
 * place to the host, and on writing they take the host's current place first.
 */
#include "window/extra_settings.h"

#include <string>

#include "netcore/net_log.h"
#include "platform/profile_file.h"
#include "window/test_settings.h"

namespace window {
namespace {

constexpr int64_t kFarthest = 100000;  // pixels; beyond any desktop
// kMissing lies below both lower bounds used here (-kFarthest and 1), so no value that passes
// ReadSettingNumber's bounds can equal it; it comes back only when the key gives no usable number.
constexpr int64_t kMissing = -kFarthest - 1;

int64_t WindowNumber(std::string_view key, int64_t low, std::string_view file) {
    return ReadSettingNumber(kWindowSection, key, kMissing, low, kFarthest, file);
}

}  // namespace

ExtraSettings ReadExtraSettings(std::string_view file) {
    ExtraSettings settings;
    settings.replyTimeoutSeconds = static_cast<int32_t>(ReadSettingNumber(
        kConnectionSection, "ReplyTimeout", kDefaultReplyTimeoutSeconds, 1, kLongestReplyTimeoutSeconds, file));
    // Checks the raw string, so a present but damaged ReplyTimeout still counts as stored and is
    // written back, as the default it was read as.
    settings.replyTimeoutStored =
        !platform::GetPrivateProfileString(kConnectionSection, "ReplyTimeout", "", file).empty();
    const int64_t x = WindowNumber("X", -kFarthest, file);
    const int64_t y = WindowNumber("Y", -kFarthest, file);
    const int64_t width = WindowNumber("Width", 1, file);
    const int64_t height = WindowNumber("Height", 1, file);
    // All four keys must be usable: X=10, Y=20, Height=300 with no Width leaves `window` empty,
    // and the host keeps its own placement.
    if (x != kMissing && y != kMissing && width != kMissing && height != kMissing)
        settings.window =
            Rect{static_cast<int>(x), static_cast<int>(y), static_cast<int>(width), static_cast<int>(height)};
    // Empty references are skipped, so Count=3 with Reference2 blank reads as two references; they
    // are written back as Reference1, Reference2 and Count=2.
    const int64_t count = ReadSettingNumber(kWatchSection, "Count", 0, 0, kMostWatched, file);
    for (int64_t n = 1; n <= count; ++n) {
        std::string reference =
            platform::GetPrivateProfileString(kWatchSection, "Reference" + std::to_string(n), "", file);
        if (!reference.empty()) settings.watched.push_back(std::move(reference));
    }
    // Any nonzero value that passes the 0..1 bounds becomes exactly 1.
    settings.pollWatch = ReadSettingNumber(kWatchSection, "PollWatch", 0, 0, 1, file) != 0 ? 1 : 0;
    settings.watchStored = !platform::GetPrivateProfileString(kWatchSection, "Count", "", file).empty();
    return settings;
}

void WriteExtraSettings(const ExtraSettings& settings, std::string_view file) {
    std::string failure;
    // Keeps only the first failure's message, so the single trace line names the error that came
    // first.
    const auto write = [&](std::string_view section, std::string_view key, int64_t value) {
        if (!platform::WritePrivateProfileString(section, key, std::to_string(value), file) && failure.empty())
            failure = platform::LastProfileWriteError();
    };
    // Written when the file had the key or the run moved off the default, e.g. a timeout of 10 is
    // written into a file that never had one.
    if (settings.replyTimeoutStored || settings.replyTimeoutSeconds != kDefaultReplyTimeoutSeconds)
        write(kConnectionSection, "ReplyTimeout", settings.replyTimeoutSeconds);
    if (const auto& place = settings.window) {
        write(kWindowSection, "X", place->x);
        write(kWindowSection, "Y", place->y);
        write(kWindowSection, "Width", place->width);
        write(kWindowSection, "Height", place->height);
    }
    // A run that never watched anything leaves the file without [Watch].
    if (settings.watchStored || !settings.watched.empty() || settings.pollWatch != 0) {
        write(kWatchSection, "PollWatch", settings.pollWatch);
        write(kWatchSection, "Count", static_cast<int64_t>(settings.watched.size()));
        for (std::size_t n = 1; n <= settings.watched.size(); ++n)
            if (!platform::WritePrivateProfileString(kWatchSection, "Reference" + std::to_string(n),
                                                     settings.watched[n - 1], file) &&
                failure.empty())
                failure = platform::LastProfileWriteError();
    }
    if (!failure.empty()) NetDebugTrace("Settings not saved to " + std::string(file) + ": " + failure);
}

void ReadExtraSettings(ExtraSettings& settings, WindowHost& host, std::string_view file) {
    settings = ReadExtraSettings(file);
    if (settings.window) host.PlaceWindow(*settings.window);
}

void WriteExtraSettings(ExtraSettings& settings, const WindowHost& host, std::string_view file) {
    // Only a place the host can report replaces the one read at start, so a host without a window
    // keeps the file's place.
    if (auto place = host.WindowPlace()) settings.window = place;
    WriteExtraSettings(settings, file);
}

}  // namespace window

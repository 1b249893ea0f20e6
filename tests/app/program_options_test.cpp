/*
 * Checks how the command line is read and when a display is judged available, using tables of
 * cases. ParseProgramOptions and DisplayAvailable are called directly, and DisplayAvailable is
 * given a lookup over each case's map instead of the process environment. When BRACKWATER_PATH is
 * defined, a fixture removes the display variables and runs the real program as a child process,
 * checking its exit status and output.
 */
#include "app/program_options.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "child_process.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

TEST(ProgramOptions, FilesHelpAndForeignOptions) {
    struct Case {
        std::vector<std::string> arguments;
        std::string error;  // "" = accepted
    } cases[] = {
        {{"--capture", "a.pcap", "--screenshot", "s.png", "/netall", "/HLDebug"}, ""},
        {{"--simulator=5021", "-platform", "offscreen", "--style", "fusion", "--reverse", "-style=fusion"}, ""},
        {{"--frobnicate"}, "unknown option --frobnicate"},
        {{"--capture", "--screenshot", "x.png"}, "--capture needs a file, not the option --screenshot"},
        {{"--screenshot-running"}, "--screenshot-running needs a file"},
    };
    // Streaming the first argument names the failing case in the test output.
    for (const Case& c : cases) EXPECT_EQ(ParseProgramOptions(c.arguments).error, c.error) << c.arguments[0];
    // Combining --help with the file options shows that help is recorded while the other options
    // are still read.
    const ProgramOptions options = ParseProgramOptions({"--capture", "a.pcap", "--screenshot", "s.png", "--help"});
    EXPECT_EQ(options.capture, "a.pcap");
    EXPECT_EQ(options.screenshot, "s.png");
    EXPECT_TRUE(options.help);
    EXPECT_TRUE(ParseProgramOptions({"--version"}).version);
}

// The platform, whether named by argument or by QT_QPA_PLATFORM, decides which variable counts.
// With DISPLAY=:0 but --platform=wayland and no WAYLAND_DISPLAY, the answer is false. A list such
// as "wayland;xcb" is satisfied by DISPLAY alone.
TEST(ProgramOptions, ADisplayIsWhereTheChosenPlatformCanShow) {
    struct Case {
        std::map<std::string, std::string> environment;
        std::vector<std::string> arguments;
        bool shows;
    } cases[] = {
        {{}, {}, false},
        {{{"DISPLAY", ":0"}}, {}, true},
        {{{"WAYLAND_DISPLAY", "wayland-0"}}, {}, true},
        {{{"QT_QPA_PLATFORM", "offscreen"}}, {}, true},
        {{{"QT_QPA_PLATFORM", "xcb"}}, {}, false},
        {{{"QT_QPA_PLATFORM", "wayland;xcb"}, {"DISPLAY", ":1"}}, {}, true},
        {{}, {"-platform", "offscreen"}, true},
        {{{"DISPLAY", ":0"}}, {"--platform=wayland"}, false},
    };
    for (const Case& c : cases) {
        // Names missing from the case's map read as the empty string, as an unset variable would.
        const auto environment = [&](std::string_view name) {
            const auto found = c.environment.find(std::string(name));
            return found == c.environment.end() ? std::string() : found->second;
        };
        EXPECT_EQ(DisplayAvailable(c.arguments, environment), c.shows)
            << ::testing::PrintToString(c.environment) << ::testing::PrintToString(c.arguments);
    }
}

#ifdef BRACKWATER_PATH
/// The real program with no display of any kind in its environment.
class WithoutDisplay : public ::testing::Test {
protected:
    // The child inherits the environment, so each display variable is saved and removed. TearDown
    // restores only those that were set.
    void SetUp() override {
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
            if (const char* value = std::getenv(name)) saved_[name] = value;
            unsetenv(name);
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
    }

private:
    std::map<std::string, std::string> saved_;
};

// The expected exit statuses are 0 for help, 1 when no display is available for the window, and 2
// for an unknown option. Each child gets up to 60 seconds.
TEST_F(WithoutDisplay, HelpWorksTheWindowExplainsAndUnknownOptionsAreRefused) {
    sim::testing::ChildProcess help({BRACKWATER_PATH, "--help"});
    EXPECT_EQ(help.Wait(60s), 0);
    EXPECT_THAT(help.Output(), HasSubstr("Usage: brackwater"));

    sim::testing::ChildProcess window({BRACKWATER_PATH});
    EXPECT_EQ(window.Wait(60s), 1);
    EXPECT_THAT(window.Output(), HasSubstr(std::string(kNoDisplayMessage)));

    sim::testing::ChildProcess unknown({BRACKWATER_PATH, "--frobnicate"});
    EXPECT_EQ(unknown.Wait(60s), 2);
    EXPECT_THAT(unknown.Output(), HasSubstr("unknown option --frobnicate"));
}
#endif

}  // namespace
}  // namespace app

// Every view's words as the independent pymodbus server stores them: the
// server prints each write ("write registers 1024: 62915 16456"), and a read
// back through that server shows the same raw words.
#include <gmock/gmock.h>
#include <unistd.h>

#include <charconv>

#include "cli_fixture.h"
#include "peers.h"

namespace cli::testing {
namespace {

using ::testing::HasSubstr;

constexpr const char* kPython = "/usr/bin/python3";

// The test runs only where python3 can import pymodbus's server; otherwise the peer is reported
// missing.
TEST(PymodbusViews, TheServerStoresTheWordsOfEveryView) {
    sim::testing::ChildProcess probe({kPython, "-c", "import pymodbus.server.async_io"});
    if (access(kPython, X_OK) != 0 || probe.Wait(30s) != 0)
        BRACKWATER_PEER_MISSING(kPython << " with pymodbus is not installed (python3-pymodbus)");
    sim::testing::ChildProcess server({kPython, PYMODBUS_SERVER});
    ASSERT_TRUE(server.WaitForOutput("\n", 30s)) << server.Output();
    const std::string prefix = "listening on 127.0.0.1:";
    const auto at = server.Output().find(prefix);
    ASSERT_NE(at, std::string::npos) << server.Output();
    const std::string port =
        server.Output().substr(at + prefix.size(), server.Output().find('\n') - at - prefix.size());

    // The server prints words in decimal: 62915 and 16456 are 0xF5C3 and 0x4048, 19536 is 0x4C50,
    // and 66 is 0x42.
    const std::vector<std::tuple<std::string, std::string, std::string>> cases{
        // assignment, the server's line, the raw words read back
        {"V2000=1234", "write registers 1024: 4660", "0x1234"},
        {"V2000:int=-1000", "write registers 1024: 64536", "0xFC18"},
        {"V2000:bcd32=12345678", "write registers 1024: 22136 4660", "0x5678 0x1234"},
        {"V2000:int32=-2", "write registers 1024: 65534 65535", "0xFFFE 0xFFFF"},
        {"V2000:real=3.14", "write registers 1024: 62915 16456", "0xF5C3 0x4048"},
        {"V2000:text:2=PLC", "write registers 1024: 19536 67", "0x4C50 0x0043"},
        {"CTA177=42", "write registers 639: 66", "0x0042"},
    };
    // Each assignment is written through the program and the server's printed line is awaited. A
    // CSV read back must then show the raw words followed by an empty error column.
    for (const auto& [assignment, line, raw] : cases) {
        sim::testing::ChildProcess write({kCli, "--port", port, "write", assignment});
        ASSERT_EQ(write.Wait(30s), 0) << write.Output();
        EXPECT_TRUE(server.WaitForOutput(line + "\n", 10s)) << assignment << "\n" << server.Output();
        sim::testing::ChildProcess read(
            {kCli, "--port", port, "--format", "csv", "read", assignment.substr(0, assignment.find('='))});
        ASSERT_EQ(read.Wait(30s), 0) << read.Output();
        EXPECT_THAT(read.Output(), HasSubstr("," + raw + ",\n")) << assignment;
    }
}

}  // namespace
}  // namespace cli::testing

// brackwater-cli as a user runs it: every reference type and view read and
// written, ranges merged into few requests, the three formats with a row for
// every reference, check, polling across a restart, the exit statuses with
// their messages, and the in-process simulator.
#include <gmock/gmock.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "cli_fixture.h"
#include "test_time.h"

namespace cli::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Writes one reference of every writable type in a single command. It then reads them back along
// with three discrete inputs, which are set directly in the simulator because inputs cannot be
// written from the command line.
TEST_F(CliTest, WritesAndReadsBackEveryTypeAsCsv) {
    const Outcome written =
        Run({"write", "Y0=1", "C1777=1", "T0=1", "CT177=1", "S10=1", "GY0=1", "V2000=1234", "V2001=0x1A2B"});
    ASSERT_EQ(written.status, 0) << written.output;
    // The requests come out by table and address, not in argument order. GY0 at coil 0 goes first,
    // each scattered coil takes a function 5 single write, and the adjacent V2000 and V2001 share
    // one function 16 write of two registers.
    EXPECT_THAT(Requests(),
                ElementsAre("5 0 1", "5 2048 1", "5 4095 1", "5 5128 1", "5 6144 1", "5 6527 1", "16 1024 2"));
    // Inputs are laid in at their Modbus addresses: X starts at 2048, SP at 3072 and GX at 0, so
    // X7 is 2055.
    simulator.Memory().SetDiscreteInput(2048 + 7, true);  // X7
    simulator.Memory().SetDiscreteInput(3072 + 1, true);  // SP1
    simulator.Memory().SetDiscreteInput(0, true);         // GX0

    const Outcome read = Run({"--format", "csv", "read", "Y0", "C1777", "T0", "CT177", "S10", "GY0", "V2000", "V2001",
                              "X7", "SP1", "GX0", "X0"});
    ASSERT_EQ(read.status, 0) << read.output;
    // Rows follow the order the references were typed in, and bit rows leave raw empty. V2000
    // shows 1234 from word 0x1234, while V2001 holds 0x1A2B, whose A and B nibbles are not decimal
    // digits, so its value is empty with the error not BCD. GY0 and GX0 both sit at address 0, in
    // different tables.
    EXPECT_EQ(read.output,
              "ref,address,value,raw,error\nY0,2048,1,,\nC1777,4095,1,,\nT0,6144,1,,\nCT177,6527,1,,\nS10,5128,1,,\n"
              "GY0,0,1,,\nV2000,1024,1234,0x1234,\nV2001,1025,,0x1A2B,not BCD\nX7,2055,1,,\nSP1,3073,1,,\nGX0,0,1,,\n"
              "X0,2048,0,,\n");
}

TEST_F(CliTest, RangesGoInTheFewestRequests) {
    // Y0..Y17 counts in octal, so it is 16 coils from 2048 written by one function 15 request; the
    // three registers go in one function 16 request.
    const Outcome ranges = Run({"write", "Y0..Y17=1", "V2000..V2002=0x0"});
    ASSERT_EQ(ranges.status, 0) << ranges.output;
    ASSERT_EQ(Run({"read", "GY3777", "Y0..Y17", "X0..X7", "V2000..V2002"}).status, 0);
    // Requests() keeps the write's two requests ahead of the read's. GY3777 is coil 2047, just
    // below Y0 at 2048, so it joins Y0..Y17 in one function 1 read of 17 coils from 2047.
    EXPECT_THAT(Requests(), ElementsAre("15 2048 16", "16 1024 3", "1 2047 17", "2 2048 8", "3 1024 3"));
}

TEST_F(CliTest, AWordThatIsNotBcdIsNeverShownAsANumber) {
    // 0x1234 is the BCD form of 1234, while 0x03E8 is 1000 in binary and has an E nibble, so V2001
    // can be shown only by its raw word in every format.
    simulator.Memory().SetRegister(1024, 0x1234);
    simulator.Memory().SetRegister(1025, 0x03E8);
    const Outcome table = Run({"read", "V2000", "V2001", "Y0"});
    EXPECT_EQ(table.status, 0);
    EXPECT_EQ(table.output,
              "REF    ADDRESS  VALUE\nV2000     1024  1234\nV2001     1025  0x03E8 (not BCD)\nY0        2048  0\n");
    const Outcome json = Run({"--format", "json", "read", "V2000", "V2001", "Y0"});
    // In JSON a non-BCD word gets a null value together with its raw text and error, and a bit row
    // carries no raw key at all.
    EXPECT_EQ(json.output, R"([{"ref":"V2000","address":1024,"value":1234,"raw":"0x1234","error":null},)"
                           R"({"ref":"V2001","address":1025,"value":null,"raw":"0x03E8","error":"not BCD"},)"
                           R"({"ref":"Y0","address":2048,"value":0,"error":null}])"
                           "\n");
    EXPECT_THAT(Run({"--format", "csv", "read", "V2001"}).output, HasSubstr("\nV2001,1025,,0x03E8,not BCD\n"));
}

// Each assignment is written, its words are checked in the simulator, and the same reference is
// read back as a CSV row. For int, -1000 is 65536-1000 = 64536 = 0xFC18. For dec32, 100000 is
// 0x000186A0, stored low word 0x86A0 first. "PLC" puts the first character in the low byte: P=0x50
// and L=0x4C give 0x4C50. TA10 and CTA177 are octal, giving addresses 8 and 512+127 = 639.
TEST_F(CliTest, EveryViewRoundTripsThroughItsWords) {
    struct Case {
        std::string assignment;
        // Each entry pairs a Modbus address with the word expected there after the write.
        std::vector<std::pair<uint16_t, uint16_t>> registers;  // Modbus address, word
        std::string row;                                       // CSV row of the read back
    };
    const std::vector<Case> cases{
        {"V2000=1234", {{1024, 0x1234}}, "V2000,1024,1234,0x1234,"},
        {"V2000:dec=1000", {{1024, 0x03E8}}, "V2000:dec,1024,1000,0x03E8,"},
        {"V2000:int=-1000", {{1024, 0xFC18}}, "V2000:int,1024,-1000,0xFC18,"},
        {"V2000:hex=0xBEEF", {{1024, 0xBEEF}}, "V2000:hex,1024,0xBEEF,0xBEEF,"},
        {"V2000:bin=0b1010", {{1024, 0x000A}}, "V2000:bin,1024,0b0000000000001010,0x000A,"},
        {"V2000:bcd32=12345678", {{1024, 0x5678}, {1025, 0x1234}}, "V2000:bcd32,1024,12345678,0x5678 0x1234,"},
        {"V2000:dec32=100000", {{1024, 0x86A0}, {1025, 0x0001}}, "V2000:dec32,1024,100000,0x86A0 0x0001,"},
        {"V2000:int32=-2", {{1024, 0xFFFE}, {1025, 0xFFFF}}, "V2000:int32,1024,-2,0xFFFE 0xFFFF,"},
        {"V2000:real=3.14", {{1024, 0xF5C3}, {1025, 0x4048}}, "V2000:real,1024,3.14,0xF5C3 0x4048,"},
        {"V2000:text:2=PLC", {{1024, 0x4C50}, {1025, 0x0043}}, "V2000:text:2,1024,PLC,0x4C50 0x0043,"},
        {"TA10=99", {{8, 0x0099}}, "TA10,8,99,0x0099,"},
        {"CTA177=42", {{639, 0x0042}}, "CTA177,639,42,0x0042,"},
        {"B2001.15=1", {{1025, 0x8000}}, "B2001.15,1025,1,0x8000,"},
    };
    for (const auto& c : cases) {
        // The words are zeroed first so that a value left by an earlier case cannot pass the
        // check.
        for (const auto& [address, word] : c.registers) simulator.Memory().SetRegister(address, 0);
        const Outcome written = Run({"write", c.assignment});
        ASSERT_EQ(written.status, 0) << written.output;
        EXPECT_THAT(written.output, HasSubstr("written")) << c.assignment;
        for (const auto& [address, word] : c.registers) EXPECT_EQ(Register(address), word) << c.assignment;
        // The reference to read is the assignment's text before '=', view included, such as
        // V2000:text:2.
        const std::string ref = c.assignment.substr(0, c.assignment.find('='));
        EXPECT_THAT(Run({"--format", "csv", "read", ref}).output, HasSubstr("\n" + c.row + "\n")) << c.assignment;
    }
    simulator.Memory().SetRegister(1025, 0x00F0);  // a bit write leaves the word's other bits as they were
    ASSERT_EQ(Run({"write", "B2001.0=1", "B2001.4=0"}).status, 0);
    // Two bit writes on the same word in one command both land: 0x00F0 with bit 0 set is 0x00F1,
    // and clearing bit 4 (0x0010) leaves 0x00E1.
    EXPECT_EQ(Register(1025), 0x00E1);
}

// check exits 0 when every condition holds and 4 when any differs, and its table shows each
// condition beside the value read.
TEST_F(CliTest, CheckSaysWhatDiffersWithItsOwnExitStatus) {
    simulator.Memory().SetDiscreteInput(2048, true);  // X0
    simulator.Memory().SetRegister(1024, 0xF5C3);     // V2000:real = 3.14
    simulator.Memory().SetRegister(1025, 0x4048);
    simulator.Memory().SetRegister(512, 0x0005);  // CTA0 = 5
    // ~0.01 is a tolerance for the real comparison, and a range condition such as Y0..Y7=0 must
    // hold for each of its coils.
    const std::vector<std::string> passing{"check", "X0=1", "V2000:real=3.14~0.01", "CTA0>=5", "Y0..Y7=0"};
    const Outcome pass = Run(passing);
    EXPECT_EQ(pass.status, 0) << pass.output;
    EXPECT_THAT(pass.output, ::testing::ContainsRegex("\nCTA0 +512  >=5 +5 +ok\n"));
    // Every condition fails here: X0 is 1, CTA0 is 5, and 3.15 has no tolerance against 3.14. The
    // CSV row carries the condition, the value, the raw word and false.
    const Outcome fail = Run({"--format", "csv", "check", "X0!=1", "CTA0<5", "V2000:real=3.15"});
    EXPECT_EQ(fail.status, 4) << fail.output;
    EXPECT_THAT(fail.output, HasSubstr("\nCTA0,512,<5,5,0x0005,false,\n"));
    // The next three requests are answered with exception 02.
    simulator.Faults().AnswerNextWithException(2, 3);
    EXPECT_EQ(Run({"check", "V2000:real=3.14", "CTA0=4"}).status, 1);  // unread: not "differs"
    // With replies held and no retry, a 50 ms timeout gives status 3, the same status as a refused
    // connection below.
    simulator.Faults().SetHoldReplies(true);
    EXPECT_EQ(Run({"--timeout", "50", "--retries", "0", "check", "CTA0=4"}).status, 3);
}

// When the merged function 16 write fails, each register is written alone with function 6. V2000
// fails again while V2001 is written, so the command exits 1.
TEST_F(CliTest, AFailedReferenceHasARowAndAMergedRequestIsAskedAgainInParts) {
    simulator.Faults().AnswerNextWithException(2, 2);  // the merged write, then V2000 alone
    const Outcome written = Run({"--format", "csv", "write", "V2000=1", "V2001=2"});
    EXPECT_EQ(written.status, 1);
    EXPECT_THAT(Requests(), ElementsAre("16 1024 2", "6 1024 1", "6 1025 1"));
    // The failure appears both as a message line naming the reference and in that reference's own
    // CSV row; no row names the merged range.
    EXPECT_THAT(written.output, HasSubstr("V2000: exception 02 Illegal Data Address\n"));
    EXPECT_THAT(written.output, HasSubstr("V2000,1024,1,,exception 02 Illegal Data Address\n"));
    EXPECT_THAT(written.output, HasSubstr("V2001,1025,2,written,\n"));
    EXPECT_THAT(written.output, Not(HasSubstr("V2000..")));
    // The register holds 2, so the part of the write that succeeded stays written.
    EXPECT_EQ(Register(1025), 0x0002);

    // With --verify a successful write reports verified in its output.
    const Outcome verified = Run({"--verify", "write", "V2001=3", "Y0=1"});
    EXPECT_EQ(verified.status, 0) << verified.output;
    EXPECT_THAT(verified.output, HasSubstr("verified"));
}

TEST_F(CliTest, PollRowsCarryTheirTimeAndOutliveARestartOfTheController) {
    // With 10 ms between polls and a count of 2, the JSON output is two lines. Each line is a
    // one-element array whose row starts with a time in ISO 8601 form with milliseconds and a UTC
    // offset.
    const Outcome polled = Run({"--format", "json", "--interval", "10", "--count", "2", "poll", "V2000"});
    ASSERT_EQ(polled.status, 0) << polled.output;
    const std::string row = R"(\[\{"time":"20[0-9-]{8}T[0-9:]{8}\.[0-9]{3}[+-][0-9]{2}:[0-9]{2}","ref":"V2000",)"
                            R"("address":1024,"value":0,"raw":"0x0000","error":null\}\])"
                            "\n";
    EXPECT_THAT(polled.output, ::testing::MatchesRegex(row + row));

    // A separate process polls every 50 ms up to 60 times, so its polling spans the stop and the
    // restart that follow.
    sim::testing::ChildProcess poll({kCli, "--port", Port(), "--timeout", "200", "--format", "csv", "--interval", "50",
                                     "--count", "60", "poll", "V2000"});
    ASSERT_TRUE(poll.WaitForOutput(",V2000,1024,0,0x0000,\n", 30s)) << poll.Output();
    simulator.Stop();
    // While the simulator is down, the running poll prints the refusal and keeps going.
    ASSERT_TRUE(poll.WaitForOutput("connection refused (10061)", 30s)) << poll.Output();
    // The value changes while the simulator is down, so the row with 42 can only come from a read
    // made after reconnecting.
    simulator.Memory().SetRegister(1024, 0x0042);
    std::string error;
    ASSERT_TRUE(simulator.Start(&error)) << error;  // on the same port
    ASSERT_TRUE(poll.WaitForOutput(",V2000,1024,42,0x0042,\n", 30s)) << poll.Output();
    EXPECT_EQ(poll.Wait(30s), 3);  // its failed polls decide the exit status
}

TEST_F(CliTest, ExitStatusesSayWhatWentWrong) {
    // V40000 is octal, giving address 16384. The single exception 02 reply leaves status 1, and
    // the error shows both as a message and in the table row.
    simulator.Faults().AnswerNextWithException(2);
    const Outcome exception = Run({"read", "V40000"});
    EXPECT_EQ(exception.status, 1);
    EXPECT_THAT(exception.output, HasSubstr("V40000: exception 02 Illegal Data Address"));
    EXPECT_THAT(exception.output, HasSubstr("V40000    16384  (exception 02 Illegal Data Address)"));

    // Each of these is a usage error with status 2: an unknown type, a write to an input, 10000
    // past BCD's 9999, an unknown option, no reference, --simulator together with --port, and a
    // port above 65535.
    for (const std::vector<std::string>& usage : {std::vector<std::string>{"read", "Q5"},
                                                  {"write", "X0=1"},
                                                  {"write", "V2000=10000"},
                                                  {"--frob", "read", "X0"},
                                                  {"read"},
                                                  {"--simulator", "--port", "5020", "read", "X0"},
                                                  {"--port", "70000", "read", "X0"}}) {
        const Outcome bad = Run(usage);
        EXPECT_EQ(bad.status, 2) << bad.output;
        EXPECT_THAT(bad.output, HasSubstr("brackwater-cli: "));
    }
    // The message quotes the text it could not parse.
    EXPECT_THAT(Run({"read", "Q5"}).output, HasSubstr("\"Q5\""));

    simulator.Faults().SetHoldReplies(true);
    // With held replies and two retries, the request is sent three times, each send waiting 50 ms,
    // before status 3.
    const Outcome silent = Run({"--timeout", "50", "--retries", "2", "read", "V2000"});
    EXPECT_EQ(silent.status, 3);
    EXPECT_THAT(silent.output, HasSubstr("no reply from 127.0.0.1:" + Port() + " within 50 ms, sent 3 times"));
    EXPECT_THAT(silent.output, HasSubstr("V2000     1024  (no reply within 50 ms)"));
    // The first entry is the V40000 read answered with an exception. The usage errors sent
    // nothing, and the held read appears three times.
    EXPECT_THAT(Requests(), ElementsAre("3 16384 1", "3 1024 1", "3 1024 1", "3 1024 1"));
    // A single send is reported in the singular.
    EXPECT_THAT(Run({"--timeout", "50", "--retries", "0", "read", "V2000"}).output, HasSubstr("sent 1 time\n"));
    simulator.Stop();
    const Outcome refused = Run({"read", "V2000"});
    EXPECT_EQ(refused.status, 3);
    EXPECT_THAT(refused.output, HasSubstr("no connection to 127.0.0.1:" + Port() + ": connection refused (10061)"));
    // A 10000-character reference containing a newline is echoed with the newline escaped and the
    // letters uppercased, and the message is cut to under 300 bytes.
    const Outcome echoed = Run({"read", "V\n" + std::string(10000, 'x')});
    EXPECT_EQ(echoed.status, 2);
    EXPECT_THAT(echoed.output, HasSubstr("\"V\\nXXX"));
    EXPECT_LT(echoed.output.size(), 300u);
}

TEST_F(CliTest, AServerThatIsNotModbusIsNamedSo) {
    // A web server on the port: it answers every request with text.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port is left at 0 so the system picks a free one, which getsockname then reads back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    // The thread accepts one connection within 30 s and answers every read with an HTTP 400, until
    // the client closes or stays silent for 30 s.
    std::thread web([listener] {
        pollfd waiting{listener, POLLIN, 0};
        if (::poll(&waiting, 1, 30'000) != 1) return;
        const int peer = ::accept(listener, nullptr, nullptr);
        static constexpr std::string_view kAnswer = "HTTP/1.1 400 Bad Request\r\n\r\n";
        char request[512];
        for (pollfd in{peer, POLLIN, 0}; ::poll(&in, 1, 30'000) == 1 && ::read(peer, request, sizeof request) > 0;)
            [[maybe_unused]] auto sent = ::write(peer, kAnswer.data(), kAnswer.size());
        ::close(peer);
    });
    const Outcome answered = RunAsIs({kCli, "--port", std::to_string(ntohs(address.sin_port)), "--timeout", "100",
                                      "--retries", "1", "read", "V2000"});
    // The thread is joined before the listener is closed, since the thread still uses that socket.
    web.join();
    ::close(listener);
    // Text arriving where a Modbus reply is expected is its own error, with status 3.
    EXPECT_EQ(answered.status, 3);
    EXPECT_THAT(answered.output, HasSubstr("the controller answered with data that is not Modbus TCP"));
}

TEST_F(CliTest, OutputThatCannotBeWrittenIsAnError) {
    // >&- closes standard output and /dev/full fails every write; either one gives status 5.
    for (const std::string tail : {">&-", ">/dev/full"}) {
        const Outcome lost = RunInShell("read V2000", tail);
        EXPECT_EQ(lost.status, 5) << tail;
        EXPECT_THAT(lost.output, HasSubstr("the output could not be written")) << tail;
    }
    const auto dir = testsupport::MakeTempDir("cli");
    // The capture path is a symbolic link to a file that does not exist. The command refuses it
    // with status 5 and never creates the target.
    std::filesystem::create_symlink(dir / "target", dir / "link.pcap");
    const Outcome linked = Run({"--capture", (dir / "link.pcap").string(), "read", "V2000"});
    EXPECT_EQ(linked.status, 5);
    EXPECT_THAT(linked.output, HasSubstr("symbolic link"));
    EXPECT_FALSE(std::filesystem::exists(dir / "target"));
    std::filesystem::remove_all(dir);
}

TEST_F(CliTest, TheUnitIdentifierIsTheOneAsked) {
    ASSERT_EQ(Run({"read", "V2000"}).status, 0);
    // lastUnit holds the unit identifier of the last request: 1 without --unit, then the value
    // given to --unit.
    EXPECT_EQ(lastUnit, 1);
    ASSERT_EQ(Run({"--unit", "7", "read", "V2000"}).status, 0);
    EXPECT_EQ(lastUnit, 7);
}

TEST_F(CliTest, HelpAndTheBuiltInSimulator) {
    const Outcome help = RunAsIs({kCli, "--help"});
    EXPECT_EQ(help.status, 0);
    // The help must name each option with its argument, the note that a write is not atomic, the
    // text view's length and the JSON Lines format.
    for (auto option :
         {"--server HOST", "--port N", "--timeout MS", "--retries N", "--interval MS", "--count N", "--format F",
          "--capture FILE.pcap", "--simulator[=PORT]", "--unit ID", "--verify", "not atomic", ":text:N", "JSON Lines"})
        EXPECT_THAT(help.output, HasSubstr(option));
    // With --simulator=0 the program writes to its built-in simulator. A write's CSV header has a
    // result column where a read has raw.
    const Outcome own = RunAsIs({kCli, "--simulator=0", "--format", "csv", "write", "V2000=42"});
    EXPECT_EQ(own.status, 0) << own.output;
    EXPECT_EQ(own.output, "ref,address,value,result,error\nV2000,1024,42,written,\n");
}

}  // namespace
}  // namespace cli::testing

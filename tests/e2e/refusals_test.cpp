// A value the window refuses cancels every action that would reach the
// controller; the simulator is the witness that nothing arrived.
#include "e2e_fixture.h"

namespace e2e {
namespace {

TEST_F(EndToEndTest, ARefusedValueSendsNothingWhileCloseAndClearStillWork) {
    StartWindowAtSimulator();
    host.Advance(8);
    host.SelectTab("Tab_Counters");
    host.Type("CounterCurrentValues_7", "12a4");
    const std::pair<const char*, const char*> actions[] = {
        {"Tab_Config", "BOpen"},
        {"Tab_Config", "BPostTimerEvent"},
        {"Tab_Inputs", "BRequestInputs"},
        {"Tab_Outputs", "BSendOutputs"},
        {"Tab_ControlRelays", "BSendControlRelays"},
        {"Tab_Counters", "BRequestAllCounters"},
        {"Tab_Counters", "BSendAllCounters"},
        {"Tab_VMem", "BRequestVMem"},
        {"Tab_VMem", "BSendVMem"},
    };
    for (const auto& [tab, button] : actions) {
        host.SelectTab(tab);
        host.Press(button);
        host.Advance(50);
        EXPECT_EQ(host.Focused(), "CounterCurrentValues_7") << button;
        EXPECT_TRUE(host.TextSelected()) << button;
    }
    EXPECT_TRUE(Data().QComms.empty());
    EXPECT_EQ(simulator.ConnectionsAccepted(), 0u);
    EXPECT_TRUE(SimRequests().empty());
    ASSERT_EQ(host.Messages().size(), 1u);  // told once, not by every button again
    EXPECT_EQ(host.Messages()[0].text, "Counter 6: \"12a4\" was not taken.|Enter a whole number from 0 to 9999.");

    Data().QReturn.resize(3);
    host.SelectTab("Tab_Raw");
    host.Press("BClearRaw");
    EXPECT_TRUE(host.Rows("LRaw").empty());
    host.SelectTab("Tab_Config");
    host.Press("BClose");
    EXPECT_EQ(host.TimerPeriod(), 0);

    host.SelectTab("Tab_Counters");
    host.Enter("CounterCurrentValues_7", "1234");  // put right: the action goes out
    host.Press("BSendAllCounters");
    host.SelectTab("Tab_Config");
    host.Press("BOpen");
    ASSERT_TRUE(PumpUntil([&] { return TopRawLine().ends_with(" Open Successful"); }));
    TickUntilAnswered();
    EXPECT_EQ(simulator.Memory().Register(512 + 6), 0x1234);
}

}  // namespace
}  // namespace e2e

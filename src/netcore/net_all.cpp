/*
 * Implements the base connection object's logging and its access to the library lock. The
 * constructor settles the logging switches: only the first object of the process reads the command
 * line into gNetLogging, and every object then copies those values into its own LoggingOn and
 * LoggingErrorsOnly. Log filters each line through LogWanted, writes the process banner once
 * before the first line that passes, then sends "[Net] [thread] function - text" to debug output.
 * Wait_ and Release_ fetch the library lock on first use; after one failed lookup, both do nothing
 * for this object.
 */
#include "netcore/net_all.h"

#include "netcore/net_log.h"
#include "platform/command_line.h"
#include "platform/debug_output.h"
#include "platform/threads.h"

namespace {

constexpr std::string_view kErrorsOnlyLine = "======== Object Logging : Errors only (/sparlinlogerrors) ========";

/// Reads the object switches into gNetLogging; true when errors only was chosen.
bool ReadObjectSwitches() {
    // Returns before setting anything, so /netnolog leaves gNetLogging as it was and overrides
    // every other object switch.
    if (platform::HasSwitch("/netnolog")) return false;
    if (platform::HasSwitch("/sparlinlog") || platform::HasSwitch("/netall")) gNetLogging.LoggingOn = 1;
    if (!platform::HasSwitch("/sparlinlogerrors") && !platform::HasSwitch("/neterrors")) return false;
    // Errors only wins over full logging, as on the library side.
    gNetLogging.LoggingErrorsOnly = 1;
    gNetLogging.LoggingOn = 0;
    return true;
}

}  // namespace

// The qualified call runs the base version; a derived override is not reached from here.
NetAll_::NetAll_() { NetAll_::LoggingSetup_(); }

void NetAll_::LoggingSetup_() {
    bool errorsOnlyChosen = false;
    // exchange returns the previous value, so only the first object reads the switches. Later
    // objects copy whatever gNetLogging already holds.
    if (gNetLogging.LogCommandOptionsSet.exchange(1) == 0) errorsOnlyChosen = ReadObjectSwitches();
    LoggingOn = gNetLogging.LoggingOn;
    LoggingErrorsOnly = gNetLogging.LoggingErrorsOnly;
    // Written once the object carries the switches, so that the line itself passes them.
    if (errorsOnlyChosen) Log(kErrorsOnlyLine, "", NET::ObjectErrorLine);
    // Written only under full logging, because the line is a normal line.
    if (LoggingOn == 1) Log("Initialisation", "_NetAll._LoggingSetup", NET::ObjectNormalLine);
}

void NetAll_::LoggingFirstTime_() {
    // These go through Log with normal lines, so under errors-only logging the banner is not
    // written. LoggingFirstTime is already 1 here, so these calls do not recurse.
    Log("Using Sparlin (Object) version 4.24 in application " + NetProgramName(), "", NET::ObjectNormalLine);
    Log("Sparlin (Object) Information: Net:MaxBinData = 16384 Size(Net:PacketType) = 16956 "
        "Size(Net:PublicServicesQType) = 596 Size(Net:ServiceType) = 348 Size(Net:RemoteType) = 148",
        "", NET::ObjectNormalLine);
    Log("Sparlin (Object) using " + NetRuntimeNameAndVersion(), "", NET::ObjectNormalLine);
}

void NetAll_::Log(std::string_view logString, std::string_view functionName, int32_t errorType) {
    if (!LogWanted(errorType)) return;
    // The flag is set before the banner is written, so the banner's own Log calls skip this step,
    // and the banner comes before the line that triggered it.
    if (gNetLogging.LoggingFirstTime.exchange(1) == 0) LoggingFirstTime_();
    std::string line = "[Net] [";
    line += std::to_string(platform::ThisThread());
    line += "] ";
    line += platform::TrimRight(functionName);
    line += " - ";
    line += platform::TrimRight(logString);
    platform::DebugOutput(line);
}

void NetAll_::Wait_(int32_t count) {
    // Once a lookup has failed, Wait_ and Release_ both return at once, so they still pair up as
    // no-ops.
    if (NoCritSectionPointer_ == 1) return;
    if (NetCritical_ == nullptr) {
        NetCritical_ = NetGet_NetCriticalSection();
        if (NetCritical_ == nullptr) {
            NoCritSectionPointer_ = 1;
            Log("Error. Could not get address of Critical Section from the Sparlin DLL.", "_NetAll.Wait",
                NET::ObjectErrorLine);
            return;
        }
    }
    NetCritical_->Wait(count);
}

void NetAll_::Release_(int32_t count) {
    if (NoCritSectionPointer_ == 1) return;
    if (NetCritical_ == nullptr) {
        // A Release_ with no lock fetched yet only writes an error line.
        Log("Error. Calling _NetAll._Release() before calling Wait().", "_NetAll.Release", NET::ObjectErrorLine);
        return;
    }
    NetCritical_->Release(count);
}

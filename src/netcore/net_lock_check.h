// The library lock's and the callback thread's entries in the checked thread
// rules (platform/thread_check.h).
#pragma once

#include "netcore/net_critical.h"
#include "netcore/net_memory.h"
#include "platform/thread_check.h"

/// Aborts in checked builds unless the calling thread holds the library lock.
#define BRACKWATER_ASSERT_LOCK_HELD()                                           \
    BRACKWATER_ASSERT_RULE(NetGet_NetCriticalSection()->HeldByThisThread() > 0, \
                           "a thread that holds the library "                   \
                           "lock")

/// Aborts in checked builds unless the caller holds the library lock and runs on
/// the callback thread (or no callback thread runs yet). Read under the lock.
#define BRACKWATER_ASSERT_CALLBACK_THREAD() \
    (BRACKWATER_ASSERT_LOCK_HELD(), BRACKWATER_ASSERT_THREAD(NetMemory.CallBackWindowThread, "the callback thread"))

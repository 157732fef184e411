// The fault guard: faults and exceptions inside a guarded call become error results with
// the Windows exception code; the editor's thread goes on; a fault outside every guard
// still ends the process.
#include "platform/loader.h"

// The assertion below must stay in whatever build the tests are made in.
#undef NDEBUG
#include <cassert>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

using tolva::loader::HostedFault;
using tolva::loader::runGuarded;

namespace {

// Generators of the faults hosted code can run into. The sanitizers would report these
// themselves before the fault is raised, so they stay out of them; the volatile pointer
// keeps the compiler from turning the write into a trap of its own.
int* volatile gNowhere = nullptr;
volatile int gZero = 0;
volatile int gSink = 0;

__attribute__((no_sanitize("address", "undefined"), noinline)) void writeNull() { *gNowhere = 1; }
__attribute__((no_sanitize("address", "undefined"), noinline)) void divideByZero() { gSink = 7 / gZero; }
__attribute__((noinline)) void illegalInstruction() { __builtin_trap(); }
__attribute__((noinline)) void throwException() { throw std::runtime_error("hosted"); }
__attribute__((noinline)) void callAbort() { std::abort(); }
__attribute__((noinline)) void failAssertion() { assert(gZero == 1 && "hosted code's own check"); }
__attribute__((noinline)) void callTerminate() { std::terminate(); }
// An exception leaving a function that promised none ends in std::terminate.
__attribute__((noinline)) void throwThrough() noexcept { throwException(); }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winfinite-recursion"
__attribute__((no_sanitize("address", "undefined"), noinline)) int recurse(int depth)
{
    volatile char frame[512];
    frame[0] = char(depth);
    return recurse(depth + 1) + frame[0];
}
#pragma GCC diagnostic pop
void recurseForever() { gSink = recurse(0); }

} // namespace

TEST(FaultGuard, EachFaultBecomesItsWindowsCode)
{
    struct Case {
        const char* name;
        void (*fn)();
        int signal;
        uint32_t code;
    };
    const Case cases[] = {
        {"null write", writeNull, SIGSEGV, 0xC0000005},
        {"integer division by zero", divideByZero, SIGFPE, 0xC0000094},
        {"illegal instruction", illegalInstruction, SIGILL, 0xC000001D},
        {"C++ exception", throwException, 0, 0xE06D7363},
        {"stack overflow", recurseForever, SIGSEGV, 0xC0000005},
        {"abort", callAbort, SIGABRT, 0xC0000409},
        {"failed assertion", failAssertion, SIGABRT, 0xC0000409},
        {"std::terminate", callTerminate, SIGABRT, 0xC0000409},
        {"exception through noexcept", throwThrough, SIGABRT, 0xC0000409},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostedFault fault;
        EXPECT_FALSE(runGuarded([&] { c.fn(); }, &fault));
        EXPECT_EQ(fault.signal, c.signal);
        EXPECT_EQ(fault.code, c.code);
    }
}

TEST(FaultGuard, SignalTableMapsBusErrorsToAccessViolations)
{
    EXPECT_EQ(tolva::loader::exceptionCodeForSignal(SIGBUS), 0xC0000005u);
    EXPECT_EQ(tolva::loader::exceptionCodeForSignal(SIGSEGV), 0xC0000005u);
}

TEST(FaultGuard, CallsThatReturnRunToTheEndAndFaultsRepeat)
{
    int ran = 0;
    EXPECT_TRUE(runGuarded([&] { ++ran; }, nullptr));
    EXPECT_EQ(ran, 1);
    // Faults in a row: the signal mask is restored by every jump, so the next one is caught.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        HostedFault fault;
        EXPECT_FALSE(runGuarded([] { writeNull(); }, &fault));
        EXPECT_EQ(fault.signal, SIGSEGV);
    }
    EXPECT_TRUE(runGuarded([&] { ++ran; }, nullptr));
    EXPECT_EQ(ran, 2);
}

TEST(FaultGuard, NestedGuardsEachCatchTheirOwnFault)
{
    std::vector<std::string> trace;
    HostedFault outer;
    const bool outerReturned = runGuarded(
        [&] {
            HostedFault inner;
            if (!runGuarded([] { divideByZero(); }, &inner))
                trace.push_back("inner " + std::to_string(inner.signal));
            trace.push_back("outer goes on");
            writeNull();
            trace.push_back("never");
        },
        &outer);
    EXPECT_FALSE(outerReturned);
    EXPECT_EQ(outer.signal, SIGSEGV);
    EXPECT_EQ(trace, (std::vector<std::string>{"inner " + std::to_string(SIGFPE), "outer goes on"}));
}

TEST(FaultGuardDeathTest, FaultOutsideAnyGuardStillEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            // The guard's handler is installed by the first guarded call.
            runGuarded([] {}, nullptr);
            writeNull();
        },
        "");
    // With no handler before the guard's, the fault ends the process by the signal itself.
    EXPECT_EXIT(
        {
            ::signal(SIGSEGV, SIG_DFL);
            runGuarded([] {}, nullptr);
            writeNull();
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    // An abort outside every guard ends the process as abort does.
    EXPECT_EXIT(
        {
            runGuarded([] {}, nullptr);
            callAbort();
        },
        ::testing::KilledBySignal(SIGABRT), "");
}

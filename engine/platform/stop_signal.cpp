/*
 * Stores one flag that loops poll through stopRequested, with POSIX and plain C variants of the
 * installing and exiting code.
 */
#include "engine/platform/stop_signal.h"

#include <csignal>
#include <cstdlib>

#if defined(__unix__) || defined(__APPLE__)
#include <unistd.h>
#endif

namespace engine {
namespace {

// volatile sig_atomic_t is the type a handler may write while normal code reads it.
volatile std::sig_atomic_t g_stop = 0;

extern "C" void onStopSignal(int sig) {
    if (g_stop) {
#if defined(__unix__) || defined(__APPLE__)
        // _exit is async-signal-safe and runs no atexit handlers; SIGINT (2) gives status 130.
        _exit(128 + sig);
#else
        std::_Exit(128 + sig);
#endif
    }
    g_stop = 1;
#if !(defined(__unix__) || defined(__APPLE__))
    std::signal(sig, onStopSignal);  // some C libraries reset the handler on delivery
#endif
}

}  // namespace

void installStopSignals() {
#if defined(__unix__) || defined(__APPLE__)
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // Restartable system calls resume after the signal instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
#else
    std::signal(SIGTERM, onStopSignal);
    std::signal(SIGINT, onStopSignal);
#endif
}

bool stopRequested() { return g_stop != 0; }

void clearStopRequest() { g_stop = 0; }

}  // namespace engine

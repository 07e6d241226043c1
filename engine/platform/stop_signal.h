#pragma once
// A clean stop on SIGTERM and SIGINT: the handlers only raise a flag that the app's loops read at
// the next frame, so the run ends through its usual exit (recording saved, window closed). A
// second signal while the first is pending ends the process at once.

namespace engine {

// Installs the handlers (again: no harm). Install before the window opens, so that the
// windowing library keeps them rather than adding its own.
void installStopSignals();
// True once SIGTERM or SIGINT arrived.
bool stopRequested();
// Forgets a request (tests).
void clearStopRequest();

}  // namespace engine

// SIGTERM and SIGINT. The first one asks the loop to close the form, as the user would; the loop
// sees it within one pass. When the program is busy elsewhere (loading a model in its create
// handler, a modal box) and the loop has not taken the request within a second, or when a second
// signal comes, the process ends at once. Either way the exit status is 128 + signal.
#pragma once

namespace platform {

// Installs the handlers and forgets any earlier signal.
void InstallSignalHandlers();

// True when a termination signal has arrived; the loop acts on it, so the forced end is off.
bool TakeSignal();

// The termination signal that arrived during the run, or 0.
int ReceivedSignal();

// The termination signal that arrived during the run, or 0; forgets it, so that a later run in
// the same process starts without it.
int EndSignalHandling();

} // namespace platform

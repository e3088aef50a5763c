// Termination signals: a request to close, then a forced end if the loop does not take it.
#include "platform/Signals.h"

#include <SDL.h>
#include <csignal>
#include <unistd.h>

namespace platform {

namespace {
volatile std::sig_atomic_t PendingSignal = 0;

extern "C" void OnTerminateSignal(int signal) {
    if (PendingSignal != 0) _exit(128 + PendingSignal);
    PendingSignal = signal;
    alarm(1);
}

extern "C" void OnSignalTimeout(int) {
    _exit(128 + PendingSignal);
}
} // namespace

void InstallSignalHandlers() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    PendingSignal = 0;
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    action.sa_handler = OnTerminateSignal;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    action.sa_handler = OnSignalTimeout;
    sigaction(SIGALRM, &action, nullptr);
}

bool TakeSignal() {
    if (PendingSignal == 0) return false;
    alarm(0); // the loop has it: no forced end
    return true;
}

int ReceivedSignal() {
    return PendingSignal;
}

int EndSignalHandling() {
    const int signal = PendingSignal;
    PendingSignal = 0;
    return signal;
}

} // namespace platform

// The schedule of a form's timers: arms a timer when the loop first sees it enabled (or sees a new
// Interval) and fires it once per pass when its time has come. A late timer fires once, not once
// per missed interval, and is then due Interval ms after now.
#pragma once

#include "platform/Forms.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>

namespace platform {

class TTimerQueue {
  public:
    // Runs the handler of a timer that is due; false ends the pass (the loop has ended).
    using TFire = std::function<bool(TTimer& timer)>;

    // One pass at time now over root's timers, in creation order: a timer that is disabled or has
    // no interval is disarmed; one not armed yet, or whose Interval changed, is armed to be due
    // Interval ms from now; an armed one whose due time has come fires. Each timer's Enabled and
    // Interval are read when the pass reaches it, so a handler that disables a later timer keeps
    // it from firing in the same pass.
    void Tick(TWinControl& root, uint64_t now, const TFire& fire);

    // The earliest due time of the armed timers that are still enabled; none without such.
    std::optional<uint64_t> NextDue(TWinControl& root) const;

  private:
    struct TEntry {
        int Interval = 0; // the Interval the timer was armed with
        uint64_t Due = 0;
    };
    // Timers are known by address: a form's components live as long as the form, and a queue
    // serves one form.
    std::map<const TTimer*, TEntry> Armed;
};

} // namespace platform

// Arming and firing the timers of a form.
#include "platform/TimerQueue.h"

#include "platform/Internal.h"

#include <algorithm>
#include <vector>

namespace platform {

void TTimerQueue::Tick(TWinControl& root, uint64_t now, const TFire& fire) {
    // Timers a handler creates are seen from the next pass on.
    std::vector<TTimer*> timers;
    // The timers are gathered before any handler runs, so the walk over the controls is finished
    // when handlers start changing them.
    ForEach<TTimer>(root, [&timers](TTimer& t) { timers.push_back(&t); });
    for (TTimer* t : timers) {
        if (!t->Enabled || t->Interval <= 0) {
            // Forgetting the timer means that enabling it again starts a full interval.
            Armed.erase(t);
            continue;
        }
        const uint64_t interval = static_cast<uint64_t>(t->Interval);
        const auto found = Armed.find(t);
        if (found == Armed.end() || found->second.Interval != t->Interval) {
            Armed[t] = {t->Interval, now + interval};
            continue;
        }
        uint64_t& due = found->second.Due;
        if (now < due) continue;
        due += interval;
        // With due 100 and interval 50, a pass at 120 sets 150 and so keeps the rhythm, but a pass
        // at 170 would leave 150 in the past and sets 220. Due is updated before the handler runs.
        if (due <= now) due = now + interval;
        if (!fire(*t)) return;
    }
}

std::optional<uint64_t> TTimerQueue::NextDue(TWinControl& root) const {
    std::optional<uint64_t> next;
    ForEach<TTimer>(root, [&](TTimer& t) {
        const auto found = Armed.find(&t);
        if (!t.Enabled || t.Interval <= 0 || found == Armed.end()) return;
        next = next ? std::min(*next, found->second.Due) : found->second.Due;
    });
    return next;
}

} // namespace platform

/*
 * Keeps virtual time in step with real time by comparing how far each has moved from a shared
 * starting pair. The first retrace sets that pair and a long stall sets it anew. Later retraces
 * sleep off a lead, let it grow, or hand it to the host to wait out.
 */
#include "host/pacer.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "machine/clock.h"

namespace pc {

namespace {

// Virtual time this far behind real time is a stall, not a lead to make up.
constexpr int64_t kStallNs = 100'000'000;

}  // namespace

uint64_t SteadyTime::now_ns() {
  using namespace std::chrono;
  return uint64_t(duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
}

void SteadyTime::sleep_ns(uint64_t ns) {
  std::this_thread::sleep_for(std::chrono::nanoseconds(ns));
}

Pacer::Pacer(RealTime& clock, bool full_speed, PacerOptions options)
    : clock_(&clock), full_speed_(full_speed), options_(options) {}

void Pacer::before_frame(uint64_t virtual_ns) {
  if (!started_ || full_speed_) return;
  // One frame of lead is left for the retrace call to handle.
  const int64_t beyond = ahead(virtual_ns, clock_->now_ns()) - int64_t(kFramePeriodNs);
  if (beyond > 0 && uint64_t(beyond) >= options_.shortest_sleep_ns) sleep(uint64_t(beyond));
}

uint64_t Pacer::retrace(uint64_t virtual_ns, bool changed) {
  const uint64_t now = clock_->now_ns();
  running_ahead_ = false;
  if (!started_) {
    started_ = true;
    start_real_ns_ = now;
    start_virtual_ns_ = virtual_ns;
    last_sleep_ns_ = now;
    return 0;
  }
  if (!full_speed_) {
    const int64_t lead = ahead(virtual_ns, now);
    if (lead > 0 && uint64_t(lead) >= options_.shortest_sleep_ns) {
      if (changed) {
        sleep(uint64_t(lead));
        return 0;
      }
      // With the default limit, an unchanged screen 40 ms ahead runs on, while one 120 ms ahead
      // returns the whole lead.
      if (uint64_t(lead) >= options_.longest_lead_ns) return uint64_t(lead);
      running_ahead_ = true;
    }
    // A lag of 60 ms keeps the old start, so skipped sleeps can make it up; 150 ms restarts the
    // count.
    if (lead < -kStallNs) {
      start_real_ns_ = now;
      start_virtual_ns_ = virtual_ns;
    }
  }
  if (options_.longest_awake_ns && now - last_sleep_ns_ >= options_.longest_awake_ns) sleep(0);
  return 0;
}

void Pacer::idle() {
  if (full_speed_) sleep(kFramePeriodNs);
}

uint64_t Pacer::virtual_at(uint64_t real_ns, uint64_t wait_start_ns,
                           uint64_t wait_virtual_ns) const {
  const bool counting = started_ && !full_speed_;
  const uint64_t real0 = counting ? start_real_ns_ : wait_start_ns;
  const uint64_t virtual0 = counting ? start_virtual_ns_ : wait_virtual_ns;
  // The difference is taken as signed because real_ns may lie before the start; a result below
  // zero becomes 0.
  return uint64_t(std::max<int64_t>(int64_t(virtual0) + int64_t(real_ns - real0), 0));
}

void Pacer::sleep(uint64_t ns) {
  clock_->sleep_ns(ns);
  last_sleep_ns_ = clock_->now_ns();
}

}  // namespace pc

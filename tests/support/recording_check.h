// A recorded run against snapshots of the same run: the frame a viewer shows at a
// snapshot's time must be that snapshot, decoded by giflib and by Pillow.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/snapshot.h"
#include "machine/clock.h"
#include "tests/support/gif_player.h"
#include "tests/support/run.h"

namespace pc::test {

struct TimedShot {
  uint64_t ns;  // the snapshot's virtual time
  int gif_cs;   // the time in the recording that shows the same screen
  std::string file;
};

// A snapshot time near each of `seconds`: a retrace, where the snapshot takes the
// screen just presented, that the recording samples (at an odd centisecond) more than
// 2 ms after it and more than 2 ms before the next retrace, so that the sample sees
// that screen even if the next presentation or this one comes a little late.
inline std::vector<TimedShot> shots_near(const std::vector<double>& seconds) {
  constexpr uint64_t ms = 1'000'000, cs = 10 * ms;
  std::vector<TimedShot> shots;
  for (double s : seconds) {
    for (uint64_t j = uint64_t(s * 1e9) / kFramePeriodNs;; ++j) {
      const uint64_t retrace = j * kFramePeriodNs;
      uint64_t sample_cs = (retrace + 2 * ms + cs - 1) / cs;
      if (sample_cs % 2 == 0) ++sample_cs;
      if (sample_cs * cs + 2 * ms > retrace + kFramePeriodNs) continue;
      shots.push_back({retrace, int(sample_cs), "at" + std::to_string(sample_cs) + "cs.png"});
      break;
    }
  }
  return shots;
}

// The script lines that take the snapshots, times to the nanosecond.
inline std::string snap_lines(const std::vector<TimedShot>& shots) {
  std::string script;
  for (const TimedShot& s : shots) {
    const std::string fraction = std::to_string(1'000'000'000 + s.ns % 1'000'000'000).substr(1);
    script += std::to_string(s.ns / 1'000'000'000) + "." + fraction + " snap " + s.file + "\n";
  }
  return script;
}

// One line for each snapshot (in `dir`) that the recording does not show at its time,
// by giflib and then by Pillow; none when all agree.
inline std::vector<std::string> recording_mismatches(const std::string& dir, const std::string& gif,
                                                     const std::vector<TimedShot>& shots) {
  std::vector<std::string> found;
  std::vector<bool> seen(shots.size());
  play_gif(gif, [&](const PlayedFrame& f) {
    for (size_t i = 0; i < shots.size(); ++i) {
      if (shots[i].gif_cs < f.start_cs || shots[i].gif_cs >= f.start_cs + f.delay_cs) continue;
      seen[i] = true;
      const std::string why = frame_mismatch(f, read_snapshot(dir + "/" + shots[i].file));
      if (!why.empty()) found.push_back("giflib: " + shots[i].file + ": " + why);
    }
  });
  for (size_t i = 0; i < shots.size(); ++i)
    if (!seen[i]) found.push_back("giflib: no frame at " + std::to_string(shots[i].gif_cs) + " cs");

  std::vector<std::string> args{
      std::string(A000_SOURCE_DIR) + "/tests/support/gif_frames_pillow.py", gif};
  for (const TimedShot& s : shots)
    args.push_back(std::to_string(s.gif_cs) + "=" + dir + "/" + s.file);
  RunOptions options;
  options.merge_err = true;
  const Outcome pillow = run("/usr/bin/python3", args, options);
  if (pillow.code != 0) found.push_back("Pillow: " + pillow.out);
  return found;
}

}  // namespace pc::test

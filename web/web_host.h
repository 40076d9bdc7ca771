// The host of a program in a web page: the window host of host/ (the input script,
// pacing, snapshots) on the browser's parts. The page's canvas is its window: the
// shown screen is drawn into it, and the page's keyboard and mouse are polled from it.
// Snapshots are written into the page's file system and offered by the page.
//
// Pacing is where the program gives the browser its turn: presenting a retrace sleeps
// (an asynchronous sleep that unwinds to the browser's event loop) while virtual time
// runs ahead of real time, so a waiting program costs the tab almost nothing; and a
// program that runs slower than real time, or at full speed (A000_SPEED=max), still
// yields every few frames of real time, so the page stays responsive.
#pragma once

#include <string>
#include <vector>

#include "host/hosts.h"

namespace pc {

class WebHost final : public WindowHost {
 public:
  WebHost(ScriptPlayer script, bool full_speed);

  void snapshot(const std::string& path, const ShownScreen& screen) override;
  // The canvas keeps the last screen after the run.
  void end_of_run(const ShownScreen& screen, uint64_t now_ns) override;
  bool wants_end_screen() const override { return true; }
};

}  // namespace pc

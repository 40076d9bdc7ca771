// What the machine takes from its host and gives back, in one place.
//
// The machine hands out the shown screen when a virtual retrace begins, snapshot
// requests and the end of the run; it takes in the input events due by a virtual
// time, and whether virtual time is paced to real time. Everything else about the
// host (a window, a recording, an input script, the wall clock) stays on its side:
// the machine reads no clock and never sleeps. The window and the headless host in
// host/ implement this; so does a fake one in the tests.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "machine/events.h"
#include "machine/screen.h"

namespace pc {

// A host that cannot do what it was asked (show, record, write a snapshot); its
// message is one line. The program's entry wrapper reports it and ends with code 2.
struct HostError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Host {
 public:
  virtual ~Host() = default;

  // Whether the machine presents the shown screen at every virtual retrace.
  virtual bool wants_frames() const = 0;
  // A virtual retrace began at now_ns showing this screen; `changed` is false when it
  // is the screen presented last, nothing shown having changed since, and the host
  // need not show it anew. A paced host may sleep here until real time has caught
  // up with now_ns.
  virtual void present(const ShownScreen& screen, uint64_t now_ns, bool changed) = 0;

  // Appends, in order, the input events due by now_ns that were not taken before;
  // `screen` is the size of the current mode's screen, which mouse positions are on.
  virtual void take_input(uint64_t now_ns, ScreenSize screen, std::vector<InputEvent>& out) = 0;
  // Virtual time of the next input the host already knows of (a script's next line),
  // or UINT64_MAX when it knows of none.
  virtual uint64_t next_input_ns() const = 0;
  // Whether virtual time is paced to real time. A key wait on a paced host runs on
  // from retrace to retrace until input arrives; on any other host it runs on to the
  // next known input, and with none left it ends as if Enter had been pressed.
  virtual bool paced() const = 0;
  // A paced host's key wait is about to run on to the next retrace.
  virtual void idle() = 0;
  // A paced host's key wait has nothing to do before until_ns (the host's next known
  // input, or UINT64_MAX): what is shown is the screen presented last, and the program
  // sees nothing new unless input arrives. The host may block until its real time
  // reaches until_ns or input arrives, whichever comes first, and returns the virtual
  // time it reached, from now_ns to until_ns; the wait runs on to the first retrace at
  // or after it, the retraces in between having nothing to present. By default it
  // idles for one retrace.
  virtual uint64_t idle_until(uint64_t now_ns, uint64_t until_ns) {
    (void)until_ns;
    idle();
    return now_ns;
  }

  // Writes a snapshot of the screen to path; throws HostError.
  virtual void snapshot(const std::string& path, const ShownScreen& screen) = 0;
  // The screen shown where the host's input asked for it (InputEvent::ScreenCheck, by
  // the host's number): a host that asks for none is told none.
  virtual void check_screen(uint64_t /*check*/, const ShownScreen& /*screen*/) {}
  // The run ended at now_ns with this screen shown (text mode, after the program), or
  // an empty screen for a host that has no use for it.
  virtual void end_of_run(const ShownScreen& screen, uint64_t now_ns) = 0;
  // Whether end_of_run looks at the screen: building the text screen costs a headless
  // start that needs none a quarter of a megabyte of fresh pages.
  virtual bool wants_end_screen() const { return true; }
};

}  // namespace pc

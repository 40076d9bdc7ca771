// The mouse driver (int 33h): one named function per service the programs call, and
// the event routine it calls at interrupt points with the new column and row.
//
// Models: what vector 33h leads to for each kind of set-up (a resident driver, an
// IRET, nothing, or a driver whose reset reports no mouse), reset, position, column
// and row ranges (set anew by every video mode set), and the event routine with its
// mask. Leaves out: the driver's own cursor (never shown here), mickeys and speed,
// and every function no program here calls.
#pragma once

#include <cstdint>

#include "machine/adapter.h"
#include "machine/bus.h"
#include "machine/far_routines.h"
#include "machine/scheduler.h"
#include "machine/settings.h"
#include "machine/types.h"

namespace pc {

class MouseDriver {
 public:
  MouseDriver(MouseKind kind, FarRoutines& routines, Scheduler& scheduler)
      : kind_(kind), routines_(routines), scheduler_(scheduler) {}
  // The driver's state as it loads.
  void reset();
  // Points vector 33h where this kind of set-up has it.
  void install(Bus& bus) const;

  // The services by the function in AX.
  void int33(Regs& r);
  // 0000h: AX FFFFh and BX the buttons; the pointer to the centre, no event routine.
  void reset_and_status(Regs& r);
  // 0003h: BX the buttons, CX the column, DX the row.
  void get_state(Regs& r) const;
  // 0004h: the pointer to (x, y), inside the ranges.
  void set_position(int x, int y);
  // 0007h and 0008h: the range of columns or rows, either bound first.
  void set_column_range(int a, int b);
  void set_row_range(int a, int b);
  // 000Ch: the event routine and the conditions it is called for.
  void set_event_routine(uint16_t mask, FarPtr routine);

  // The host's mouse: a move to (x, y), clamped to the ranges, and a button (0 left,
  // 1 right, 2 middle) going down or up; each calls the event routine when its mask
  // asks for the condition.
  void move_to(int x, int y);
  void button(int b, bool down);
  // After a video mode set: the ranges of the new mode.
  void mode_set(VideoMode m);
  // At the end of the run: the driver stops calling into the program.
  void drop_event_routine();

  int x = 0, y = 0;
  int min_x = 0, max_x = 639, min_y = 0, max_y = 199;
  uint16_t buttons = 0;
  uint16_t event_mask = 0;
  FarPtr event_routine;

 private:
  void event(uint16_t condition);

  const MouseKind kind_;
  FarRoutines& routines_;
  Scheduler& scheduler_;
};

}  // namespace pc

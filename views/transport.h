// The transport bar ("Transport") across the top of the frame, and the Goto
// commands.
//
// Five picture buttons ("TransBtnClass": Record, Play, Rewind, Fast
// forward, Stop) feed the transport keys; five read-outs show the SMPTE
// time, the sync source, the song position, the meter and the tempo. The
// position, meter and tempo read-outs are also controls: a left click
// raises the field under the mouse, a right click lowers it, again after
// 500 ms and then every 100 ms while the button is held
// (views/transport_rules.h has the zones and the steps).
//
// Pictures and sizes follow the screen class: the buttons' bitmaps are
// "RECORD%sUP", "PLAY%sDOWN", ... with the size word "640x350", "640x480"
// or "800x600", the meter's "EGAMeter", "VGAMeter" or "Meter600"
// (resources/transport.rc). The position is drawn in the "DIGITAL" face,
// each character 2u wide so that measure, beat and tick sit over their
// click zones; the meter's numbers in "RMN".
//
// Each read-out is drawn again only when what it shows changed; the
// redraws below marked forced draw it whatever it shows. Drawing goes
// through the window's device context at once, outside paint messages, so
// a position notification costs only the read-outs that changed.
#pragma once

#include "engine/transport.h"
#include "platform/window/defs.h"
#include "views/transport_rules.h"

namespace orv {

// Registers "Transport" and "TransBtnClass" once per process.
bool register_transport_classes();
win::LRESULT TRANSPORTWNDPROC(win::HWND hwnd, win::UINT msg, win::WPARAM wp, win::LPARAM lp);
win::LRESULT TRANSPORTBTNPROC(win::HWND hwnd, win::UINT msg, win::WPARAM wp, win::LPARAM lp);

// The client width the bar needs to show its last read-out, the tempo.
int transport_bar_width();

// The transport state on the buttons: 0 Record, 1 Play, 3 Fast forward,
// 4 Stop. Nothing changes while a take is paused.
void set_transport_state(int state);
int transport_state_of(TransportButton button);
// What the buttons show now (views/transport_rules.h).
const TransportButtons& transport_button_states();

// Forced: sync, tempo, time (SMPTE and position) and meter, in that order.
void redraw_counters();
void redraw_sync_readout();
void redraw_tempo_readout();  // forced
void redraw_meter_readout();  // forced
void redraw_time_readouts();  // forced
// While running: the tempo, then the SMPTE time and the position, then the
// meter, each only when it changed.
void redraw_running_readouts();
// The driver's beat count over the position read-out.
void show_beat_count(int beat);

// The Goto commands; all but Time are refused while the transport runs
// (Start is the engine's go_to_start).
// "POSITION" opens at 1:1:0 with the current meter's limits; OK sets
// curtime there and locates the driver, whose located notification
// rebuilds playback and refreshes the views. "TIME" (caption "SMPTE Time")
// opens with the time last accepted; OK locates the driver at that SMPTE
// time, counted at the display's frame rate, and takes curtime from the
// driver's position. Each returns 1 when OK stored the values, 0 otherwise.
int position_dialog(win::HWND owner);
int time_dialog(win::HWND owner);
void prev_measure();
void next_measure();
// The editors' paging: `n` measures on or back, at the measure's start.
void measure_forward(int n);
void measure_back(int n);

}  // namespace orv

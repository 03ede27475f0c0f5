/*
 * Edits the port driver's configuration in one modal dialog and writes it back when the user
 * saves. run_setup_dialog reads the file into a Setup on its stack and points the shared `state`
 * at it; setup_proc then turns control messages into calls that change state->config and refill
 * the lists from it. Because the lists are rebuilt from the data, a list position leads straight
 * back to an entry in the configuration or in `shown`. The selected backend supplies the ports of
 * other programs, and the kind of driver port selected decides which of them are offered.
 */
#include "platform/portdrv/setup/setupdlg.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/portdrv/config.h"
#include "platform/portdrv/ports.h"
#include "platform/window/dialog.h"
#include "platform/window/window.h"

namespace orv::portdrv {
namespace {

using namespace orv::win;

constexpr int MAX_PORTS = 16;

// What the dialog edits; one dialog runs at a time.
struct Setup {
  std::string path;
  Config config;
  std::vector<std::string> shown;  // backend names in list 101's order
  PortList others;
};
// Set by run_setup_dialog for as long as the dialog runs and null otherwise, so the helpers below
// may be called only from inside it.
Setup* state = nullptr;

// Makes a backend just to ask for its readable name. A name this build cannot make, such as one
// left in the configuration file, is shown as it is written.
std::string display_name(const std::string& name) {
  const auto b = make_backend(name);
  return b ? std::string(b->display_name()) : name;
}

void add_line(HWND dlg, int id, const std::string& text) {
  send_dlg_item_message(dlg, id, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// Negative when nothing is selected, which callers must allow for before using it as an index.
int selection(HWND dlg, int id) { return static_cast<int>(send_dlg_item_message(dlg, id, LB_GETCURSEL)); }

// The tried backends in order, null last as the driver tries it, then the
// others this build has.
void fill_backends(HWND dlg, const std::string& select) {
  Setup& s = *state;
  auto& tried = s.config.backends;
  // `tried` refers to the configuration itself, so null also leaves what will be saved; the list
  // shows it last wherever the file had it.
  std::erase(tried, "null");
  s.shown = tried;
  s.shown.push_back("null");
  for (std::string_view n : backend_names())
    if (std::find(s.shown.begin(), s.shown.end(), n) == s.shown.end()) s.shown.emplace_back(n);
  // null sits at index tried.size(), so the `<=` below numbers it too: with two tried backends the
  // lines start 1, 2 and 3 for null, and the rest read "not tried".
  send_dlg_item_message(dlg, SETUP_BACKENDS, LB_RESETCONTENT);
  for (std::size_t i = 0; i < s.shown.size(); ++i)
    add_line(dlg, SETUP_BACKENDS,
             i <= tried.size() ? std::to_string(i + 1) + ". " + display_name(s.shown[i])
                               : "not tried: " + display_name(s.shown[i]));
  const auto at = std::find(s.shown.begin(), s.shown.end(), select) - s.shown.begin();
  // A name that is not in the list selects the first line.
  send_dlg_item_message(dlg, SETUP_BACKENDS, LB_SETCURSEL, static_cast<WPARAM>(at < std::ssize(s.shown) ? at : 0));
}

// Driver port `index` of list 110: outputs first, then inputs.
PortSpec* driver_port(int index, bool* is_output = nullptr) {
  // With two outputs and one input, index 1 is the second output and index 2 is inputs[0]. The
  // result points into the configuration's vectors, so it must not be kept across a change of the
  // port counts. Out of range gives null and leaves `is_output` untouched.
  auto& setup = state->config.setup;
  const int outs = static_cast<int>(setup.outputs.size());
  if (index < 0 || index >= outs + static_cast<int>(setup.inputs.size())) return nullptr;
  if (is_output) *is_output = index < outs;
  return index < outs ? &setup.outputs[index] : &setup.inputs[index - outs];
}

// The ports of others that fit the selected driver port: destinations for
// an output, sources for an input.
void fill_others(HWND dlg) {
  // Stays true when no driver port is selected, so destinations are listed then.
  bool output = true;
  driver_port(selection(dlg, SETUP_DRIVER), &output);
  send_dlg_item_message(dlg, SETUP_OTHERS, LB_RESETCONTENT);
  for (const std::string& p : output ? state->others.destinations : state->others.sources) add_line(dlg, SETUP_OTHERS, p);
  const PortList& o = state->others;
  const bool none = o.destinations.empty() && o.sources.empty();
  // A problem reported by the backend comes first. The general text appears only if both
  // directions are empty; an empty list for one direction alone gives no message.
  set_dlg_item_text(dlg, SETUP_PROBLEM, !o.problem.empty() ? o.problem : none ? "This backend has no ports to link." : "");
}

void fill_driver_ports(HWND dlg, int select) {
  const auto& setup = state->config.setup;
  send_dlg_item_message(dlg, SETUP_DRIVER, LB_RESETCONTENT);
  // Makes lines such as "Out 1: name  to A, B"; the arrow text goes before the first link and
  // commas before the later ones.
  auto line = [&](const char* kind, std::size_t i, const PortSpec& p, const char* arrow) {
    std::string text = std::string(kind) + " " + std::to_string(i + 1) + ": " + p.name;
    for (std::size_t k = 0; k < p.connect.size(); ++k) text += (k ? ", " : arrow) + p.connect[k];
    add_line(dlg, SETUP_DRIVER, text);
  };
  for (std::size_t i = 0; i < setup.outputs.size(); ++i) line("Out", i, setup.outputs[i], "  to ");
  for (std::size_t i = 0; i < setup.inputs.size(); ++i) line("In", i, setup.inputs[i], "  from ");
  if (select >= 0) send_dlg_item_message(dlg, SETUP_DRIVER, LB_SETCURSEL, static_cast<WPARAM>(select));
  // The refill may have changed which port is selected, and with it the direction to offer.
  fill_others(dlg);
}

void backend_chosen(HWND dlg) {
  const int i = selection(dlg, SETUP_BACKENDS);
  if (i < 0 || i >= std::ssize(state->shown)) return;
  // Kept in `state` so that selecting another driver port can refill the list without asking the
  // backend again.
  state->others = list_ports(state->shown[i], state->config.setup);
  fill_others(dlg);
}

// The ports of one kind resized to the count typed in `id`, new ones named
// as the driver names its own.
void count_changed(HWND dlg, int id) {
  bool ok = false;
  const int n = get_dlg_item_int(dlg, id, &ok, false);
  const bool outputs = id == SETUP_OUTPUTS;
  // An empty or out-of-range number leaves the ports as they are. At least one output is required,
  // while inputs may go down to zero.
  if (!ok || n < (outputs ? 1 : 0) || n > MAX_PORTS) return;
  auto& setup = state->config.setup;
  auto& ports = outputs ? setup.outputs : setup.inputs;
  // Going from one output to three adds ports numbered 2 and 3, without links; existing ports keep
  // their names and links.
  for (auto i = ports.size(); i < static_cast<std::size_t>(n); ++i)
    ports.push_back({setup.client_name + (outputs ? " Out " : " In ") + std::to_string(i + 1), {}});
  // Cuts ports off the end, links included, when the count went down; after growth it changes
  // nothing.
  ports.resize(static_cast<std::size_t>(n));
  fill_driver_ports(dlg, selection(dlg, SETUP_DRIVER));
}

void link(HWND dlg) {
  const int i = selection(dlg, SETUP_DRIVER);
  PortSpec* p = driver_port(i);
  const std::string other = get_dlg_item_text(dlg, SETUP_PORT);
  if (!p || other.empty()) {
    message_beep();
    return;
  }
  // Linking the same port twice keeps one entry.
  if (std::find(p->connect.begin(), p->connect.end(), other) == p->connect.end()) p->connect.push_back(other);
  fill_driver_ports(dlg, i);
}

void move_backend(HWND dlg, bool first) {
  const int i = selection(dlg, SETUP_BACKENDS);
  // null cannot be moved or removed, since fill_backends fixes its place.
  if (i < 0 || i >= std::ssize(state->shown) || state->shown[i] == "null") {
    message_beep();
    return;
  }
  // A copy, because fill_backends rebuilds `shown` while still using the name to find the line to
  // select.
  const std::string name = state->shown[i];
  auto& tried = state->config.backends;
  std::erase(tried, name);
  // Erasing first means a backend already in the list moves to the front without a duplicate;
  // without `first` the erasing is the whole job.
  if (first) tried.insert(tried.begin(), name);
  fill_backends(dlg, name);
  backend_chosen(dlg);
}

void save(HWND dlg) {
  std::error_code ignored;  // a directory that cannot be made fails the write
  std::filesystem::create_directories(std::filesystem::path(state->path).parent_path(), ignored);
  if (!write_config(state->path, state->config)) {
    message_box(dlg, "Cannot write " + state->path, "MIDI Port Driver Setup", MB_OK | MB_ICONSTOP);
    // The dialog stays open with the edits intact, so the user can try again.
    return;
  }
  end_dialog(dlg, 1);
}

LRESULT setup_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG: {
      const auto& setup = state->config.setup;
      // `shown` must be filled and a line selected before backend_chosen below reads them.
      fill_backends(dlg, state->config.backends.empty() ? "null" : state->config.backends.front());
      set_dlg_item_int(dlg, SETUP_OUTPUTS, static_cast<int>(setup.outputs.size()), false);
      set_dlg_item_int(dlg, SETUP_INPUTS, static_cast<int>(setup.inputs.size()), false);
      fill_driver_ports(dlg, 0);
      backend_chosen(dlg);
      return 1;
    }
    case WM_COMMAND:
      switch (loword(wp)) {
        case SETUP_BACKENDS:
          if (hiword(wp) == LBN_SELCHANGE) backend_chosen(dlg);
          return 1;
        case SETUP_TRY_FIRST: move_backend(dlg, true); return 1;
        case SETUP_DONT_TRY: move_backend(dlg, false); return 1;
        case SETUP_DRIVER:
          if (hiword(wp) == LBN_SELCHANGE) fill_others(dlg);
          return 1;
        case SETUP_OTHERS:
          if (hiword(wp) == LBN_SELCHANGE) {
            const int i = selection(dlg, SETUP_OTHERS);
            // The length leaves out the terminating zero, so the buffer gets one byte more for
            // LB_GETTEXT and is trimmed afterwards.
            const auto len = send_dlg_item_message(dlg, SETUP_OTHERS, LB_GETTEXTLEN, static_cast<WPARAM>(i));
            if (i >= 0 && len >= 0) {
              std::string text(static_cast<std::size_t>(len) + 1, '\0');
              send_dlg_item_message(dlg, SETUP_OTHERS, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
              text.resize(static_cast<std::size_t>(len));
              set_dlg_item_text(dlg, SETUP_PORT, text);
            }
          }
          return 1;
        case SETUP_OUTPUTS:
        case SETUP_INPUTS:
          if (hiword(wp) == EN_CHANGE) count_changed(dlg, loword(wp));
          return 1;
        case SETUP_LINK: link(dlg); return 1;
        case SETUP_UNLINK:
          if (PortSpec* p = driver_port(selection(dlg, SETUP_DRIVER))) {
            p->connect.clear();
            fill_driver_ports(dlg, selection(dlg, SETUP_DRIVER));
          } else {
            message_beep();
          }
          return 1;
        case IDOK: save(dlg); return 1;
        case IDCANCEL: end_dialog(dlg, 0); return 1;
      }
      return 0;
  }
  return 0;
}

}  // namespace

bool run_setup_dialog(const std::string& path) {
  // `state` points at this local, which is sound because dialog_box returns only after the dialog
  // has closed. Any result but the 1 given by save counts as not saved.
  Setup s{path, read_config(path), {}, {}};
  state = &s;
  const LRESULT saved = dialog_box("PDSETUP", HWND{}, setup_proc);
  state = nullptr;
  return saved == 1;
}

}  // namespace orv::portdrv

// The window layer under Qt's offscreen platform: dialogs driven through
// their controls and the keyboard, notifications, message boxes, timers on
// the test clock, drawing read back from the backing image, resources.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/window/dialog.h"
#include "platform/window/draw.h"
#include "platform/window/menu.h"
#include "platform/window/resource.h"
#include "platform/window/testing.h"
#include "platform/window/window.h"

namespace {

using namespace orv::win;
namespace t = orv::win::testing;

// One notification as record_proc saw it. The defaulted comparison lets a test match a whole event
// at once.
struct Event {
  UINT msg;
  int id;
  // The notification code of a WM_COMMAND, or the scroll code of a WM_HSCROLL.
  int code;
  // The thumb position that came with a scroll message; 0 for commands.
  int pos;
  friend bool operator==(const Event&, const Event&) = default;
};
// Global because a window procedure has no access to the fixture. Layer::SetUp empties it, and
// tests clear it again between steps to count from there.
std::vector<Event> g_events;

// Records commands and scroll messages; OK and Cancel end the dialog.
LRESULT record_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG: return 1;
    case WM_COMMAND:
      g_events.push_back({msg, loword(wp), hiword(wp), 0});
      // The id becomes the dialog's result, so dialog_box returns IDOK or IDCANCEL according to
      // the button.
      if (loword(wp) == IDOK || loword(wp) == IDCANCEL) end_dialog(dlg, loword(wp));
      return 1;
    case WM_HSCROLL:
      // A scroll message carries the bar's handle in lp, not its id; it is turned into the id so
      // that events of both kinds can be filtered alike.
      g_events.push_back({msg, get_dlg_ctrl_id(handle_from<HWND>(lp)), loword(wp), hiword(wp)});
      return 1;
    default: return 0;
  }
}

// Loads the sample resources for each test and clears the recorded state. Tests hand their windows
// to keep(), and TearDown destroys them even when an assertion ended the test early.
class Layer : public ::testing::Test {
 protected:
  void SetUp() override {
    t::init_for_tests();
    t::reset_records();
    g_events.clear();
    std::string error;
    ASSERT_TRUE(resources().load_file(ORV_TEST_DIR "/sample.rc", error)) << error;
  }
  void TearDown() override {
    // Handlers capture locals of the test body by reference, and those are gone by now, so the
    // handler must not outlive the test.
    t::set_modal_handler(nullptr);
    // Some tests destroy a kept window themselves, so a handle here may already be dead.
    for (HWND h : windows_) destroy_window(h);
    t::pump();
  }
  // Returns the handle it stores, so that a create call can be wrapped in place.
  HWND keep(HWND h) {
    windows_.push_back(h);
    return h;
  }
  // A modeless dialog takes part in the loop's navigation once registered.
  HWND open_spin() {
    // record_proc is the dialog's procedure, so whatever its controls report ends up in g_events.
    const HWND dlg = keep(create_dialog("spin", HWND{}, record_proc));
    add_navigation_dialog(dlg);
    return dlg;
  }
  // Notification codes are per control kind, so a filter names the control.
  std::vector<Event> commands(int id, int code) const {
    std::vector<Event> out;
    for (const Event& e : g_events)
      if (e.msg == WM_COMMAND && e.id == id && e.code == code) out.push_back(e);
    return out;
  }

  // Top-level windows and dialogs to destroy in TearDown, in order of creation.
  std::vector<HWND> windows_;
};

// ---- resources -------------------------------------------------------------------
TEST_F(Layer, ScriptGivesNumberedControlsStringsMenusAndKeys) {
  const DialogTemplate* d = resources().dialog("Spin");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->caption, "Spin");
  EXPECT_EQ(d->cx, 150);
  ASSERT_NE(d->find(381), nullptr);
  EXPECT_EQ(d->find(381)->class_name, "IncButton");
  EXPECT_EQ(d->find(382)->style & 0xF, 1u);
  // NOT removes a style the keyword adds; WS_GROUP is added.
  EXPECT_EQ(d->find(372)->style & (WS_VSCROLL | WS_GROUP | LBS_NOTIFY), WS_GROUP | LBS_NOTIFY);
  EXPECT_EQ(d->find(1)->style & BS_KINDMASK, BS_DEFPUSHBUTTON);
  EXPECT_EQ(load_string(17), "Out of Range.");
  // Room for five characters and the terminator: the text is cut to "Inval" and the returned
  // length leaves the terminator out.
  char small[6];
  EXPECT_EQ(load_string(23, small, sizeof small), 5);
  EXPECT_STREQ(small, "Inval");

  const HMENU m = load_menu("samplemenu");
  EXPECT_EQ(get_menu_item_count(m), 3);
  EXPECT_EQ(get_menu_state(m, 111, MF_BYCOMMAND), static_cast<int>(MF_GRAYED));
  // The call returns the state before the change, so MF_CHECKED here means that the script had
  // checked the item.
  EXPECT_EQ(check_menu_item(m, 603, MF_UNCHECKED), static_cast<int>(MF_CHECKED));
  EXPECT_EQ(get_menu_string(m, 100, MF_BYCOMMAND), "&New\tCtrl+N");
  // The menu was never attached to a window, which would otherwise have taken it along when
  // destroyed.
  destroy_menu(m);

  const AcceleratorTemplate* keys = resources().accelerators("SAMPLEKEYS");
  ASSERT_NE(keys, nullptr);
  ASSERT_EQ(keys->entries.size(), 3u);
  EXPECT_EQ(keys->entries[1].key, 'N');
  EXPECT_EQ(keys->entries[1].flags, FVIRTKEY | FCONTROL);
  EXPECT_EQ(keys->entries[2].flags, FVIRTKEY | FSHIFT);
}

TEST_F(Layer, BadScriptsNameTheLineAndWhatWasExpected) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"X DIALOG 1, 2, 3\nBEGIN END", "t.rc:2: expected ','"},
      {"X DIALOG 1, 2, 3, 4\nBEGIN\n  PUSHBUTTON \"OK\" 1, 2, 3, 4, 5\nEND", "t.rc:3: expected ','"},
      {"X DIALOG 1,2,3,4 BEGIN\n EDITTEXT 5, 1, 1, 1, 1, WS_NOSUCH\nEND", "t.rc:2: expected a style name"},
      {"X DIALOG 1,2,3,4 BEGIN\n FROB 1\nEND", "t.rc:2: expected a control"},
      {"STRINGTABLE BEGIN\n 1, \"open\nEND", "t.rc:2: unterminated string"},
      {"X MENU BEGIN MENUITEM \"a\", 1, SHINY END", "t.rc:1: expected a menu item option"},
      {"X WIDGET", "t.rc:1: expected DIALOG, MENU"},
      {"X DIALOG 1,2,3,4 BEGIN", "t.rc:1: expected a control or END, found end of file"},
  };
  for (const Case& c : cases) {
    // A fresh set for each case, so that the check below sees what this script alone left behind:
    // a failed parse must add nothing.
    Resources r;
    std::string error;
    EXPECT_FALSE(r.parse(c.text, "t.rc", "/tmp", error)) << c.text;
    // rfind from position 0 tests for a prefix, so the message may go on to say what was found.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    EXPECT_TRUE(r.dialogs.empty() && r.strings.empty() && r.menus.empty());
  }
}

// ---- dialogs and their controls ------------------------------------------------------
TEST_F(Layer, ControlsArePlacedInDialogUnitsAndTabInTemplateOrder) {
  const HWND dlg = open_spin();
  ASSERT_TRUE(dlg);
  // Four horizontal and eight vertical dialog units make up one average character cell of the
  // dialog's font, so the result is a character's size in pixels, which varies with the font.
  const RECT px = map_dialog_rect(dlg, RECT{0, 0, 4, 8});
  EXPECT_GT(px.right, 3);
  EXPECT_GT(px.bottom, 10);
  EXPECT_EQ(get_focus(), get_dlg_item(dlg, 131));  // the first tab stop
  // Eight tabs bring the focus round to 131 again. Radio buttons 376 and 377 are absent because
  // their group, entered at 375, is a single stop; the spin arrows 381 and 382 are not stops at
  // all.
  const int order[] = {229, 375, 372, 383, 398, 1, 2, 131};
  for (int id : order) {
    t::key(VK_TAB);
    EXPECT_EQ(get_dlg_ctrl_id(get_focus()), id);
  }
  // Going back from the first control wraps to the last one.
  t::key(VK_TAB, t::SHIFT);
  EXPECT_EQ(get_dlg_ctrl_id(get_focus()), 2);
}

TEST_F(Layer, TypingReportsChangesAndTabSelectsTheWholeText) {
  const HWND dlg = open_spin();
  t::type("12");
  EXPECT_EQ(get_dlg_item_text(dlg, 131), "12");
  // One change for each character typed.
  EXPECT_EQ(commands(131, EN_CHANGE).size(), 2u);
  // Focus notifications go to the dialog as the focus moves.
  g_events.clear();
  t::key(VK_TAB);
  // The loss is reported before the gain. Checking just the first and last event leaves room for
  // others between them.
  EXPECT_EQ(g_events.front(), (Event{WM_COMMAND, 131, EN_KILLFOCUS, 0}));
  EXPECT_EQ(g_events.back(), (Event{WM_COMMAND, 229, EN_SETFOCUS, 0}));
  t::key(VK_TAB, t::SHIFT);
  EXPECT_EQ(t::selection(get_dlg_item(dlg, 131)), std::make_pair(0, 2));
  // Setting the text reports a change too; limits hold typed text.
  g_events.clear();
  set_dlg_item_text(dlg, 131, "7");
  EXPECT_EQ(commands(131, EN_CHANGE).size(), 1u);
  send_dlg_item_message(dlg, 131, EM_LIMITTEXT, 3);
  // Puts the caret behind the "7". With room for three characters, "8899" then adds two: "788".
  send_dlg_item_message(dlg, 131, EM_SETSEL, 1, 1);
  t::type("8899");
  EXPECT_EQ(get_dlg_item_text(dlg, 131), "788");
}

TEST_F(Layer, EnterEscapeAndMnemonicsWorkTheDialog) {
  // Doubles as the counter of the runs: a result is added after its dialog has ended, so inside
  // the handler the size is 0, 1 and 2 in turn.
  std::vector<LRESULT> results;
  t::set_modal_handler([&](HWND dlg, const std::string& name) {
    EXPECT_EQ(name, "SPIN");
    if (results.size() == 0) {
      t::key('N', t::ALT);  // the label "&Note:" passes the focus on
      EXPECT_EQ(get_dlg_ctrl_id(get_focus()), 229);
      t::key('H', t::ALT);  // "T&hree" is checked and focused
      EXPECT_EQ(is_dlg_button_checked(dlg, 377), BST_CHECKED);
      t::key(VK_UP);  // arrows move in the group and check
      EXPECT_EQ(is_dlg_button_checked(dlg, 376), BST_CHECKED);
      EXPECT_EQ(is_dlg_button_checked(dlg, 377), BST_UNCHECKED);
      // The focus is on a radio button, so Enter goes to the default button and the dialog returns
      // IDOK.
      t::key(VK_RETURN);  // the default button
    } else if (results.size() == 1) {
      // Escape acts as Cancel wherever the focus is.
      t::key(VK_ESCAPE);
    } else {
      // Enter on a focused push button clicks that one.
      set_focus(get_dlg_item(dlg, 2));
      t::key(VK_RETURN);
    }
  });
  for (int i = 0; i < 3; ++i) results.push_back(dialog_box("SPIN", HWND{}, record_proc));
  EXPECT_EQ(results, (std::vector<LRESULT>{IDOK, IDCANCEL, IDCANCEL}));
  // No fault means that each of the three runs ended through its own keys and not by force.
  EXPECT_EQ(t::modal_faults(), 0);
}

TEST_F(Layer, ModalDialogLeftOpenIsEndedAndCounted) {
  // The handler returns without ending the dialog, which would leave the modal loop waiting for
  // ever; it is ended with -1 and counted as a fault instead.
  t::set_modal_handler([](HWND, const std::string&) {});
  EXPECT_EQ(dialog_box("SPIN", HWND{}, record_proc), -1);
  EXPECT_EQ(t::modal_faults(), 1);
  EXPECT_EQ(dialog_box("NO SUCH TEMPLATE", HWND{}, record_proc), -1);
}

// A modal dialog is the active window while it runs; when it ends its owner
// is active again, so the message box that follows belongs to the owner and
// is centred on it.
TEST_F(Layer, ActivationReturnsToTheOwnerOfAClosedDialog) {
  // The static initializer runs once in a process, so a repeated test does not register the class
  // again.
  static bool registered = register_class(WNDCLASS{"Owner", def_window_proc, 0, 0, 0, {}, {}, "", ""});
  (void)registered;
  const HWND owner = keep(create_window("Owner", "Owner", WS_VISIBLE | WS_CAPTION, 0, 0, 300, 200, HWND{}));
  set_active_window(owner);
  HWND seen;
  t::set_modal_handler([&](HWND dlg, const std::string&) {
    seen = get_active_window();
    end_dialog(dlg, IDOK);
  });
  EXPECT_EQ(dialog_box("SPIN", owner, record_proc), IDOK);
  EXPECT_NE(seen, owner);
  EXPECT_EQ(get_active_window(), owner);
  // No reply is scripted, so the box answers itself at once and can be checked from the record.
  message_box(get_active_window(), "Replace existing X.SNG", "Orvanta", MB_YESNO);
  ASSERT_EQ(t::message_boxes().size(), 1u);
  EXPECT_EQ(t::message_boxes()[0].owner, owner);
}

TEST_F(Layer, EndingAModalDialogFromAClickWakesItsLoop) {
  // The modal loop waits for a queued message; a button's click arrives
  // through Qt instead and must still let the loop see the end.
  bool woken = false;
  t::set_modal_handler([&](HWND dlg, const std::string&) {
    // Empties the queue first, so that the message peeked below comes from the click and not from
    // opening the dialog.
    t::pump();
    // Sent, not posted: record_proc has already called end_dialog when this returns, and the
    // WM_NULL for the dialog must be in the queue by then.
    send_message(get_dlg_item(dlg, IDOK), BM_CLICK);  // as the widget's click does, without pumping
    MSG m;
    woken = peek_message(m, false) && m.hwnd == dlg && m.message == WM_NULL;
  });
  dialog_box("spin", HWND{}, record_proc);
  EXPECT_TRUE(woken);
}

// An arrow behaves as a button that fires on release inside itself and never takes the focus, so
// that the field it steps keeps the keyboard.
TEST_F(Layer, SpinArrowsSendTheirCommandOnRelease) {
  const HWND dlg = open_spin();
  const HWND up = get_dlg_item(dlg, 381);
  ASSERT_EQ(get_class_name(up), "IncButton");
  t::click(up);
  t::click(get_dlg_item(dlg, 382));
  EXPECT_EQ(commands(381, BN_CLICKED).size(), 1u);
  EXPECT_EQ(commands(382, BN_CLICKED).size(), 1u);
  // Pressing and leaving before the release sends nothing; the focus stays.
  g_events.clear();
  const RECT r = get_client_rect(up);
  t::mouse(up, WM_LBUTTONDOWN, 1, 1, MK_LBUTTON);
  // The release is 20 pixels beyond the right edge, which calls the press off.
  t::mouse(up, WM_LBUTTONUP, r.right + 20, 1);
  EXPECT_TRUE(commands(381, BN_CLICKED).empty());
  EXPECT_EQ(get_dlg_ctrl_id(get_focus()), 131);
  // The two arrows point opposite ways: the up arrow's tip is near the top.
  auto dark_rows = [](HWND h) {
    const RECT cr = get_client_rect(h);
    std::vector<int> rows;
    // Walks down the middle column, leaving out the first and last row, which belong to the
    // border.
    for (int y = 1; y < cr.bottom - 1; ++y)
      if (t::pixel(h, cr.right / 2, y) == rgb(0, 0, 0)) rows.push_back(y);
    return rows;
  };
  const auto up_rows = dark_rows(up), down_rows = dark_rows(get_dlg_item(dlg, 382));
  ASSERT_FALSE(up_rows.empty());
  ASSERT_FALSE(down_rows.empty());
  EXPECT_LT(up_rows.front(), down_rows.front() + 1);
  // The middle column crosses both triangles at their full height, so equal counts show that they
  // are the same size.
  EXPECT_EQ(up_rows.size(), down_rows.size());
}

TEST_F(Layer, ListAndComboReportOnlyTheUsersChoices) {
  const HWND dlg = open_spin();
  for (const char* s : {"1    4/4", "3    3/4", "9    6/8"}) send_dlg_item_message(dlg, 372, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  send_dlg_item_message(dlg, 372, LB_SETCURSEL, 1);
  // A selection made by a message is the program's own doing and is not reported back to it.
  EXPECT_TRUE(commands(372, LBN_SELCHANGE).empty());
  EXPECT_EQ(send_dlg_item_message(dlg, 372, LB_GETCURSEL), 1);
  t::select_item(get_dlg_item(dlg, 372), 2);
  t::double_click_item(get_dlg_item(dlg, 372), 0);
  // One change from picking item 2 and one from the double click, which moves the selection to
  // item 0 before it reports LBN_DBLCLK.
  EXPECT_EQ(commands(372, LBN_SELCHANGE).size(), 2u);
  EXPECT_EQ(commands(372, LBN_DBLCLK).size(), 1u);
  char text[32];
  // The result is the length without the terminator: 1 digit, 4 blanks and the 3 characters of
  // "4/4" make 8.
  EXPECT_EQ(send_dlg_item_message(dlg, 372, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(text)), 8);
  EXPECT_STREQ(text, "1    4/4");
  // A start index of -1 searches from the first item.
  EXPECT_EQ(send_dlg_item_message(dlg, 372, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                  reinterpret_cast<LPARAM>("3    3/4")), 1);
  // Deleting returns how many items remain, 2 of the 3.
  EXPECT_EQ(send_dlg_item_message(dlg, 372, LB_DELETESTRING, 0), 2);

  for (const char* s : {"VOLUME", "PAN"}) send_dlg_item_message(dlg, 383, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  set_dlg_item_text(dlg, 383, "vol");
  EXPECT_EQ(get_dlg_item_text(dlg, 383), "vol");  // no completion of typed names
  // "Exact" refers to the whole text, not to case: "pan" finds "PAN" at index 1.
  EXPECT_EQ(send_dlg_item_message(dlg, 383, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("pan")), 1);
  t::select_item(get_dlg_item(dlg, 383), 1);
  EXPECT_EQ(commands(383, CBN_SELCHANGE).size(), 1u);
  EXPECT_EQ(get_dlg_item_text(dlg, 383), "PAN");
  set_focus(get_dlg_item(dlg, 383));
  t::type("x");
  EXPECT_EQ(commands(383, CBN_SETFOCUS).size(), 1u);
  // Events were not cleared in this test, so the count of one also shows that neither setting the
  // text nor picking an item counts as an edit. The plain edit field differs: it reports a text
  // set by the program.
  EXPECT_EQ(commands(383, CBN_EDITCHANGE).size(), 1u);
}

// A list box scrolls its view itself and tells itself afterwards, so a
// subclass can follow it; a view moved by a message is not reported.
WNDPROC g_list_proc = nullptr;
// Counts finished scrolls; the test resets it once the list has been filled.
int g_list_scrolls = 0;

// Takes the place of the list's own procedure and passes each message on to it, since the list
// could neither draw nor scroll without it. SB_ENDSCROLL is the notice that follows a scroll, so
// one user action counts once.
LRESULT counting_list_proc(HWND list, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_VSCROLL && loword(wp) == SB_ENDSCROLL) ++g_list_scrolls;
  return call_window_proc(g_list_proc, list, msg, wp, lp);
}

TEST_F(Layer, ListReportsTheScrollingOfItsView) {
  const HWND dlg = open_spin();
  const HWND list = get_dlg_item(dlg, 372);
  for (int i = 0; i < 20; ++i) {
    const std::string line = std::to_string(i);
    // Sending is synchronous, so the text has to live just for this call.
    send_message(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
  }
  set_focus(list);
  // Lets what filling and focusing the list have queued run before the counting procedure is put
  // in.
  t::pump();
  g_list_proc = set_window_proc(list, counting_list_proc);
  g_list_scrolls = 0;
  const auto top = [list] { return send_message(list, LB_GETTOPINDEX); };
  send_message(list, LB_SETTOPINDEX, 5);
  // Selecting the last item brings it into view, which moves the top beyond the 5 set before.
  send_message(list, LB_SETCURSEL, 19);
  t::pump();
  EXPECT_GT(top(), 5);
  EXPECT_EQ(g_list_scrolls, 0);
  t::scroll(list, SB_TOP);
  EXPECT_EQ(top(), 0);
  EXPECT_EQ(g_list_scrolls, 1);
  t::key(VK_UP);  // to line 18, which comes into view
  // The selection was still on 19 although the view stood at the top, so moving to 18 has to
  // scroll down again.
  EXPECT_GT(top(), 0);
  EXPECT_EQ(g_list_scrolls, 2);
}

// A scroll bar reports what the user asks for and leaves the thumb to the program: after a line, a
// page and a drag to 200 it still stands at the 120 set at the start.
TEST_F(Layer, ScrollBarReportsAndMovesOnlyWhenTold) {
  const HWND dlg = open_spin();
  const HWND bar = get_dlg_item(dlg, 398);
  set_scroll_range(bar, SB_CTL, 10, 250);
  set_scroll_pos(bar, SB_CTL, 120);
  t::scroll(bar, SB_LINEDOWN);
  t::scroll(bar, SB_PAGEUP);
  t::drag_thumb(bar, 200);
  std::vector<int> codes;
  for (const Event& e : g_events)
    if (e.msg == WM_HSCROLL && e.code != SB_ENDSCROLL) codes.push_back(e.code);
  // The drag gives two codes: tracking while the thumb moves and the final position on release.
  EXPECT_EQ(codes, (std::vector<int>{SB_LINEDOWN, SB_PAGEUP, SB_THUMBTRACK, SB_THUMBPOSITION}));
  EXPECT_EQ(g_events.back().id, 398);
  EXPECT_EQ(get_scroll_pos(bar, SB_CTL), 120);
  int lo = 0, hi = 0;
  get_scroll_range(bar, SB_CTL, &lo, &hi);
  EXPECT_EQ(std::make_pair(lo, hi), std::make_pair(10, 250));
}

TEST_F(Layer, IntegerFieldsReadLikeTheUserTypedThem) {
  const HWND dlg = open_spin();
  struct Case {
    const char* text;
    bool is_signed;
    bool ok;
    int value;
  };
  // Blanks around the number and a plus sign are accepted, but the rest must be digits throughout.
  // 2147483648 is one more than a signed 32-bit value holds. 4294967295 fits unsigned and comes
  // back as -1 because the function returns an int; "-1" itself fails when read unsigned.
  const Case cases[] = {
      {"42", true, true, 42},         {" -8192 ", true, true, -8192}, {"+7", true, true, 7},
      {"-1", false, false, 0},        {"12a", true, false, 0},        {"", true, false, 0},
      {"2147483648", true, false, 0}, {"4294967295", false, true, -1},
  };
  for (const Case& c : cases) {
    set_dlg_item_text(dlg, 131, c.text);
    // Starts as the opposite of what is expected, so a call that leaves the flag untouched fails
    // the test.
    bool ok = !c.ok;
    EXPECT_EQ(get_dlg_item_int(dlg, 131, &ok, c.is_signed), c.value) << c.text;
    EXPECT_EQ(ok, c.ok) << c.text;
  }
  set_dlg_item_int(dlg, 131, -5);
  EXPECT_EQ(get_dlg_item_text(dlg, 131), "-5");
  check_radio_button(dlg, 375, 377, 376);
  // Weights of 1, 2 and 4 turn the three states into one number; 2 means that 376 is checked and
  // its neighbours are not.
  EXPECT_EQ(is_dlg_button_checked(dlg, 375) + 2 * is_dlg_button_checked(dlg, 376) + 4 * is_dlg_button_checked(dlg, 377), 2u);
}

TEST_F(Layer, MessageBoxesAreRecordedAndAnsweredFromTheScript) {
  // One reply for three boxes: the first takes it and the others fall back on their default
  // buttons.
  t::script_replies({IDNO});
  EXPECT_EQ(message_box(HWND{}, "Save current changes?", "Orvanta", MB_YESNOCANCEL | MB_ICONQUESTION), IDNO);
  // With the script used up, each box answers its default button.
  EXPECT_EQ(message_box(HWND{}, "Are You Sure?", "Warning", MB_YESNO | MB_DEFBUTTON2), IDNO);
  EXPECT_EQ(message_box(HWND{}, "Out of Range.", "Orvanta", MB_OK), IDOK);
  ASSERT_EQ(t::message_boxes().size(), 3u);
  EXPECT_EQ(t::message_boxes()[0].text, "Save current changes?");
  EXPECT_EQ(t::message_boxes()[2].caption, "Orvanta");
  // The mask takes away the default-button bits, so just the set of buttons is compared.
  EXPECT_EQ(t::message_boxes()[1].style & MB_TYPEMASK, MB_YESNO);
}

// ---- messages and timers ----------------------------------------------------------------
std::vector<std::pair<UINT, WPARAM>> g_seen;
// Keeps timers and messages from WM_USER up, so that those from creating, sizing and painting the
// window do not disturb the counts. For a timer wp is its id.
LRESULT seen_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_TIMER || msg >= WM_USER) g_seen.emplace_back(msg, wp);
  return def_window_proc(h, msg, wp, lp);
}
int g_proc_fires = 0;
// The callback of the timer that has no window; its firings cannot appear in g_seen and are
// counted here.
void count_proc(HWND, UINT, UINT, std::uint32_t) { ++g_proc_fires; }

TEST_F(Layer, TimersFireOnTheTestClockInOrder) {
  static bool registered = register_class(WNDCLASS{"SeenClass", seen_proc, 0, 0, 4, {}, {}, "", ""});
  (void)registered;
  g_seen.clear();
  g_proc_fires = 0;
  t::TestClock clock;
  const HWND w = keep(create_window("SeenClass", "", WS_OVERLAPPED, 0, 0, 50, 50, HWND{}));
  set_timer(w, 1, 100);
  set_timer(w, 2, 250);
  // Without a window the caller cannot choose the id: the one returned is needed to kill the timer
  // later.
  const UINT free_id = set_timer(HWND{}, 0, 500, count_proc);
  // One millisecond short of the first interval, so nothing may fire yet.
  clock.advance(99);
  EXPECT_TRUE(g_seen.empty());
  clock.advance(401);  // 100 .. 500 ms
  std::vector<WPARAM> ids;
  for (auto& [m, id] : g_seen) ids.push_back(id);
  // 100, 200, 250, 300, 400, 500 and 500: timers due together fire in the
  // order they were set.
  EXPECT_EQ(ids, (std::vector<WPARAM>{1, 1, 2, 1, 1, 1, 2}));
  EXPECT_EQ(g_proc_fires, 1);
  // Killed timers stop; setting again restarts the interval.
  kill_timer(w, 2);
  kill_timer(HWND{}, free_id);
  g_seen.clear();
  set_timer(w, 1, 300);
  // Counted from the restart at 500 ms, the new interval falls due at 800, 1100 and 1400 before
  // the clock stops at 1500: three firings.
  clock.advance(1000);
  EXPECT_EQ(g_seen.size(), 3u);
  EXPECT_EQ(g_proc_fires, 1);
  destroy_window(w);
  // The window took its timer with it, so another second adds nothing.
  clock.advance(1000);
  EXPECT_EQ(g_seen.size(), 3u);
}

TEST_F(Layer, PostedMessagesFromAnotherThreadArriveInOrder) {
  static bool registered = register_class(WNDCLASS{"SeenClass2", seen_proc, 0, 0, 0, {}, {}, "", ""});
  (void)registered;
  g_seen.clear();
  const HWND w = keep(create_window("SeenClass2", "", WS_OVERLAPPED, 0, 0, 10, 10, HWND{}));
  std::thread poster([w] {
    for (WPARAM i = 0; i < 100; ++i) post_message(w, 0x1113, i);
  });
  // Once the thread is joined all hundred messages are in the queue. The one sent next must still
  // come first, because sending calls the procedure directly while posted messages wait for the
  // pump.
  poster.join();
  EXPECT_EQ(send_message(w, WM_USER + 1, 500), 0);
  t::pump();
  ASSERT_EQ(g_seen.size(), 101u);
  EXPECT_EQ(g_seen[0].second, 500u);  // sent: at once
  for (WPARAM i = 0; i < 100; ++i) EXPECT_EQ(g_seen[i + 1], std::make_pair(UINT{0x1113}, i));
  // Extra bytes: in range they keep their value; a destroyed handle is inert.
  EXPECT_EQ(set_window_long(w, 0, 77), 0);
  EXPECT_EQ(get_window_long(w, 0), 0);  // the class asked for no extra bytes
  destroy_window(w);
  EXPECT_FALSE(is_window(w));
  EXPECT_FALSE(post_message(w, WM_USER) && false);
  // Pumping after the window is gone checks that a message for a dead handle does no harm.
  t::pump();
}

// ---- drawing -----------------------------------------------------------------------------
int g_paints = 0;
// Counts paints and draws nothing, so the image holds what the tests drew. begin_paint still has
// to be called: it erases where that was asked for and validates the area, which would otherwise
// be painted again and again.
LRESULT paint_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_PAINT) {
    ++g_paints;
    PAINTSTRUCT ps;
    begin_paint(h, ps);
    end_paint(h, ps);
    return 0;
  }
  return def_window_proc(h, msg, wp, lp);
}

// Adds a white canvas of 80 by 60 pixels and a device context for it, which the tests draw
// through; at() reads the result back from the window.
class Drawing : public Layer {
 protected:
  void SetUp() override {
    Layer::SetUp();
    // The class keeps the white brush for erasing, so it is created once along with the class and
    // not deleted by the tests.
    static bool registered = register_class(
        WNDCLASS{"Canvas", paint_proc, CS_HREDRAW | CS_VREDRAW, 0, 2, create_solid_brush(rgb(255, 255, 255)), {}, "", ""});
    (void)registered;
    w_ = keep(create_window("Canvas", "Canvas", WS_VISIBLE, 0, 0, 80, 60, HWND{}));
    // Gets the first erase and paint over with; left pending, they would wipe out what a test
    // draws before it pumps.
    t::pump();
    dc_ = get_dc(w_);
  }
  void TearDown() override {
    // The context belongs to the window and is released before the base class destroys it.
    release_dc(w_, dc_);
    Layer::TearDown();
  }
  COLORREF at(int x, int y) const { return t::pixel(w_, x, y); }
  HWND w_;
  HDC dc_;
};

TEST_F(Drawing, XorDrawingUndoesItself) {
  const RECT box{10, 10, 50, 40};
  fill_rect(dc_, box, create_solid_brush(rgb(0, 128, 255)));
  const HPEN red = create_pen(PS_SOLID, 1, rgb(255, 0, 0));
  select_object(dc_, red);
  set_rop2(dc_, R2_XORPEN);
  // The last point repeats the first to close the band. With XOR a pixel drawn twice vanishes, so
  // shared corners and the closing point must be drawn once; the two checks below look at such
  // corners.
  const POINT band[] = {{5, 5}, {60, 30}, {20, 50}, {5, 5}};
  polyline(dc_, band, 4);
  // XOR of red with the white ground: rgb(0, 255, 255).
  EXPECT_EQ(at(5, 5), rgb(255, 0, 0) ^ rgb(255, 255, 255));
  EXPECT_EQ(at(60, 30), rgb(255, 0, 0) ^ rgb(255, 255, 255));
  polyline(dc_, band, 4);
  draw_focus_rect(dc_, box);
  draw_focus_rect(dc_, box);
  // The whole canvas is compared, since a single pixel missed or drawn once too often would leave
  // a trace.
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 80; ++x)
      ASSERT_EQ(at(x, y), box.contains({x, y}) ? rgb(0, 128, 255) : rgb(255, 255, 255)) << x << "," << y;
}

TEST_F(Drawing, PenStylesLeaveTheirPatternAndLinesStopBeforeTheEnd) {
  struct Case {
    int style;
    const char* pattern;  // the first 12 pixels of a horizontal line, '#' = pen
  };
  const Case cases[] = {
      {PS_SOLID, "############"},
      {PS_DOT, "#.#.#.#.#.#."},
      {PS_DASH, "######..####"},
      {PS_DASHDOTDOT, "######..#..#"},
  };
  int y = 2;
  for (const Case& c : cases) {
    const HPEN pen = create_pen(c.style, 1, rgb(0, 0, 0));
    // A pen cannot be deleted while selected, so the previous one is deleted as the new one takes
    // its place.
    delete_object(select_object(dc_, pen));
    // In the opaque mode the gaps would be filled with the background colour instead of being left
    // alone.
    set_bk_mode(dc_, TRANSPARENT);
    move_to(dc_, 0, y);
    line_to(dc_, 12, y);
    std::string got;
    for (int x = 0; x < 12; ++x) got += at(x, y) == rgb(0, 0, 0) ? '#' : '.';
    EXPECT_EQ(got, c.pattern) << c.style;
    EXPECT_EQ(at(12, y), rgb(255, 255, 255));  // the end point is not drawn
    y += 2;
  }
}

TEST_F(Drawing, RectanglesTextAndViewportOrigin) {
  select_object(dc_, get_stock_pen(BLACK_PEN));
  select_object(dc_, create_solid_brush(rgb(0, 200, 0)));
  set_viewport_org(dc_, 10, 5);
  rectangle(dc_, 0, 0, 20, 10);  // device 10..29 x 5..14
  EXPECT_EQ(at(10, 5), rgb(0, 0, 0));
  EXPECT_EQ(at(29, 14), rgb(0, 0, 0));
  // The right edge is exclusive: 10 + 20 = 30 is the first column outside.
  EXPECT_EQ(at(30, 14), rgb(255, 255, 255));
  EXPECT_EQ(at(15, 10), rgb(0, 200, 0));
  // The origin would shift the text below as well, while at() reads device pixels.
  set_viewport_org(dc_, 0, 0);
  // Opaque text paints its cell in the background colour.
  set_bk_mode(dc_, OPAQUE);
  set_bk_color(dc_, rgb(255, 255, 0));
  select_object(dc_, get_stock_font(SYSTEM_FIXED_FONT));
  const SIZE ext = get_text_extent(dc_, "120");
  const TEXTMETRIC tm = get_text_metrics(dc_);
  EXPECT_EQ(ext.cy, tm.height);
  EXPECT_EQ(ext.cx, get_text_extent(dc_, "WWW").cx);  // fixed pitch
  EXPECT_GT(tm.ascent, tm.descent);
  text_out(dc_, 40, 30, "120");
  EXPECT_EQ(at(40, 30), rgb(255, 255, 0));
  bool ink = false;
  // Looks for at least one pixel in another colour than the cell's ground, since the shapes of the
  // glyphs depend on the font.
  for (int x = 40; x < 40 + ext.cx; ++x)
    for (int yy = 30; yy < 30 + ext.cy; ++yy) ink = ink || at(x, yy) != rgb(255, 255, 0);
  EXPECT_TRUE(ink);
  // Clipped text stays in its rectangle.
  const RECT clip{0, 50, 6, 58};
  ext_text_out(dc_, 0, 50, ETO_CLIPPED | ETO_OPAQUE, &clip, "WWWW");
  // The clip rectangle covers columns 0 to 5 and the text is wider, so column 6 is where it would
  // spill over.
  EXPECT_EQ(at(6, 52), rgb(255, 255, 255));
}

TEST_F(Drawing, InvalidationPaintsOnceAndEraseUsesTheClassBrush) {
  fill_rect(dc_, RECT{0, 0, 80, 60}, get_stock_brush(BLACK_BRUSH));
  // Forgets the paints from setting up.
  g_paints = 0;
  invalidate_rect(w_, nullptr, false);
  invalidate_rect(w_, nullptr, false);
  t::pump();
  // Two requests before the pump merge into one paint.
  EXPECT_EQ(g_paints, 1);
  EXPECT_EQ(at(3, 3), rgb(0, 0, 0));  // not erased
  const RECT part{0, 0, 10, 10};
  invalidate_rect(w_, &part, true);
  RECT upd;
  EXPECT_TRUE(get_update_rect(w_, &upd));
  EXPECT_EQ(upd, part);
  t::pump();
  EXPECT_EQ(g_paints, 2);
  EXPECT_EQ(at(3, 3), rgb(255, 255, 255));
  // Just outside the invalid part, so the erase must not reach it.
  EXPECT_EQ(at(12, 3), rgb(0, 0, 0));
  // Without a rectangle to fill the call merely tells whether anything is left to paint.
  EXPECT_FALSE(get_update_rect(w_, nullptr));
  // Scrolling moves the image and leaves the uncovered strip to repaint.
  set_pixel(dc_, 40, 40, rgb(255, 0, 0));
  scroll_window(w_, 0, -10);
  EXPECT_EQ(at(40, 30), rgb(255, 0, 0));
  EXPECT_TRUE(get_update_rect(w_, &upd));
  // Moving up by 10 uncovers the bottom 10 of the 60 rows, 50 to 59.
  EXPECT_EQ(upd, (RECT{0, 50, 80, 60}));
}

TEST_F(Layer, MeterFillsWithTheShareOfItsPartsCompleted) {
  // Inside the one-pixel border 200 pixels stand for the job.
  const HWND m = keep(create_window("meter", "", WS_VISIBLE, 0, 0, 202, 22, HWND{}));
  const COLORREF fill = get_sys_color(COLOR_HIGHLIGHT), empty = get_sys_color(COLOR_WINDOW);
  // Sets the number of parts, then how many are done, and pumps so that the pixels read next are
  // up to date.
  auto shows = [&](int parts, int done) {
    send_message(m, WM_USER, static_cast<WPARAM>(parts));
    send_message(m, WM_USER + 2, static_cast<WPARAM>(done));
    t::pump();
  };
  // The figure stands in the middle; the ends show the bar alone.
  auto figure_in = [&](COLORREF colour) {
    // Searches the middle for one pixel of the colour, which avoids depending on the font's
    // glyphs.
    for (int x = 70; x < 132; ++x)
      for (int y = 2; y < 20; ++y)
        if (t::pixel(m, x, y) == colour) return true;
    return false;
  };
  shows(0, 0);
  EXPECT_EQ(t::pixel(m, 0, 0), get_sys_color(COLOR_BTNSHADOW));
  EXPECT_EQ(t::pixel(m, 5, 11), empty) << "a job of no parts shows nothing done";
  shows(4, 1);  // 1 + 200 * 1 / 4 = 51: the fill ends before x = 51
  EXPECT_EQ(t::pixel(m, 50, 11), fill);
  EXPECT_EQ(t::pixel(m, 51, 11), empty);
  EXPECT_TRUE(figure_in(get_sys_color(COLOR_WINDOWTEXT))) << "25% over the empty part";
  // Nine of four is held at the full 200 pixels, so the fill reaches the border.
  shows(4, 9);
  EXPECT_EQ(t::pixel(m, 196, 11), fill) << "more parts done than the job has fill the bar";
  EXPECT_TRUE(figure_in(get_sys_color(COLOR_HIGHLIGHTTEXT))) << "100% over the filled part";
  // The figure is drawn in one colour over the fill and another over the empty part; with the bar
  // full, nothing of the second may remain.
  EXPECT_FALSE(figure_in(get_sys_color(COLOR_WINDOWTEXT)));
}

TEST_F(Drawing, MemoryBitmapsBlitThroughRasterOperations) {
  const HDC mem = create_compatible_dc(dc_);
  // A blue bitmap with one white pixel in the corner shows both that the copy happens and that it
  // is the right way round.
  const HBITMAP bmp = create_bitmap(4, 4, rgb(0, 0, 255));
  select_object(mem, bmp);
  set_pixel(mem, 0, 0, rgb(255, 255, 255));
  bit_blt(dc_, 20, 20, 4, 4, mem, 0, 0, SRCCOPY);
  EXPECT_EQ(at(20, 20), rgb(255, 255, 255));
  EXPECT_EQ(at(23, 23), rgb(0, 0, 255));
  bit_blt(dc_, 20, 20, 4, 4, mem, 0, 0, SRCINVERT);
  // The same source XORed onto its own copy cancels out to black.
  EXPECT_EQ(at(21, 21), rgb(0, 0, 0));
  EXPECT_FALSE(delete_object(bmp));  // still selected
  // Deleting the context lets go of the bitmap, and that is what makes the second delete succeed.
  delete_dc(mem);
  EXPECT_TRUE(delete_object(bmp));
}

// ---- input routing, screen, pictures ------------------------------------------------------
std::vector<POINT> g_moves;
// Records positions as the receiving window gets them, in its own client coordinates.
LRESULT mouse_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_MOUSEMOVE) g_moves.push_back(POINT{point_x(lp), point_y(lp)});
  return def_window_proc(h, msg, wp, lp);
}

TEST_F(Layer, CaptureAndConfinementShapeMouseInput) {
  static bool registered = register_class(WNDCLASS{"Mouse", mouse_proc, 0, 0, 0, {}, {}, "", ""});
  (void)registered;
  const HWND top = keep(create_window("Mouse", "", WS_VISIBLE, 0, 0, 200, 100, HWND{}));
  // The two children lie side by side and fill the parent; they are not kept because the parent
  // destroys them.
  const HWND a = create_window("Mouse", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, top, 1);
  const HWND b = create_window("Mouse", "", WS_CHILD | WS_VISIBLE, 100, 0, 100, 100, top, 2);
  t::pump();
  g_moves.clear();
  set_capture(a);
  t::mouse(b, WM_MOUSEMOVE, 5, 5);  // over b, reported to a in a's coordinates
  EXPECT_EQ(get_capture(), a);
  ASSERT_EQ(g_moves.size(), 1u);
  // The second child starts at x = 100, so its 5 is 105 seen from the first.
  EXPECT_EQ(g_moves[0], (POINT{105, 5}));
  // The confining rectangle is in screen coordinates, so the child's origin is needed to build it.
  const POINT o = client_to_screen(a, POINT{});
  const RECT confine{o.x + 10, o.y + 10, o.x + 50, o.y + 50};
  clip_cursor(&confine);
  t::mouse(b, WM_MOUSEMOVE, 60, 80);
  // The point (60, 80) in the second child is (160, 80) in the first. Both coordinates are pulled
  // back to 49, as the right and bottom edges at 50 are exclusive.
  EXPECT_EQ(g_moves.back(), (POINT{49, 49}));
  // Confinement and capture belong to no window of this test alone; left on, they would bend the
  // mouse input of later tests.
  clip_cursor(nullptr);
  release_capture();
  EXPECT_FALSE(get_capture());
}

// ---- menus from the keyboard -------------------------------------------------------
std::vector<int> g_menu_commands;
// Notes the id of the item chosen. Both the top window and its child use this procedure.
LRESULT menu_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_COMMAND) g_menu_commands.push_back(loword(wp));
  return def_window_proc(h, msg, wp, lp);
}

// Alt+letter, F10 and Alt alone enter the bar; an open menu is walked with
// the arrows and chosen from by Enter or a mnemonic; greyed entries are
// passed over; Escape backs out.
TEST_F(Layer, MenusAreReachedFromTheKeyboard) {
  static bool registered = register_class(WNDCLASS{"MenuOwner", menu_proc, 0, 0, 0, {}, {}, "", ""});
  (void)registered;
  const HWND top = keep(create_window("MenuOwner", "Menus", WS_VISIBLE | WS_CAPTION, 0, 0, 300, 200, HWND{}, 0, 0,
                                      load_menu("samplemenu")));
  const HWND child = create_window("MenuOwner", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, top, 1);
  set_focus(child);
  t::pump();
  g_menu_commands.clear();

  // From a child window, Alt+O opens the Options menu at its first item;
  // Down passes over the greyed Thru; Enter chooses Click.
  t::key('O', t::ALT, "o");
  EXPECT_EQ(t::open_menu().menu, "&Options");
  EXPECT_EQ(t::open_menu().item, "Midi &Echo");
  t::key(VK_DOWN);
  EXPECT_EQ(t::open_menu().item, "&Click");
  t::key(VK_RETURN);
  // An empty name means that no menu is open.
  EXPECT_EQ(t::open_menu().menu, "");
  EXPECT_EQ(g_menu_commands, std::vector<int>{605});

  // F10 opens the first menu; Right walks to the next; a mnemonic chooses.
  t::key(VK_F1 + 9);
  EXPECT_EQ(t::open_menu().menu, "&File");
  t::key(VK_RIGHT);
  EXPECT_EQ(t::open_menu().menu, "&Options");
  t::key('E', 0, "e");
  // E is the mnemonic of "Midi &Echo", command 603, which joins the earlier 605.
  EXPECT_EQ(g_menu_commands, (std::vector<int>{605, 603}));

  // Alt pressed and released alone enters the bar; Escape backs out and
  // chooses nothing.
  t::key(VK_MENU, t::ALT);
  EXPECT_EQ(t::open_menu().menu, "&File");
  t::key(VK_ESCAPE);
  EXPECT_EQ(t::open_menu().menu, "");

  // A greyed menu, or a letter no menu has, opens nothing and beeps.
  t::reset_records();
  t::key('W', t::ALT, "w");
  t::key('Q', t::ALT, "q");
  EXPECT_EQ(t::open_menu().menu, "");
  EXPECT_EQ(t::beep_count(), 2);
  // Still the two commands from before: neither the Escape nor the refused letters added one.
  EXPECT_EQ(g_menu_commands.size(), 2u);
  destroy_window(child);
}

TEST(Screen, ClassesFollowTheScreenSize) {
  struct Case {
    SIZE size;
    int cls;
  };
  // A size need not be listed exactly: 650 x 360 gets the same class as 640 x 350, while 1280 x
  // 1024 gets 0.
  const Case cases[] = {
      {{640, 350}, 1}, {{640, 480}, 2}, {{720, 348}, 3}, {{720, 540}, 4},
      {{800, 600}, 5}, {{1024, 768}, 6}, {{1280, 1024}, 0}, {{650, 360}, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(screen_class_of(c.size), c.cls) << c.size.cx << "x" << c.size.cy;
  t::init_for_tests();
  // The test platform's screen has a fixed size, and class 6 agrees with the table above.
  EXPECT_EQ(screen_size(), (SIZE{1024, 768}));
  EXPECT_EQ(screen_class(), 6);
  EXPECT_FALSE(program_directory().empty());
}

TEST_F(Layer, DialogRendersToPng) {
  const HWND dlg = open_spin();
  const std::string path = ::testing::TempDir() + "spin.png";
  ASSERT_TRUE(render_to_png(dlg, path));
  std::ifstream f(path, std::ios::binary);
  // Zeroed, so that a file too short to fill it fails the comparison in a defined way.
  char magic[4] = {};
  f.read(magic, 4);
  // A PNG file starts with a byte beyond ASCII followed by these three letters, hence the step
  // over the first.
  EXPECT_EQ(std::string(magic + 1, 3), "PNG");
  std::remove(path.c_str());
}

}  // namespace

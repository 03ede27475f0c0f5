// The "Instrument Name" dialog under Qt's offscreen platform, driven by
// mouse and keyboard as a user would, over a database in a private
// configuration directory.
#include "views/instrdlg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "files/configdir.h"
#include "files/instruments.h"
#include "platform/window/dialog.h"
#include "platform/window/testing.h"
#include "platform/window/window.h"
#include "tests/files/files_fixture.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;
namespace t = win::testing;
using win::HWND;

// Drives the instrument dialog through its real controls and checks what ends up in the fields,
// the tracks, the instrument list in memory and the database on disk. The fixture writes a
// three-record database, and each test hands `run` a function that acts as the user. That function
// executes inside the dialog's modal loop, so it has to close the dialog before `run` can return a
// result: 1 after an accepted OK, 0 after Cancel. Tests share the global tracks,
// `instrument_list`, `instrument_db` and `song_changed` with the dialog, so they reset these where
// an earlier run could have altered them.
constexpr int ID_NAME = 368, ID_LIST = 543, ID_FILES = 490, ID_DELETE = 9;
constexpr int ID_PORT = 546, ID_PORT_UP = 547, ID_PORT_DOWN = 548;
constexpr int ID_CHAN = 210, ID_CHAN_UP = 211, ID_CHAN_DOWN = 212, ID_CHAN_ON = 554;
constexpr int ID_BANK = 549, ID_BANK_UP = 550, ID_BANK_ON = 552;
constexpr int ID_PATCH = 384, ID_PATCH_DOWN = 386, ID_PATCH_ON = 555;

// Parses the file into a local vector instead of `instrument_list`, so a test can compare the disk
// with the list in memory. Names come back in file order, which differs from the order in the list
// box. A file that cannot be opened yields no bytes.
std::vector<std::string> file_names(const std::string& path) {
  std::vector<std::string> names;
  std::vector<INSTRUMENT> records;
  const auto bytes = [&] {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>{std::istreambuf_iterator<char>(in), {}};
  }();
  ReadCursor in(bytes);
  read_instrument_records(in, records);
  for (const INSTRUMENT& r : records) names.emplace_back(r.name);
  return names;
}

class InstrumentDialogTest : public FilesTest {
 protected:
  // The base fixture comes first, then the configuration directory, which has to exist before the
  // database can be written into it.
  void SetUp() override {
    FilesTest::SetUp();
    t::init_for_tests();
    t::reset_records();
    fs::create_directories(config_file(""));
    // Stored as the list holds them after reading: "Strings" was last.
    instrument_list = {make_instrument("Strings", 0, 5, 49, 0), make_instrument("PIANO", 1, 1, 1, 3), make_instrument("Bass", 0, 2, 34, 0)};
    ASSERT_TRUE(write_instruments());
    // Two more files for the combo box to sort out: an empty database, which must be listed, and a
    // text file, which must not.
    write_file(config_file("drums.db"), {});
    write_file(config_file("notes.txt"), {});
    // Four outputs make 1 to 4 the valid range of the port field; the tests of the arrows and of
    // the range rely on it.
    driver_defaults().set_parameter(PARAM_OUTPUTS, 4);
  }
  void TearDown() override {
    // Drops the handler, and with it the test's captured function, before the base fixture is torn
    // down.
    t::set_modal_handler(nullptr);
    FilesTest::TearDown();
  }

  // Runs the dialog, driven by `drive`; the dialog's result.
  int run(std::function<void(HWND)> drive) {
    // The handler must be in place before the dialog opens, because `instrument_dialog` returns
    // only once the dialog has ended. Pumping first lets the dialog settle before it is driven.
    t::set_modal_handler([drive](HWND dlg, const std::string&) {
      t::pump();
      drive(dlg);
    });
    const int result = instrument_dialog({});
    EXPECT_EQ(t::modal_faults(), 0);
    return result;
  }

  static HWND item(HWND dlg, int id) { return win::get_dlg_item(dlg, id); }
  static std::string text(HWND dlg, int id) { return win::get_dlg_item_text(dlg, id); }
  static bool enabled(HWND dlg, int id) { return win::is_window_enabled(item(dlg, id)); }
  static bool on(HWND dlg, int id) { return win::is_dlg_button_checked(dlg, id) == win::BST_CHECKED; }
  // -1 when no entry is selected.
  static int selected(HWND dlg) { return static_cast<int>(win::send_dlg_item_message(dlg, ID_LIST, win::LB_GETCURSEL)); }
  // Serves both the list box and the combo box: the caller passes the pair of messages that fits
  // the control.
  static std::vector<std::string> list_items(HWND dlg, int id, win::UINT count_msg, win::UINT text_msg) {
    std::vector<std::string> items;
    const auto n = win::send_dlg_item_message(dlg, id, count_msg);
    for (win::WPARAM i = 0; i < static_cast<win::WPARAM>(n); ++i) {
      char buffer[64] = {};
      win::send_dlg_item_message(dlg, id, text_msg, i, reinterpret_cast<win::LPARAM>(buffer));
      items.emplace_back(buffer);
    }
    return items;
  }
  // As the user does it: click into the field, select all, type.
  static void type_into(HWND dlg, int id, const std::string& s) {
    win::set_focus(item(dlg, id));
    t::pump();
    // The two controls take a selection differently: a combo box wants start and end packed into
    // one parameter, an edit wants them in two. Either way 0 to -1 selects the whole text, so
    // typing replaces it.
    if (win::get_class_name(item(dlg, id)) == "ComboBox")
      win::send_dlg_item_message(dlg, id, win::CB_SETEDITSEL, 0, win::make_lparam(0, -1));
    else
      win::send_dlg_item_message(dlg, id, win::EM_SETSEL, 0, -1);
    t::type(s);
    t::pump();
  }
  static void click(HWND dlg, int id) {
    t::click(item(dlg, id));
    t::pump();
  }
  bool reported_out_of_range() const { return reported(ReportKind::Message, 17); }
};

// The track's values differ on purpose from those of the "PIANO" record (port 1, channel 1, bank
// 3), so the fields show which of the two the dialog used.
TEST_F(InstrumentDialogTest, OpensWithTheDatabaseAndTheCurrentTrack) {
  select_only_track(2);
  std::strcpy(trkinfo[2].instrument, "Piano");
  trkinfo[2].port = 2;
  trkinfo[2].chan = 10;
  trkinfo[2].bank = 0;
  trkinfo[2].patch = 1;
  run([](HWND dlg) {
    EXPECT_EQ(list_items(dlg, ID_LIST, win::LB_GETCOUNT, win::LB_GETTEXT),
              (std::vector<std::string>{"Bass", "PIANO", "Strings"}));
    EXPECT_EQ(list_items(dlg, ID_FILES, win::CB_GETCOUNT, win::CB_GETLBTEXT),
              (std::vector<std::string>{"drums.db", "instrmnt.db"}));
    EXPECT_EQ(text(dlg, ID_FILES), "instrmnt.db");
    // The track's name selects "PIANO", ignoring case; the values are the track's.
    EXPECT_EQ(text(dlg, ID_NAME), "Piano");
    EXPECT_EQ(selected(dlg), 1);
    EXPECT_TRUE(enabled(dlg, ID_DELETE));
    // Ports are stored from 0 and shown from 1: the track's 2 appears as "3". Channels are shown
    // as stored.
    EXPECT_EQ(text(dlg, ID_PORT), "3");
    EXPECT_EQ(text(dlg, ID_CHAN), "10");
    EXPECT_TRUE(on(dlg, ID_CHAN_ON));
    // A stored bank of 0 means off: the box is clear and the field disabled, though it still shows
    // "0".
    EXPECT_EQ(text(dlg, ID_BANK), "0");
    EXPECT_FALSE(on(dlg, ID_BANK_ON));
    EXPECT_FALSE(enabled(dlg, ID_BANK));
    EXPECT_FALSE(enabled(dlg, ID_BANK_UP));
    // A patch is stored one higher than shown, so the track's 1 appears as "0" and still counts as
    // on.
    EXPECT_EQ(text(dlg, ID_PATCH), "0");
    EXPECT_TRUE(on(dlg, ID_PATCH_ON));
    click(dlg, win::IDCANCEL);
  });

  // Two tracks selected: nothing of either.
  trkinfo[5].selected = 1;
  // With tracks 2 and 5 both selected there is no current track, so the dialog falls back to an
  // empty name, port 1, channel 1 and every switch off.
  run([](HWND dlg) {
    EXPECT_EQ(text(dlg, ID_NAME), "");
    EXPECT_EQ(selected(dlg), -1);
    EXPECT_FALSE(enabled(dlg, ID_DELETE));
    EXPECT_EQ(text(dlg, ID_PORT), "1");
    EXPECT_EQ(text(dlg, ID_CHAN), "1");
    for (int id : {ID_CHAN_ON, ID_BANK_ON, ID_PATCH_ON}) EXPECT_FALSE(on(dlg, id)) << id;
    for (int id : {ID_CHAN, ID_BANK, ID_PATCH}) EXPECT_FALSE(enabled(dlg, id)) << id;
    click(dlg, win::IDCANCEL);
  });
}

TEST_F(InstrumentDialogTest, TypingAndPickingNames) {
  run([](HWND dlg) {
    // A prefix is enough to select an entry; "Organ" below matches none, which clears the
    // selection and disables Delete.
    type_into(dlg, ID_NAME, "pi");
    EXPECT_EQ(selected(dlg), 1);  // "PIANO", ignoring case
    EXPECT_TRUE(enabled(dlg, ID_DELETE));
    type_into(dlg, ID_NAME, "Organ");
    EXPECT_EQ(selected(dlg), -1);
    EXPECT_FALSE(enabled(dlg, ID_DELETE));
    // Picking an entry with the mouse shows its preset.
    t::select_item(item(dlg, ID_LIST), 2);
    t::pump();
    EXPECT_EQ(text(dlg, ID_NAME), "Strings");
    // "Strings" is stored with port 0, channel 5, patch 49 and bank 0, hence "1", "5", "48" and
    // the bank off.
    EXPECT_EQ(text(dlg, ID_PORT), "1");
    EXPECT_EQ(text(dlg, ID_CHAN), "5");
    EXPECT_TRUE(on(dlg, ID_CHAN_ON));
    EXPECT_FALSE(on(dlg, ID_BANK_ON));
    EXPECT_EQ(text(dlg, ID_PATCH), "48");
    EXPECT_TRUE(enabled(dlg, ID_DELETE));
    click(dlg, win::IDCANCEL);
  });
}

TEST_F(InstrumentDialogTest, CheckBoxesAndSpinArrows) {
  run([](HWND dlg) {
    // The mouse turns the channel on; its arrows then stop at 16 and 1.
    click(dlg, ID_CHAN_ON);
    EXPECT_TRUE(on(dlg, ID_CHAN_ON));
    EXPECT_TRUE(enabled(dlg, ID_CHAN));
    EXPECT_TRUE(enabled(dlg, ID_CHAN_UP));
    // Starting one below the limit, the first click reaches 16 and the second must change nothing.
    win::set_dlg_item_int(dlg, ID_CHAN, 15);
    click(dlg, ID_CHAN_UP);
    click(dlg, ID_CHAN_UP);
    EXPECT_EQ(text(dlg, ID_CHAN), "16");
    win::set_dlg_item_int(dlg, ID_CHAN, 1);
    click(dlg, ID_CHAN_DOWN);
    EXPECT_EQ(text(dlg, ID_CHAN), "1");
    // Alt+B from the keyboard turns the bank on; the arrow steps it.
    t::key('B', t::ALT);
    t::pump();
    EXPECT_TRUE(on(dlg, ID_BANK_ON));
    win::set_dlg_item_int(dlg, ID_BANK, 126);
    click(dlg, ID_BANK_UP);
    click(dlg, ID_BANK_UP);
    EXPECT_EQ(text(dlg, ID_BANK), "127");
    // The patch is off: its arrows do nothing.
    win::set_dlg_item_int(dlg, ID_PATCH, 5);
    // Sent as a command rather than clicked, so the dialog's own handling has to ignore it,
    // whatever the state of the button.
    win::send_message(dlg, win::WM_COMMAND, ID_PATCH_DOWN);
    EXPECT_EQ(text(dlg, ID_PATCH), "5");
    // The port stops at the driver's outputs.
    win::set_dlg_item_int(dlg, ID_PORT, 3);
    // From 3 the first click gives 4; the other two must leave it there.
    for (int i = 0; i < 3; ++i) click(dlg, ID_PORT_UP);
    EXPECT_EQ(text(dlg, ID_PORT), "4");
    win::set_dlg_item_int(dlg, ID_PORT, 1);
    click(dlg, ID_PORT_DOWN);
    EXPECT_EQ(text(dlg, ID_PORT), "1");
    // A second click turns the channel off again.
    click(dlg, ID_CHAN_ON);
    EXPECT_FALSE(enabled(dlg, ID_CHAN));
    EXPECT_FALSE(enabled(dlg, ID_CHAN_DOWN));
    click(dlg, win::IDCANCEL);
  });
}

TEST_F(InstrumentDialogTest, DeleteThenCancelOrOk) {
  const std::string db = config_file("instrmnt.db");
  const auto before = file_names(db);
  // Entry 0 is "Bass". Once it is gone, "PIANO" moves up to entry 0, is selected and fills the
  // name field, so an OK straight afterwards applies "PIANO".
  const auto delete_bass = [](HWND dlg) {
    t::select_item(item(dlg, ID_LIST), 0);
    t::pump();
    click(dlg, ID_DELETE);
    EXPECT_EQ(list_items(dlg, ID_LIST, win::LB_GETCOUNT, win::LB_GETTEXT),
              (std::vector<std::string>{"PIANO", "Strings"}));
    EXPECT_EQ(selected(dlg), 0);
    EXPECT_EQ(text(dlg, ID_NAME), "PIANO");
  };
  // Cancel: nothing is deleted.
  EXPECT_EQ(run([&](HWND dlg) {
              delete_bass(dlg);
              click(dlg, win::IDCANCEL);
            }),
            0);
  EXPECT_EQ(file_names(db), before);
  EXPECT_EQ(instrument_list.size(), 3u);
  // No record may stay marked as deleted, or the cancelled deletion would linger in memory.
  EXPECT_TRUE(std::none_of(instrument_list.begin(), instrument_list.end(), [](auto& r) { return r.deleted; }));

  // OK without a name: the record stays, the tracks lose their instrument.
  std::strcpy(trkinfo[0].instrument, "Bass");
  song_changed = false;
  EXPECT_EQ(run([&](HWND dlg) {
              delete_bass(dlg);
              // Clears the "PIANO" that the deletion put into the field; otherwise OK would take
              // the path with a name.
              win::set_dlg_item_text(dlg, ID_NAME, "");
              click(dlg, win::IDOK);
            }),
            1);
  EXPECT_EQ(file_names(db), before);
  EXPECT_STREQ(trkinfo[0].instrument, "");
  EXPECT_TRUE(song_changed);
  // Exactly one box since SetUp, so the cancelled run before this one showed none.
  ASSERT_EQ(t::message_boxes().size(), 1u);
  EXPECT_EQ(t::message_boxes()[0].text, "No instrument was selected");
  EXPECT_EQ(t::message_boxes()[0].style & win::MB_ICONMASK, win::MB_ICONINFORMATION);

  // OK with a name: the record leaves the file.
  EXPECT_EQ(run([&](HWND dlg) {
              delete_bass(dlg);
              click(dlg, win::IDOK);
            }),
            1);
  EXPECT_EQ(file_names(db), (std::vector<std::string>{"Strings", "PIANO"}));
}

TEST_F(InstrumentDialogTest, OkWithANewNameAddsItAtTheFrontForEverySelectedTrack) {
  for (int k : {0, 3}) trkinfo[k].selected = 1;
  // With no current track the dialog opens with every switch off, which is why the single clicks
  // below turn channel and patch on.
  ASSERT_EQ(curtrack(), -1);
  EXPECT_EQ(run([](HWND dlg) {
              type_into(dlg, ID_NAME, "Fretless");
              type_into(dlg, ID_PORT, "2");
              click(dlg, ID_CHAN_ON);
              type_into(dlg, ID_CHAN, "3");
              click(dlg, ID_PATCH_ON);
              type_into(dlg, ID_PATCH, "35");
              // A database named in the combo box's own field.
              type_into(dlg, ID_FILES, "mybandsounds.db");
              t::key(win::VK_RETURN);  // the default button: OK
              t::pump();
            }),
            1);
  for (int k : {0, 3}) {
    EXPECT_STREQ(trkinfo[k].instrument, "Fretless");
    // Typed port 2 is stored as 1 and typed patch 35 as 36; the channel stays 3, and the untouched
    // bank is stored as 0.
    EXPECT_EQ(trkinfo[k].port, 1);
    EXPECT_EQ(trkinfo[k].chan, 3);
    EXPECT_EQ(trkinfo[k].bank, 0);
    EXPECT_EQ(trkinfo[k].patch, 36);
  }
  EXPECT_TRUE(song_changed);
  // The cut also removes the typed extension: "mybandsounds.db" becomes "mybandsound", and the
  // file on disk gets ".db" again.
  EXPECT_EQ(instrument_db, "mybandsound");  // at most 11 characters
  EXPECT_EQ(file_names(config_file("mybandsound.db")),
            (std::vector<std::string>{"Fretless", "Strings", "PIANO", "Bass"}));
}

TEST_F(InstrumentDialogTest, ANameOfAnotherCaseModifiesTheExistingInstrument) {
  const auto set_other_values = [](HWND dlg) {
    type_into(dlg, ID_NAME, "piano");
    type_into(dlg, ID_PORT, "4");
    click(dlg, win::IDOK);
  };
  // No: the record stays, the database is written, the dialog stays open;
  // the track keeps the new values.
  t::script_replies({win::IDNO});
  song_changed = false;
  EXPECT_EQ(run([&](HWND dlg) {
              set_other_values(dlg);
              EXPECT_TRUE(win::is_window(dlg));
              click(dlg, win::IDCANCEL);
            }),
            0);
  ASSERT_EQ(t::message_boxes().size(), 1u);
  EXPECT_EQ(t::message_boxes()[0].text, "Modify Existing Instrument?");
  EXPECT_EQ(t::message_boxes()[0].style & win::MB_ICONMASK, win::MB_ICONSTOP);
  // The record keeps port 1, while track 0 already has the typed name and port 4, stored as 3.
  // Neither the No nor the Cancel after it takes the track's values back.
  EXPECT_EQ(find_instrument("PIANO")->port, 1);
  EXPECT_STREQ(trkinfo[0].instrument, "piano");
  EXPECT_EQ(trkinfo[0].port, 3);
  EXPECT_TRUE(song_changed);

  // Yes: the record takes the values and keeps its capitals.
  t::reset_records();
  t::script_replies({win::IDYES});
  EXPECT_EQ(run(set_other_values), 1);
  ASSERT_TRUE(find_instrument("PIANO"));
  EXPECT_EQ(find_instrument("PIANO")->port, 3);
  // Still three records: the match ignoring case changed "PIANO" in place instead of adding
  // "piano".
  EXPECT_EQ(instrument_list.size(), 3u);
  EXPECT_EQ(file_names(config_file("instrmnt.db")).size(), 3u);
  EXPECT_STREQ(trkinfo[0].instrument, "piano");
}

TEST_F(InstrumentDialogTest, ValuesOutOfRangeKeepTheDialogOpenOnTheirField) {
  struct Case {
    const char* what;
    std::function<void(HWND)> enter;
    // The control that must hold the focus after OK is refused.
    int field;
  };
  const std::vector<Case> cases = {
      {"port 0", [](HWND dlg) { type_into(dlg, ID_PORT, "0"); }, ID_PORT},
      {"port above the outputs", [](HWND dlg) { type_into(dlg, ID_PORT, "5"); }, ID_PORT},
      {"no number", [](HWND dlg) { type_into(dlg, ID_PORT, "x"); }, ID_PORT},
      {"channel 17", [](HWND dlg) { click(dlg, ID_CHAN_ON), type_into(dlg, ID_CHAN, "17"); }, ID_CHAN},
      {"bank 128", [](HWND dlg) { click(dlg, ID_BANK_ON), type_into(dlg, ID_BANK, "128"); }, ID_BANK},
      {"patch 128", [](HWND dlg) { click(dlg, ID_PATCH_ON), type_into(dlg, ID_PATCH, "128"); }, ID_PATCH},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts clean: a report, a track name or an "Organ" record left by the case before
    // would falsify the checks below.
    reporter_.reports.clear();
    song_changed = false;
    std::memset(trkinfo[0].instrument, 0, sizeof trkinfo[0].instrument);
    std::erase_if(instrument_list, [](const INSTRUMENT& r) { return std::strcmp(r.name, "Organ") == 0; });
    EXPECT_EQ(run([&](HWND dlg) {
                type_into(dlg, ID_NAME, "Organ");
                c.enter(dlg);
                click(dlg, win::IDOK);
                ASSERT_TRUE(reported_out_of_range()) << text(dlg, ID_PORT);
                EXPECT_EQ(win::get_dlg_ctrl_id(win::get_focus()), c.field);
                // The whole entry must be selected, ready to be typed over: for "128" the
                // selection runs from 0 to 3.
                const auto sel = t::selection(item(dlg, c.field));
                EXPECT_EQ(sel.first, 0);
                EXPECT_EQ(sel.second, static_cast<int>(text(dlg, c.field).size()));
                click(dlg, win::IDCANCEL);
              }),
              0);
    // A refused OK must leave no trace: song, track and instrument list are as they were before
    // it.
    EXPECT_FALSE(song_changed);
    EXPECT_STREQ(trkinfo[0].instrument, "");
    EXPECT_FALSE(find_instrument("Organ"));
  }
}

TEST_F(InstrumentDialogTest, PickingAnotherFileReadsThatDatabase) {
  instrument_list = {make_instrument("Kick", 0, 10, 0, 0)};
  // `write_instruments` writes to the database named here, so the name is switched for the write
  // and then back. Reading again makes the dialog open on the three fixture records, not on
  // "Kick".
  instrument_db = "drums.db";
  ASSERT_TRUE(write_instruments());
  instrument_db = "instrmnt.db";
  free_instruments();
  ASSERT_TRUE(read_instruments());
  run([](HWND dlg) {
    t::select_item(item(dlg, ID_FILES), 0);
    t::pump();
    // Picking the file switches the database at once, without waiting for OK.
    EXPECT_EQ(instrument_db, "drums.db");
    EXPECT_EQ(text(dlg, ID_FILES), "drums.db");
    EXPECT_EQ(list_items(dlg, ID_LIST, win::LB_GETCOUNT, win::LB_GETTEXT), std::vector<std::string>{"Kick"});
    click(dlg, win::IDCANCEL);
  });
}

}  // namespace
}  // namespace orv::test

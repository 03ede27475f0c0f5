// The program tells the user which MIDI backend plays: backends of its
// configuration that could not start, and a backend lost while it plays,
// each in one message box naming why and what plays instead.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/port.h"
#include "platform/portdrv/driver.h"
#include "tests/shell/frame_fixture.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;
namespace t = win::testing;

class FrameBackendTest : public FrameTest {};

TEST_F(FrameBackendTest, BackendsThatCannotStartAreSaidOnceNamingTheOneThatPlays) {
  const fs::path config = fs::temp_directory_path() / ("orvanta-frame-backend-" + std::to_string(::getpid()));
  fs::create_directories(config / "orvanta");
  // The names are tried in order: the first does not exist in the program, so the second one has
  // to play.
  std::ofstream(config / "orvanta" / "portdrv.conf") << "backend = nosuch virtual\n";
  const char* before = std::getenv("XDG_CONFIG_HOME");
  // The value is copied because setenv may invalidate the pointer that getenv returned.
  const std::string kept = before ? before : "";
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  // The fixture's start() would not do here: it hands over a backend of its own, and it clears the
  // recorded message boxes after start-up, which are what this test reads.
  frame_ = start_orvanta(StartOptions{});
  // The variable is put back before the first ASSERT, so a failed start cannot leave later code
  // with the removed directory.
  if (kept.empty()) ::unsetenv("XDG_CONFIG_HOME");
  else ::setenv("XDG_CONFIG_HOME", kept.c_str(), 1);
  fs::remove_all(config);
  ASSERT_TRUE(frame_);
  t::pump();
  EXPECT_EQ(port_driver().backend_name(), "virtual");
  ASSERT_EQ(t::message_boxes().size(), 1u);
  EXPECT_EQ(t::message_boxes()[0].caption, "Orvanta");
  EXPECT_EQ(t::message_boxes()[0].text,
            "Can't setup your MIDI port.\n"
            "nosuch: not built into this program\n"
            "MIDI plays through virtual (Virtual ports (simulated clock)).");
}

TEST_F(FrameBackendTest, ABackendLostWhilePlayingStopsTheTransportAndIsSaid) {
  start();
  load_track(0, {note_on(0, 60), note_off(240, 60)}, 19200);
  win::set_focus(hwnd_trksheet);
  t::key('P');
  ASSERT_TRUE(is_running());
  // Playback runs for 200 ms first, so that the backend is lost in the middle of the song.
  backend_->advance(portdrv::Nanos::from_ms(200));
  t::pump();
  backend_->lose("the JACK server stopped");
  // The loss is noticed only once the clock moves on and the messages are pumped; until then
  // nothing is reported.
  backend_->advance(portdrv::Nanos::from_ms(1));
  t::pump();
  EXPECT_FALSE(is_running());
  EXPECT_EQ(box_texts(), std::vector<std::string>{"Can't setup your MIDI port.\n"
                                                  "virtual: the JACK server stopped\n"
                                                  "MIDI plays through null (No MIDI (silence)): nothing is heard."});
  EXPECT_EQ(port_driver().backend_name(), "null");
  // Play again: the backend is back.
  t::key('P');
  // The key press alone brings the lost backend back, without a restart of the program, and
  // playing starts on it at once.
  EXPECT_EQ(port_driver().backend_name(), "virtual");
  EXPECT_TRUE(is_running());
  t::key('S');
}

}  // namespace
}  // namespace orv::test

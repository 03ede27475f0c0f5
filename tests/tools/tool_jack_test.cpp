// orvanta-tool play and record through a real JACK server, run as a user
// runs them: the test starts `jackd -d dummy`, gives the tool a driver
// configuration naming that server, and watches the tool's ports from a
// client of its own.
//
// A server killed while the tool plays or records: the tool says "the JACK
// server stopped" and exits 1 within a second; record saves the take so
// far first. A flood of input faster than the tool reads it: record says
// how many messages were lost, and they and the take add up to what came.
#include <gtest/gtest.h>

#include <csignal>
#include <jack/midiport.h>
#include <spawn.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "files/loadfile.h"
#include "tests/common/dummy_jack.h"
#include "tests/song/fixture.h"

extern char** environ;

namespace orv::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kRate = 48000;
constexpr std::uint32_t kPeriod = 256;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A client of the test's own that plays messages into the tool's input:
// as many of `messages` as fit in each period, at most `per_period`.
struct Player {
  std::vector<std::array<std::uint8_t, 3>> messages;
  std::size_t per_period = 1;
  jack_client_t* client = nullptr;
  jack_port_t* out = nullptr;
  std::atomic<bool> go{false};
  std::atomic<std::size_t> sent{0};
  std::atomic<int> xruns{0};

  static int xrun(void* self) {
    ++static_cast<Player*>(self)->xruns;
    return 0;
  }

  static int process(jack_nframes_t n, void* self) {
    auto* p = static_cast<Player*>(self);
    void* buffer = jack_port_get_buffer(p->out, n);
    jack_midi_clear_buffer(buffer);
    if (!p->go.load()) return 0;
    std::size_t k = p->sent.load();
    for (std::size_t i = 0; i < p->per_period && k < p->messages.size(); ++i, ++k)
      // Spread over the period; a JACK buffer takes its events in time order.
      if (jack_midi_event_write(buffer, static_cast<jack_nframes_t>(i * n / p->per_period), p->messages[k].data(), 3) != 0)
        break;
    p->sent = k;
    return 0;
  }
};

class ToolJack : public SongTest {
 protected:
  void SetUp() override {
    SongTest::SetUp();
    server = std::make_unique<DummyJack>(kRate, kPeriod);
    watcher = server->open_client("watcher");
    if (!watcher) GTEST_SKIP() << "JACK cannot run here: jackd -d dummy did not start";
    dir = fs::temp_directory_path() / ("orvanta-tool-jack-" + std::to_string(::getpid()));
    fs::create_directories(dir / "orvanta");
    std::ofstream(dir / "orvanta" / "portdrv.conf") << "jack server = " << server->name() << "\n";
  }
  void TearDown() override {
    if (tool > 0) {
      ::kill(tool, SIGKILL);
      ::waitpid(tool, nullptr, 0);
    }
    server.reset();
    fs::remove_all(dir);
    SongTest::TearDown();
  }

  // Starts the tool with `args`, its standard error going to a file.
  void start_tool(const std::vector<std::string>& args) {
    std::vector<std::string> words = {ORV_TOOL};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const std::string config = "XDG_CONFIG_HOME=" + dir.string();
    std::vector<char*> env = {const_cast<char*>(config.c_str())};
    for (char** e = environ; *e; ++e)
      if (std::string(*e).rfind("XDG_CONFIG_HOME=", 0) != 0) env.push_back(*e);
    env.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, (dir / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_EQ(posix_spawn(&tool, argv[0], &files, nullptr, argv.data(), env.data()), 0);
    posix_spawn_file_actions_destroy(&files);
  }
  // True once the tool's port `name` is on the server (at most 5 s).
  bool port_appears(const char* name) {
    for (auto until = Clock::now() + 5s; Clock::now() < until; std::this_thread::sleep_for(10ms))
      if (jack_port_by_name(watcher, name)) return true;
    return false;
  }
  // The tool's exit status once it ends, -1 when it runs on past `most`.
  int exit_status(std::chrono::milliseconds most) {
    for (auto until = Clock::now() + most; Clock::now() < until; std::this_thread::sleep_for(2ms)) {
      int status = 0;
      if (::waitpid(tool, &status, WNOHANG) == tool) {
        tool = 0;
        errors = read_file(dir / "stderr");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
    }
    return -1;
  }
  // Kills the server: the tool must say so and fail within a second.
  void kill_server_and_see_the_tool_fail(const std::string& command) {
    server->kill_server();
    const auto killed = Clock::now();
    const int status = exit_status(5s);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - killed);
    EXPECT_EQ(status, 1) << errors;
    EXPECT_LT(took, 1s);
    EXPECT_NE(errors.find("orvanta-tool: jack: the JACK server stopped"), std::string::npos) << errors;
    std::printf("%s ended %lld ms after the server was killed\n", command.c_str(), static_cast<long long>(took.count()));
    RecordProperty(command + "_ended_after_ms", std::to_string(took.count()));
  }
  void play_into_the_tool(Player& player, std::size_t per_period) {
    player.per_period = per_period;
    player.client = server->open_client("player");
    ASSERT_NE(player.client, nullptr);
    player.out = jack_port_register(player.client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    ASSERT_NE(player.out, nullptr);
    jack_set_process_callback(player.client, &Player::process, &player);
    jack_set_xrun_callback(player.client, &Player::xrun, &player);
    ASSERT_EQ(jack_activate(player.client), 0);
    ASSERT_TRUE(port_appears("Orvanta:Orvanta In 1")) << read_file(dir / "stderr");
    // The port is there before its client is active, and takes no link yet.
    bool linked = false;
    for (auto until = Clock::now() + 5s; !linked && Clock::now() < until; std::this_thread::sleep_for(10ms))
      linked = jack_connect(watcher, "player:out", "Orvanta:Orvanta In 1") == 0;
    ASSERT_TRUE(linked);
    // The take has begun by now.
    std::this_thread::sleep_for(200ms);
    player.go = true;
    for (auto until = Clock::now() + 5s; player.sent.load() < player.messages.size() && Clock::now() < until;)
      std::this_thread::sleep_for(5ms);
    ASSERT_EQ(player.sent.load(), player.messages.size());
  }

  std::unique_ptr<DummyJack> server;
  jack_client_t* watcher = nullptr;
  fs::path dir;
  pid_t tool = 0;
  std::string errors;
};

TEST_F(ToolJack, PlaySaysTheServerStoppedAndFailsWithinASecond) {
  load_track(0, {note_on(0, 60), note_off(240, 60), note_on(480, 62), note_off(720, 62)}, 60 * 960);
  const std::string song = (dir / "long.sng").string();
  ASSERT_TRUE(save_song_file(song));
  start_tool({"play", song, "--backend", "jack"});
  ASSERT_TRUE(port_appears("Orvanta:Orvanta Out 1")) << read_file(dir / "stderr");
  std::this_thread::sleep_for(300ms);
  kill_server_and_see_the_tool_fail("play");
  EXPECT_NE(errors.find("orvanta-tool: MIDI plays through jack"), std::string::npos) << errors;
}

TEST_F(ToolJack, RecordSavesTheTakeSoFarSaysTheServerStoppedAndFails) {
  const std::string song = (dir / "take.sng").string();
  start_tool({"record", song, "--seconds", "30", "--backend", "jack", "--track", "2"});
  Player player;
  player.messages = {{0x90, 60, 100}, {0x80, 60, 0}, {0x90, 64, 90}};
  ASSERT_NO_FATAL_FAILURE(play_into_the_tool(player, 1));
  std::this_thread::sleep_for(100ms);
  kill_server_and_see_the_tool_fail("record");

  // The take so far: the three messages, and the held note closed.
  ASSERT_TRUE(load_song_file(song));
  std::vector<std::pair<int, int>> notes;  // status, note
  for (const EVENT& e : track_events(1))
    if (!e.is_end()) notes.emplace_back(e.status, e.note());
  EXPECT_EQ(notes, (std::vector<std::pair<int, int>>{{0x90, 60}, {0x80, 60}, {0x90, 64}, {0x90, 64}}));
}

TEST_F(ToolJack, RecordSaysHowManyMessagesAFloodLostAndFails) {
  // 50,000 note-offs, 2500 a period of 256 frames: about 470,000 a
  // second, 150 times the MIDI wire's rate and more than the tool reads.
  Player player;
  for (int i = 0; i < 50000; ++i)
    player.messages.push_back({static_cast<std::uint8_t>(0x80 | (i % 16)), static_cast<std::uint8_t>(i % 128),
                               static_cast<std::uint8_t>(i / 128 % 128)});
  const std::string song = (dir / "flood.sng").string();
  // The take runs until the flood has been played into it; an interrupt
  // then ends it, so that a slow machine's late periods still fall inside.
  start_tool({"record", song, "--seconds", "60", "--backend", "jack"});
  ASSERT_NO_FATAL_FAILURE(play_into_the_tool(player, 2500));
  std::this_thread::sleep_for(300ms);
  ASSERT_EQ(::kill(tool, SIGINT), 0);
  EXPECT_EQ(exit_status(10s), 1) << errors;
  const std::string said = " incoming messages were lost on input 1.";
  const auto at = errors.find(said);
  ASSERT_NE(at, std::string::npos) << errors;
  const auto number = errors.rfind("orvanta-tool: ", at) + 14;
  const std::uint64_t lost = std::stoull(errors.substr(number, at - number));
  ASSERT_TRUE(load_song_file(song));
  const std::size_t kept = track_events(0).size() - 1;
  EXPECT_GT(lost, 0u);
  // A server that missed cycles (on an overloaded machine) drops what was
  // played in them before the tool can see it: then the tool's count can
  // only fall short of what was sent.
  if (player.xruns.load() == 0) EXPECT_EQ(kept + lost, player.messages.size());
  else EXPECT_LE(kept + lost, player.messages.size());
  std::printf("%zu messages sent, %zu kept, %llu lost, %d server cycles missed\n", player.messages.size(), kept,
              static_cast<unsigned long long>(lost), player.xruns.load());
}

}  // namespace
}  // namespace orv::test

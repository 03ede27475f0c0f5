// Opening, parameters and errors of the driver, the ring rule and the
// configuration file.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/portdrv/fixture.h"

namespace orv::portdrv::test {
namespace {

// For a ring of 8, free space is (tail - head - 1) mod 8 and the readable count is (head - tail)
// mod 8. Head 2 with tail 6 gives 3 free and 4 readable. The two sum to 7 in every row, so an
// equal head and tail can only mean empty.
TEST(Ring, HeadAndTailRule) {
  struct Case {
    std::uint16_t head, tail;
    std::size_t free, readable;
  };
  // Size 8 holds at most 7 bytes: full when head + 1 == tail, wrapping.
  const Case cases[] = {
      {0, 0, 7, 0}, {7, 0, 0, 7}, {3, 4, 0, 7}, {4, 3, 6, 1}, {0, 1, 0, 7}, {2, 6, 3, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "head " << c.head << " tail " << c.tail);
    RingHeader h{8};
    std::uint8_t data[8]{};
    h.head = c.head;
    h.tail = c.tail;
    Ring ring(h, data);
    EXPECT_EQ(ring.free_space(), c.free);
    EXPECT_EQ(ring.readable(), c.readable);
  }
}

// Both indexes start at 6, so five bytes land in slots 6, 7, 0, 1 and 2 and leave head at 3. That
// leaves 6 - 3 - 1 = 2 bytes free: write refuses three bytes outright, while write_some takes the
// first two. Reading back 1 to 7 without a gap or repeat also proves that the refused write left
// nothing behind.
TEST(Ring, WritesAllOrNothingAndWrapsInOrder) {
  RingHeader h{8};
  std::uint8_t data[8]{};
  h.head = 6;
  h.tail = 6;
  Ring ring(h, data);
  const std::uint8_t five[] = {1, 2, 3, 4, 5};
  ASSERT_TRUE(ring.write(five));
  EXPECT_EQ(h.head.load(), 3);  // wrapped past the end
  const std::uint8_t three[] = {6, 7, 8};
  EXPECT_FALSE(ring.write(three));  // two free
  EXPECT_EQ(ring.write_some(three), 2u);
  EXPECT_EQ(ring.free_space(), 0u);
  for (std::uint8_t expected = 1; expected <= 7; ++expected) {
    EXPECT_EQ(ring.peek(), expected);
    ring.consume(1);
  }
  EXPECT_EQ(ring.readable(), 0u);
}

TEST(Ring, EntryDataLengths) {
  const std::pair<std::uint8_t, int> cases[] = {{0x80, 2}, {0x9F, 2}, {0xA0, 2}, {0xB3, 2}, {0xC0, 1}, {0xD9, 1},
                                                {0xE0, 2}, {0xF1, 1}, {0xF2, 2}, {0xF3, 1}, {0xF6, 0}, {0xFC, 0}};
  // The cast to int makes a failure print the status as a number, since a uint8_t would be
  // streamed as a character.
  for (auto [status, length] : cases) EXPECT_EQ(midi_data_length(status), length) << int{status};
}

class Params : public DriverFixture {};

TEST_F(Params, DefaultsSettingAndTheirNews) {
  // The last row is a number that is no parameter: it reads as 0.
  const std::pair<int, std::int32_t> defaults[] = {
      {PARAM_INPUTS, 1}, {PARAM_OUTPUTS, 2}, {PARAM_SYNC, 0},     {PARAM_ECHO, 1},         {PARAM_RUNNING, 0},
      {PARAM_TEMPO, 120}, {PARAM_BEATS_PER_BAR, 4}, {PARAM_ACCENT, 1}, {PARAM_LEADIN_BEATS, 4},
      {PARAM_SPEED, SPEED_NORMAL}, {PARAM_BEAT_LENGTH, 480}, {PARAM_CLICK_SOURCE, CLICK_MIDI}, {99, 0}};
  for (auto [number, value] : defaults) EXPECT_EQ(driver->get_parameter(number), value) << number;

  struct Case {
    int number;
    std::int32_t value;
    bool accepted;
    bool news;
  };
  // Being accepted and being announced are separate: accent, click source and echo change without
  // a notification. All rows run in order on one driver, so a value set by one row is what a later
  // refused row must leave in place; for example, sync stays 1 after 3 is refused.
  const Case cases[] = {
      {PARAM_SYNC, 1, true, true},         {PARAM_SYNC, 3, false, false},      {PARAM_TEMPO, 90, true, true},
      {PARAM_TEMPO, 0, false, false},      {PARAM_BEATS_PER_BAR, 7, true, true}, {PARAM_CLICK, 1, true, true},
      {PARAM_ACCENT, 0, true, false},      {PARAM_LEADIN, 1, true, true},      {PARAM_LEADIN_BEATS, 2, true, true},
      {PARAM_LEADIN_BEATS, 100, false, false}, {PARAM_BEAT_LENGTH, 240, true, true}, {PARAM_CLICK_SOURCE, 2, true, false},
      {PARAM_CLICK_SOURCE, 3, false, false}, {PARAM_ECHO, 0, true, false},
      // Read-only and unknown.
      {PARAM_INPUTS, 3, false, false},     {PARAM_POSITION, 5, false, false},  {PARAM_RUNNING, 1, false, false},
      {PARAM_SPEED, 4, false, false},      {PARAM_SMPTE_ABSOLUTE, 1, false, false}, {50, 1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "parameter " << c.number << " = " << c.value);
    const std::int32_t before = driver->get_parameter(c.number);
    EXPECT_EQ(driver->set_parameter(c.number, c.value), c.accepted);
    EXPECT_EQ(driver->get_parameter(c.number), c.accepted ? c.value : before);
    if (!c.accepted) {
      EXPECT_EQ(driver->last_error(), Error::BadParameter);
    }
    // Taking the news empties the sink, so each row sees only what its own call posted. The size
    // is asserted before news[0] is read.
    const auto news = sink.take();
    ASSERT_EQ(news.size(), c.news ? 1u : 0u);
    if (c.news) {
      EXPECT_EQ(news[0].msg, NOTIFY_PARAMETER);
      EXPECT_EQ(news[0].wparam, static_cast<std::uintptr_t>(c.number));
      EXPECT_EQ(news[0].lparam, c.value);
    }
  }
}

// The fixture already holds the sequencer stream of its driver, so a second one is refused there.
// The other refusals to open need a driver with no stream open, and since each of its opens fails,
// start on it must report NotOpen.
TEST_F(Params, OpenRefusesWhatItCannotUse) {
  OutputBuffer out2;
  InputBuffer bad_in;
  // A header size of 100 is not one the driver takes, so the open fails on the input ring although
  // the output ring is good.
  bad_in.header.size = 100;
  EXPECT_LT(driver->open(sink, StreamMode::Sequencer, nullptr, &out2), FIRST_HANDLE);
  EXPECT_EQ(driver->last_error(), Error::StreamInUse);
  Driver other{DriverOptions{Config{{"null"}, {}, 30, {}}, nullptr, 480}};
  EXPECT_LT(other.open(sink, StreamMode::Sequencer, nullptr, nullptr), FIRST_HANDLE);
  EXPECT_EQ(other.last_error(), Error::NoOutputBuffer);
  EXPECT_EQ(message_number(other.last_error()), 109);
  EXPECT_LT(other.open(sink, StreamMode::Sequencer, &bad_in, &out2), FIRST_HANDLE);
  EXPECT_EQ(message_number(other.last_error()), 108);
  EXPECT_LT(other.open(sink, static_cast<StreamMode>(2), nullptr, &out2), FIRST_HANDLE);
  EXPECT_EQ(other.last_error(), Error::BadMode);
  EXPECT_FALSE(other.start());
  EXPECT_EQ(other.last_error(), Error::NotOpen);
  EXPECT_FALSE(driver->send(77, make_event(0x90, 0, 1, 1), 0));
  EXPECT_EQ(driver->last_error(), Error::BadHandle);
  TEMPOBUF odd{};
  odd.size = 12;
  EXPECT_FALSE(driver->attach_conductor(seq, &odd));
  EXPECT_EQ(message_number(driver->last_error()), 114);
  std::string name;
  // Ports count from 0: with the fixture's two outputs, 1 is the last valid port and 2 gives -1.
  EXPECT_EQ(driver->output_name(1, name), 1);
  EXPECT_FALSE(name.empty());
  EXPECT_EQ(driver->output_name(2, name), -1);
}

// capture = FILE appends every message handed to the backend, whatever
// the stream, timed from when the backend started; a second run appends.
TEST(Capture, EveryMessageSentIsAppendedAsALine) {
  const std::string path = testing::TempDir() + "orvanta-capture.tsv";
  // The capture appends, so a file left by an earlier run would put its lines ahead of the
  // expected ones.
  std::remove(path.c_str());
  for (int run = 0; run < 2; ++run) {
    DriverOptions options;
    options.config.capture = path;
    options.config.setup.outputs.resize(2);
    auto backend = std::make_unique<VirtualBackend>();
    // The pointer is taken before the backend moves into the options, because the driver then owns
    // it and the test still has to advance its clock.
    VirtualBackend* clock = backend.get();
    options.backend = std::move(backend);
    KeepingSink sink;
    Driver driver(std::move(options));
    OutputBuffer seq_out, imm_out;
    const Handle seq = driver.open(sink, StreamMode::Sequencer, nullptr, &seq_out);
    const Handle imm = driver.open(sink, StreamMode::Immediate, nullptr, &imm_out);
    ASSERT_GE(imm, FIRST_HANDLE);
    clock->advance(ms(3));
    // Port 1 is written as output 2 in the file, whose outputs count from 1. The time is in
    // microseconds, so 3 ms becomes 3000, and the bytes B2 07 64 are run together in hex.
    ASSERT_TRUE(driver.send(imm, make_event(0xB2, 0, 7, 100), 1));
    clock->advance(ms(1));
    // A note at tick 240 plays 250 ms after the start, at 120 bpm.
    ASSERT_TRUE(driver.send(seq, make_event(0x90, 240, 60, 64), 0));
    // The clock stands at 3 + 1 = 4 ms here. Tick 240 is half a beat of 480 ticks, or 250 ms at
    // 120 bpm, so the note is captured at 254 ms; the 300 steps below reach past it.
    ASSERT_TRUE(driver.start());
    for (int i = 0; i < 300; ++i) clock->advance(ms(1));
    driver.close(seq);
    driver.close(imm);
  }
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::remove(path.c_str());
  // Each run: the controller 3 ms after the backend started, on output 2,
  // the note 250 ms after the start at 4 ms, then the stop's note-off.
  const std::vector<std::string> run{"3000\t2\tb20764", "254000\t1\t903c40"};
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 2), run);
  // The number of lines per run is not fixed beyond the first two, so the second run is found by
  // searching for the first line again, starting after the first run's opening pair. If the second
  // run had replaced the file instead of appending, the search would find nothing.
  const auto second = std::find(lines.begin() + 2, lines.end(), run[0]);
  ASSERT_NE(second, lines.end());
  EXPECT_EQ(*(second + 1), run[1]);
}

// The directory does not exist, so the capture file cannot be created; opening the stream and
// sending on it must succeed all the same.
TEST(Capture, AFileThatCannotBeWrittenCapturesNothingAndPlaysOn) {
  DriverOptions options;
  options.config.capture = "/nonexistent-directory/sent.tsv";
  options.backend = std::make_unique<VirtualBackend>();
  KeepingSink sink;
  Driver driver(std::move(options));
  OutputBuffer out;
  const Handle imm = driver.open(sink, StreamMode::Immediate, nullptr, &out);
  ASSERT_GE(imm, FIRST_HANDLE);
  EXPECT_TRUE(driver.send(imm, make_event(0xB0, 0, 7, 1), 0));
  driver.close(imm);
}

// Backends are tried in the order of the list. The unknown name must leave exactly one failure
// entry, and the stream still opens on the next name.
TEST(Open, UnknownBackendsFallBackToNullOnceSaid) {
  DriverOptions options;
  options.config.backends = {"nosuch", "null"};
  KeepingSink sink;  // outlives the driver, which posts to it
  Driver driver(std::move(options));
  OutputBuffer out;
  const Handle h = driver.open(sink, StreamMode::Sequencer, nullptr, &out);
  ASSERT_GE(h, FIRST_HANDLE);
  EXPECT_EQ(driver.backend_name(), "null");
  ASSERT_EQ(driver.backend_failures().size(), 1u);
  EXPECT_EQ(driver.backend_failures()[0].backend, "nosuch");
  // The null backend keeps real time: a short run plays and stops.
  ASSERT_TRUE(driver.send(h, make_event(DATA_END, 10), 0));
  ASSERT_TRUE(driver.start());
  // There is no virtual clock to advance here, so the test polls. The song ends at tick 10, about
  // 10 ms in, and the five-second deadline turns a song that never stops into a failure instead of
  // a hang.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (driver.get_parameter(PARAM_RUNNING) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(driver.get_parameter(PARAM_RUNNING), 0);
  driver.close(h);
  // Closing the only open stream also lets go of the backend, which leaves the name empty.
  EXPECT_EQ(driver.backend_name(), "");
}

// Each real backend either starts or says why, and the next is tried.
TEST(Open, RealBackendsStartOrSayWhy) {
  for (std::string_view name : backend_names()) {
    if (name == "virtual" || name == "null") continue;
    SCOPED_TRACE(std::string(name));
    DriverOptions options;
    options.config.backends = {std::string(name)};
    options.config.setup.server = "orvanta-no-such-server";
    KeepingSink sink;  // outlives the driver, which posts to it
    Driver driver(std::move(options));
    OutputBuffer out;
    const Handle h = driver.open(sink, StreamMode::Sequencer, nullptr, &out);
    ASSERT_GE(h, FIRST_HANDLE);
    // Which branch runs depends on the machine. Null is not in the configured list, so seeing it
    // means the named backend failed, and then there must be one failure entry with a reason.
    // Otherwise the backend in use must be the one asked for.
    if (driver.backend_name() == "null") {
      ASSERT_EQ(driver.backend_failures().size(), 1u);
      EXPECT_EQ(driver.backend_failures()[0].backend, name);
      EXPECT_FALSE(driver.backend_failures()[0].reason.empty());
    } else {
      EXPECT_EQ(driver.backend_name(), name);
    }
    driver.close(h);
  }
}

// A backend lost while playing (its server went away): the driver says so,
// stops, plays nothing more on it, falls back to null (after a backend
// given in the options) and takes the lost one back once it starts again.
TEST_F(Params, ALostBackendStopsTheSongFallsBackAndReconnects) {
  // Each beat lasts 500 ms and its note half of that. The end at beat 20 is 10 s away, so the song
  // cannot stop by itself during the test.
  for (int beat = 0; beat < 20; ++beat) {
    put(0x90, static_cast<ticks_t>(beat) * 480, 60, 100);
    put(0x80, static_cast<ticks_t>(beat) * 480 + 240, 60, 0);
  }
  put(DATA_END, 20 * 480);
  ASSERT_TRUE(driver->start());
  play_for(ms(1200));  // into the third beat's note
  const std::size_t heard = sent_on(0).size();
  // By 1200 ms the note-ons at 0, 500 and 1000 ms and the note-offs at 250 and 750 ms have gone
  // out. The third note still sounds, as its note-off is due at 1250 ms.
  ASSERT_EQ(heard, 5u);
  clock->lose("the test's server stopped");
  // The extra millisecond lets the driver act on the loss, and play_for moves what it posted from
  // the sink into the log.
  play_for(ms(1));
  std::vector<unsigned> news;
  // The log also holds other notifications from the playing, so only these two kinds are compared,
  // and their order counts: the loss is announced before the stop.
  for (const Posted& p : log)
    if (p.msg == NOTIFY_BACKEND_LOST || p.msg == NOTIFY_STOPPED) news.push_back(p.msg);
  EXPECT_EQ(news, (std::vector<unsigned>{NOTIFY_BACKEND_LOST, NOTIFY_STOPPED}));
  EXPECT_EQ(driver->get_parameter(PARAM_RUNNING), 0);
  // Nothing more goes to it, not even the note-off of the sounding note.
  ASSERT_TRUE(driver->send(imm, make_event(0xC0, 0, 5), 0));
  play_for(ms(10));
  EXPECT_EQ(sent_on(0).size(), heard);
  EXPECT_FALSE(driver->start());

  ASSERT_TRUE(driver->fall_back());
  EXPECT_EQ(driver->backend_name(), "null");
  ASSERT_TRUE(driver->lost());
  EXPECT_EQ(driver->lost()->reason, "the test's server stopped");
  ASSERT_EQ(driver->backend_failures().size(), 1u);
  EXPECT_EQ(driver->backend_failures()[0].backend, "virtual");
  EXPECT_EQ(driver->describe_backend(), "null (No MIDI (silence)): nothing is heard");
  EXPECT_FALSE(driver->fall_back());  // null is not lost

  // Back on the backend, with the streams as they were: it plays again.
  ASSERT_TRUE(driver->reconnect());
  EXPECT_EQ(driver->backend_name(), "virtual");
  EXPECT_FALSE(driver->lost());
  // With nothing lost any more, a second reconnect has nothing to do and returns false.
  EXPECT_FALSE(driver->reconnect());
  // Dropping the record of the first song lets the counts below start from zero.
  clock->clear_sent();
  ASSERT_TRUE(driver->locate(0));
  // The ring may still hold events of the interrupted song; without the reset they would come
  // ahead of the new note.
  Ring(seq_out).reset();
  put(0x90, 0, 64, 90);
  // The song has no note-off of its own and ends after one beat, at 500 ms, within the 600 ms
  // played. The second message expected below must therefore come from the driver.
  put(DATA_END, 480);
  ASSERT_TRUE(driver->start());
  play_for(ms(600));
  // The note, and its note-off at the song's end.
  ASSERT_EQ(sent_on(0).size(), 2u);
  EXPECT_EQ(sent_on(0)[0].bytes, (std::vector<std::uint8_t>{0x90, 64, 90}));
  EXPECT_EQ(sent_on(0)[1].bytes, (std::vector<std::uint8_t>{0x80, 64, 0}));
  EXPECT_EQ(driver->get_parameter(PARAM_RUNNING), 0);
}

TEST_F(Params, TheLastOwnerOfTheTempoMapIsToldWhenAnotherTakesIt) {
  TEMPOBUF a{}, b{};
  a.entries[0].kind = COND_END;
  b.entries[0].kind = COND_END;
  KeepingSink other;
  // The fixture opened both streams on one sink. Reopening this one with its own sink means that
  // whatever arrives in the fixture's sink was addressed to the sequencer stream, the owner that
  // loses the map.
  driver->close(imm);
  imm = driver->open(other, StreamMode::Immediate, nullptr, &imm_out);
  EXPECT_TRUE(driver->attach_conductor(seq, &a));
  EXPECT_TRUE(driver->attach_conductor(imm, &b));
  const auto news = sink.take();
  ASSERT_EQ(news.size(), 1u);
  EXPECT_EQ(news[0].msg, NOTIFY_TEMPO_MAP_TAKEN);
  // The immediate stream holds the map by now, so passing null from the former owner is refused.
  EXPECT_FALSE(driver->attach_conductor(seq, nullptr));
}

TEST(Config, ReadsWritesAndNamesBadLines) {
  // The process id in the name keeps test processes that run at the same time out of each other's
  // directory.
  const auto dir = std::filesystem::temp_directory_path() / ("portdrv-test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "portdrv.conf").string();
  {
    std::ofstream out(path);
    out << "# test\nbackend = jack null\noutputs = 2\ninputs = 0\n"
           "output 2 name = Drums\noutput 2 connect = a:b, c:d\nmtc rate = 25\n"
           "mtc rate = 29\nnonsense\nfoo = bar\ncapture = /var/tmp/sent.tsv\n";
  }
  std::vector<std::string> problems;
  const Config c = read_config(path, &problems);
  EXPECT_EQ(c.backends, (std::vector<std::string>{"jack", "null"}));
  ASSERT_EQ(c.setup.outputs.size(), 2u);
  EXPECT_EQ(c.setup.outputs[0].name, "Orvanta Out 1");
  EXPECT_EQ(c.setup.outputs[1].name, "Drums");
  EXPECT_EQ(c.setup.outputs[1].connect, (std::vector<std::string>{"a:b", "c:d"}));
  EXPECT_TRUE(c.setup.inputs.empty());
  EXPECT_EQ(c.mtc_rate, 25);
  ASSERT_EQ(problems.size(), 3u);
  EXPECT_EQ(problems[0].rfind("line 8:", 0), 0u);

  ASSERT_TRUE(write_config(path, c));
  // Reading back what was written must give the same settings, including the two-part connect
  // list.
  const Config again = read_config(path, &problems);
  EXPECT_EQ(again.backends, c.backends);
  EXPECT_EQ(again.setup.outputs[1].connect, c.setup.outputs[1].connect);
  EXPECT_EQ(again.mtc_rate, 25);
  EXPECT_EQ(again.capture, "/var/tmp/sent.tsv");
  // A file that does not exist yields the default configuration, and the problem list may be left
  // out.
  EXPECT_EQ(read_config((dir / "missing").string()).backends, Config{}.backends);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace orv::portdrv::test

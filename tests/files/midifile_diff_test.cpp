// Differential tests against midicsv, an independent MIDI file reader, on
// every MIDI file that Debian's openttd-openmsx and planetblupi-music-midi
// packages ship (format 1, divisions 96 to 480), and on format 0 versions
// of them that csvmidi (from midicsv) writes.
//
// Import: every channel message that midicsv reads is in the song, with its
// time converted to the song's resolution, in file order; chunk n >= 1 of a
// format 1 file is track n, the conductor chunk's channel messages are
// dropped, a format 0 file fills track 1. Export: midicsv reads back the
// same events, track by track.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "files/filemenu.h"
#include "files/midifile.h"
#include "song/seq.h"
#include "tests/files/files_fixture.h"

namespace orv::test {
namespace {

// Runs a shell command and returns what it printed.
std::string run(const std::string& command, int* status = nullptr) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[1 << 16];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    const int s = ::pclose(p);
    if (status) *status = s;
  }
  return out;
}

std::string quoted(const std::string& path) { return "'" + path + "'"; }

std::vector<std::string> shipped_midi_files() {
  std::vector<std::string> files;
  std::istringstream list(run("dpkg -L openttd-openmsx planetblupi-music-midi 2>/dev/null"));
  for (std::string line; std::getline(list, line);)
    if (line.size() > 4 && is_midi_file_name(line.substr(line.size() - 4))) files.push_back(line);
  return files;
}

// What midicsv read: the header and each track's channel messages as
// EVENTs, times in file ticks, and the CSV lines themselves.
struct Csv {
  int format = -1;
  int tracks = 0;
  int division = 0;
  std::vector<std::vector<EVENT>> channel;  // by CSV track number - 1
  std::vector<std::string> lines;
};

// The first `max` comma-separated fields of a CSV line, without their
// leading blanks.
std::vector<std::string_view> fields(std::string_view line, std::size_t max = 6) {
  std::vector<std::string_view> out;
  while (out.size() < max && !line.empty()) {
    const std::size_t comma = std::min(line.find(','), line.size());
    std::string_view f = line.substr(0, comma);
    f.remove_prefix(std::min(f.find_first_not_of(' '), f.size()));
    out.push_back(f);
    line.remove_prefix(std::min(comma + 1, line.size()));
  }
  return out;
}

std::uint32_t number(std::string_view field) {
  std::uint32_t v = 0;
  std::from_chars(field.data(), field.data() + field.size(), v);
  return v;
}

Csv parse_csv(const std::string& text) {
  Csv csv;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    csv.lines.push_back(line);
    const std::vector<std::string_view> f = fields(line);
    if (f.size() < 3) continue;
    const int track = static_cast<int>(number(f[0]));
    const ticks_t time = number(f[1]);
    const std::string_view type = f[2];
    const auto num = [&](std::size_t i) { return static_cast<int>(number(f.at(i))); };
    const auto channel_event = [&](int kind, int data1, int data2) {
      if (csv.channel.size() < static_cast<std::size_t>(track)) csv.channel.resize(static_cast<std::size_t>(track));
      csv.channel[static_cast<std::size_t>(track - 1)].push_back(
          make_event(static_cast<std::uint8_t>(kind | num(3)), time, static_cast<std::uint8_t>(data1),
                     static_cast<std::uint8_t>(data2)));
    };
    if (type == "Header") {
      csv.format = num(3);
      csv.tracks = num(4);
      csv.division = num(5);
    } else if (type == "Note_on_c") {
      channel_event(0x90, num(4), num(5));
    } else if (type == "Note_off_c") {
      channel_event(0x80, num(4), num(5));
    } else if (type == "Poly_aftertouch_c") {
      channel_event(0xA0, num(4), num(5));
    } else if (type == "Control_c") {
      channel_event(0xB0, num(4), num(5));
    } else if (type == "Program_c") {
      channel_event(0xC0, num(4), 0);
    } else if (type == "Channel_aftertouch_c") {
      channel_event(0xD0, num(4), 0);
    } else if (type == "Pitch_bend_c") {
      channel_event(0xE0, num(4) & 0x7F, num(4) >> 7);
    }
  }
  return csv;
}

// The CSV of a format 0 file holding every event of `csv` in one track, in
// time order (events of equal time in track order).
std::string as_format_zero(const Csv& csv) {
  struct Line {
    ticks_t time;
    std::string rest;  // the fields after the track number
  };
  std::vector<Line> events;
  ticks_t end = 0;
  for (const std::string& line : csv.lines) {
    const std::vector<std::string_view> f = fields(line, 3);
    if (f.size() < 3 || f[0] == "0" || f[2] == "Start_track" || f[2] == "End_track") continue;
    const ticks_t time = number(f[1]);
    events.push_back({time, line.substr(line.find(','))});
    end = std::max(end, time);
  }
  std::stable_sort(events.begin(), events.end(), [](const Line& a, const Line& b) { return a.time < b.time; });
  std::string out = "0, 0, Header, 0, 1, " + std::to_string(csv.division) + "\n1, 0, Start_track\n";
  for (const Line& e : events) out += "1" + e.rest + "\n";
  return out + "1, " + std::to_string(end) + ", End_track\n0, 0, End_of_file\n";
}

class MidiFileDiffTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    for (TRKINFO& t : trkinfo) t.selected = 0;
    ASSERT_EQ(std::system("command -v midicsv csvmidi >/dev/null"), 0)
        << "midicsv and csvmidi are needed: run scripts/install-deps.sh";
    files_ = shipped_midi_files();
    ASSERT_GE(files_.size(), 41u) << "the MIDI files of openttd-openmsx and planetblupi-music-midi are needed: "
                                     "run scripts/install-deps.sh";
  }

  // midicsv's reading of a file; it must read it without a complaint.
  Csv midicsv(const std::string& file) {
    const std::string errors = path("midicsv.err");
    int status = -1;
    Csv csv = parse_csv(run("midicsv " + quoted(file) + " 2>" + quoted(errors), &status));
    EXPECT_EQ(status, 0) << file;
    EXPECT_EQ(read_file(errors), std::vector<std::uint8_t>{}) << "midicsv complained about " << file;
    return csv;
  }

  // The song's channel messages, track by track, must be midicsv's from
  // the CSV track `first` on, times converted from the file's division.
  static void expect_import_equal(const Csv& csv, std::size_t first) {
    const double factor = static_cast<double>(seqinfo.resolution) / csv.division;
    for (std::size_t n = first; n < static_cast<std::size_t>(csv.tracks); ++n) {
      std::vector<EVENT> expected = n < csv.channel.size() ? csv.channel[n] : std::vector<EVENT>{};
      for (EVENT& e : expected) e.time = static_cast<ticks_t>(e.time * factor + 0.5);
      std::vector<EVENT> got;
      for (const EVENT& e : patinfo[n - first].events)
        if (e.is_channel_message()) got.push_back(e);
      EXPECT_EQ(got, expected) << "track " << n - first + 1;
    }
  }

  std::vector<std::string> files_;
};

TEST_F(MidiFileDiffTest, ImportAndExportAgreeWithMidicsv) {
  for (const std::string& file : files_) {
    SCOPED_TRACE(file);
    const Csv original = midicsv(file);
    ASSERT_EQ(original.format, 1);
    ASSERT_EQ(import_midi_file(file, {}), MidiImport::Loaded);
    EXPECT_TRUE(reporter_.reports.empty());
    expect_import_equal(original, 1);

    const std::string exported = path("export.mid");
    ASSERT_EQ(export_midi_file(exported, {}), 1);
    const Csv back = midicsv(exported);
    EXPECT_EQ(back.format, 1);
    EXPECT_EQ(back.division, seqinfo.resolution);
    std::size_t n = 1;  // CSV track 1 is the conductor chunk
    for (int k = 0; k < MAXTRACKS; ++k) {
      if (patinfo[k].num_events() == 1) continue;
      std::vector<EVENT> events = patinfo[k].events;
      events.pop_back();
      ASSERT_LT(n, back.channel.size());
      EXPECT_EQ(back.channel[n], events) << "track " << k + 1;
      ++n;
    }
    EXPECT_EQ(static_cast<std::size_t>(back.tracks), n);
  }
}

// Every third file: each division, 96 to 480, is among them.
TEST_F(MidiFileDiffTest, FormatZeroFilesImportOntoTrackOne) {
  for (std::size_t i = 0; i < files_.size(); i += 3) {
    const std::string& file = files_[i];
    SCOPED_TRACE(file);
    const std::string csv_path = path("zero.csv"), zero = path("zero.mid");
    std::ofstream(csv_path) << as_format_zero(midicsv(file));
    int status = -1;
    run("csvmidi " + quoted(csv_path) + " " + quoted(zero), &status);
    ASSERT_EQ(status, 0);
    const Csv csv = midicsv(zero);
    ASSERT_EQ(csv.format, 0);
    ASSERT_EQ(import_midi_file(zero, {}), MidiImport::Loaded);
    expect_import_equal(csv, 0);
    for (int k = 1; k < MAXTRACKS; ++k) EXPECT_EQ(patinfo[k].num_events(), 1u);
  }
}

}  // namespace
}  // namespace orv::test

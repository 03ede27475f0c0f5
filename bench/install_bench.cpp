// The installer's copy engine on files compressed by Debian's mscompress:
// two SZDD files of 12 MB expanded through the whole copy step (source
// checks, the temporary file, the rename) against a bare libmspack
// expansion of the same files in the same run, and against a plain
// read()/write() copy of the expanded bytes; the same files stored
// uncompressed through the engine against that plain copy; and 200 small
// files through the engine, for the cost of one file, into an empty folder
// and over an earlier install (where each rename replaces a file).
//
// The bare expansion runs twice: on libmspack's own file I/O, and from
// memory into memory, which leaves the decompressor alone and is the
// harder measure. Targets, at the fastest repetition: the compressed
// install at 0.8x the throughput of the bare expansion or better, the
// uncompressed one at 0.5x the plain copy or better.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <mspack.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/fastest.h"
#include "install/scripted.h"
#include "install/setup.h"

namespace {

using namespace orv::install;
namespace fs = std::filesystem;

constexpr int kBigFiles = 2;
constexpr std::size_t kBigSize = 12 * 1024 * 1024;
constexpr int kSmallFiles = 200;

// Program-like bytes: words that repeat, with runs of bytes that do not.
std::string sample(std::size_t size, unsigned seed) {
  static const std::string_view kWords[] = {"note ", "track ", "\x90\x3c\x64", "measure ", {"\0\0\0\0", 4}, "tempo "};
  std::mt19937 gen(seed);
  std::string out;
  out.reserve(size);
  while (out.size() < size) {
    out += kWords[gen() % 6];
    for (unsigned n = gen() % 4; n > 0; --n) out += static_cast<char>(gen() & 0xFF);
  }
  out.resize(size);
  return out;
}

void write(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
  std::fclose(f);
}

std::string read(const std::string& path) {
  std::string bytes(fs::file_size(path), '\0');
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f || std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
  std::fclose(f);
  return bytes;
}

struct Scratch {
  Scratch() {
    std::string templ = (fs::temp_directory_path() / "orvanta-install-bench-XXXXXX").string();
    if (!::mkdtemp(templ.data())) std::abort();
    dir = templ;
    for (const char* sub : {"/packed", "/plain", "/small", "/expanded", "/target", "/copies"}) fs::create_directories(dir + sub);
    std::string files, plain_files, small_files;
    for (int i = 0; i < kBigFiles; ++i) {
      const std::string name = "BIG" + std::to_string(i) + ".BIN";
      const std::string bytes = sample(kBigSize, static_cast<unsigned>(i + 1));
      write(dir + "/expanded/" + name, bytes);
      write(dir + "/plain/" + compressed_name(name), bytes);
      files += name + "," + name + ",1,1\n";
      big.push_back(name);
    }
    for (int i = 0; i < kSmallFiles; ++i) {
      const std::string name = "S" + std::to_string(i) + ".TXT";
      write(dir + "/small/" + name, sample(1024 + static_cast<std::size_t>(i % 4) * 1024, static_cast<unsigned>(100 + i)));
      small_files += name + "," + name + ",1,1\n";
    }
    // mscompress works file by file, slowly; the files are packed side by side.
    const std::string command = "cd '" + dir + "/expanded' && for f in *; do mscompress \"$f\" & done; wait; "
                                "for f in *_; do n=${f%.BI?_}; mv \"$f\" \"../packed/$n.BI_\"; done; "
                                "cd ../small && mscompress *.TXT && for f in *_; do mv \"$f\" \"${f%T_}_\"; done";
    if (std::system(command.c_str()) != 0) std::abort();
    big_script = files;
    small_script = small_files;
  }
  ~Scratch() { fs::remove_all(dir); }
  std::string dir, big_script, small_script;
  std::vector<std::string> big;
};

Scratch& scratch() {
  static Scratch s;
  return s;
}

std::int64_t big_bytes() { return static_cast<std::int64_t>(kBigFiles * kBigSize); }

// `fresh`: into an empty folder each time.
void install_from(benchmark::State& state, const std::string& source, const std::string& files, std::int64_t bytes,
                  bool fresh = false) {
  // The scripted host answers as a packager's run does: overwrite, and
  // say nothing worth reading here.
  std::FILE* nowhere = std::fopen("/dev/null", "w");
  ScriptedHost host("", [](int) { return std::string(); }, nowhere);
  Installer in;
  std::vector<ScriptFault> faults;
  if (!parse_script("[Dirs]\n1=.\n[Files]\n" + files, in.script, faults)) std::abort();
  in.paths.source_dir = scratch().dir + "/" + source + "/";
  in.paths.install_path = scratch().dir + "/target";
  in.host = &host;
  for (auto _ : state) {
    if (fresh) {
      state.PauseTiming();
      fs::remove_all(in.paths.install_path);
      fs::create_directory(in.paths.install_path);
      state.ResumeTiming();
    }
    if (!copy_files(in)) state.SkipWithError("the copy failed");
  }
  std::fclose(nowhere);
  state.SetBytesProcessed(state.iterations() * bytes);
}

void BM_InstallCompressed(benchmark::State& state) { install_from(state, "packed", scratch().big_script, big_bytes()); }
void BM_InstallUncompressed(benchmark::State& state) { install_from(state, "plain", scratch().big_script, big_bytes()); }
void BM_InstallSmallFilesOver(benchmark::State& state) { install_from(state, "small", scratch().small_script, 0); }
void BM_InstallSmallFilesFresh(benchmark::State& state) {
  install_from(state, "small", scratch().small_script, 0, true);
}

// libmspack on its own: its standard file I/O, no checks, no renames.
void BM_BareExpansion(benchmark::State& state) {
  msszdd_decompressor* d = mspack_create_szdd_decompressor(nullptr);
  for (auto _ : state)
    for (const std::string& name : scratch().big) {
      const std::string in = scratch().dir + "/packed/" + compressed_name(name);
      const std::string out = scratch().dir + "/copies/" + name;
      if (d->decompress(d, in.c_str(), out.c_str()) != MSPACK_ERR_OK) state.SkipWithError("libmspack failed");
    }
  mspack_destroy_szdd_decompressor(d);
  state.SetBytesProcessed(state.iterations() * big_bytes());
}

// libmspack reading and writing memory: a compressed file read whole
// beforehand, the expanded bytes written into a buffer made beforehand,
// the single bytes the decompressor hands on stored directly.
struct Memory {
  std::string data;
  std::size_t pos = 0;
  std::vector<char>* out = nullptr;
  std::size_t written = 0;
};
mspack_file* memory_open(mspack_system*, const char* name, int) {
  return reinterpret_cast<mspack_file*>(const_cast<char*>(name));
}
void memory_close(mspack_file*) {}
int memory_read(mspack_file* f, void* buf, int bytes) {
  auto* m = reinterpret_cast<Memory*>(f);
  const std::size_t n = std::min(static_cast<std::size_t>(bytes), m->data.size() - m->pos);
  std::memcpy(buf, m->data.data() + m->pos, n);
  m->pos += n;
  return static_cast<int>(n);
}
int memory_write(mspack_file* f, void* buf, int bytes) {
  auto* m = reinterpret_cast<Memory*>(f);
  if (bytes == 1 && m->written < m->out->size()) {
    m->out->data()[m->written++] = *static_cast<char*>(buf);
    return 1;
  }
  if (bytes < 0 || m->written + static_cast<std::size_t>(bytes) > m->out->size()) return -1;
  std::memcpy(m->out->data() + m->written, buf, static_cast<std::size_t>(bytes));
  m->written += static_cast<std::size_t>(bytes);
  return bytes;
}
int memory_seek(mspack_file* f, off_t offset, int mode) {
  auto* m = reinterpret_cast<Memory*>(f);
  const off_t base = mode == MSPACK_SYS_SEEK_START ? 0 : mode == MSPACK_SYS_SEEK_CUR ? static_cast<off_t>(m->pos)
                                                                                      : static_cast<off_t>(m->data.size());
  m->pos = static_cast<std::size_t>(base + offset);
  return 0;
}
off_t memory_tell(mspack_file* f) { return static_cast<off_t>(reinterpret_cast<Memory*>(f)->pos); }
void memory_message(mspack_file*, const char*, ...) {}
void* memory_alloc(mspack_system*, size_t bytes) { return std::malloc(bytes); }
void memory_free(void* p) { std::free(p); }
void memory_copy(void* src, void* dst, size_t bytes) { std::memcpy(dst, src, bytes); }

void BM_BareExpansionInMemory(benchmark::State& state) {
  mspack_system sys = {memory_open, memory_close, memory_read,    memory_write, memory_seek, memory_tell,
                       memory_message, memory_alloc, memory_free, memory_copy, nullptr};
  msszdd_decompressor* d = mspack_create_szdd_decompressor(&sys);
  std::vector<Memory> files;
  std::vector<char> out(kBigSize);
  for (const std::string& name : scratch().big) {
    files.push_back(Memory{read(scratch().dir + "/packed/" + compressed_name(name)), 0, &out});
  }
  for (auto _ : state)
    for (Memory& m : files) {
      m.pos = m.written = 0;
      msszddd_header* h = d->open(d, reinterpret_cast<const char*>(&m));
      if (!h || d->extract(d, h, reinterpret_cast<const char*>(&m)) != MSPACK_ERR_OK) state.SkipWithError("libmspack failed");
      if (h) d->close(d, h);
      benchmark::DoNotOptimize(out.data());
    }
  mspack_destroy_szdd_decompressor(d);
  state.SetBytesProcessed(state.iterations() * big_bytes());
}

// read() and write() of the expanded bytes through a 1 MB buffer.
void BM_PlainCopy(benchmark::State& state) {
  std::vector<char> buf(1 << 20);
  for (auto _ : state)
    for (const std::string& name : scratch().big) {
      const int in = ::open((scratch().dir + "/expanded/" + name).c_str(), O_RDONLY | O_CLOEXEC);
      const int out = ::open((scratch().dir + "/copies/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      ssize_t n;
      while ((n = ::read(in, buf.data(), buf.size())) > 0)
        if (::write(out, buf.data(), static_cast<std::size_t>(n)) != n) state.SkipWithError("write failed");
      ::close(in);
      ::close(out);
    }
  state.SetBytesProcessed(state.iterations() * big_bytes());
}

void runs(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(orv::bench::kRepetitions);
}
BENCHMARK(BM_BareExpansion)->Apply(runs);
BENCHMARK(BM_BareExpansionInMemory)->Apply(runs);
BENCHMARK(BM_InstallCompressed)->Apply(runs);
BENCHMARK(BM_PlainCopy)->Apply(runs);
BENCHMARK(BM_InstallUncompressed)->Apply(runs);
BENCHMARK(BM_InstallSmallFilesFresh)->Apply(runs);
BENCHMARK(BM_InstallSmallFilesOver)->Apply(runs);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  scratch();
  orv::bench::FastestReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double mb = static_cast<double>(big_bytes()) / (1024 * 1024);
  auto speed = [&](const char* name) {
    const double s = reporter.seconds(name);
    return s > 0 ? mb / s : 0.0;
  };
  const double bare = speed("BM_BareExpansion"), memory = speed("BM_BareExpansionInMemory");
  const double packed = speed("BM_InstallCompressed");
  const double plain = speed("BM_PlainCopy"), unpacked = speed("BM_InstallUncompressed");
  std::printf("\n%d files of %zu MB, MB/s of expanded bytes at the fastest repetition:\n", kBigFiles,
              kBigSize >> 20);
  std::printf("  bare libmspack, its file I/O %8.1f\n", bare);
  std::printf("  bare libmspack, in memory    %8.1f\n", memory);
  std::printf("  install, compressed          %8.1f  = %.2fx the bare expansion on files, %.2fx in memory (target 0.8x)\n",
              packed, bare > 0 ? packed / bare : 0.0, memory > 0 ? packed / memory : 0.0);
  std::printf("                                         %.2fx a plain copy of the expanded bytes\n",
              plain > 0 ? packed / plain : 0.0);
  std::printf("  plain copy                   %8.1f\n", plain);
  std::printf("  install, uncompressed        %8.1f  = %.2fx the plain copy (target 0.5x)\n", unpacked,
              plain > 0 ? unpacked / plain : 0.0);
  std::printf("%d small files of 1 to 4 KB, compressed: %.0f us a file into an empty folder, %.0f us over an earlier install\n",
              kSmallFiles, reporter.seconds("BM_InstallSmallFilesFresh") * 1e6 / kSmallFiles,
              reporter.seconds("BM_InstallSmallFilesOver") * 1e6 / kSmallFiles);
  benchmark::Shutdown();
  return 0;
}

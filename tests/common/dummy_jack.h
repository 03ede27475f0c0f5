// A JACK server of the test's own: `jackd -d dummy` under a name nobody
// else uses (or the name of one the test killed, to start it again),
// started in the constructor and stopped in the destructor, with the
// clients the test opened on it closed first. Connection attempts while
// the server starts up are expected to fail and are not printed. A server
// the test kills (as a crash would) is started once more under its name at
// the end and stopped cleanly, or JACK would keep its name's slot for good.
#pragma once

#include <fcntl.h>
#include <jack/jack.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace orv::test {

class DummyJack {
 public:
  DummyJack(std::uint32_t rate, std::uint32_t period, std::string name = "") : name_(std::move(name)) {
    jack_set_error_function([](const char*) {});
    jack_set_info_function([](const char*) {});
    std::random_device rd;
    if (name_.empty()) name_ = "orvrec-" + std::to_string(::getpid()) + "-" + std::to_string(rd() % 1000000);
    // Without real-time scheduling: a real-time thread that waits on a lock
    // held by a preempted ordinary thread can starve it on a machine with
    // few cores, and the test never ends.
    args_ = {"jackd", "-n", name_, "--no-realtime"};
    for (const char* a : {"-d", "dummy", "-C", "0", "-P", "0", "-r"}) args_.push_back(a);
    args_.push_back(std::to_string(rate));
    args_.push_back("-p");
    args_.push_back(std::to_string(period));
    start();
  }
  ~DummyJack() {
    for (jack_client_t* c : clients_) jack_client_close(c);
    clients_.clear();
    stop();
    // JACK keeps a slot for every server name (eight in all) until a
    // server of that name ends cleanly: one killed needs that once more.
    if (killed_) {
      start();
      if (jack_client_t* c = open_client("cleanup")) {
        clients_.clear();
        jack_client_close(c);
      }
      stop();
      // And the semaphores of the clients it had.
      const std::string prefix = "jack_sem." + std::to_string(::getuid()) + "_" + name_ + "_";
      std::error_code ec;
      for (const auto& f : std::filesystem::directory_iterator("/dev/shm", ec))
        if (f.path().filename().string().rfind(prefix, 0) == 0) std::filesystem::remove(f.path(), ec);
    }
  }
  DummyJack(const DummyJack&) = delete;
  DummyJack& operator=(const DummyJack&) = delete;

  // A client on the server, once the server takes clients (at most 5 s);
  // null when it never does or has exited.
  jack_client_t* open_client(const char* client_name) {
    for (int i = 0; pid_ > 0 && i < 250; ++i) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = 0;
        break;
      }
      jack_status_t status{};
      jack_client_t* c = jack_client_open(client_name, static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                                          &status, name_.c_str());
      if (c) {
        clients_.push_back(c);
        return c;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return nullptr;
  }
  const std::string& name() const { return name_; }
  // Kills the server at once, as a crash would.
  void kill_server() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = 0;
    killed_ = true;
  }

 private:
  void start() {
    std::vector<char*> argv;
    for (auto& a : args_) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      // The server goes with the test, however the test ends.
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::execvp("jackd", argv.data());
      ::_exit(127);
    }
    if (pid_ < 0) pid_ = 0;
  }
  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    for (int i = 0; i < 200 && ::waitpid(pid_, nullptr, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (::waitpid(pid_, nullptr, WNOHANG) == 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    pid_ = 0;
  }

  std::vector<std::string> args_;
  std::string name_;
  pid_t pid_ = 0;
  bool killed_ = false;
  std::vector<jack_client_t*> clients_;
};

}  // namespace orv::test

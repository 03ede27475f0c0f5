// The host of a scripted install (install --yes): no window; every message
// goes to the error output; the destination is given once; a file that
// exists is overwritten, Retry or Cancel is answered Cancel and cancelling
// is confirmed; a missing disk fails naming its label; no read-me offer.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "install/host.h"

namespace orv::install {

class ScriptedHost : public Host {
 public:
  // `text_of` gives the pattern of a message number.
  ScriptedHost(std::string target, std::function<std::string(int)> text_of, std::FILE* out = stderr)
      : target_(std::move(target)), text_of_(std::move(text_of)), out_(out) {}

  Reply show(const Message& message, Buttons buttons) override;
  void log(const std::string& text) override;
  std::optional<std::string> destination(const std::string& proposed) override;
  void status(bool) override {}
  void step(const std::string&) override {}
  void item(const std::string&) override {}
  void parts(int) override {}
  void completed(int) override {}
  bool cancelled() override { return false; }
  std::optional<std::string> insert_disk(const std::string& label, const std::string& source_dir) override;
  void offer_readme(const std::string&) override {}

 private:
  std::string target_;
  bool asked_ = false;
  std::function<std::string(int)> text_of_;
  std::FILE* out_;
};

}  // namespace orv::install

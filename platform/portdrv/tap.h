// A backend that hands everything on to another and keeps a copy of every
// message the driver gives it, with the backend time it was due at.
//
// Wrap any backend in it to see what a run put out (orvanta-tool play
// --capture, render). Its clock, ports and input are the inner backend's.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/portdrv/backend.h"

namespace orv::portdrv {

class TapBackend : public Backend {
 public:
  struct Tapped {
    int output = 0;
    std::vector<std::uint8_t> bytes;
    Nanos when;  // inner backend time it was due at
  };

  explicit TapBackend(std::unique_ptr<Backend> inner) : inner_(std::move(inner)) {}
  std::string_view name() const override { return inner_->name(); }
  std::string_view display_name() const override { return inner_->display_name(); }
  std::string port_name(int output) const override { return inner_->port_name(output); }
  std::string output_description() const override { return inner_->output_description(); }
  std::string lost() const override { return inner_->lost(); }

  Backend& inner() { return *inner_; }
  // The inner backend's clock, from any thread (only while started).
  Nanos current_time() { return inner_->now(); }
  Nanos handover_lead() const { return inner_->lookahead(); }
  std::vector<Tapped> tapped() const;

 protected:
  std::string start(const BackendSetup& setup, InputHandler& input) override { return inner_->start(setup, input); }
  void stop() override { inner_->stop(); }
  Nanos now() override { return inner_->now(); }
  void wait_until(Nanos deadline) override { inner_->wait_until(deadline); }
  void wake() override { inner_->wake(); }
  Nanos lookahead() const override { return inner_->lookahead(); }
  Nanos poll_interval() const override { return inner_->poll_interval(); }
  void deliver(int output, std::span<const std::uint8_t> message, Nanos when) override;
  void speaker_click(bool accent, Nanos when) override { inner_->speaker_click(accent, when); }

 private:
  std::unique_ptr<Backend> inner_;
  mutable std::mutex mu_;
  std::vector<Tapped> tapped_;
};

}  // namespace orv::portdrv

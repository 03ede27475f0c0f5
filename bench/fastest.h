// A console reporter that keeps, for every benchmark, its fastest
// repetition. On a machine shared with other work the fastest of several
// repetitions is the one the others disturbed least, so the figures the
// benchmarks print from it hold from run to run.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace orv::bench {

// How often each benchmark that prints a figure runs.
constexpr int kRepetitions = 5;

class FastestReporter : public benchmark::ConsoleReporter {
 public:
  using ConsoleReporter::ConsoleReporter;

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
      const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
      const auto [it, added] = fastest_.try_emplace(key(run), seconds);
      if (!added) it->second = std::min(it->second, seconds);
    }
  }

  // Real seconds per iteration of the fastest repetition of `name`
  // ("BM_Sort" or, with arguments, "BM_Sort/16000"); 0 when it did not run.
  double seconds(const std::string& name) const {
    const auto it = fastest_.find(name);
    return it == fastest_.end() ? 0.0 : it->second;
  }

 private:
  static std::string key(const Run& run) {
    return run.run_name.args.empty() ? run.run_name.function_name
                                     : run.run_name.function_name + "/" + run.run_name.args;
  }
  std::map<std::string, double> fastest_;
};

}  // namespace orv::bench

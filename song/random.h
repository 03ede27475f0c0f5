// The program's random numbers.
//
// One generator serves the whole program: a 32-bit linear congruential
// generator, state = state x 22695477 + 1 (modulo 2^32), whose draws are
// bits 16 to 30 of each new state, a number 0..32767. Its state is 1 when
// the program starts and the program never reseeds it, so the same edits
// give the same results in every run.
#pragma once

#include <cstdint>

namespace orv {

inline constexpr int RANDOM_RANGE = 32768;  // every draw is below it

struct RandomGenerator {
  std::uint32_t state = 1;

  int draw() {
    state = state * 22695477u + 1u;
    return static_cast<int>((state >> 16) & 0x7FFFu);
  }
};

// The generator the program draws from.
RandomGenerator& program_random();

}  // namespace orv

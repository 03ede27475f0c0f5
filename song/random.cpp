/*
 * Holds the one shared generator, constructed on the first call.
 */
#include "song/random.h"

namespace orv {

RandomGenerator& program_random() {
  static RandomGenerator generator;
  return generator;
}

}  // namespace orv

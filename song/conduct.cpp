#include "song/conduct.h"

namespace orv {

METER metermap[MAXMETERS];
int num_meters = 1;
TEMPOBUF tempobuf;
int num_cond = 0;

void meter_map_reset() {
  metermap[0].bar = 1;
  metermap[0].num = seqdefault.meter_num;
  metermap[0].den = seqdefault.meter_den;
  num_meters = 1;
}

}  // namespace orv

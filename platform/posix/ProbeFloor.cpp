/*
 * Paces requests from one stored due time per Floor.
 */
#include "platform/posix/ProbeFloor.h"

namespace probe {

std::int64_t FloorSendNs(Floor& floor, std::int64_t nowNs) {
  // From a zero dueNs, four requests at 100 ms go out at 100, 100, 100 and 102.
  const std::int64_t earliest = floor.dueNs - (kFloorBurst - 1) * kFloorIntervalNs;
  const std::int64_t send = nowNs < earliest ? earliest : nowNs;
  floor.dueNs = (floor.dueNs > send ? floor.dueNs : send) + kFloorIntervalNs;
  return send;
}

}  // namespace probe

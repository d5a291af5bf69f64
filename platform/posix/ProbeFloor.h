// The least spacing tessaly-probe keeps between the echo requests of a
// user: iputils ping's, one each 2 ms (-i 0.002) after at most 3 at once
// (-l 3). The client paces its own requests before it stamps them; this
// floor is for a client that does not, so that it gets no flood out of the
// right the probe holds.
//
// The floor is a rate with a burst, not a gap since the last send: a paced
// request reaches the probe sooner or later than the one before it by
// however long each took on the way, and a gap would hold the sooner one
// back after its stamp was taken, counting the wait in its round trip. A
// client that waits 2 ms between requests is never held back as long as
// no request of its takes (kFloorBurst - 1) * 2 ms longer on the way than
// a later one.
//
// Plain C-library code: the probe links it.
#pragma once

#include <cstdint>

#include "platform/IcmpDatagram.h"

namespace probe {

constexpr std::int64_t kFloorIntervalNs = plat::kUserIntervalNs;
constexpr std::int64_t kFloorBurst = 3;

struct Floor {
  // When the next request would be due had every one come on the floor.
  std::int64_t dueNs = 0;
};

// When a request that comes at nowNs may go out: nowNs itself for a
// request on or above the floor, later for one that comes too soon. Counts
// the request as sent then.
std::int64_t FloorSendNs(Floor& floor, std::int64_t nowNs);

}  // namespace probe

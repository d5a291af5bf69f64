// What of the reply-time graph a change of its run paints again: the
// columns of the requests told since, the rows of a level line that moved,
// with its label, and the axis's count. A change that moves the rest (a new
// scale, size or run, a run that ended short of its count, the request the
// keys are at) paints it all.
#pragma once

#include <cstdint>
#include <vector>

namespace graph {

// What the picture showed, as far as where its parts go.
struct Shown {
  bool bValid = false;
  int cx = 0, cy = 0;  // the picture's size
  int th = 0;          // the height of its text
  bool bHasRun = false;
  bool bEnded = false;
  int nSlots = 1;  // the requests the axis spans
  std::uint32_t dwTop = 0;
  int nCurrent = -1;
  int nSent = 0;  // the requests with marks
  bool bLevels = false;
  std::uint32_t levels[3] = {};  // maximum, average, minimum
};

// Pixels from (left, top) up to, not including, (right, bottom).
struct Part {
  int left, top, right, bottom;
};

// The parts of the picture that differ from was to now; false when all of
// it may.
bool ChangedParts(const Shown& was, const Shown& now, std::vector<Part>& parts);

}  // namespace graph

// Which static text names which control, and which group box frames which
// control, read from where they stand on the screen. No toolkit here: the
// rules are plain geometry, so that they can be tested on their own.
#pragma once

#include <vector>

struct PairRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  int Right() const { return left + width; }
  int Bottom() const { return top + height; }
};

enum class PairKind {
  Label,    // static text that shows: may name the control beside it
  Unnamed,  // a control with no text of its own: takes its label's
  Group,    // a group box: frames the controls inside it
  Other,    // has text of its own (buttons, check boxes, icons)
  Hidden,   // not on the screen: plays no part
};

struct PairItem {
  PairKind kind = PairKind::Other;
  PairRect rect;
};

struct Pairing {
  std::vector<int> label;  // for each item, the item naming it, or -1
  std::vector<int> group;  // for each item, the innermost group box wholly framing it, or -1
};

// Pairs labels with the controls they stand beside: left of the control on
// the same line, or just above it, with nothing else in between, and inside
// the same frame. A label names one control at most, and a control has one
// label at most; a label on the same line comes before one above, and the
// nearer before the farther. nLine is the height of one line of the
// dialog's text, in the rectangles' units: it bounds "just above".
Pairing PairLabels(const std::vector<PairItem>& items, int nLine);

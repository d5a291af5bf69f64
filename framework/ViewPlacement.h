// Where a view window opens the first time: beside its owner where the
// screen has room, else over the part of the owner that hides least of what
// must stay in view, and always wholly on the screen. Free of any toolkit,
// so that both toolkits place their views alike and the rule is tested
// alone.
#pragma once

#include "framework/AfxTypes.h"

// The view's frame is cx x cy; owner is the owner's frame, area the work
// area of its screen, keepClear the part of the owner the view should hide
// least (empty when none). Gives the top-left corner of the view's frame.
// Beside means right of the owner, else left, else below, nGap apart, with
// the view within the area; otherwise the place on the screen that covers
// least of keepClear, then least of the owner, then lies nearest to the
// owner's right.
POINT AfxPlaceView(const RECT& owner, int cx, int cy, const RECT& area, const RECT& keepClear, int nGap = 8);

// The area two rectangles share, 0 when they do not meet.
long long AfxOverlap(const RECT& a, const RECT& b);

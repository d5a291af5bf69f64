// The names a screen reader gives a dialog's fields: from the labels that
// stand beside them.
#pragma once

#include "framework/win32/AfxWin32.h"

// Puts each label just before the field it names, in the z-order from
// which Windows takes a field's name.
void AfxPairLabels(CWndPrivate& d);

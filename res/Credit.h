// The one line that credits the program: the main window's label and the
// banners at the top of its transcript.
#pragma once

#define TESSALY_CREDIT_TEXT "Tessaly reachability tool"

// The About box's two free lines.
#define TESSALY_ABOUT_LINE "Copyright (C) 2026 Tessaly"
#define TESSALY_ABOUT_NOTE "ICMP echo over IPv4"

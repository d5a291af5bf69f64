// The one line that credits the program: the main window's label and the
// banners at the top of its transcript.
#pragma once

#define TESSALY_CREDIT_TEXT "Tessaly reachability tool"

// The maker's line: the About box's and the version information's.
#define TESSALY_ABOUT_LINE "Copyright (C) 2026 Tessaly"

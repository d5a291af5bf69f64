// The lines of the usage text that differ between systems: how a run is
// stopped, and which sockets a run may be refused.
#pragma once

extern const char* const kUsageStopLines;
extern const char* const kUsageNoSocketLines;

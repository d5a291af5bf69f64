// What differs between systems on the command line: the usage text's lines
// on how a run is stopped, on the options and on which sockets a run may be
// refused; and whether Windows ping's own spelling is taken too (/? and -?,
// -n COUNT, -w MS, -t).
#pragma once

extern const char* const kUsageStopLines;
extern const char* const kUsageOptionLines;
extern const char* const kUsageNoSocketLines;
extern const bool kWindowsPingSpelling;

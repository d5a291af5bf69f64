// What the console needs from the system it runs on, beyond the platform
// seam: its arguments as UTF-8, text written to the terminal, and the
// terminal's stop requests (Ctrl+C). One implementation per system, in
// posix/ and win32/.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// The program's arguments after its name, in UTF-8.
std::vector<std::string> ConsoleArguments(int argc, char** argv);

// Writes UTF-8 text to stream (stdout or stderr) and flushes it; false,
// with errno set, when the write failed.
bool WriteConsoleText(std::FILE* stream, const std::string& text);

// Ctrl+C (and what the system counts with it) during a run stops the run:
// its statistics and separator still come. A second one ends the program
// at once with status 130. Before pfnRunBegun says true, the program ends
// as it would without this.
void InstallStopHandlers(bool (*pfnRunBegun)());

// Whether the last line written to standard output is still open (the date
// stamp, while the name is looked up): a stop request that ends the program
// before the run has begun ends that line first.
void NoteOpenLine(bool bOpen);

// Ends the program as the system ends one whose reader went away, when
// nError says that this is what happened; otherwise nothing.
void EndOnBrokenPipe(int nError);

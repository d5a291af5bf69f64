// What a screen reader says when a run ends: the statistics the run wrote,
// on one line.
#pragma once

#include <string>

class CRichEditCtrl;

// From the last run header of the transcript on, the packet counts and the
// round-trip times, as "Packets: Sent = 4, Received = 4, Lost = 0 (0% loss),
// Minimum = 0ms, Maximum = 0ms, Average = 0ms"; empty when that run wrote
// no statistics. Text without a header is the end of a run's lines.
std::string SpokenStatistics(const std::string& strTranscript);

// The transcript's last nLines lines, each after a line break: a run ends
// with its statistics, and reading the whole of a long transcript costs
// more than the rest of the run's end.
std::string TranscriptEnd(const CRichEditCtrl& log, int nLines);

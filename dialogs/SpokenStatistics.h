// What a screen reader says when a run ends: the statistics the run wrote,
// on one line.
#pragma once

#include <string>

// From the last run header of the transcript on, the packet counts and the
// round-trip times, as "Packets: Sent = 4, Received = 4, Lost = 0 (0% loss),
// Minimum = 0ms, Maximum = 0ms, Average = 0ms"; empty when that run wrote
// no statistics.
std::string SpokenStatistics(const std::string& strTranscript);

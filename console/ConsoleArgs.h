// The console front end's command line.
#pragma once

#include <string>
#include <vector>

#include "engine/PingOptions.h"

struct ConsoleArgs {
  // NoHost: the arguments were good but named no host to ping.
  enum class Action { Ping, Help, Version, Error, NoHost };
  // The count of -t (Windows): more requests than anyone waits for (at one
  // a second, 231 days), and few enough that the statistics' loss
  // percentage cannot overflow.
  static constexpr unsigned kUntilStopped = 20000000;
  // The pace of -t, as Windows ping paces it: a reply that comes sooner
  // waits out the second; a longer time-out is the wait itself.
  static constexpr unsigned kUntilStoppedIntervalMs = 1000;

  Action action = Action::Ping;
  PingOptions options;
  unsigned nIntervalMs = 0;  // least time from one request to the next, ms
  std::string strHost;
  std::string strError;  // with Action::Error: one line, no newline
};

// Reads argv[1..]; never throws, whatever the input.
ConsoleArgs ParseConsoleArgs(const std::vector<std::string>& args);

std::string ConsoleUsage(const std::string& program);

// text as it may appear in a message: every control character and every
// byte outside well-formed UTF-8 written as \xNN.
std::string ShownArgument(const std::string& text);

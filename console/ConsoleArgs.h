// The console front end's command line.
#pragma once

#include <string>
#include <vector>

#include "PingOptions.h"

struct ConsoleArgs {
  enum class Action { Ping, Help, Version, Error };

  Action action = Action::Ping;
  PingOptions options;
  std::string strHost = "127.0.0.1";
  std::string strError;  // with Action::Error: one line, no newline
};

// Reads argv[1..]; never throws, whatever the input.
ConsoleArgs ParseConsoleArgs(const std::vector<std::string>& args);

std::string ConsoleUsage(const std::string& program);

#include <cstdio>
#include <string>
#include <vector>

#include "ConsoleArgs.h"
#include "ConsoleWindow.h"
#include "Privilege.h"
#include "Version.h"

namespace {

constexpr const char* kProgram = "tessaly-console";

int ExitStatus(PingOutcome outcome) {
  switch (outcome) {
    case PingOutcome::Replied: return 0;
    case PingOutcome::NoReply: return 1;
    default: return 2;
  }
}

}  // namespace

int main(int argc, char** argv) {
  plat::TakeRawSocketAndDropPrivilege(kProgram);
  const ConsoleArgs args = ParseConsoleArgs(std::vector<std::string>(argv + 1, argv + argc));
  switch (args.action) {
    case ConsoleArgs::Action::Help:
      std::fputs(ConsoleUsage(kProgram).c_str(), stdout);
      return 0;
    case ConsoleArgs::Action::Version:
      std::printf("%s (%s) %s\n", kProgram, TESSALY_PRODUCT_NAME, TESSALY_VERSION_TEXT);
      return 0;
    case ConsoleArgs::Action::Error:
      std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", kProgram,
                   args.strError.c_str(), kProgram);
      return 2;
    case ConsoleArgs::Action::Ping:
      break;
  }

  ConsoleWindow window(kProgram);
  plat::InstallDesktop(&window);
  std::string strAddress;
  const PingOutcome outcome = RunPing(window, args.strHost, strAddress, args.options);
  plat::InstallDesktop(nullptr);
  if (plat::NeitherSocketAllowed()) std::fprintf(stderr, "%s: %s\n", kProgram, plat::NoSocketAdvice());
  return ExitStatus(outcome);
}

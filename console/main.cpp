/*
 * Turns the command line into one ping run and an exit status. Help, version and bad arguments end
 * before a window is made; otherwise one ConsoleWindow is both the installed desktop and the site
 * RunPing writes to. Finish settles the status, since a failed write overrides the outcome.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console/ConsoleArgs.h"
#include "console/ConsoleSystem.h"
#include "console/ConsoleWindow.h"
#include "platform/Privilege.h"
#include "platform/StopRequest.h"
#include "res/Version.h"

namespace {

constexpr const char* kProgram = "tessaly-console";

int ExitStatus(PingOutcome outcome) {
  switch (outcome) {
    case PingOutcome::Replied: return 0;
    case PingOutcome::NoReply: return 1;
    default: return 2;
  }
}

// Standard output must have taken everything; a failed write is reported
// once and makes the exit status 2.
int Finish(int status, int nWriteError) {
  // Buffered text may fail only at this flush; an error the window recorded earlier is kept as the
  // cause.
  if (std::fflush(stdout) != 0 && nWriteError == 0) nWriteError = errno != 0 ? errno : EIO;
  // The stream's error flag can remain from an earlier write though this flush succeeds; that
  // errno is no longer known, so EIO stands for it.
  if (nWriteError == 0 && std::ferror(stdout)) nWriteError = EIO;
  if (nWriteError == 0) return status;
  EndOnBrokenPipe(nWriteError);
  std::fprintf(stderr, "%s: write error: %s\n", kProgram, std::strerror(nWriteError));
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  plat::GiveUpCapabilities(kProgram);
  const ConsoleArgs args = ParseConsoleArgs(ConsoleArguments(argc, argv));
  switch (args.action) {
    case ConsoleArgs::Action::Help:
      std::fputs(ConsoleUsage(kProgram).c_str(), stdout);
      return Finish(0, 0);
    case ConsoleArgs::Action::Version:
      std::printf("%s (%s) %s\n", kProgram, TESSALY_PRODUCT_NAME, TESSALY_VERSION_TEXT);
      return Finish(0, 0);
    case ConsoleArgs::Action::Error:
      WriteConsoleText(stderr, std::string(kProgram) + ": " + args.strError + "\nTry '" + kProgram +
                                   " --help' for more information.\n");
      return 2;
    case ConsoleArgs::Action::NoHost:
      std::fputs(ConsoleUsage(kProgram).c_str(), stderr);
      return 2;
    case ConsoleArgs::Action::Ping:
      break;
  }

  ConsoleWindow window(kProgram);
  plat::InstallDesktop(&window);
  plat::ClearStop();
  // RunBegun stays false until the lookup has returned, so Ctrl+C before then ends the program.
  InstallStopHandlers(&ConsoleWindow::RunBegun);
  std::string strAddress;
  const PingOutcome outcome = RunPing(window, args.strHost, strAddress, args.options, args.nIntervalMs);
  plat::InstallDesktop(nullptr);
  if (plat::NeitherSocketAllowed())
    WriteConsoleText(stderr, std::string(kProgram) + ": " + plat::NoSocketAdvice() + "\n");
  if (plat::NoIdentifierFree())
    WriteConsoleText(stderr, std::string(kProgram) + ": " + plat::NoIdentifierText() + "\n");
  if (!plat::HelperLost().empty())
    WriteConsoleText(stderr, std::string(kProgram) + ": " + plat::HelperLost() + "\n");
  // A run that got its reply would give 0, but with ENOSPC recorded by the window it ends with 2.
  return Finish(ExitStatus(outcome), window.WriteError());
}

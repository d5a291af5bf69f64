#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console/ConsoleArgs.h"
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

std::atomic<int> g_nStopSignals{0};

// SIGINT and SIGTERM. Before the run begins (while the name is looked up)
// they end the program as they would any other; during the run the first
// one stops it, so that its statistics and separator still come, and a
// second one ends the program at once.
extern "C" void OnStopSignal(int sig) {
  if (!ConsoleWindow::RunBegun()) {
    ::signal(sig, SIG_DFL);
    ::raise(sig);
    return;
  }
  if (g_nStopSignals.fetch_add(1) > 0) ::_exit(128 + sig);
  plat::RequestStop();
}

void InstallStopSignals() {
  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  // Writes to standard output go on after a signal instead of failing; the
  // waits of the run end through the stop request, not through EINTR.
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &sa, nullptr);
  ::sigaction(SIGTERM, &sa, nullptr);
}

// Standard output must have taken everything; a failed write is reported
// once and makes the exit status 2.
int Finish(int status, int nWriteError) {
  if (std::fflush(stdout) != 0 && nWriteError == 0) nWriteError = errno != 0 ? errno : EIO;
  if (nWriteError == 0 && std::ferror(stdout)) nWriteError = EIO;
  if (nWriteError == 0) return status;
  ConsoleWindow::EndOnBrokenPipe(nWriteError);
  std::fprintf(stderr, "%s: write error: %s\n", kProgram, std::strerror(nWriteError));
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  plat::TakeRawSocketAndDropPrivilege(kProgram);
  const ConsoleArgs args = ParseConsoleArgs(std::vector<std::string>(argv + 1, argv + argc));
  switch (args.action) {
    case ConsoleArgs::Action::Help:
      std::fputs(ConsoleUsage(kProgram).c_str(), stdout);
      return Finish(0, 0);
    case ConsoleArgs::Action::Version:
      std::printf("%s (%s) %s\n", kProgram, TESSALY_PRODUCT_NAME, TESSALY_VERSION_TEXT);
      return Finish(0, 0);
    case ConsoleArgs::Action::Error:
      std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", kProgram,
                   args.strError.c_str(), kProgram);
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
  InstallStopSignals();
  std::string strAddress;
  const PingOutcome outcome = RunPing(window, args.strHost, strAddress, args.options);
  plat::InstallDesktop(nullptr);
  if (plat::NeitherSocketAllowed()) std::fprintf(stderr, "%s: %s\n", kProgram, plat::NoSocketAdvice());
  return Finish(ExitStatus(outcome), window.WriteError());
}

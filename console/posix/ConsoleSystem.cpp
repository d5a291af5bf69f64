// The console on Linux: arguments and output are UTF-8 bytes as they come,
// and the stop requests are SIGINT and SIGTERM.
#include "console/ConsoleSystem.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/StopRequest.h"

namespace {

bool (*g_pfnRunBegun)() = nullptr;
std::atomic<int> g_nStopSignals{0};
std::atomic<bool> g_bLineOpen{false};
static_assert(std::atomic<bool>::is_always_lock_free, "read from a signal handler");

// SIGINT and SIGTERM. Before the run begins (while the name is looked up)
// they end the program as they would any other; during the run the first
// one stops it, so that its statistics and separator still come, and a
// second one ends the program at once.
extern "C" void OnStopSignal(int sig) {
  if (g_pfnRunBegun == nullptr || !g_pfnRunBegun()) {
    // What was written so far is out already (every write is flushed);
    // the date stamp's line ends before the program does.
    if (g_bLineOpen.exchange(false)) [[maybe_unused]] const ssize_t n = ::write(STDOUT_FILENO, "\n", 1);
    ::signal(sig, SIG_DFL);
    ::raise(sig);
    return;
  }
  if (g_nStopSignals.fetch_add(1) > 0) ::_exit(128 + sig);
  plat::RequestStop();
}

}  // namespace

std::vector<std::string> ConsoleArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

bool WriteConsoleText(std::FILE* stream, const std::string& text) {
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  return std::fflush(stream) == 0 && written;
}

void NoteOpenLine(bool bOpen) { g_bLineOpen.store(bOpen); }

void InstallStopHandlers(bool (*pfnRunBegun)()) {
  g_pfnRunBegun = pfnRunBegun;
  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  // Writes to standard output go on after a signal instead of failing; the
  // waits of the run end through the stop request, not through EINTR.
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &sa, nullptr);
  ::sigaction(SIGTERM, &sa, nullptr);
}

// A closed pipe ends the program as SIGPIPE does, which is what a reader
// that went away expects.
void EndOnBrokenPipe(int nError) {
  if (nError != EPIPE) return;
  ::signal(SIGPIPE, SIG_DFL);
  ::raise(SIGPIPE);
}

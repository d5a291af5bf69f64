#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/Afx.h"
#include "platform/Privilege.h"
#include "res/Version.h"

namespace {

#ifndef _WIN32
bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}
#endif

constexpr const char* kUsage =
    "Usage: tessaly [--help | --version]\n"
    "Opens the Tessaly window: type or pick a host and press Ping. Esc stops\n"
    "a run under way; closing the window during a run stops it first.\n"
    "To ping from a terminal, run `tessaly-console HOST`.\n";

// Standard output must have taken what was printed.
int Printed() {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  std::fprintf(stderr, "tessaly: write error\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  plat::GiveUpCapabilities("tessaly");
  // The window takes no arguments of its own but these two, and answers
  // them without a display.
  if (argc > 1) {
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
      std::fputs(kUsage, stdout);
      return Printed();
    }
    if (std::strcmp(argv[1], "--version") == 0 || std::strcmp(argv[1], "-V") == 0) {
      std::printf("tessaly (%s) %s\n", TESSALY_PRODUCT_NAME, TESSALY_VERSION_TEXT);
      return Printed();
    }
    std::fprintf(stderr, "tessaly: unknown argument (the window takes none); try 'tessaly --help'\n");
    return 2;
  }
#ifndef _WIN32
  // The toolkit aborts without a display; say what to do instead.
  if (!IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY") && !IsSet("QT_QPA_PLATFORM")) {
    std::fprintf(stderr,
                 "tessaly: needs a desktop session (no display found); "
                 "run `tessaly-console HOST` to ping from the terminal\n");
    return 2;
  }
#endif
  return AfxWinMain(argc, argv);
}

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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

}  // namespace

int main(int argc, char** argv) {
  plat::GiveUpCapabilities("tessaly");
  // The window takes no arguments of its own but these two, and answers
  // them without a display.
  if (argc > 1) {
    // A Windows window program has no console of its own: the framework
    // finds the one the command was typed in, or shows a box.
    const bool help = std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0;
    if (help || std::strcmp(argv[1], "--version") == 0 || std::strcmp(argv[1], "-V") == 0) {
      const std::string text = help ? std::string(kUsage)
                                    : std::string("tessaly (") + TESSALY_PRODUCT_NAME + ") " +
                                          TESSALY_VERSION_TEXT + "\n";
      if (AfxCommandLineText(text.c_str(), FALSE) == 0) return 0;
      std::fprintf(stderr, "tessaly: write error\n");
      return 2;
    }
    AfxCommandLineText("tessaly: unknown argument (the window takes none); try 'tessaly --help'\n", TRUE);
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

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Afx.h"
#include "Privilege.h"
#include "Version.h"

namespace {

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

int main(int argc, char** argv) {
  plat::TakeRawSocketAndDropPrivilege("tessaly");
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("tessaly (%s) %s\n", TESSALY_PRODUCT_NAME, TESSALY_VERSION_TEXT);
    return 0;
  }
  // The toolkit aborts without a display; say what to do instead.
  if (!IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY") && !IsSet("QT_QPA_PLATFORM")) {
    std::fprintf(stderr,
                 "tessaly: needs a desktop session (no display found); "
                 "run `tessaly-console HOST` to ping from the terminal\n");
    return 2;
  }
  return AfxWinMain(argc, argv);
}

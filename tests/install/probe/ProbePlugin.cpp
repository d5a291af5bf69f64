// A toolkit plugin that stands for any code the environment can make the
// window load (QT_PLUGIN_PATH with QT_QPA_GENERIC_PLUGINS). As soon as it is
// loaded it tries what a capability would allow: a raw ICMP socket and a
// packet socket. It writes the outcome to the file named by
// TESSALY_PROBE_OUT, one "name=ok" or "name=<error>" per line.
#include <QGenericPlugin>

#include <arpa/inet.h>
#include <linux/if_ether.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void Try(FILE* out, const char* name, int domain, int type, int protocol) {
  const int fd = ::socket(domain, type, protocol);
  if (fd >= 0) {
    std::fprintf(out, "%s=ok\n", name);
    ::close(fd);
  } else {
    std::fprintf(out, "%s=%s\n", name, std::strerror(errno));
  }
}

__attribute__((constructor)) void Probe() {
  const char* path = std::getenv("TESSALY_PROBE_OUT");
  if (path == nullptr) return;
  FILE* out = std::fopen(path, "w");
  if (out == nullptr) return;
  Try(out, "raw", AF_INET, SOCK_RAW, IPPROTO_ICMP);
  Try(out, "packet", AF_PACKET, SOCK_RAW, htons(ETH_P_ALL));
  std::fclose(out);
}

}  // namespace

class ProbePlugin : public QGenericPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "probe.json")

 public:
  QObject* create(const QString&, const QString&) override { return nullptr; }
};

#include "ProbePlugin.moc"

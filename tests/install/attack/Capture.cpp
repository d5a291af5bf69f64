// tessaly-attack-capture MS: in the peer namespace, every IPv4 datagram that
// arrives for MS milliseconds, as "echo SRC" for an echo request and
// "forged SRC" for one that carries the attack's marker; "ready" first and
// "packets=N" last.
#include <arpa/inet.h>
#include <linux/if_ether.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const int ms = std::atoi(argv[1]);
  const int fd = ::socket(AF_PACKET, SOCK_DGRAM, htons(ETH_P_IP));
  if (fd < 0) {
    std::perror("tessaly-attack-capture: packet socket");
    return 2;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::printf("ready\n");
  timespec start{}, now{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  int packets = 0;
  for (;;) {
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long left = ms - ((now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000);
    if (left <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    unsigned char d[2048];
    const ssize_t n = ::recv(fd, d, sizeof d, 0);
    if (n < 20) continue;
    ++packets;
    char src[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &d[12], src, sizeof src);
    const std::size_t h = static_cast<std::size_t>(d[0] & 0x0F) * 4;
    if (memmem(d, static_cast<std::size_t>(n), "TESSALY-FORGED", 14) != nullptr) std::printf("forged %s\n", src);
    else if (d[9] == IPPROTO_ICMP && static_cast<std::size_t>(n) > h && d[h] == 8) std::printf("echo %s\n", src);
  }
  std::printf("packets=%d\n", packets);
  return 0;
}

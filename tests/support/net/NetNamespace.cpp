#include "tests/support/net/NetNamespace.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tnet {

namespace {

constexpr const char* kPrefix = "tessaly-e2e-";
constexpr const char* kNetnsDir = "/run/netns";
constexpr const char* kEtcNetnsDir = "/etc/netns";

// What must go if this process dies: kept in fixed storage so that a signal
// handler can take it down without allocating.
constexpr int kMaxNamespaces = 32;
constexpr int kMaxEtcFiles = 4;
constexpr int kMaxChildren = 64;
constexpr int kNameSize = 64;

struct NsSlot {
  volatile sig_atomic_t used;
  char name[kNameSize];
  char etcFiles[kMaxEtcFiles][kNameSize];
};
NsSlot g_namespaces[kMaxNamespaces];
volatile pid_t g_children[kMaxChildren];

void CopyName(char* dst, const std::string& src) {
  std::strncpy(dst, src.c_str(), kNameSize - 1);
  dst[kNameSize - 1] = '\0';
}

// Async-signal-safe: only syscalls and stack buffers.
void AppendText(char* dst, std::size_t size, const char* a) {
  std::size_t n = std::strlen(dst);
  while (*a != '\0' && n + 1 < size) dst[n++] = *a++;
  dst[n] = '\0';
}

void RemoveNamespaceFiles(const char* name, const char (*etcFiles)[kNameSize]) {
  char path[256] = "";
  AppendText(path, sizeof path, kNetnsDir);
  AppendText(path, sizeof path, "/");
  AppendText(path, sizeof path, name);
  ::umount2(path, MNT_DETACH);
  ::unlink(path);

  char dir[256] = "";
  AppendText(dir, sizeof dir, kEtcNetnsDir);
  AppendText(dir, sizeof dir, "/");
  AppendText(dir, sizeof dir, name);
  for (int i = 0; etcFiles != nullptr && i < kMaxEtcFiles; ++i) {
    if (etcFiles[i][0] == '\0') continue;
    char file[320] = "";
    AppendText(file, sizeof file, dir);
    AppendText(file, sizeof file, "/");
    AppendText(file, sizeof file, etcFiles[i]);
    ::unlink(file);
  }
  ::rmdir(dir);
  ::rmdir(kEtcNetnsDir);  // only when empty: another run may still use it
}

void EmergencyCleanup() {
  for (int i = 0; i < kMaxChildren; ++i) {
    const pid_t pid = g_children[i];
    if (pid > 0) ::kill(-pid, SIGKILL);
  }
  for (auto& slot : g_namespaces) {
    if (!slot.used) continue;
    RemoveNamespaceFiles(slot.name, slot.etcFiles);
    slot.used = 0;
  }
}

void OnFatalSignal(int sig) {
  EmergencyCleanup();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void InstallCleanupOnce() {
  static std::atomic<bool> installed{false};
  if (installed.exchange(true)) return;
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
    struct sigaction sa {};
    sa.sa_handler = OnFatalSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND;
    ::sigaction(sig, &sa, nullptr);
  }
  std::atexit(EmergencyCleanup);
}

void TrackChild(pid_t pid) {
  for (int i = 0; i < kMaxChildren; ++i)
    if (g_children[i] == 0) {
      g_children[i] = pid;
      return;
    }
}

void ForgetChild(pid_t pid) {
  for (int i = 0; i < kMaxChildren; ++i)
    if (g_children[i] == pid) g_children[i] = 0;
}

NsSlot* TrackNamespace(const std::string& name) {
  for (auto& slot : g_namespaces)
    if (!slot.used) {
      std::memset(&slot, 0, sizeof slot);
      CopyName(slot.name, name);
      slot.used = 1;
      return &slot;
    }
  throw std::runtime_error("too many namespaces at once");
}

NsSlot* FindNamespace(const std::string& name) {
  for (auto& slot : g_namespaces)
    if (slot.used && name == slot.name) return &slot;
  return nullptr;
}

// "<prefix><pid>-<n>" gives pid; 0 when the name is not ours.
pid_t OwnerOf(const std::string& name) {
  if (name.rfind(kPrefix, 0) != 0) return 0;
  const std::string rest = name.substr(std::strlen(kPrefix));
  char* end = nullptr;
  const long pid = std::strtol(rest.c_str(), &end, 10);
  if (end == rest.c_str() || *end != '-' || pid <= 0) return 0;
  return static_cast<pid_t>(pid);
}

bool Alive(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

std::vector<std::string> ListDir(const char* dir) {
  std::vector<std::string> names;
  DIR* d = ::opendir(dir);
  if (d == nullptr) return names;
  while (const dirent* e = ::readdir(d)) {
    const std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);
  }
  ::closedir(d);
  return names;
}

void SweepStaleOnce();

}  // namespace

// A run that was killed outright could not clean up; its namespaces (and
// their /etc overlays) are recognised by name and by their owner being gone.
void SweepStaleNamespaces() {
  for (const char* dir : {kNetnsDir, kEtcNetnsDir}) {
    for (const std::string& name : ListDir(dir)) {
      const pid_t owner = OwnerOf(name);
      if (owner == 0 || owner == ::getpid() || Alive(owner)) continue;
      const std::string etc = std::string(kEtcNetnsDir) + "/" + name;
      for (const std::string& f : ListDir(etc.c_str())) ::unlink((etc + "/" + f).c_str());
      RemoveNamespaceFiles(name.c_str(), nullptr);
    }
  }
}

namespace {

void SweepStaleOnce() {
  static std::atomic<bool> swept{false};
  if (!swept.exchange(true)) SweepStaleNamespaces();
}

std::string Joined(const std::vector<std::string>& argv) {
  std::string s;
  for (const auto& a : argv) s += (s.empty() ? "" : " ") + a;
  return s;
}

int NextSerial() {
  static std::atomic<int> serial{0};
  return ++serial;
}

std::int64_t ParseCounter(const std::string& text) {
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (end == text.c_str()) throw std::runtime_error("not a counter: '" + text + "'");
  return v;
}

}  // namespace

bool IsRoot() { return ::geteuid() == 0; }

std::string RunResult::Describe() const {
  std::ostringstream s;
  if (timedOut) s << "killed after its time limit";
  else if (signal != 0) s << "ended by signal " << signal << " (" << strsignal(signal) << ")";
  else s << "exit status " << exitCode;
  s << ", " << elapsed.count() << " ms\n--- stdout ---\n" << out << "--- stderr ---\n" << err;
  return s.str();
}

Process::Process(const std::vector<std::string>& argv) {
  if (argv.empty()) throw std::invalid_argument("no command");
  InstallCleanupOnce();
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  int outPipe[2];
  int errPipe[2];
  if (::pipe2(outPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  if (::pipe2(errPipe, O_CLOEXEC) != 0) {
    ::close(outPipe[0]);
    ::close(outPipe[1]);
    throw std::runtime_error("pipe failed");
  }
  const pid_t parent = ::getpid();
  m_start = std::chrono::steady_clock::now();
  m_pid = ::fork();
  if (m_pid < 0) throw std::runtime_error("fork failed");
  if (m_pid == 0) {
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
    const int devnull = ::open("/dev/null", O_RDONLY);
    ::dup2(devnull, 0);
    ::dup2(outPipe[1], 1);
    ::dup2(errPipe[1], 2);
    ::execvp(args[0], args.data());
    const char msg[] = "exec failed\n";
    (void)!::write(2, msg, sizeof msg - 1);
    ::_exit(127);
  }
  ::setpgid(m_pid, m_pid);  // also here, so that a kill never misses the group
  TrackChild(m_pid);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  m_outFd = outPipe[0];
  m_errFd = errPipe[0];
}

Process::~Process() {
  if (!m_reaped) Kill();
  if (m_outFd >= 0) ::close(m_outFd);
  if (m_errFd >= 0) ::close(m_errFd);
}

void Process::Kill() {
  if (m_reaped || m_pid <= 0) return;
  ::kill(-m_pid, SIGKILL);
  ::kill(m_pid, SIGKILL);
  int status = 0;
  while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
  }
  m_result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  m_reaped = true;
  ForgetChild(m_pid);
}

void Process::Pump(int timeoutMs) {
  pollfd fds[2];
  int n = 0;
  if (m_outFd >= 0) fds[n++] = pollfd{m_outFd, POLLIN, 0};
  if (m_errFd >= 0) fds[n++] = pollfd{m_errFd, POLLIN, 0};
  if (n == 0) {
    if (timeoutMs > 0) ::poll(nullptr, 0, timeoutMs < 20 ? timeoutMs : 20);
    return;
  }
  if (::poll(fds, static_cast<nfds_t>(n), timeoutMs) <= 0) return;
  for (int i = 0; i < n; ++i) {
    if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
    char buf[4096];
    const ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    std::string& sink = fds[i].fd == m_outFd ? m_result.out : m_result.err;
    if (got > 0) {
      sink.append(buf, static_cast<std::size_t>(got));
      continue;
    }
    int& fd = fds[i].fd == m_outFd ? m_outFd : m_errFd;
    ::close(fd);
    fd = -1;
  }
}

bool Process::WaitForOutput(const std::string& text, Millis limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (m_result.out.find(text) == std::string::npos) {
    if (m_outFd < 0) return false;
    const auto left = std::chrono::duration_cast<Millis>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    Pump(static_cast<int>(left.count()));
  }
  return true;
}

RunResult Process::Finish(Millis limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!m_reaped) {
    const auto left = std::chrono::duration_cast<Millis>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      m_result.timedOut = true;
      Kill();
      break;
    }
    if (m_outFd >= 0 || m_errFd >= 0) {
      Pump(static_cast<int>(left.count() < 50 ? left.count() : 50));
      continue;
    }
    int status = 0;
    const pid_t got = ::waitpid(m_pid, &status, WNOHANG);
    if (got == m_pid) {
      m_reaped = true;
      ForgetChild(m_pid);
      if (WIFEXITED(status)) m_result.exitCode = WEXITSTATUS(status);
      if (WIFSIGNALED(status)) m_result.signal = WTERMSIG(status);
      // Whatever else of its group is left has no business running on.
      ::kill(-m_pid, SIGKILL);
      break;
    }
    Pump(10);
  }
  while (m_outFd >= 0 || m_errFd >= 0) Pump(50);
  m_result.elapsed =
      std::chrono::duration_cast<Millis>(std::chrono::steady_clock::now() - m_start);
  return m_result;
}

RunResult Run(const std::vector<std::string>& argv, Millis limit) {
  Process p(argv);
  return p.Finish(limit);
}

void MustRun(const std::vector<std::string>& argv, Millis limit) {
  const RunResult r = Run(argv, limit);
  if (!r.Exited() || r.exitCode != 0)
    throw std::runtime_error("'" + Joined(argv) + "' failed: " + r.Describe());
}

const char* NamespacePrefix() { return kPrefix; }

std::vector<std::string> LeftoverNamespaces(bool onlyThisProcess) {
  std::vector<std::string> left;
  for (const std::string& name : ListDir(kNetnsDir)) {
    const pid_t owner = OwnerOf(name);
    if (owner == 0) continue;
    if (onlyThisProcess && owner != ::getpid()) continue;
    if (!onlyThisProcess && Alive(owner) && owner != ::getpid()) continue;
    left.push_back(name);
  }
  return left;
}

Namespace::Namespace()
    : m_name(std::string(kPrefix) + std::to_string(::getpid()) + "-" +
             std::to_string(NextSerial())) {
  InstallCleanupOnce();
  SweepStaleOnce();
  TrackNamespace(m_name);
  try {
    MustRun({"ip", "netns", "add", m_name});
    MustRun({"ip", "-n", m_name, "link", "set", "lo", "up"});
  } catch (...) {
    RemoveNamespaceFiles(m_name.c_str(), nullptr);
    if (NsSlot* slot = FindNamespace(m_name)) slot->used = 0;
    throw;
  }
}

Namespace::~Namespace() {
  NsSlot* slot = FindNamespace(m_name);
  RemoveNamespaceFiles(m_name.c_str(), slot != nullptr ? slot->etcFiles : nullptr);
  if (slot != nullptr) slot->used = 0;
}

std::vector<std::string> Namespace::Wrap(const std::vector<std::string>& argv) const {
  std::vector<std::string> full{"ip", "netns", "exec", m_name};
  full.insert(full.end(), argv.begin(), argv.end());
  return full;
}

RunResult Namespace::Exec(const std::vector<std::string>& argv, Millis limit) const {
  return Run(Wrap(argv), limit);
}

void Namespace::Sysctl(const std::string& key, const std::string& value) const {
  MustRun(Wrap({"sysctl", "-q", "-w", key + "=" + value}));
}

void Namespace::Nft(const std::string& ruleset) const {
  char path[] = "/tmp/tessaly-nft-XXXXXX";
  const int fd = ::mkstemp(path);
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  const bool written = ::write(fd, ruleset.data(), ruleset.size()) ==
                       static_cast<ssize_t>(ruleset.size());
  ::close(fd);
  try {
    if (!written) throw std::runtime_error("could not write the ruleset");
    MustRun(Wrap({"nft", "-f", path}));
  } catch (...) {
    ::unlink(path);
    throw;
  }
  ::unlink(path);
}

void Namespace::SetEtcFile(const std::string& file, const std::string& content) {
  if (file.empty() || file.find('/') != std::string::npos || file.size() >= kNameSize)
    throw std::invalid_argument("bad /etc file name");
  NsSlot* slot = FindNamespace(m_name);
  if (slot == nullptr) throw std::logic_error("namespace not tracked");
  int free = -1;
  for (int i = 0; i < kMaxEtcFiles; ++i) {
    if (file == slot->etcFiles[i]) free = i;
    if (free < 0 && slot->etcFiles[i][0] == '\0') free = i;
  }
  if (free < 0) throw std::runtime_error("too many /etc files");
  CopyName(slot->etcFiles[free], file);  // recorded before it exists

  // Another run may remove the emptied /etc/netns between our two steps.
  const std::string dir = std::string(kEtcNetnsDir) + "/" + m_name;
  bool made = false;
  for (int attempt = 0; attempt < 5 && !made; ++attempt) {
    ::mkdir(kEtcNetnsDir, 0755);
    made = ::mkdir(dir.c_str(), 0755) == 0 || errno == EEXIST;
  }
  if (!made) throw std::runtime_error("cannot make " + dir);
  std::ofstream out(dir + "/" + file, std::ios::trunc);
  out << content;
  if (!out) throw std::runtime_error("cannot write " + dir + "/" + file);
}

std::int64_t Namespace::Snmp(const std::string& group, const std::string& field) const {
  const RunResult r = Exec({"cat", "/proc/net/snmp"}, Millis(10000));
  if (!r.Exited() || r.exitCode != 0) throw std::runtime_error("cannot read snmp: " + r.Describe());
  std::istringstream in(r.out);
  std::string header;
  std::string values;
  const std::string tag = group + ":";
  while (std::getline(in, header)) {
    if (header.rfind(tag, 0) != 0 || !std::getline(in, values)) continue;
    std::istringstream hs(header);
    std::istringstream vs(values);
    std::string name;
    std::string value;
    while (hs >> name && vs >> value)
      if (name == field) return ParseCounter(value);
  }
  throw std::runtime_error("no snmp counter " + group + " " + field);
}

std::int64_t Namespace::LinkStat(const std::string& dev, const std::string& stat) const {
  const RunResult r =
      Exec({"cat", "/sys/class/net/" + dev + "/statistics/" + stat}, Millis(10000));
  if (!r.Exited() || r.exitCode != 0) throw std::runtime_error("cannot read link stat: " + r.Describe());
  return ParseCounter(r.out);
}

namespace {

std::string DevName(char side, int serial) {
  // Interface names hold at most 15 characters.
  std::string name = std::string("t") + side + std::to_string(::getpid() % 10000000) + "n" +
                     std::to_string(serial % 1000);
  return name.substr(0, 15);
}

}  // namespace

NamespacePair::NamespacePair(int subnet)
    : clientAddr("10.77." + std::to_string(subnet) + ".1"),
      peerAddr("10.77." + std::to_string(subnet) + ".2"),
      clientDev(DevName('c', NextSerial())),
      peerDev(DevName('p', NextSerial())) {
  // Made straight inside the two namespaces: the host never sees the link.
  MustRun({"ip", "link", "add", clientDev, "netns", client.Name(), "type", "veth", "peer",
           "name", peerDev, "netns", peer.Name()});
  MustRun({"ip", "-n", client.Name(), "addr", "add", clientAddr + "/24", "dev", clientDev});
  MustRun({"ip", "-n", peer.Name(), "addr", "add", peerAddr + "/24", "dev", peerDev});
  MustRun({"ip", "-n", client.Name(), "link", "set", clientDev, "up"});
  MustRun({"ip", "-n", peer.Name(), "link", "set", peerDev, "up"});
}

}  // namespace tnet

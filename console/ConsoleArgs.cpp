#include "console/ConsoleArgs.h"

#include <cctype>
#include <cstdint>

#include "console/UsageTexts.h"

namespace {

// Why Tessaly has no such option, where another ping has it; null when
// none has.
const char* UnsupportedBecause(const std::string& name) {
  for (const UnsupportedOption* p = kUnsupportedOptions; p->pszName != nullptr; ++p)
    if (name == p->pszName) return p->pszWhy;
  return nullptr;
}

// A whole unsigned decimal number within [lo, hi], or false.
bool ParseBounded(const std::string& text, unsigned lo, unsigned hi, unsigned& out) {
  if (text.empty() || text.size() > 10) return false;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value < lo || value > hi) return false;
  out = static_cast<unsigned>(value);
  return true;
}

// The length of the well-formed UTF-8 sequence at text[i] and its code
// point, or 0 when the bytes there are not one.
std::size_t Utf8At(const std::string& text, std::size_t i, char32_t& cp) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  std::size_t n = 0;
  if (lead < 0x80) n = 1, cp = lead;
  else if (lead >= 0xC2 && lead <= 0xDF) n = 2, cp = lead & 0x1F;
  else if (lead >= 0xE0 && lead <= 0xEF) n = 3, cp = lead & 0x0F;
  else if (lead >= 0xF0 && lead <= 0xF4) n = 4, cp = lead & 0x07;
  else return 0;
  if (i + n > text.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
  if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
      (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;
  return n;
}

}  // namespace

// Every byte of a control character (C0, DEL, C1, raw or in UTF-8) and
// every byte that is not part of well-formed UTF-8 is written as \xNN;
// a terminal could take any of them as the start of a command.
std::string ShownArgument(const std::string& text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    std::size_t n = Utf8At(text, i, cp);
    const bool control = n == 0 || cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
    if (n == 0) n = 1;
    if (control) {
      for (std::size_t k = i; k < i + n; ++k) {
        const auto c = static_cast<unsigned char>(text[k]);
        out += "\\x";
        out += kHex[c >> 4];
        out += kHex[c & 0x0F];
      }
    } else {
      out.append(text, i, n);
    }
    i += n;
  }
  return out;
}

namespace {

// An argument as it goes into a message, on one line whatever was typed.
std::string Shown(const std::string& text) { return ShownArgument(text); }

std::string Bounds(unsigned lo, unsigned hi, bool isTimeout) {
  return "a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) +
         (isTimeout ? " (milliseconds)" : "");
}

// -t: until stopped, one request a second, as Windows ping sends them.
void SetUntilStopped(ConsoleArgs& args) {
  args.options.m_nCount = ConsoleArgs::kUntilStopped;
  args.nIntervalMs = ConsoleArgs::kUntilStoppedIntervalMs;
}

ConsoleArgs Fail(ConsoleArgs args, const std::string& message) {
  args.action = ConsoleArgs::Action::Error;
  args.strError = message;
  return args;
}

}  // namespace

ConsoleArgs ParseConsoleArgs(const std::vector<std::string>& args) {
  ConsoleArgs result;
  bool hostSeen = false;
  bool onlyHostsFollow = false;

  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    if (kWindowsPingSpelling && !onlyHostsFollow && (arg == "/?" || arg == "-?")) {
      result.action = ConsoleArgs::Action::Help;
      continue;
    }
    // Windows ping's slash forms, in either case: /n 3, /N3, /w 500, /t. No
    // host name begins with a slash.
    std::string typed;  // the option as given, where it was a slash form
    if (kWindowsPingSpelling && !onlyHostsFollow && arg.size() >= 2 && arg[0] == '/') {
      typed = arg.substr(0, 2);
      const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(arg[1])));
      if (letter == 'n' || letter == 'w' || letter == 't') {
        arg = std::string("-") + letter + arg.substr(2);
      } else {
        if (const char* why = UnsupportedBecause("-" + arg.substr(1, 1)))
          return Fail(result, Shown(typed) + " is not supported: " + why);
        return Fail(result, "unknown option '" + Shown(arg) + "'");
      }
    }
    if (onlyHostsFollow || arg.empty() || arg[0] != '-' || arg == "-") {
      if (hostSeen)
        return Fail(result, "unexpected argument '" + Shown(arg) + "': only one host can be given");
      result.strHost = arg;
      hostSeen = true;
      continue;
    }
    if (arg == "--") {
      onlyHostsFollow = true;
      continue;
    }

    // Options that take a value accept "-c 5", "-c5", "--count 5" and
    // "--count=5".
    std::string name = arg;
    std::string value;
    bool hasValue = false;
    // Messages name the option as it was typed.
    const auto as_typed = [&](const std::string& n) { return typed.empty() ? n : typed; };
    if (arg.rfind("--", 0) == 0) {
      const std::size_t eq = arg.find('=');
      if (eq != std::string::npos) {
        name = arg.substr(0, eq);
        value = arg.substr(eq + 1);
        hasValue = true;
      }
    } else if (arg.size() > 2) {
      name = arg.substr(0, 2);
      value = arg.substr(2);
      hasValue = true;
    }

    const bool isCount = name == "-c" || name == "--count" || (kWindowsPingSpelling && name == "-n");
    const bool isTimeout = name == "-W" || name == "--timeout" || (kWindowsPingSpelling && name == "-w");
    if (isCount || isTimeout) {
      const unsigned lo = isCount ? PingOptions::kCountMin : PingOptions::kTimeoutMin;
      const unsigned hi = isCount ? PingOptions::kCountMax : PingOptions::kTimeoutMax;
      if (!hasValue) {
        if (i + 1 >= args.size())
          return Fail(result, "option '" + as_typed(name) + "' needs a value: " + Bounds(lo, hi, isTimeout));
        value = args[++i];
      }
      unsigned& target = isCount ? result.options.m_nCount : result.options.m_nTimeout;
      if (!ParseBounded(value, lo, hi, target))
        return Fail(result, "invalid value '" + Shown(value) + "' for '" + as_typed(name) + "': expected " +
                                Bounds(lo, hi, isTimeout));
      continue;
    }

    if (hasValue && arg.rfind("--", 0) == 0)
      return Fail(result, "option '" + Shown(name) + "' takes no value");
    // Another ping's options that Tessaly has no use for are named, with
    // the reason, rather than called unknown.
    if (arg.rfind("--", 0) != 0) {
      if (const char* why = UnsupportedBecause(name)) return Fail(result, Shown(name) + " is not supported: " + why);
    }
    if (kWindowsPingSpelling && arg == "-t") SetUntilStopped(result);
    else if (!typed.empty()) return Fail(result, Shown(typed) + " takes no value");
    else if (arg == "--ttl") result.options.m_bShowTTL = 1;
    else if (arg == "--bytes") result.options.m_bShowBytes = 1;
    else if (arg == "--no-stats") result.options.m_bShowStats = 0;
    else if (arg == "--no-date") result.options.m_bShowDateTime = 0;
    else if (arg == "-h" || arg == "--help") result.action = ConsoleArgs::Action::Help;
    else if (arg == "-V" || arg == "--version") result.action = ConsoleArgs::Action::Version;
    else return Fail(result, "unknown option '" + Shown(arg) + "'");
  }
  if (!hostSeen && result.action == ConsoleArgs::Action::Ping) result.action = ConsoleArgs::Action::NoHost;
  return result;
}

std::string ConsoleUsage(const std::string& program) {
  return "Usage: " + program + " [OPTION]... HOST\n"
         "Send ICMP echo requests to HOST (a name or a dotted IPv4 address)\n"
         + kUsageStopLines +
         "\n"
         + kUsageOptionLines +
         "\n"
         "Exit status: 0 when a reply was accepted, 1 when requests went out and\n"
         "none was accepted, 2 on bad arguments, no HOST, a failed write to\n"
         "standard output, or when the run sent no request (an unknown host,\n"
         + kUsageNoSocketLines;
}

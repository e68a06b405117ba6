/*
 * Turns simcad.exe's argument list into ServerOptions. COM-style switches, with a / or - prefix in
 * any case, choose registration or unregistration. Double-dash options each take the next argument
 * as their value. Any usage error throws std::invalid_argument through Usage. Scripted inputs are
 * checked against the answer grammar only after every argument has been read.
 */
#include "simcad/win32/server_options.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

#include "simcad/user_input.h"

namespace zelm::simcad {
namespace {

constexpr const char* kUsage =
    "usage: simcad.exe /RegServer | /UnregServer | [--drawing IN.dxf] [--input TEXT]... "
    "[--save-on-exit OUT.dxf] [--report OUT.json] [--prompt-timeout SECONDS] [--retry-later SECONDS] "
    "[--delay-calls SECONDS]";

// Throws and never returns, so callers may go on as if the check passed.
[[noreturn]] void Usage(const std::string& why) { throw std::invalid_argument(why); }

std::string LowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// COM and installers write these switches with either prefix and in any letter case.
std::optional<std::string> ComSwitch(const std::string& arg) {
  // "/RegServer" gives "regserver" and "-Embedding" gives "embedding". "--drawing" gives nullopt,
  // so double-dash options are never read as switches. A lone "/" is too short and ends up as an
  // unknown option.
  if (arg.size() < 2 || (arg[0] != '/' && arg[0] != '-') || arg.rfind("--", 0) == 0) return std::nullopt;
  return LowerAscii(arg.substr(1));
}

double Seconds(const std::string& option, const std::string& text) {
  double value = 0.0;
  const char* end = text.data() + text.size();
  // Trailing text such as "2s" leaves ptr short of end and is rejected. "inf" and "nan" parse but
  // fail isfinite, and "-1" fails the lower bound.
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || !std::isfinite(value) || value < 0.0 || value > 3600.0)
    Usage(option + " takes a number of seconds from 0 to 3600, not \"" + text + "\"");
  return value;
}

bool TakesValue(const std::string& option) {
  return option == "--drawing" || option == "--input" || option == "--save-on-exit" || option == "--report" ||
         option == "--prompt-timeout" || option == "--retry-later" || option == "--delay-calls";
}

}  // namespace

ServerOptions ParseServerArguments(const std::vector<std::string>& args) {
  ServerOptions o;
  // Set by any value option, so that registration combined with one is rejected after the loop
  // whatever the order.
  bool serveOptions = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (const std::optional<std::string> s = ComSwitch(a)) {
      // If both switches are given, the last one wins. "embedding" and "automation" are accepted
      // and ignored.
      if (*s == "regserver") o.action = ServerOptions::Action::Register;
      else if (*s == "unregserver") o.action = ServerOptions::Action::Unregister;
      else if (*s != "embedding" && *s != "automation") Usage("unknown switch " + a + "; " + kUsage);
      continue;
    }
    if (!TakesValue(a)) Usage("unknown option " + a + "; " + kUsage);
    // An option given as the last argument has no value to take.
    if (i + 1 >= args.size()) Usage(a + " needs a value");
    // The next argument is taken as the value even if it looks like an option, so "--input
    // --report" stores "--report" as an input.
    const std::string& v = args[++i];
    serveOptions = true;
    if (a == "--drawing") o.drawing = v;
    else if (a == "--input") o.inputs.push_back(v);
    else if (a == "--save-on-exit") o.saveOnExit = v;
    else if (a == "--report") o.report = v;
    else if (a == "--prompt-timeout") o.promptTimeoutSeconds = Seconds(a, v);
    else if (a == "--retry-later") o.retryLaterSeconds = Seconds(a, v);
    else o.delayCallsSeconds = Seconds(a, v);
  }
  if (o.action != ServerOptions::Action::Serve && serveOptions)
    Usage("/RegServer and /UnregServer take no other options");
  // Each input is parsed only so that bad grammar is rejected before serving starts. The result is
  // discarded and the raw text is kept in inputs.
  for (const std::string& input : o.inputs) ParseUserAnswer(input);
  return o;
}

}  // namespace zelm::simcad

/*
 * Holds what the generators of one block share, above all a single jump-label table for its
 * networks. The context copies the host handles but only refers to the instance's message lists
 * and options, so the instance must outlive it. An error marks the context as failed before the
 * list is given the message. A name gets its host label on first use and keeps it, whichever
 * network asks next.
 */
#include "compiler/gen/gen_context.h"

#include <cctype>

namespace tk::comp::gen {

namespace {
constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr uint32_t kPerLetter = 36 * 36 * 36;
constexpr uint32_t kAliases = 26 * kPerLetter;
}  // namespace

bool LabelTable::HostForm(std::string_view text) {
  if (text.empty() || text.size() > 4) return false;
  const auto c0 = static_cast<unsigned char>(text[0]);
  if (!std::isalpha(c0) && c0 != '_') return false;
  for (char c : text)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

// Aliases are a lowercase letter (from z down) and three base-36 digits;
// the generators' own labels are upper case, so aliases rarely need to
// step over a taken one.
std::string LabelTable::NextAlias() {
  while (next_alias_ < kAliases) {
    // Each number is used up even when its alias is taken. 0 gives z000, 35 gives z00z, 36 gives
    // z010 and 46656 gives y000.
    uint32_t n = next_alias_++;
    std::string alias(4, ' ');
    alias[0] = static_cast<char>('z' - n / kPerLetter);
    n %= kPerLetter;
    for (int i = 3; i >= 1; --i) {
      alias[static_cast<size_t>(i)] = kDigits[n % 36];
      n /= 36;
    }
    if (!taken_.contains(alias)) return alias;
  }
  return {};
}

std::string LabelTable::HostLabel(std::string_view name) {
  if (name.empty()) return {};
  if (auto it = names_.find(name); it != names_.end()) return it->second;
  std::string host;
  // A name that fits can still need an alias: it may equal one already handed out to a longer
  // name, such as z000.
  if (HostForm(name) && !taken_.contains(name))
    host = std::string(name);
  else
    host = NextAlias();
  if (host.empty()) return {};  // more names than aliases: the host refuses the empty label
  taken_.insert(host);
  names_.emplace(std::string(name), host);
  return host;
}

bool LabelTable::Define(std::string_view name) { return defined_.emplace(name).second; }

GenContext::GenContext(Instance& i, const gc_chart_record& c, ChartCounts& n, ChartAnalyser& a, bool g)
    : instance(i),
      chart(c),
      counts(n),
      analyser(a),
      errors(i.errors),
      warnings(i.warnings),
      options(i.options),
      generate(g) {
  host.context = i.host.context;
  host.container = i.host.container;
  host.block = i.host.block;
  host.session = i.host.program_session;
}

void GenContext::Error(int32_t location, int32_t element_, int32_t detail, int32_t number) {
  failed = true;
  errors.Add(location, element_, detail, number);
}

void GenContext::Warning(int32_t location, int32_t element_, int32_t detail, int32_t number) {
  warnings.Add(location, element_, detail, number);
}

}  // namespace tk::comp::gen

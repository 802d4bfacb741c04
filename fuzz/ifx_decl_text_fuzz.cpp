// The interface editor's declaration text reader: any text is read or
// refused with a line inside it; what is read writes back to a text that
// reads to the same sections.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "host/ifxeditor/decl_reader.h"

namespace {

void Require(bool ok) {
  if (!ok) std::abort();
}

bool Same(const std::vector<tk::ifx::DeclEntry>& a, const std::vector<tk::ifx::DeclEntry>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto& x = a[i];
    const auto& y = b[i];
    if (x.name != y.name || x.type != y.type || x.initial != y.initial || x.comment != y.comment ||
        x.structured != y.structured || !Same(x.members, y.members)) {
      return false;
    }
  }
  return true;
}

// Sections named twice are continued, so compare per kind.
std::vector<tk::ifx::DeclEntry> ItemsOf(const std::vector<tk::ifx::DeclSection>& sections, long kind) {
  std::vector<tk::ifx::DeclEntry> out;
  for (const auto& s : sections) {
    if (s.kind == kind) out.insert(out.end(), s.items.begin(), s.items.end());
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<tk::ifx::DeclSection> read;
  tk::ifx::DeclReadError error;
  if (!tk::ifx::ReadDeclarations(text, &read, &error)) {
    Require(read.empty() && error.line >= 1 && !error.message.empty());
    return 0;
  }
  const std::string written = tk::ifx::WriteDeclarations(read);
  std::vector<tk::ifx::DeclSection> again;
  Require(tk::ifx::ReadDeclarations(written, &again, &error));
  for (long kind : {1311L, 1321L, 1331L, 1341L, 1352L}) Require(Same(ItemsOf(read, kind), ItemsOf(again, kind)));
  Require(tk::ifx::WriteDeclarations(again) == written);
  return 0;
}

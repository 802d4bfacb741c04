// The lists the custom actions read from a package (ini files), the
// installer conditions, component codes and shortcut texts: any bytes are
// read without harm, every name taken from a list either stays in its folder
// or is refused, a condition always gets one of its four answers, and a
// shortcut's texts never add a line to its desktop entry; an icon read from
// a file is always a whole icon file.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/installer/condition.h"
#include "setup/icon_file.h"
#include "setup/package_data.h"
#include "setup/preselection.h"
#include "setup/shortcuts.h"
#include "setup/version.h"

namespace {

void Require(bool ok) {
  if (!ok) std::abort();
}

const std::filesystem::path& ListFile() {
  static const std::filesystem::path& file = *new std::filesystem::path(
      std::filesystem::temp_directory_path() / ("tk-setup-list-" + std::to_string(getpid())));
  return file;
}

// Where a name accepted as staying in its folder ends up: below the folder
// ("..a" and "..." are names like any other).
bool StaysBelow(std::string name) {
  std::replace(name.begin(), name.end(), '\\', '/');
  if (name.find(':') != std::string::npos || std::filesystem::path(name).is_absolute()) return false;
  const std::filesystem::path folder = "/folder";
  const std::filesystem::path rel = (folder / name).lexically_normal().lexically_relative(folder);
  return !rel.empty() && *rel.begin() != "..";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  {
    std::ofstream out(ListFile(), std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  for (const std::string& section : tk::setup::GetProfSectionNames(ListFile())) {
    for (const char* key : {"MsiFile1", "NewAndOriginalFile1", "Key", "Component"}) {
      std::string value;
      const int rc = tk::setup::GetProfString(ListFile(), section, key, value);
      Require(rc >= -2 && value.size() <= 4 * 2047);
      if (tk::setup::StaysInFolder(value)) Require(StaysBelow(value));
    }
  }
  for (const int index : {0, 1, -1}) {
    if (const auto icon = tk::setup::IconImage(text, index)) {
      const auto count = static_cast<unsigned char>((*icon)[4]) | static_cast<unsigned char>((*icon)[5]) << 8;
      Require(icon->size() >= 6u + 16u * count && (*icon)[0] == 0 && (*icon)[2] == 1 && count > 0);
    }
  }
  tk::setup::CVersion version;
  version.Parse(text);
  Require(version == version);

  const std::string entry = tk::setup::DesktopEntryText(text, text, "/p", text, "", "");
  std::size_t lines = 0;
  for (char c : entry) lines += c == '\n';
  Require(lines == (text.empty() ? 4u : 5u));

  tk::installer::ConditionContext context;
  context.property = [](const std::string& name) {
    return name.size() % 2 ? std::string("1") : std::string();
  };
  const MSICONDITION result = tk::installer::EvaluateCondition(text, context);
  Require(result >= MSICONDITION_FALSE && result <= MSICONDITION_ERROR);
  std::filesystem::remove(ListFile());
  return 0;
}

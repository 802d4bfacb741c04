// Reads arbitrary bytes as a print-description string, a step range and a
// language pattern, and checks that what the page writes reads back the same.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "hostext/lamvex_page.h"
#include "hostext/text_format.h"
#include "platform/base/print_description.h"

namespace {
void RequireDescription(bool ok) {
  if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  tk::hostext::LamvexValues values;
  const tk::hostext::DescriptionResult result = tk::hostext::ReadDescription(in, values);
  if (result.status == tk::hostext::DescriptionRead::kRead) {
    const std::string written = tk::hostext::WriteDescription(values);
    tk::hostext::LamvexValues again;
    RequireDescription(tk::hostext::ReadDescription(written, again).status ==
                       tk::hostext::DescriptionRead::kRead);
    RequireDescription(tk::hostext::WriteDescription(again) == written);
  }
  tk::PrintDescription description;
  if (tk::ReadPrintDescription(in, description).Ok()) {
    tk::PrintDescription again;
    RequireDescription(tk::ReadPrintDescription(tk::WritePrintDescription(description), again).Ok());
  }
  (void)tk::ParseStepRange(in);
  (void)tk::hostext::ListTextEntries(in);
  (void)tk::hostext::FormatNumber(in, -2147483647 - 1);
  return 0;
}

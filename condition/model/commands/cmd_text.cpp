/*
 * Fetches an undo text and shortens it for display; an empty resource text counts as missing.
 */
#include "condition/model/commands/cmd_text.h"

#include "platform/resources/language_resources.h"

namespace zem {

namespace {
constexpr size_t kUndoTextBytes = 49;

std::string CutUtf8(std::string text, size_t bytes) {
  if (text.size() <= bytes) return text;
  // text[end] is the first byte dropped: when a two-byte character fills bytes 48 and 49, end
  // steps back to 48.
  size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}
}  // namespace

std::string CommandText(UINT id, std::string_view fallback) {
  std::optional<std::string> text = tk::resources::FindBuiltinString(id);
  return CutUtf8(text && !text->empty() ? std::move(*text) : std::string(fallback), kUndoTextBytes);
}

}  // namespace zem

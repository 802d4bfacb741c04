/*
 * Keeps text measurements in two tables behind one mutex. Find turns a font description into a
 * Font entry, and the address of that entry together with the text is the key of a line. A caller
 * asks a Get method first and, when it has no answer, measures and hands the result to the
 * matching Keep method. Switching keeping off makes both sides do nothing, while Forget empties
 * the tables and moves the generation on.
 */
#include "platform/draw/text_measurements.h"

namespace tk::draw {

namespace {

// Fonts are few (faces, sizes and zoom levels in use); beyond this many the
// rest is measured each time. Widths beyond this many are forgotten in one
// go; a chart of 250 steps measures some ten thousand lines.
constexpr std::size_t kMaxFonts = 512;
constexpr std::size_t kMaxLines = 1 << 17;

}  // namespace

// Entries are held by pointer and are not removed, because callers and the keys in lines_ hold
// their addresses. The members are mutable since callers only get a const Font.
class TextMeasurements::Font {
 public:
  explicit Font(MeasureFont k) : key(std::move(k)) {}
  const MeasureFont key;
  // Changed only under the tables' lock.
  mutable bool hasMetrics = false;
  mutable FontMetrics metrics;
  mutable int monoAdvance = -1;  // < 0: not asked yet
};

TextMeasurements& TextMeasurements::Instance() {
  static TextMeasurements& tables = *new TextMeasurements;  // never destroyed
  return tables;
}

// Both key forms must hash through here: a lookup by view finds a stored key only if the two
// hashes agree.
std::size_t TextMeasurements::Hash::operator()(const TextKeyView& k) const noexcept {
  return std::hash<std::string_view>{}(k.text) ^ (std::hash<const void*>{}(k.font) * 0x9E3779B97F4A7C15ull);
}

const TextMeasurements::Font* TextMeasurements::Find(const MeasureFont& font) {
  std::lock_guard lock(mutex_);
  // Searched before the limit is checked, so known fonts are still found when the table is full.
  for (const auto& f : fonts_)
    if (f->key == font) return f.get();
  if (fonts_.size() >= kMaxFonts) return nullptr;
  fonts_.push_back(std::make_unique<Font>(font));
  return fonts_.back().get();
}

bool TextMeasurements::GetMetrics(const Font* font, FontMetrics& metrics) {
  if (!font) return false;
  std::lock_guard lock(mutex_);
  if (!keep_ || !font->hasMetrics) return false;
  metrics = font->metrics;
  return true;
}

void TextMeasurements::KeepMetrics(const Font* font, const FontMetrics& metrics) {
  if (!font) return;
  std::lock_guard lock(mutex_);
  if (!keep_) return;
  font->metrics = metrics;
  font->hasMetrics = true;
}

bool TextMeasurements::GetMonoAdvance(const Font* font, int& advance) {
  if (!font) return false;
  std::lock_guard lock(mutex_);
  if (!keep_ || font->monoAdvance < 0) return false;
  advance = font->monoAdvance;
  return true;
}

void TextMeasurements::KeepMonoAdvance(const Font* font, int advance) {
  if (!font) return;
  std::lock_guard lock(mutex_);
  // A negative advance would read as "not asked yet", so it is stored as 0, which marks the font
  // as not monospaced.
  if (keep_) font->monoAdvance = advance < 0 ? 0 : advance;
}

// The caller must hold mutex_ and use the reference before releasing it, as a later call may clear
// the table. Looking up by view first avoids copying the text of a known line.
TextMeasurements::Line& TextMeasurements::LineOf(const Font* font, std::string_view text) {
  auto it = lines_.find(TextKeyView{font, text});
  if (it != lines_.end()) return it->second;
  // Clears before inserting, so the new line survives; font metrics and generation_ stay as they
  // are.
  if (lines_.size() >= kMaxLines) lines_.clear();
  return lines_.emplace(TextKey{font, std::string(text)}, Line{}).first->second;
}

bool TextMeasurements::GetWidth(const Font* font, std::string_view text, double& width) {
  if (!font) return false;
  std::lock_guard lock(mutex_);
  if (!keep_) return false;
  const auto it = lines_.find(TextKeyView{font, text});
  // A line may exist with its character bounds only; its width is then still -1.
  if (it == lines_.end() || it->second.width < 0) return false;
  width = it->second.width;
  return true;
}

void TextMeasurements::KeepWidth(const Font* font, std::string_view text, double width) {
  if (!font) return;
  std::lock_guard lock(mutex_);
  if (keep_) LineOf(font, text).width = width;
}

std::shared_ptr<const TextMeasurements::Bounds> TextMeasurements::GetCharBounds(const Font* font,
                                                                                std::string_view text) {
  if (!font) return nullptr;
  std::lock_guard lock(mutex_);
  if (!keep_) return nullptr;
  const auto it = lines_.find(TextKeyView{font, text});
  return it == lines_.end() ? nullptr : it->second.bounds;
}

void TextMeasurements::KeepCharBounds(const Font* font, std::string_view text,
                                      std::shared_ptr<const Bounds> bounds) {
  if (!font) return;
  std::lock_guard lock(mutex_);
  if (keep_) LineOf(font, text).bounds = std::move(bounds);
}

void TextMeasurements::SetKeep(bool keep) {
  std::lock_guard lock(mutex_);
  // Values already kept stay in the tables and are answered again once keeping is back on.
  keep_ = keep;
}

void TextMeasurements::Forget() {
  std::lock_guard lock(mutex_);
  lines_.clear();
  // Fonts are reset in place, not erased, so that pointers handed out by Find stay valid.
  for (auto& f : fonts_) {
    f->hasMetrics = false;
    f->monoAdvance = -1;
  }
  ++generation_;
}

bool TextMeasurements::Keeps() {
  std::lock_guard lock(mutex_);
  return keep_;
}

unsigned long TextMeasurements::Generation() {
  std::lock_guard lock(mutex_);
  return generation_;
}

void KeepTextMeasurements(bool keep) { TextMeasurements::Instance().SetKeep(keep); }
void ForgetTextMeasurements() { TextMeasurements::Instance().Forget(); }

}  // namespace tk::draw

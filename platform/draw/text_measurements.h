// Text measured once per font and text for the whole process: the metrics
// of every font and the width of every line a device context measured are
// kept, so that laying a chart out again (every edit, every repaint)
// measures nothing twice. A kept measurement is the one pango gave for the
// same font on a context with the same transformation and font options,
// so keeping changes no result. The tables are bounded: widths are
// forgotten in one go when they grow too many, and fonts beyond the limit
// are measured each time. Safe from several threads; never destroyed.
#pragma once

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tk::draw {

// Whether measurements are kept (they are unless switched off). Off, every
// measurement asks pango again; tests compare both.
void KeepTextMeasurements(bool keep);
// Forgets every kept width and font metrics.
void ForgetTextMeasurements();

// Metrics of a font in device pixels.
struct FontMetrics {
  double ascent = 0;
  double descent = 0;
  double em = 0;
  double ave = 0;  // approximate character width
};

// What a measurement depends on besides the text: the font as pango is asked
// for it and the pango context it is asked on (its transformation without
// the translation, and a hash of its font options).
struct MeasureFont {
  std::string family;
  int weight = 0;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  double em = 0;  // device pixels
  std::array<double, 4> matrix{1, 0, 0, 1};
  unsigned long options = 0;
  bool operator==(const MeasureFont&) const = default;
};

class TextMeasurements {
 public:
  // A font the tables know; lives as long as the process.
  class Font;
  // The character boundaries of a line as measured in one piece: x of the
  // end of each character in device pixels, never decreasing.
  using Bounds = std::vector<double>;

  static TextMeasurements& Instance();

  // The entry of the font; null when the tables hold too many fonts (the
  // caller then measures without them).
  const Font* Find(const MeasureFont& font);
  // What is kept of a font (null: nothing is kept of it) and text: whether
  // it is known, and its value. Keeping a value of a null font does nothing.
  bool GetMetrics(const Font* font, FontMetrics& metrics);
  void KeepMetrics(const Font* font, const FontMetrics& metrics);
  // The width of one line of text in the font (device pixels, unrounded).
  bool GetWidth(const Font* font, std::string_view text, double& width);
  void KeepWidth(const Font* font, std::string_view text, double width);
  // The advance that every printable ASCII character has in a monospaced
  // font (pango units): a line of only such characters is as wide as that
  // many advances, which the same line measured by pango gives as well.
  // Whether it is known (false: not asked yet, or nothing is kept), and its
  // value (0: the font is not so).
  bool GetMonoAdvance(const Font* font, int& advance);
  void KeepMonoAdvance(const Font* font, int advance);
  // The character boundaries of the text in the font (null: not kept).
  std::shared_ptr<const Bounds> GetCharBounds(const Font* font, std::string_view text);
  void KeepCharBounds(const Font* font, std::string_view text, std::shared_ptr<const Bounds> bounds);

  void SetKeep(bool keep);
  void Forget();
  // Whether measurements are kept, and a number that changes whenever
  // everything kept is forgotten (what is kept beside the tables follows it).
  bool Keeps();
  unsigned long Generation();

 private:
  struct TextKey {
    const Font* font;
    std::string text;
  };
  struct TextKeyView {
    const Font* font;
    std::string_view text;
  };
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(const TextKeyView& k) const noexcept;
    std::size_t operator()(const TextKey& k) const noexcept { return (*this)(TextKeyView{k.font, k.text}); }
  };
  struct Equal {
    using is_transparent = void;
    static TextKeyView View(const TextKey& k) { return {k.font, k.text}; }
    static TextKeyView View(const TextKeyView& k) { return k; }
    template <class A, class B>
    bool operator()(const A& a, const B& b) const noexcept {
      return View(a).font == View(b).font && View(a).text == View(b).text;
    }
  };
  struct Line {
    double width = -1;  // < 0: not measured
    std::shared_ptr<const Bounds> bounds;
  };
  Line& LineOf(const Font* font, std::string_view text);

  std::mutex mutex_;
  bool keep_ = true;
  unsigned long generation_ = 0;
  std::vector<std::unique_ptr<Font>> fonts_;
  std::unordered_map<TextKey, Line, Hash, Equal> lines_;
};

}  // namespace tk::draw

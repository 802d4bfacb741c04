/*
 * Provides a GDI-style device context on top of cairo for shapes and pango for text. Drawing calls
 * take logical coordinates, map them to device pixels with the window and viewport extents in st_,
 * append a record to the log if one is on, and then paint through a callback on the bound cairo
 * context or, for raster operations, on a scratch image. The selectable state lives in st_, which
 * SaveDC and RestoreDC copy as a whole, while the cairo context carries the clip on a saved level
 * that ApplyClip rebuilds. Text runs through Impl, which sizes the selected font and shares
 * metrics, widths and layouts between DCs in process-wide tables. Bind must supply a context
 * before anything is drawn or logged, and PlayMetaFile replays a log as ordinary calls, so its
 * recorded pixels pass through the mapping of the target DC.
 */
#include "platform/draw/dc.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/base/codepage.h"
#include "platform/base/sanitizers.h"
#include "platform/draw/targets.h"
#include "platform/draw/text_measurements.h"

#if TK_ASAN
// fontconfig keeps its configuration and font cache for the life of the
// process; those blocks are not leaks of ours. Weak, so that a program
// with its own list (which should name fontconfig too) takes precedence.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

namespace {

// A COLORREF holds red in its lowest byte, then green, then blue, hence the shifts 0, 8 and 16;
// 0x0000FF gives red 1.0 and nothing else.
double Rgb(COLORREF c, int shift) { return ((c >> shift) & 0xFF) / 255.0; }
void SetColor(cairo_t* cr, COLORREF c) { cairo_set_source_rgb(cr, Rgb(c, 0), Rgb(c, 8), Rgb(c, 16)); }

long Round(double v) { return std::lround(v); }

// Maps the face names callers ask for to the installed families.
std::string Family(const std::string& face) {
  // Lower-cased for the lookup alone. The cast to unsigned char matters because tolower is
  // undefined for a negative char, which a UTF-8 byte can be.
  std::string f;
  for (char ch : face) f += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  // never destroyed: text may be measured while the process ends
  static const std::map<std::string, std::string>& map = *new std::map<std::string, std::string>{
      {"", "DejaVu Sans"},
      {"arial", "DejaVu Sans"},
      {"helvetica", "DejaVu Sans"},
      {"ms sans serif", "DejaVu Sans"},
      {"ms shell dlg", "DejaVu Sans"},
      {"ms shell dlg 2", "DejaVu Sans"},
      {"microsoft sans serif", "DejaVu Sans"},
      {"tahoma", "DejaVu Sans"},
      {"verdana", "DejaVu Sans"},
      {"segoe ui", "DejaVu Sans"},
      {"system", "DejaVu Sans"},
      {"arial narrow", "DejaVu Sans Condensed"},
      {"courier", "DejaVu Sans Mono"},
      {"courier new", "DejaVu Sans Mono"},
      {"lucida console", "DejaVu Sans Mono"},
      {"consolas", "DejaVu Sans Mono"},
      {"fixedsys", "DejaVu Sans Mono"},
      {"terminal", "DejaVu Sans Mono"},
      {"times", "DejaVu Serif"},
      {"times new roman", "DejaVu Serif"},
      {"ms serif", "DejaVu Serif"},
      {"georgia", "DejaVu Serif"},
  };
  auto it = map.find(f);
  if (it != map.end()) return it->second;
  // Pango reads a family name as a comma-separated list, so an unlisted face is tried first as the
  // caller spelled it and DejaVu Sans steps in when it is not installed.
  return face + ",DejaVu Sans";
}

// Lines of text laid out once for drawing. The layout of a text in a font
// entry of the kept measurements (the same font on a context with the same
// transformation and font options) draws alike on every target that
// measures with that entry, so a chart drawn again (a scroll, a repaint)
// shapes none of its texts anew. Follows the kept measurements: nothing is
// kept while they are switched off, and all is forgotten with them. Bounded:
// forgotten in one go when too many; never destroyed.
class KeptLayouts {
 public:
  static KeptLayouts& Instance() {
    static KeptLayouts& kept = *new KeptLayouts;
    return kept;
  }
  // Draws `text` at the current point of `cr` with the layout kept for
  // `font`, made by `make` (a new layout of the text) when none is kept.
  // False when nothing is kept of the font: the caller draws it itself.
  template <class Make>
  bool Draw(cairo_t* cr, const void* font, const std::string& text, Make make) {
    tk::draw::TextMeasurements& tables = tk::draw::TextMeasurements::Instance();
    // Without an entry there is no identity to file the layout under, and while the measurements
    // are switched off an entry says nothing lasting about a font.
    if (font == nullptr || !tables.Keeps()) return false;
    const unsigned long generation = tables.Generation();
    // Layouts are not shared between threads: one draws at a time.
    std::lock_guard lock(mutex_);
    if (generation != generation_ || layouts_.size() >= kMaxLayouts) {
      // The map owns one reference to each layout, so clearing the map without this would leak
      // them. Keys hold a font entry only by address, so layouts of another generation must go
      // before the lookup; an address used again could otherwise match a layout of a different
      // font.
      for (auto& [key, layout] : layouts_) g_object_unref(layout);
      layouts_.clear();
      generation_ = generation;
    }
    Key key{font, text};
    auto it = layouts_.find(key);
    // `make` runs only on a miss and its reference passes to the map. It runs with the mutex held,
    // so it must not draw through this class itself: std::mutex cannot be locked twice by one
    // thread.
    if (it == layouts_.end()) it = layouts_.emplace(std::move(key), make()).first;
    // The layout carries no colour of its own, so the source set on `cr` colours it and one kept
    // layout serves every text colour.
    pango_cairo_show_layout(cr, it->second);
    return true;
  }

 private:
  // A screen of the largest chart draws some hundreds of lines.
  static constexpr std::size_t kMaxLayouts = 4096;
  using Key = std::pair<const void*, std::string>;
  // The multiplication spreads the pointer's bits before they are mixed with the text's hash;
  // addresses of neighbouring entries differ in few bits and would otherwise change the result
  // little.
  struct Hash {
    std::size_t operator()(const Key& k) const noexcept {
      return std::hash<std::string>{}(k.second) ^ (std::hash<const void*>{}(k.first) * 0x9E3779B97F4A7C15ull);
    }
  };
  std::mutex mutex_;
  unsigned long generation_ = 0;
  std::unordered_map<Key, PangoLayout*, Hash> layouts_;
};

// UTF-8 helpers: byte offset of the start of the last character before pos.
size_t PrevChar(const std::string& s, size_t pos) {
  if (pos == 0) return 0;
  // Continuation bytes have the form 10xxxxxx, which the mask 0xC0 turns into 0x80. For the two
  // bytes C3 A9 and pos 2, the first step lands on A9, the loop moves on to C3, and the result is
  // 0.
  --pos;
  while (pos > 0 && (static_cast<unsigned char>(s[pos]) & 0xC0) == 0x80) --pos;
  return pos;
}

}  // namespace

std::string DrawRecord::ToString() const {
  std::ostringstream os;
  os << op;
  for (long a : args) os << ' ' << a;
  if (!text.empty() || op == "textout" || op == "exttextout" || op == "drawtext" || op == "font")
    os << " \"" << text << '"';
  return os.str();
}

// ---- text and logging machinery ------------------------------------------------------

struct CDC::Impl {
  // Works on the private state of its DC through this reference, so it must not outlive the DC;
  // the DC owns it.
  explicit Impl(CDC& d) : dc(d) {}
  ~Impl() {
    if (layout) g_object_unref(layout);
  }
  CDC& dc;
  // The working layout, reused for every measurement, with the context it was made for. Its text
  // and font change with each SetText, so nothing may rely on its content after another
  // measurement.
  PangoLayout* layout = nullptr;
  cairo_t* layoutCr = nullptr;
  // The layout's pango context as the kept measurements tell contexts apart.
  std::array<double, 4> contextMatrix{1, 0, 0, 1};
  unsigned long contextOptions = 0;

  // Last state written to the log.
  std::vector<long> pen, brush, font, bk, clip;
  // Neither value can be one that SetTextColor or SetROP2 stores (colours are cut to 24 bits,
  // modes checked against a list), so the first record written is preceded by both. The empty
  // lists above do the same for the pen, brush, font, background and clip.
  long textColor = -1, rop = -1;
  std::string fontFace;

  using Metrics = tk::draw::FontMetrics;
  using Measured = tk::draw::TextMeasurements;

  // A font this DC measured with lately: what was selected at which scale,
  // its em size and its entry in the kept measurements.
  struct RecentFont {
    LOGFONT log;
    double scaleY = 0;
    int dpiY = 0;
    double em = 0;
    // Points into the kept measurements and is not owned here; null is allowed and means that
    // nothing is kept for the font.
    const Measured::Font* entry = nullptr;
  };
  static constexpr std::size_t kRecentFonts = 8;
  std::vector<RecentFont> recent;  // the newest first

  // Compares the fields that Describe, Configure and Entry read. The character set takes no part
  // because it changes neither layout nor measurement here; GetTextMetrics merely reports it.
  static bool SameFont(const LOGFONT& a, const LOGFONT& b) {
    return a.lfHeight == b.lfHeight && a.lfWeight == b.lfWeight && a.lfItalic == b.lfItalic &&
           a.lfUnderline == b.lfUnderline && a.lfStrikeOut == b.lfStrikeOut && a.lfFaceName == b.lfFaceName;
  }

  // Hands out the working layout and builds a new one when the DC is bound to another context. The
  // recent fonts go at the same time, since their entries were looked up with the matrix and font
  // options of the old context.
  PangoLayout* Layout() {
    if (layout && layoutCr == dc.cr_) return layout;
    if (layout) g_object_unref(layout);
    recent.clear();
    layout = pango_cairo_create_layout(dc.cr_);
    layoutCr = dc.cr_;
    PangoContext* ctx = pango_layout_get_context(layout);
    cairo_font_options_t* opts = cairo_font_options_create();
    // Hinting would snap advances and outlines to the pixel grid. Without it a text's width grows
    // in proportion to its size, so lines keep their relative lengths at every scale.
    cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(ctx, opts);
    // What pango measures with: the target's font options under ours.
    cairo_font_options_t* merged = cairo_font_options_create();
    cairo_surface_get_font_options(cairo_get_target(dc.cr_), merged);
    cairo_font_options_merge(merged, opts);
    // The hash of the merged options becomes part of the font key, so contexts with different
    // antialiasing or hinting get entries of their own.
    contextOptions = cairo_font_options_hash(merged);
    cairo_font_options_destroy(merged);
    cairo_font_options_destroy(opts);
    // Glyph positions stay fractional. Rounding each of them would add up along the line: ten
    // advances of 7.4 would take 70 pixels instead of 74.
    pango_context_set_round_glyph_positions(ctx, FALSE);
    // The options were changed after the layout had been created on this context; the layout has
    // to be told, or it may answer from what it worked out before.
    pango_layout_context_changed(layout);
    // Pango answers null for a context without a matrix, which stands for the identity.
    const PangoMatrix* m = pango_context_get_matrix(ctx);
    contextMatrix = m ? std::array<double, 4>{m->xx, m->xy, m->yx, m->yy} : std::array<double, 4>{1, 0, 0, 1};
    return layout;
  }

  // Turns a LOGFONT into a pango description at a size already resolved to pixels. The caller owns
  // the result and must free it.
  PangoFontDescription* Describe(const LOGFONT& lf, double emPx) const {
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, Family(lf.lfFaceName).c_str());
    // Weight 0 means "don't care" and becomes normal; other values are held within 100 to 1000,
    // the range pango accepts.
    int weight = lf.lfWeight == 0 ? FW_NORMAL : std::clamp<int>(lf.lfWeight, 100, 1000);
    pango_font_description_set_weight(d, static_cast<PangoWeight>(weight));
    pango_font_description_set_style(d, lf.lfItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    // An absolute size counts device units rather than points, in steps of 1/1024 pixel: 13.5
    // pixels become 13824. The lower limit of one pixel keeps a tiny scale from asking for a font
    // of size zero.
    pango_font_description_set_absolute_size(d, std::max(1.0, emPx) * PANGO_SCALE);
    return d;
  }

  // The font as the kept measurements know it.
  const Measured::Font* Entry(const LOGFONT& lf, double emPx) {
    // Must come before the key is filled: it brings contextMatrix and contextOptions up to date
    // with the bound context.
    Layout();
    tk::draw::MeasureFont key;
    key.family = Family(lf.lfFaceName);
    key.weight = lf.lfWeight;
    key.italic = lf.lfItalic != 0;
    key.underline = lf.lfUnderline != 0;
    key.strikeOut = lf.lfStrikeOut != 0;
    // The em size is in the key already scaled, so the same LOGFONT at two zoom levels makes two
    // entries, and two LOGFONTs that resolve to the same pixels can share one.
    key.em = emPx;
    key.matrix = contextMatrix;
    key.options = contextOptions;
    return Measured::Instance().Find(key);
  }

  // Font metrics in device pixels at an em size, as pango answers them.
  Metrics MeasureMetrics(const LOGFONT& lf, double emPx) {
    PangoLayout* l = Layout();
    PangoFontDescription* d = Describe(lf, emPx);
    // With no language given, pango takes the one of the context, which decides the sample
    // characters behind the average width.
    PangoFontMetrics* m = pango_context_get_metrics(pango_layout_get_context(l), d, nullptr);
    Metrics r;
    r.ascent = pango_font_metrics_get_ascent(m) / double(PANGO_SCALE);
    r.descent = pango_font_metrics_get_descent(m) / double(PANGO_SCALE);
    r.ave = pango_font_metrics_get_approximate_char_width(m) / double(PANGO_SCALE);
    r.em = emPx;
    // Under a scaled context (the vector files count in points) pango
    // answers the metrics in units of the context's matrix: back to pixels.
    const double sx = std::hypot(contextMatrix[0], contextMatrix[2]);
    // Each hypot is the device length of a unit vector along one axis, so a rotation does not
    // disturb it. With a pure scale of 0.75, sy is 0.75 and an ascent answered as 16 becomes 12
    // pixels.
    const double sy = std::hypot(contextMatrix[1], contextMatrix[3]);
    if (sy > 0) r.ascent *= sy, r.descent *= sy;
    if (sx > 0) r.ave *= sx;
    pango_font_metrics_unref(m);
    pango_font_description_free(d);
    return r;
  }

  // Answers from the table when it can, and otherwise measures and files the result for every DC
  // that finds the same entry. `lf` and `emPx` must be the ones `entry` was found with; a mismatch
  // would go unnoticed until a miss stored wrong numbers.
  Metrics KeptMetrics(const Measured::Font* entry, const LOGFONT& lf, double emPx) {
    Metrics m;
    if (Measured::Instance().GetMetrics(entry, m)) return m;
    m = MeasureMetrics(lf, emPx);
    Measured::Instance().KeepMetrics(entry, m);
    return m;
  }

  // The em size in device pixels of a font.
  double EmPx(const LOGFONT& lf) {
    // The sign selects the meaning: negative is the character (em) height, zero asks for a default
    // size, positive is the cell height, that is ascent plus descent.
    const LONG h = lf.lfHeight;
    // A height of -20 at a vertical scale of 0.5 gives 10 pixels. The scale is taken without its
    // sign because an upward y axis makes it negative.
    if (h < 0) return -h * std::abs(dc.ScaleY());
    // Eight points at the device's resolution, 10.67 pixels at 96 dpi. The mapping scale does not
    // enter here.
    if (h == 0) return 8.0 * dc.info_.dpiY / 72.0;
    // Cell height to character height, per face, weight and slant.
    LOGFONT ref = lf;
    // Underline and strikeout do not change ascent or descent, so clearing them lets all
    // decorations of a face share one reference entry.
    ref.lfUnderline = ref.lfStrikeOut = 0;
    // Measured once at 1000 pixels and then used as a ratio. If ascent plus descent came to 1164
    // there, a cell height of 20 at scale 1 would give an em of 20 * 1000 / 1164, about 17.2
    // pixels.
    const Metrics m = KeptMetrics(Entry(ref, 1000), ref, 1000);
    return h * std::abs(dc.ScaleY()) * (1000.0 / (m.ascent + m.descent));
  }

  // The selected font at the current scale.
  const RecentFont& Current() {
    // Runs first because it empties `recent` when the context has changed, and a stale entry must
    // not be found below. The reference returned points into `recent`, so it does not hold beyond
    // the next call of Current, which may reorder the list.
    Layout();
    const LOGFONT& lf = dc.st_.font;
    const double scaleY = dc.ScaleY();
    for (std::size_t i = 0; i < recent.size(); ++i) {
      const RecentFont& r = recent[i];
      // The em size was worked out from the scale and the resolution, so both must match as well
      // as the font; the same LOGFONT after a zoom is a different recent font.
      if (r.scaleY != scaleY || r.dpiY != dc.info_.dpiY || !SameFont(r.log, lf)) continue;
      // Moves the hit to the front and shifts the newer ones back by one, so the last place
      // belongs to the font unused for longest, the one dropped when the list is full.
      if (i > 0)
        std::rotate(recent.begin(), recent.begin() + static_cast<std::ptrdiff_t>(i),
                    recent.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      return recent.front();
    }
    RecentFont r;
    r.log = lf;
    r.scaleY = scaleY;
    r.dpiY = dc.info_.dpiY;
    // The em has to be known before the entry is looked up, as it is part of the key. For a cell
    // height this step also looks up and perhaps measures the reference font, without touching
    // `recent`.
    r.em = EmPx(lf);
    r.entry = Entry(lf, r.em);
    if (recent.size() >= kRecentFonts) recent.pop_back();
    recent.insert(recent.begin(), std::move(r));
    return recent.front();
  }

  // The selected font's metrics in device pixels.
  Metrics FontMetrics() {
    const RecentFont& f = Current();
    return KeptMetrics(f.entry, dc.st_.font, f.em);
  }

  void SetText(std::string_view text, double emPx) { Configure(Layout(), text, emPx); }
  // A layout of the text in the selected font at an em size.
  void Configure(PangoLayout* l, std::string_view text, double emPx) {
    PangoFontDescription* d = Describe(dc.st_.font, emPx);
    pango_layout_set_font_description(l, d);
    // The layout has taken its own copy of the description.
    pango_font_description_free(d);
    PangoAttrList* attrs = pango_attr_list_new();
    // A new attribute covers the whole text by default, and the list takes over its ownership, so
    // nothing is released here. Only the list itself is.
    if (dc.st_.font.lfUnderline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (dc.st_.font.lfStrikeOut) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
    // Set even when the list is empty; otherwise the working layout would keep the underline of
    // the text it held before.
    pango_layout_set_attributes(l, attrs);
    pango_attr_list_unref(attrs);
    // The length is passed because a string_view need not end in a zero byte.
    pango_layout_set_text(l, text.data(), static_cast<int>(text.size()));
  }
  void SetText(std::string_view text) { SetText(text, Current().em); }

  // Width of one line in device pixels, unrounded.
  double Width(std::string_view text) {
    // Spares the font lookup for empty text, whose width is zero in any font.
    if (text.empty()) return 0;
    const RecentFont& f = Current();
    double width = 0;
    // In a monospaced font the width of plain ASCII is a multiplication, with no table entry per
    // text: ten characters of 7680 pango units are 76800 / 1024 = 75 pixels.
    if (PrintableAscii(text)) {
      const int advance = MonoAdvance(f);
      if (advance > 0) return static_cast<double>(advance) * static_cast<double>(text.size()) / PANGO_SCALE;
    }
    if (Measured::Instance().GetWidth(f.entry, text, width)) return width;
    const Measured::Font* entry = f.entry;
    SetText(text, f.em);
    PangoRectangle logical;
    // The logical rectangle counts advances rather than ink, so leading and trailing blanks
    // contribute to the width.
    pango_layout_get_extents(Layout(), nullptr, &logical);
    width = logical.width / double(PANGO_SCALE);
    Measured::Instance().KeepWidth(entry, text, width);
    return width;
  }

  // Tells whether MonoAdvance speaks for every character of the text. Bytes of 0x80 and above fail
  // on either kind of char: signed they are below 0x20, unsigned they are above 0x7E. Tabs and
  // line breaks fail too.
  static bool PrintableAscii(std::string_view text) {
    for (const char c : text)
      if (c < 0x20 || c > 0x7E) return false;
    return true;
  }

  // The advance of every printable ASCII character in the selected font
  // (pango units), kept with its entry; 0 when the font is not monospaced
  // or the characters do not all advance alike on this context.
  int MonoAdvance(const RecentFont& f) {
    int advance = 0;
    if (f.entry == nullptr) return 0;
    // A kept 0 is an answer as well: it says that the font was tested and does not qualify, so the
    // test is not repeated for the entry.
    if (Measured::Instance().GetMonoAdvance(f.entry, advance)) return advance;
    // When results cannot be kept, laying out the whole character set for each width would cost
    // more than measuring the text itself.
    if (!Measured::Instance().Keeps()) return 0;
    std::string all;
    // The 95 characters from blank to tilde in one string, so that one layout tests them all,
    // including how they behave next to each other.
    for (char c = 0x20; c <= 0x7E; ++c) all.push_back(c);
    SetText(all, f.em);
    PangoLayout* l = Layout();
    PangoLayoutLine* line =
        pango_layout_get_line_count(l) == 1 ? pango_layout_get_line_readonly(l, 0) : nullptr;
    // Exactly one run is required. Several runs mean that pango split the text, for instance
    // because some characters came from a fallback font.
    const auto* run = line != nullptr && line->runs != nullptr && line->runs->next == nullptr
                          ? static_cast<const PangoGlyphItem*>(line->runs->data)
                          : nullptr;
    // As many glyphs as characters; a ligature would leave fewer and make a per-character advance
    // meaningless.
    if (run != nullptr && run->glyphs->num_glyphs == static_cast<int>(all.size()) &&
        run->item->analysis.font) {
      PangoFontFace* face = pango_font_get_face(run->item->analysis.font);
      PangoFontFamily* family = face != nullptr ? pango_font_face_get_family(face) : nullptr;
      if (family != nullptr && pango_font_family_is_monospace(family)) {
        // The first glyph's advance is the candidate. One glyph that is missing from the font or
        // has another width sets it to 0, which also ends the loop.
        advance = run->glyphs->glyphs[0].geometry.width;
        for (int i = 0; i < run->glyphs->num_glyphs && advance > 0; ++i) {
          const PangoGlyphInfo& g = run->glyphs->glyphs[i];
          if ((g.glyph & PANGO_GLYPH_UNKNOWN_FLAG) != 0 || g.geometry.width != advance) advance = 0;
        }
        PangoRectangle logical;
        pango_layout_get_extents(l, nullptr, &logical);
        // A last check of the line as a whole: unless its width is exactly 95 advances,
        // multiplying would give other results than measuring.
        if (logical.width != advance * run->glyphs->num_glyphs) advance = 0;
      }
    }
    Measured::Instance().KeepMonoAdvance(f.entry, advance);
    return advance;
  }

  // Where each character of the text ends when the text is measured in one
  // piece (device pixels; a character inside a cluster ends where the
  // cluster starts, the last one where it ends), never decreasing.
  std::shared_ptr<const Measured::Bounds> CharBounds(const std::string& text,
                                                     const std::vector<size_t>& starts) {
    const RecentFont& f = Current();
    const Measured::Font* entry = f.entry;
    // The kept list has one item per character, so `starts` must be derived from the text in the
    // same way each time; GetTextFit is the caller that does this.
    if (auto kept = Measured::Instance().GetCharBounds(entry, text)) return kept;
    SetText(text, f.em);
    auto bounds = [&] {
      // The clusters by the byte where they start, with their left and right x.
      std::vector<std::array<double, 3>> clusters;
      PangoLayoutIter* it = pango_layout_get_iter(Layout());
      do {
        PangoRectangle r;
        pango_layout_iter_get_cluster_extents(it, nullptr, &r);
        clusters.push_back({double(pango_layout_iter_get_index(it)), r.x / double(PANGO_SCALE),
                            (r.x + r.width) / double(PANGO_SCALE)});
      } while (pango_layout_iter_next_cluster(it));
      pango_layout_iter_free(it);
      // The iterator walks in visual order, which runs against the byte order in right-to-left
      // text; the search below needs ascending byte offsets.
      std::sort(clusters.begin(), clusters.end());
      // `starts` ends with the length of the text, so there is one character fewer than there are
      // offsets.
      Measured::Bounds ends(starts.size() > 0 ? starts.size() - 1 : 0, 0.0);
      double reached = 0;
      for (size_t c = 0; c + 1 < starts.size(); ++c) {
        // The cluster that holds this character, and whether it ends there.
        auto in = std::upper_bound(clusters.begin(), clusters.end(), double(starts[c]),
                                   [](double v, const std::array<double, 3>& k) { return v < k[0]; });
        double x = reached;
        if (in != clusters.begin()) {
          const auto& k = *(in - 1);
          // Where the next cluster begins, or the end of the text for the last cluster. If that is
          // no further than the end of this character, the character is the last of its cluster.
          const double next = in == clusters.end() ? double(starts.back()) : (*in)[0];
          const bool last = next <= double(starts[c + 1]);
          // An "e" with a two-byte combining accent is one cluster at byte 0, say 8 pixels wide,
          // with starts 0, 1, 3. The first character ends before the cluster does and gets 0, the
          // second reaches byte 3 and gets 8. Taking the smaller and the larger side also copes
          // with extents of negative width.
          x = last ? std::max(k[1], k[2]) : std::min(k[1], k[2]);
        }
        // The running maximum keeps the list sorted, which the binary search in GetTextFit
        // requires.
        reached = std::max(reached, x);
        ends[c] = reached;
      }
      return ends;
    };
    auto kept = std::make_shared<const Measured::Bounds>(bounds());
    // The table and the caller share one immutable list, so the caller's pointer stays good even
    // if the table forgets its entries meanwhile.
    Measured::Instance().KeepCharBounds(entry, text, kept);
    return kept;
  }

  // Width with tab stops every eight average characters.
  double TabbedWidth(const std::string& text, double tab) {
    double x = 0;
    size_t start = 0;
    for (;;) {
      size_t p = text.find('\t', start);
      x += Width(text.substr(start, p == std::string::npos ? std::string::npos : p - start));
      if (p == std::string::npos) break;
      // Goes to the next stop strictly to the right: with stops every 56 pixels, both 56 and 60
      // move on to 112. With no tab distance a tab takes no room.
      if (tab > 0) x = (std::floor(x / tab) + 1) * tab;
      start = p + 1;
    }
    return x;
  }

  // Draws one line with its top-left corner at (x, top), device pixels.
  void ShowLine(double x, double top, const std::string& text, double tab) {
    cairo_t* cr = dc.cr_;
    size_t start = 0;
    for (;;) {
      // With a tab distance of 0 the text is not split, and any tab in it goes to pango along with
      // the rest.
      size_t p = tab > 0 ? text.find('\t', start) : std::string::npos;
      std::string piece = text.substr(start, p == std::string::npos ? std::string::npos : p - start);
      if (!piece.empty()) {
        const RecentFont& f = Current();
        const double em = f.em;
        // Pango puts the top-left corner of the layout at the current point, which is why callers
        // pass the top of the line and not its baseline.
        cairo_move_to(cr, x, top);
        const bool kept = KeptLayouts::Instance().Draw(cr, f.entry, piece, [&] {
          // A layout of its own on the shared pango context; the working layout cannot be kept,
          // because the next measurement would overwrite its text.
          PangoLayout* l = pango_layout_new(pango_layout_get_context(Layout()));
          Configure(l, piece, em);
          return l;
        });
        // Nothing is kept for this font, so the working layout is filled and drawn directly. The
        // em was copied before, as the reference from Current is not meant to last.
        if (!kept) {
          SetText(piece, em);
          pango_cairo_show_layout(cr, Layout());
        }
        // Advances by the same widths that TabbedWidth adds up, so a line drawn piece by piece
        // ends where it was measured to end.
        x += Width(piece);
      }
      if (p == std::string::npos) break;
      x = (std::floor(x / tab) + 1) * tab;
      start = p + 1;
    }
  }

  void Emit(const std::string& op, std::vector<long> args, std::string text = {}, SurfacePtr image = nullptr) {
    if (!dc.log_) return;
    // State changes are written just before the operation that depends on them, and only then. A
    // pen that is selected and replaced without drawing leaves no trace in the log.
    SyncState();
    dc.log_->push_back(DrawRecord{op, std::move(args), std::move(text), std::move(image)});
  }

  // Appends a state record when the numbers differ from the last ones written. For fonts the face
  // name counts too, since two faces can agree in all the numbers.
  void EmitIfChanged(std::vector<long>& last, std::vector<long> now, const char* op, const std::string& text = {}) {
    if (last == now && (std::string(op) != "font" || text == fontFace)) return;
    last = now;
    if (std::string(op) == "font") fontFace = text;
    dc.log_->push_back(DrawRecord{op, std::move(now), text, nullptr});
  }

  void SyncState() {
    const State& s = dc.st_;
    EmitIfChanged(pen, {s.penStyle, dc.DevPenWidthLogged(), static_cast<long>(s.penColor)}, "pen");
    EmitIfChanged(brush, {static_cast<long>(s.brush.lbStyle), static_cast<long>(s.brush.lbColor), static_cast<long>(s.brush.lbHatch)}, "brush");
    const LOGFONT& f = s.font;
    // Logged in device pixels like the coordinates, with the sign kept because it tells character
    // height from cell height: -12 at a scale of 1.5 is logged as -18. Zero stays zero, the
    // default size.
    long h = f.lfHeight == 0 ? 0 : (f.lfHeight < 0 ? -1 : 1) * Round(std::abs(f.lfHeight) * std::abs(dc.ScaleY()));
    EmitIfChanged(font, {h, f.lfWeight, f.lfItalic, f.lfUnderline, f.lfStrikeOut}, "font", f.lfFaceName);
    if (textColor != static_cast<long>(s.textColor)) {
      textColor = static_cast<long>(s.textColor);
      dc.log_->push_back(DrawRecord{"textcolor", {textColor}, {}, nullptr});
    }
    EmitIfChanged(bk, {s.bkMode, static_cast<long>(s.bkColor)}, "bk");
    if (rop != s.rop2) {
      rop = s.rop2;
      dc.log_->push_back(DrawRecord{"rop", {rop}, {}, nullptr});
    }
    // The list starts with 0 for "no clip region" or 1 followed by left, top, right, bottom of
    // each rectangle. A region that is empty gives a lone 1 and so stays distinct from having no
    // region.
    std::vector<long> c;
    if (s.clip) {
      c.push_back(1);
      int n = cairo_region_num_rectangles(s.clip.get());
      for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(s.clip.get(), i, &r);
        c.insert(c.end(), {r.x, r.y, r.x + r.width, r.y + r.height});
      }
    } else {
      c.push_back(0);
    }
    EmitIfChanged(clip, c, "clip");
  }
};

// ---- construction and binding ---------------------------------------------------------------

CDC::CDC() : impl_(std::make_unique<Impl>(*this)) {}

// The order matters. The layout goes first, then Unbind takes back the two saved levels while the
// context still exists, and only then is a context owned by this DC destroyed; cr_ may be that
// very context.
CDC::~CDC() {
  impl_.reset();
  Unbind();
  if (memCr_) cairo_destroy(memCr_);
}

// Attaches the DC to a cairo context that stays the caller's: it is restored on Unbind but not
// destroyed, and it must live as long as the binding. With `render` false the calls still measure,
// move the current position and log, but paint nothing.
void CDC::Bind(cairo_t* cr, const DeviceInfo& info, bool render) {
  Unbind();
  cr_ = cr;
  info_ = info;
  render_ = render;
  if (!cr_) return;
  cairo_save(cr_);  // the caller's state
  cairo_save(cr_);  // our clip level
  // The state in st_ survives a change of context, so its clip has to be put onto the new one.
  // ApplyClip relies on the inner saved level made just above.
  ApplyClip();
}

// The text machinery is replaced along with the log so that it remembers no state as already
// written; the first record of the new log is then preceded by the complete state.
void CDC::EnableLog() {
  log_ = std::make_unique<std::vector<DrawRecord>>();
  impl_ = std::make_unique<Impl>(*this);
}

// Two restores answer the two saves in Bind and give the context back as the caller left it. A
// second call finds cr_ null and does nothing.
void CDC::Unbind() {
  if (!cr_) return;
  cairo_restore(cr_);
  cairo_restore(cr_);
  cr_ = nullptr;
}

// Takes over the resolution and other device facts of `dc`, or the defaults without one, but none
// of its drawing state. There is no context until a bitmap is selected, so drawing calls fail
// until then.
BOOL CDC::CreateCompatibleDC(CDC* dc) {
  DeviceInfo info = dc ? dc->info_ : DeviceInfo{};
  info.printing = false;
  if (info.technology == DT_METAFILE) info.technology = DT_RASDISPLAY;
  Unbind();
  info_ = info;
  info_.widthPx = info_.heightPx = 1;
  memory_ = true;
  return TRUE;
}

// Only a memory DC takes a bitmap. The first selection returns null, as there was no earlier one,
// so null does not by itself mean failure.
CBitmap* CDC::SelectObject(CBitmap* bitmap) {
  if (!memory_ || !bitmap || !bitmap->Surface()) return nullptr;
  CBitmap* old = bitmapObj_;
  // Unbinding comes before the old context is destroyed, since it still has to restore it. The new
  // context is then bound with the size of the bitmap, which becomes the device size.
  Unbind();
  if (memCr_) cairo_destroy(memCr_);
  memSurface_ = bitmap->Surface();
  memCr_ = cairo_create(memSurface_.get());
  DeviceInfo info = info_;
  info.widthPx = bitmap->GetSize().cx;
  info.heightPx = bitmap->GetSize().cy;
  Bind(memCr_, info, true);
  bitmapObj_ = bitmap;
  return old;
}

int CDC::GetDeviceCaps(int index) const {
  switch (index) {
    case TECHNOLOGY: return info_.technology;
    case LOGPIXELSX: return info_.dpiX;
    case LOGPIXELSY: return info_.dpiY;
    case HORZRES: return info_.widthPx;
    case VERTRES: return info_.heightPx;
    // Size in millimetres from pixels and resolution: 960 pixels at 96 dpi are 254 mm. A device
    // without a resolution answers 0 instead of dividing by it.
    case HORZSIZE: return info_.dpiX > 0 ? static_cast<int>(Round(info_.widthPx * 25.4 / info_.dpiX)) : 0;
    case VERTSIZE: return info_.dpiY > 0 ? static_cast<int>(Round(info_.heightPx * 25.4 / info_.dpiY)) : 0;
    case BITSPIXEL: return 24;
    default: return 0;
  }
}

// ---- mapping ---------------------------------------------------------------------------------------

int CDC::SetMapMode(int mode) {
  int old = st_.mapMode;
  switch (mode) {
    case MM_TEXT:
      st_.winExt = CSize(1, 1);
      st_.vpExt = CSize(1, 1);
      break;
    case MM_LOMETRIC:
      // 254 units of a tenth of a millimetre make one inch, which is dpi pixels; at 96 dpi, 508
      // units are 192 pixels. The negative y extent makes y grow upwards.
      st_.winExt = CSize(254, 254);
      st_.vpExt = CSize(info_.dpiX, -info_.dpiY);
      break;
    case MM_ISOTROPIC:
    case MM_ANISOTROPIC:
      if (st_.mapMode != MM_ISOTROPIC && st_.mapMode != MM_ANISOTROPIC) {
        // Entering from a fixed mode keeps the current scale.
      }
      break;
    // An unknown mode is answered with 0 and changes nothing, since the extents are set only in
    // the cases above.
    default: return 0;
  }
  st_.mapMode = mode;
  // Has to follow the switch of the mode: entering the isotropic mode evens out whatever extents
  // the previous mode left behind.
  if (mode == MM_ISOTROPIC) FixIsotropic();
  return old;
}

CPoint CDC::SetWindowOrg(int x, int y) {
  CPoint old = st_.winOrg;
  st_.winOrg = CPoint(x, y);
  return old;
}

CPoint CDC::SetViewportOrg(int x, int y) {
  CPoint old = st_.vpOrg;
  st_.vpOrg = CPoint(x, y);
  return old;
}

CPoint CDC::OffsetViewportOrg(int dx, int dy) {
  CPoint old = st_.vpOrg;
  st_.vpOrg.Offset(dx, dy);
  return old;
}

CSize CDC::SetWindowExt(int cx, int cy) {
  CSize old = st_.winExt;
  // The fixed modes own their extents, and an extent of 0 would become a divisor in ScaleX and
  // MapOne; in both cases the old extent stays.
  if ((st_.mapMode != MM_ISOTROPIC && st_.mapMode != MM_ANISOTROPIC) || cx == 0 || cy == 0) return old;
  st_.winExt = CSize(cx, cy);
  // FixIsotropic shrinks the viewport extent in place, and a later call starts from the shrunken
  // one. In the isotropic mode the window extent should therefore be set before the viewport
  // extent.
  if (st_.mapMode == MM_ISOTROPIC) FixIsotropic();
  return old;
}

CSize CDC::SetViewportExt(int cx, int cy) {
  CSize old = st_.vpExt;
  if ((st_.mapMode != MM_ISOTROPIC && st_.mapMode != MM_ANISOTROPIC) || cx == 0 || cy == 0) return old;
  st_.vpExt = CSize(cx, cy);
  if (st_.mapMode == MM_ISOTROPIC) FixIsotropic();
  return old;
}

// Shrinks the viewport extent of the axis with the larger scale so that a
// logical unit is equally long on both axes (in physical length).
void CDC::FixIsotropic() {
  // Inches per logical unit on each axis; dividing by the resolution makes devices with unequal
  // dpi come out right. With a window of 100 x 100 on a viewport of 200 x 100 at 96 dpi, x is
  // twice as long as y and the viewport becomes 100 x 100.
  double sx = std::abs(double(st_.vpExt.cx) / st_.winExt.cx) / info_.dpiX;
  double sy = std::abs(double(st_.vpExt.cy) / st_.winExt.cy) / info_.dpiY;
  if (sx > sy) {
    // At least one pixel, so that the extent cannot become zero and break the inverse mapping. The
    // sign is put back afterwards because it holds the direction of the axis.
    long v = std::max(1L, Round(std::abs(double(st_.winExt.cx)) * sy * info_.dpiX));
    st_.vpExt.cx = static_cast<LONG>(st_.vpExt.cx < 0 ? -v : v);
  } else if (sy > sx) {
    long v = std::max(1L, Round(std::abs(double(st_.winExt.cy)) * sx * info_.dpiY));
    st_.vpExt.cy = static_cast<LONG>(st_.vpExt.cy < 0 ? -v : v);
  }
}

// Negative when the axis is flipped. Code that needs a length takes the absolute value; code that
// needs a direction looks at the sign.
double CDC::ScaleX() const { return double(st_.vpExt.cx) / st_.winExt.cx; }
double CDC::ScaleY() const { return double(st_.vpExt.cy) / st_.winExt.cy; }

// Maps one coordinate as (v - from) * ext2 / ext1 + to, rounding halves away from zero. The
// product is formed in 64 bits so that it does not overflow, and the divisor is made positive so
// that the sign of the numerator picks the rounding: 5 at 1/2 gives 3 and -5 gives -3.
static LONG MapOne(LONG v, LONG from, LONG ext1, LONG ext2, LONG to) {
  long long num = (static_cast<long long>(v) - from) * ext2;
  long long den = ext1;
  if (den < 0) {
    num = -num;
    den = -den;
  }
  long long q = num >= 0 ? (num + den / 2) / den : -((-num + den / 2) / den);
  return static_cast<LONG>(q + to);
}

void CDC::LPtoDP(LPPOINT pts, int count) const {
  // A null array ends the loop at once, whatever the count.
  for (int i = 0; pts && i < count; ++i) {
    pts[i].x = MapOne(pts[i].x, st_.winOrg.x, st_.winExt.cx, st_.vpExt.cx, st_.vpOrg.x);
    pts[i].y = MapOne(pts[i].y, st_.winOrg.y, st_.winExt.cy, st_.vpExt.cy, st_.vpOrg.y);
  }
}

// The same formula with the roles of window and viewport exchanged. It is not an exact inverse:
// when a pixel spans several logical units, a point sent to the device and back may come out
// beside where it started.
void CDC::DPtoLP(LPPOINT pts, int count) const {
  for (int i = 0; pts && i < count; ++i) {
    pts[i].x = MapOne(pts[i].x, st_.vpOrg.x, st_.vpExt.cx, st_.winExt.cx, st_.winOrg.x);
    pts[i].y = MapOne(pts[i].y, st_.vpOrg.y, st_.vpExt.cy, st_.winExt.cy, st_.winOrg.y);
  }
}

// A RECT is read as two points, which holds because left, top and right, bottom lie in that order.
// The corners are mapped one by one, so a flipped axis leaves the top below the bottom; ToDevRect
// is the variant that sorts them.
void CDC::LPtoDP(LPRECT rc) const { LPtoDP(reinterpret_cast<LPPOINT>(rc), 2); }
void CDC::DPtoLP(LPRECT rc) const { DPtoLP(reinterpret_cast<LPPOINT>(rc), 2); }

void CDC::LPtoDP(LPSIZE sz) const {
  if (!sz) return;
  // Sizes ignore the origins and lose their sign, so they suit widths and heights. A caller that
  // needs the direction must add it, as ExtTextOut does for the current position.
  sz->cx = std::abs(MapOne(sz->cx, 0, st_.winExt.cx, st_.vpExt.cx, 0));
  sz->cy = std::abs(MapOne(sz->cy, 0, st_.winExt.cy, st_.vpExt.cy, 0));
}

void CDC::DPtoLP(LPSIZE sz) const {
  if (!sz) return;
  sz->cx = std::abs(MapOne(sz->cx, 0, st_.vpExt.cx, st_.winExt.cx, 0));
  sz->cy = std::abs(MapOne(sz->cy, 0, st_.vpExt.cy, st_.winExt.cy, 0));
}

CPoint CDC::ToDev(int x, int y) const {
  POINT p{x, y};
  LPtoDP(&p);
  return p;
}

// Sorted after mapping, because an upward y axis or a caller's swapped corners would otherwise
// give a rectangle that counts as empty.
CRect CDC::ToDevRect(int l, int t, int r, int b) const {
  CRect rc(l, t, r, b);
  LPtoDP(&rc);
  rc.NormalizeRect();
  return rc;
}

// ---- state -----------------------------------------------------------------------------------------

int CDC::SaveDC() {
  // The whole state is copied, including the pointers to the selected objects, which the DC does
  // not own. The level returned counts from 1.
  saved_.push_back(st_);
  return static_cast<int>(saved_.size());
}

BOOL CDC::RestoreDC(int saved) {
  int n = static_cast<int>(saved_.size());
  // A negative number counts back from the newest: with three saved states, -1 is level 3 and -3
  // is level 1.
  int level = saved < 0 ? n + 1 + saved : saved;
  if (level < 1 || level > n) return FALSE;
  st_ = saved_[static_cast<size_t>(level - 1)];
  // Restoring a level also discards every level above it, and the level itself; after going back
  // to level 2 of 3, one remains.
  saved_.resize(static_cast<size_t>(level - 1));
  // The clip exists on the cairo context as well as in the state, so copying the state alone would
  // leave the old clip in force.
  ApplyClip();
  return TRUE;
}

namespace {
// Stock objects are shared by every DC of the process and never destroyed:
// a DC may still have one selected while the process ends.
CPen& StockPen(int index) {
  static CPen& white = *new CPen(PS_SOLID, 0, RGB(255, 255, 255));
  static CPen& black = *new CPen(PS_SOLID, 0, 0);
  static CPen& null = *new CPen(PS_NULL, 0, 0);
  // An index that is neither white nor null gives the black pen, which is also what SelectObject
  // reports as the pen selected before the first one.
  return index == WHITE_PEN ? white : index == NULL_PEN ? null : black;
}
CBrush& StockBrush(int index) {
  static CBrush& white = *new CBrush(RGB(255, 255, 255));
  static CBrush& ltgray = *new CBrush(RGB(192, 192, 192));
  static CBrush& gray = *new CBrush(RGB(128, 128, 128));
  static CBrush& dkgray = *new CBrush(RGB(64, 64, 64));
  static CBrush& black = *new CBrush(RGB(0, 0, 0));
  // The hollow brush goes through a LOGBRUSH because the constructor from a colour makes a brush
  // that paints.
  static CBrush& null = *[] {
    auto* b = new CBrush;
    LOGBRUSH lb{BS_NULL, 0, 0};
    b->CreateBrushIndirect(&lb);
    return b;
  }();
  switch (index) {
    case LTGRAY_BRUSH: return ltgray;
    case GRAY_BRUSH: return gray;
    case DKGRAY_BRUSH: return dkgray;
    case BLACK_BRUSH: return black;
    case NULL_BRUSH: return null;
    default: return white;
  }
}
CFont& StockFont() {
  static CFont& font = *[] {
    auto* f = new CFont;
    LOGFONT lf;
    lf.lfHeight = -11;
    lf.lfFaceName = "DejaVu Sans";
    f->CreateFontIndirect(&lf);
    return f;
  }();
  return font;
}
}  // namespace

// The overload of SelectObject follows from the type of the stock object, and the previous object
// of that same kind is returned. An unknown index selects nothing and answers null.
CGdiObject* CDC::SelectStockObject(int index) {
  switch (index) {
    case WHITE_PEN:
    case BLACK_PEN:
    case NULL_PEN: return SelectObject(&StockPen(index));
    case WHITE_BRUSH:
    case LTGRAY_BRUSH:
    case GRAY_BRUSH:
    case DKGRAY_BRUSH:
    case BLACK_BRUSH:
    case NULL_BRUSH: return SelectObject(&StockBrush(index));
    case SYSTEM_FONT:
    case DEFAULT_GUI_FONT: return SelectObject(&StockFont());
    default: return nullptr;
  }
}

// The attributes are copied, and drawing uses the copies; the pointer is kept just to be returned
// by the next selection. With nothing selected before, the stock pen is returned, so a caller can
// select the result again without a null check.
CPen* CDC::SelectObject(CPen* pen) {
  if (!pen || !pen->GetSafeHandle()) return nullptr;
  CPen* old = st_.penObj ? st_.penObj : &StockPen(BLACK_PEN);
  st_.penStyle = pen->Style();
  st_.penWidth = pen->Width();
  st_.penColor = pen->Color();
  st_.penObj = pen;
  return old;
}

// As for pens: the description is copied, and a change to the brush after this call does not reach
// the DC until it is selected again.
CBrush* CDC::SelectObject(CBrush* brush) {
  if (!brush || !brush->GetSafeHandle()) return nullptr;
  CBrush* old = st_.brushObj ? st_.brushObj : &StockBrush(WHITE_BRUSH);
  st_.brush = brush->Log();
  st_.brushObj = brush;
  return old;
}

// The LOGFONT copied here is what Impl::Current compares with its recent fonts, so selecting an
// equal font from another object costs no new measurement.
CFont* CDC::SelectObject(CFont* font) {
  if (!font || !font->GetSafeHandle()) return nullptr;
  CFont* old = st_.fontObj ? st_.fontObj : &StockFont();
  st_.font = font->Log();
  st_.fontObj = font;
  return old;
}

COLORREF CDC::SetTextColor(COLORREF c) {
  COLORREF old = st_.textColor;
  // The top byte is dropped, which leaves a plain RGB value and keeps it apart from the -1 that
  // the log uses for "nothing written yet".
  st_.textColor = c & 0xFFFFFF;
  return old;
}

COLORREF CDC::SetBkColor(COLORREF c) {
  COLORREF old = st_.bkColor;
  st_.bkColor = c & 0xFFFFFF;
  return old;
}

int CDC::SetBkMode(int mode) {
  if (mode != TRANSPARENT && mode != OPAQUE) return 0;
  int old = st_.bkMode;
  st_.bkMode = mode;
  return old;
}

// Accepts just the modes that Paint and RasterOp can carry out; any other is answered with 0 and
// the current mode stays.
int CDC::SetROP2(int mode) {
  if (mode != R2_COPYPEN && mode != R2_NOT && mode != R2_XORPEN && mode != R2_NOTXORPEN) return 0;
  int old = st_.rop2;
  st_.rop2 = mode;
  return old;
}

// Stored without a check; ExtTextOut reads the bits when it draws.
UINT CDC::SetTextAlign(UINT align) {
  UINT old = st_.textAlign;
  st_.textAlign = align;
  return old;
}

int CDC::SetPolyFillMode(int mode) {
  if (mode != ALTERNATE && mode != WINDING) return 0;
  int old = st_.polyFill;
  st_.polyFill = mode;
  return old;
}

// ---- pens, brushes, raster operations ------------------------------------------------------

int CDC::DevPenWidth() const {
  // A width of 0 is a hairline of one pixel at any scale. Other widths scale with the x axis but
  // stay visible: 3 units at a scale of 0.1 round to 0 and become 1.
  if (st_.penWidth == 0) return 1;
  return static_cast<int>(std::max(1L, Round(st_.penWidth * std::abs(ScaleX()))));
}

// Logs a hairline as 0 and not as its single pixel, so that a replay at twice the size draws it
// one pixel wide again and not two.
long CDC::DevPenWidthLogged() const { return st_.penWidth == 0 ? 0 : DevPenWidth(); }

// The length in the context's units that covers one pixel of its surface. On a page shown at a
// quarter of its size this is 4, and at full size or larger it is 1. Strokes and fills use it so
// that thin lines do not vanish when scaled down.
double CDC::OutputPixel(cairo_t* c) {
  // Vector surfaces keep the widths: their viewers draw a hairline as such.
  switch (cairo_surface_get_type(cairo_get_target(c))) {
    case CAIRO_SURFACE_TYPE_PDF:
    case CAIRO_SURFACE_TYPE_PS:
    case CAIRO_SURFACE_TYPE_SVG:
    case CAIRO_SURFACE_TYPE_RECORDING:
    case CAIRO_SURFACE_TYPE_SCRIPT:
      return 1;
    default:
      break;
  }
  double x = 1, y = 0, u = 0, v = 1;
  cairo_user_to_device_distance(c, &x, &y);
  cairo_user_to_device_distance(c, &u, &v);
  // The axis that shrinks more decides, so a line of this width covers a pixel in both directions.
  const double scale = std::min(std::hypot(x, y), std::hypot(u, v));
  return scale > 0 && scale < 1 ? 1 / scale : 1;
}

// Makes the brush the source of `c` and answers whether there is anything to paint; with a hollow
// brush the source is left as it was and the caller skips the fill.
bool CDC::SetBrush(cairo_t* c, const LOGBRUSH& brush, const ColorMap& map) const {
  if (brush.lbStyle == BS_NULL) return false;
  const COLORREF color = map(brush.lbColor);
  // A hatch is drawn as such only while the map leaves its colour alone. When a raster operation
  // is imitated with a changed colour, the area is painted solid in that colour.
  if (brush.lbStyle != BS_HATCHED || color != brush.lbColor) {
    SetColor(c, color);
    return true;
  }
  // An 8 x 8 tile in device pixels; the gaps show the background colour in
  // opaque mode and stay untouched in transparent mode.
  cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
  cairo_t* t = cairo_create(tile);
  if (st_.bkMode == OPAQUE) {
    SetColor(t, st_.bkColor);
    cairo_paint(t);
  }
  SetColor(t, brush.lbColor);
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 8; ++j) {
      bool on = false;
      // `i` is the column and `j` the row, counted downwards, so i == j is the line falling to the
      // right and i + j == 7 the one rising. Lines touch the tile's edges, which makes them
      // continue into the next tile.
      switch (static_cast<int>(brush.lbHatch)) {
        case HS_HORIZONTAL: on = j == 7; break;
        case HS_VERTICAL: on = i == 7; break;
        case HS_FDIAGONAL: on = i == j; break;
        case HS_BDIAGONAL: on = i + j == 7; break;
        case HS_CROSS: on = i == 7 || j == 7; break;
        case HS_DIAGCROSS: on = i == j || i + j == 7; break;
        default: break;
      }
      if (on) cairo_rectangle(t, i, j, 1, 1);
    }
  }
  cairo_fill(t);
  cairo_destroy(t);
  cairo_pattern_t* pat = cairo_pattern_create_for_surface(tile);
  // The tile repeats from the origin of the context, not from the corner of the area filled, so
  // the hatches of adjoining areas meet without a seam.
  cairo_pattern_set_extend(pat, CAIRO_EXTEND_REPEAT);
  // Keeps the hatch pixels sharp where the context scales the tile.
  cairo_pattern_set_filter(pat, CAIRO_FILTER_NEAREST);
  cairo_set_source(c, pat);
  // The context holds the pattern and the pattern holds the tile, so both references made here can
  // be given up.
  cairo_pattern_destroy(pat);
  cairo_surface_destroy(tile);
  return true;
}

// Strokes a path through device points with the selected pen. One-pixel
// lines run from pixel edge to pixel edge so that the end point of an open
// path is not drawn, as LineTo expects.
void CDC::StrokePath(cairo_t* c, const ColorMap& map, const std::vector<CPoint>& pts, bool closed) {
  if (PenNull() || pts.size() < 2) return;
  const int w = DevPenWidth();
  const int style = st_.penStyle & PS_STYLE_MASK;
  const bool geometric = (st_.penStyle & PS_TYPE_MASK) == PS_GEOMETRIC;
  // An odd width is centred on the middle of a pixel, an even one on a pixel edge: at x = 10 a
  // width of 1 covers 10 to 11, a width of 2 covers 9 to 11.
  const double o = (w % 2) ? 0.5 : 0.0;
  std::vector<std::pair<double, double>> p;
  for (const CPoint& pt : pts) p.emplace_back(pt.x + o, pt.y + o);
  const bool thin = w == 1 && !geometric;
  if (thin && !closed) {
    // Moves an end point half a pixel back against the line's direction. A line from (0,0) to
    // (5,0) has its centres at 0.5 and 5.5; shifted, it runs from 0 to 5 and fills pixels 0 to 4.
    // Points that coincide have no direction and stay put.
    auto shift = [](std::pair<double, double>& at, const CPoint& from, const CPoint& to) {
      double dx = to.x - from.x, dy = to.y - from.y, len = std::hypot(dx, dy);
      if (len > 0) {
        at.first -= 0.5 * dx / len;
        at.second -= 0.5 * dy / len;
      }
    };
    shift(p.front(), pts[0], pts[1]);
    shift(p.back(), pts[pts.size() - 2], pts.back());
  }
  auto path = [&] {
    cairo_new_path(c);
    cairo_move_to(c, p[0].first, p[0].second);
    for (size_t i = 1; i < p.size(); ++i) cairo_line_to(c, p[i].first, p[i].second);
    if (closed) cairo_close_path(c);
  };
  cairo_set_line_width(c, StrokeWidth(c, w));
  // Butt ends are needed for the half-pixel shift to work; any other cap would draw past the end
  // again.
  if (thin) {
    cairo_set_line_cap(c, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(c, CAIRO_LINE_JOIN_MITER);
  } else if (geometric) {
    // A geometric pen names its caps and joins in its style bits; whatever is not one of the two
    // tested values is drawn round.
    int cap = st_.penStyle & PS_ENDCAP_MASK, join = st_.penStyle & PS_JOIN_MASK;
    cairo_set_line_cap(c, cap == PS_ENDCAP_FLAT ? CAIRO_LINE_CAP_BUTT : cap == PS_ENDCAP_SQUARE ? CAIRO_LINE_CAP_SQUARE : CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(c, join == PS_JOIN_BEVEL ? CAIRO_LINE_JOIN_BEVEL : join == PS_JOIN_MITER ? CAIRO_LINE_JOIN_MITER : CAIRO_LINE_JOIN_ROUND);
  } else {
    cairo_set_line_cap(c, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(c, CAIRO_LINE_JOIN_ROUND);
  }
  // Styles apply to one-pixel cosmetic pens and to geometric pens.
  std::vector<double> dash;
  if (thin || geometric) {
    // The patterns of geometric pens grow with the width: a dashed pen of 3 pixels has dashes of
    // 54 and gaps of 18. The alternate style ignores this and stays one on, one off.
    const double u = geometric ? w : 1;
    switch (style) {
      case PS_DASH: dash = {18 * u, 6 * u}; break;
      case PS_DOT: dash = {3 * u, 3 * u}; break;
      case PS_DASHDOT: dash = {9 * u, 6 * u, 3 * u, 6 * u}; break;
      case PS_DASHDOTDOT: dash = {9 * u, 3 * u, 3 * u, 3 * u, 3 * u, 3 * u}; break;
      case PS_ALTERNATE: dash = {1, 1}; break;
      default: break;
    }
  }
  // In opaque mode the gaps show the background colour, so a solid line in that colour goes down
  // first and the dashes on top of it. The dash pattern must not be set before this stroke.
  if (!dash.empty() && st_.bkMode == OPAQUE) {
    path();
    SetColor(c, map(st_.bkColor));
    cairo_stroke(c);
  }
  // Built a second time because cairo_stroke consumes the path.
  path();
  if (!dash.empty()) cairo_set_dash(c, dash.data(), static_cast<int>(dash.size()), 0);
  SetColor(c, map(st_.penColor));
  cairo_stroke(c);
  // The painter may go on using this context, so the dashes are switched off again.
  cairo_set_dash(c, nullptr, 0, 0);
}

// Paints with a raster operation: copy, or a pixel operation on raster
// targets (exact, so that drawing twice restores the pixels), or the nearest
// cairo operator elsewhere.
void CDC::Paint(const Painter& painter, int rop) {
  // A DC that only logs or measures stops here; callers have written their record before they
  // paint.
  if (!cr_ || !render_) return;
  // RasterOp answers false before it has drawn anything, so the approximation below starts from an
  // untouched target.
  if (rop != R2_COPYPEN && RasterOp(painter, rop)) return;
  cairo_save(cr_);
  cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
  ColorMap map = [](COLORREF c) { return c; };
  if (rop != R2_COPYPEN) {
    // The operator gives the distance between target and source. Against white that is a true
    // inversion, 255 - 77 = 178, and against black it leaves the pixel alone; colours in between
    // only come near to an exclusive or.
    cairo_set_operator(cr_, CAIRO_OPERATOR_DIFFERENCE);
    // Chooses the source colour for the operation: inverting needs white, and since NOT (d XOR c)
    // equals d XOR (NOT c), the negated mode passes the complement of the pen's colour.
    map = [rop](COLORREF c) -> COLORREF {
      if (rop == R2_NOT) return 0xFFFFFF;
      if (rop == R2_NOTXORPEN) return ~c & 0xFFFFFF;
      return c;
    };
  }
  painter(cr_, map);
  cairo_restore(cr_);
}

// Lets the painter draw on a transparent image of the same size and then combines every pixel it
// covered with the target's. Answers false, with nothing drawn, if the target's pixels cannot be
// reached one to one.
bool CDC::RasterOp(const Painter& painter, int rop) {
  cairo_surface_t* target = cairo_get_target(cr_);
  if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return false;
  cairo_format_t fmt = cairo_image_surface_get_format(target);
  if (fmt != CAIRO_FORMAT_RGB24 && fmt != CAIRO_FORMAT_ARGB32) return false;
  cairo_matrix_t m;
  cairo_get_matrix(cr_, &m);
  double ox = 0, oy = 0;
  cairo_surface_get_device_offset(target, &ox, &oy);
  // Only whole-pixel translations pass. A scale, a rotation or a fractional offset would break the
  // match between the painter's coordinates and the pixels of the image.
  if (m.xx != 1 || m.yy != 1 || m.xy != 0 || m.yx != 0 || m.x0 != std::floor(m.x0) || m.y0 != std::floor(m.y0) ||
      ox != std::floor(ox) || oy != std::floor(oy))
    return false;
  const int width = cairo_image_surface_get_width(target), height = cairo_image_surface_get_height(target);
  cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* sc = cairo_create(scratch);
  // The pixel data is addressed from the corner of the image, which knows nothing of the device
  // offset, so that offset is added to the context's translation.
  cairo_translate(sc, m.x0 + ox, m.y0 + oy);
  // Asks for the clip in force, which includes one set by the owner of the context, as the scratch
  // image starts without any. If it cannot be expressed as rectangles, the DC's own region is used
  // instead.
  cairo_rectangle_list_t* clips = cairo_copy_clip_rectangle_list(cr_);
  if (clips->status == CAIRO_STATUS_SUCCESS) {
    for (int i = 0; i < clips->num_rectangles; ++i) {
      const cairo_rectangle_t& r = clips->rectangles[i];
      cairo_rectangle(sc, r.x, r.y, r.width, r.height);
    }
    cairo_clip(sc);
  } else if (st_.clip) {
    cairo_region_t* rg = st_.clip.get();
    for (int i = 0; i < cairo_region_num_rectangles(rg); ++i) {
      cairo_rectangle_int_t r;
      cairo_region_get_rectangle(rg, i, &r);
      cairo_rectangle(sc, r.x, r.y, r.width, r.height);
    }
    cairo_clip(sc);
  }
  cairo_rectangle_list_destroy(clips);
  // Every pixel is then either covered or not; half-covered edges would give colours that a second
  // drawing does not undo.
  cairo_set_antialias(sc, CAIRO_ANTIALIAS_NONE);
  // The colours are passed through unchanged, since the operation itself is carried out on the
  // pixels below.
  painter(sc, [](COLORREF c) { return c; });
  cairo_destroy(sc);
  cairo_surface_flush(scratch);
  // Cairo may still hold drawing back; it must be flushed before the memory is read or written
  // directly, and told through mark_dirty afterwards.
  cairo_surface_flush(target);
  const unsigned char* src = cairo_image_surface_get_data(scratch);
  unsigned char* dst = cairo_image_surface_get_data(target);
  const int ss = cairo_image_surface_get_stride(scratch), ds = cairo_image_surface_get_stride(target);
  for (int y = 0; y < height; ++y) {
    const auto* s = reinterpret_cast<const std::uint32_t*>(src + y * ss);
    auto* d = reinterpret_cast<std::uint32_t*>(dst + y * ds);
    for (int x = 0; x < width; ++x) {
      // The alpha byte shows whether the painter touched the pixel; untouched pixels of the
      // scratch image are transparent.
      if ((s[x] >> 24) < 0x80) continue;
      const std::uint32_t c = s[x] & 0xFFFFFF;  // cairo order: 0x00RRGGBB
      switch (rop) {
        // All three operations flip bits within the lower 24, so the target's alpha byte survives
        // and repeating the operation brings the old colour back.
        case R2_NOT: d[x] ^= 0xFFFFFF; break;
        case R2_XORPEN: d[x] ^= c; break;
        case R2_NOTXORPEN: d[x] ^= ~c & 0xFFFFFF; break;
        default: break;
      }
    }
  }
  cairo_surface_mark_dirty(target);
  cairo_surface_destroy(scratch);
  return true;
}

// Fills a rectangle given in device pixels, right and bottom excluded. It copies regardless of the
// selected raster mode, which the lines and shapes obey but rectangle fills do not.
void CDC::FillDev(const CRect& rc, const LOGBRUSH& brush) {
  if (rc.IsRectEmpty()) return;
  Paint([&](cairo_t* c, const ColorMap& map) {
    if (!SetBrush(c, brush, map)) return;
    // A fill thinner than a pixel of the surface (a one-pixel border on a
    // preview's page) keeps one pixel about its middle.
    const double pixel = OutputPixel(c);
    double x = rc.left, y = rc.top, w = rc.Width(), h = rc.Height();
    // With a pixel of 4 units, a border one unit wide at x = 10 becomes 4 wide from 8.5; its
    // middle stays at 10.5.
    if (w < pixel) x -= (pixel - w) / 2, w = pixel;
    if (h < pixel) y -= (pixel - h) / 2, h = pixel;
    cairo_rectangle(c, x, y, w, h);
    cairo_fill(c);
  }, R2_COPYPEN);
}

// ---- lines and shapes ---------------------------------------------------------------------------

CPoint CDC::MoveTo(int x, int y) {
  // The position is kept in logical units, so a change of the mapping before the next LineTo moves
  // its starting point on the device too.
  CPoint old = st_.curPos;
  st_.curPos = CPoint(x, y);
  return old;
}

BOOL CDC::LineTo(int x, int y) {
  if (!cr_) return FALSE;
  // The start is mapped before the position moves on to the end. The end pixel itself is not
  // drawn, so the next line can begin there without touching a pixel twice, which matters for the
  // inverting modes.
  CPoint a = ToDev(st_.curPos.x, st_.curPos.y), b = ToDev(x, y);
  st_.curPos = CPoint(x, y);
  impl_->Emit("line", {a.x, a.y, b.x, b.y});
  Paint([&](cairo_t* c, const ColorMap& map) { StrokePath(c, map, {a, b}, false); }, st_.rop2);
  return TRUE;
}

// Draws through all points as one path and neither uses nor moves the current position.
BOOL CDC::Polyline(const POINT* pts, int count) {
  if (!cr_ || !pts || count < 2) return FALSE;
  std::vector<CPoint> dev;
  std::vector<long> args;
  for (int i = 0; i < count; ++i) {
    dev.push_back(ToDev(pts[i].x, pts[i].y));
    args.insert(args.end(), {dev.back().x, dev.back().y});
  }
  impl_->Emit("polyline", args);
  Paint([&](cairo_t* c, const ColorMap& map) { StrokePath(c, map, dev, false); }, st_.rop2);
  return TRUE;
}

BOOL CDC::Polygon(const POINT* pts, int count) {
  if (!cr_ || !pts || count < 2) return FALSE;
  std::vector<CPoint> dev;
  // The fill mode stands before the points, and PlayMetaFile skips it by starting at the second
  // number for polygons.
  std::vector<long> args{st_.polyFill};
  for (int i = 0; i < count; ++i) {
    dev.push_back(ToDev(pts[i].x, pts[i].y));
    args.insert(args.end(), {dev.back().x, dev.back().y});
  }
  impl_->Emit("polygon", args);
  Paint([&](cairo_t* c, const ColorMap& map) {
    // The fill is shifted by the same half pixel as the outline, so its edge lies under the middle
    // of the pen. Without a pen it stays on the pixel edges.
    const double o = PenNull() ? 0 : (DevPenWidth() % 2 ? 0.5 : 0);
    if (SetBrush(c, st_.brush, map)) {
      cairo_set_fill_rule(c, st_.polyFill == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
      cairo_move_to(c, dev[0].x + o, dev[0].y + o);
      for (size_t i = 1; i < dev.size(); ++i) cairo_line_to(c, dev[i].x + o, dev[i].y + o);
      cairo_close_path(c);
      cairo_fill(c);
    }
    StrokePath(c, map, dev, true);
  }, st_.rop2);
  return TRUE;
}

namespace {
// Path of a rectangle with elliptic corners (cw x ch) in a box.
void RoundedBox(cairo_t* c, double l, double t, double r, double b, double cw, double ch) {
  // Corners larger than the box are cut down to it. Ellipse depends on this limit: it passes the
  // whole box as the corner size, and the four arcs then meet.
  cw = std::min(cw, r - l);
  ch = std::min(ch, b - t);
  cairo_new_path(c);
  if (cw <= 0 || ch <= 0) {
    cairo_rectangle(c, l, t, r - l, b - t);
    return;
  }
  const double rx = cw / 2, ry = ch / 2;
  // A quarter of the unit circle, stretched to the two radii. The restore brings the matrix back
  // but keeps the path, so a later stroke has an even width and is not stretched with the arc.
  auto corner = [&](double cx, double cy, double a0) {
    cairo_save(c);
    cairo_translate(c, cx, cy);
    cairo_scale(c, rx, ry);
    cairo_arc(c, 0, 0, 1, a0, a0 + M_PI / 2);
    cairo_restore(c);
  };
  // From the top right corner clockwise, as y points down. Cairo joins the end of one arc to the
  // start of the next, which supplies the straight sides.
  corner(r - rx, t + ry, -M_PI / 2);
  corner(r - rx, b - ry, 0);
  corner(l + rx, b - ry, M_PI / 2);
  corner(l + rx, t + ry, M_PI);
  cairo_close_path(c);
}
}  // namespace

// Rectangles, rounded rectangles and ellipses: with a pen the outline runs
// through the outer pixels of the box and the brush fills the inside;
// without a pen the filled box is one pixel smaller on the right and bottom.

BOOL CDC::Rectangle(int l, int t, int r, int b) {
  if (!cr_) return FALSE;
  CRect rc = ToDevRect(l, t, r, b);
  impl_->Emit("rectangle", {rc.left, rc.top, rc.right, rc.bottom});
  Paint([&](cairo_t* c, const ColorMap& map) {
    if (SetBrush(c, st_.brush, map)) {
      if (PenNull())
        cairo_rectangle(c, rc.left, rc.top, rc.Width() - 1, rc.Height() - 1);
      else
        cairo_rectangle(c, rc.left, rc.top, rc.Width(), rc.Height());
      cairo_fill(c);
    }
    // The outline goes through the last pixels inside the box: for a box from 0 to 10 the corners
    // are at 0 and 9, and a one-pixel pen covers pixel 9, not 10. An empty box has no such pixels
    // and gets no outline.
    if (rc.Width() > 0 && rc.Height() > 0)
      StrokePath(c, map, {rc.TopLeft(), CPoint(rc.right - 1, rc.top), CPoint(rc.right - 1, rc.bottom - 1), CPoint(rc.left, rc.bottom - 1)}, true);
  }, st_.rop2);
  return TRUE;
}

BOOL CDC::RoundRect(int l, int t, int r, int b, int w, int h) {
  if (!cr_) return FALSE;
  CRect rc = ToDevRect(l, t, r, b);
  // Treated as a size, so the corner comes out positive on flipped axes as well.
  SIZE corner{w, h};
  LPtoDP(&corner);
  impl_->Emit("roundrect", {rc.left, rc.top, rc.right, rc.bottom, corner.cx, corner.cy});
  Paint([&](cairo_t* c, const ColorMap& map) {
    const double o = PenNull() ? 0 : (DevPenWidth() % 2 ? 0.5 : 0);
    // Both values place the outline on the last pixel inside the box. With a pen of width 1 the
    // right edge is right - 0.5, the middle of that pixel; with width 2 it is right - 1. Without a
    // pen the box is one pixel smaller.
    const double shrink = PenNull() ? 1 : 1 - 2 * o;
    RoundedBox(c, rc.left + o, rc.top + o, rc.right - shrink - o, rc.bottom - shrink - o, corner.cx, corner.cy);
    if (SetBrush(c, st_.brush, map)) cairo_fill_preserve(c);
    if (!PenNull()) {
      cairo_set_line_width(c, StrokeWidth(c, DevPenWidth()));
      SetColor(c, map(st_.penColor));
      cairo_stroke(c);
    }
    // The path is not part of cairo's saved state. Without this, the path kept for the stroke
    // would remain when there is no pen and join the next shape drawn.
    cairo_new_path(c);
  }, st_.rop2);
  return TRUE;
}

BOOL CDC::Ellipse(int l, int t, int r, int b) {
  if (!cr_) return FALSE;
  CRect rc = ToDevRect(l, t, r, b);
  impl_->Emit("ellipse", {rc.left, rc.top, rc.right, rc.bottom});
  Paint([&](cairo_t* c, const ColorMap& map) {
    const double o = PenNull() ? 0 : (DevPenWidth() % 2 ? 0.5 : 0);
    const double shrink = PenNull() ? 1 : 1 - 2 * o;
    // The corner size equals the box, so no straight sides remain and the rounded box is an
    // ellipse.
    RoundedBox(c, rc.left + o, rc.top + o, rc.right - shrink - o, rc.bottom - shrink - o, rc.Width(), rc.Height());
    if (SetBrush(c, st_.brush, map)) cairo_fill_preserve(c);
    if (!PenNull()) {
      cairo_set_line_width(c, StrokeWidth(c, DevPenWidth()));
      SetColor(c, map(st_.penColor));
      cairo_stroke(c);
    }
    cairo_new_path(c);
  }, st_.rop2);
  return TRUE;
}

// ---- rectangles and areas ------------------------------------------------------------------------

static std::vector<long> BrushArgs(const CRect& rc, const LOGBRUSH& b) {
  // The brush follows the rectangle at index 4 in the order style, colour, hatch; PlayMetaFile
  // reads it back from there.
  return {rc.left, rc.top, rc.right, rc.bottom, static_cast<long>(b.lbStyle), static_cast<long>(b.lbColor), static_cast<long>(b.lbHatch)};
}

void CDC::FillRect(LPCRECT rc, CBrush* brush) {
  if (!cr_ || !rc || !brush) return;
  CRect d = ToDevRect(rc->left, rc->top, rc->right, rc->bottom);
  impl_->Emit("fillrect", BrushArgs(d, brush->Log()));
  FillDev(d, brush->Log());
}

void CDC::FillSolidRect(LPCRECT rc, COLORREF color) {
  // Like the framework's call, this leaves the background colour set.
  SetBkColor(color);
  CBrush brush(color);
  FillRect(rc, &brush);
}

void CDC::Draw3dRect(LPCRECT rc, COLORREF topLeft, COLORREF bottomRight) {
  if (!rc) return;
  // The top and left strips stop one unit short, and the right and bottom ones run the full
  // length, so the two shared corner pixels belong to the second colour. The strips are one
  // logical unit thick and grow with the mapping, and the background colour ends up as
  // `bottomRight`.
  const int x = rc->left, y = rc->top, cx = rc->right - rc->left, cy = rc->bottom - rc->top;
  RECT r1{x, y, x + cx - 1, y + 1}, r2{x, y, x + 1, y + cy - 1}, r3{x + cx - 1, y, x + cx, y + cy}, r4{x, y + cy - 1, x + cx, y + cy};
  FillSolidRect(&r1, topLeft);
  FillSolidRect(&r2, topLeft);
  FillSolidRect(&r3, bottomRight);
  FillSolidRect(&r4, bottomRight);
}

void CDC::FrameRect(LPCRECT rc, CBrush* brush) {
  if (!cr_ || !rc || !brush) return;
  CRect d = ToDevRect(rc->left, rc->top, rc->right, rc->bottom);
  impl_->Emit("framerect", BrushArgs(d, brush->Log()));
  if (d.IsRectEmpty()) return;
  const LOGBRUSH& b = brush->Log();
  // Cut after the mapping, so the frame is one device pixel wide at any scale. The sides leave out
  // the first and last row, which the strips above have painted; for a rectangle of one or two
  // rows they are empty and FillDev ignores them.
  FillDev(CRect(d.left, d.top, d.right, d.top + 1), b);
  FillDev(CRect(d.left, d.bottom - 1, d.right, d.bottom), b);
  FillDev(CRect(d.left, d.top + 1, d.left + 1, d.bottom - 1), b);
  FillDev(CRect(d.right - 1, d.top + 1, d.right, d.bottom - 1), b);
}

void CDC::InvertRect(LPCRECT rc) {
  if (!cr_ || !rc) return;
  CRect d = ToDevRect(rc->left, rc->top, rc->right, rc->bottom);
  impl_->Emit("invertrect", {d.left, d.top, d.right, d.bottom});
  if (d.IsRectEmpty()) return;
  // Inverts whatever raster mode is selected, and a second call restores the pixels of an image
  // surface. The colour set here matters only where the operation is imitated; otherwise just the
  // covered area counts.
  Paint([&](cairo_t* c, const ColorMap& map) {
    SetColor(c, map(0xFFFFFF));
    cairo_rectangle(c, d.left, d.top, d.Width(), d.Height());
    cairo_fill(c);
  }, R2_NOT);
}

void CDC::DrawFocusRect(LPCRECT rc) {
  if (!cr_ || !rc) return;
  CRect d = ToDevRect(rc->left, rc->top, rc->right, rc->bottom);
  impl_->Emit("focusrect", {d.left, d.top, d.right, d.bottom});
  if (d.IsRectEmpty()) return;
  // Every other pixel of the one-pixel frame, each pixel once.
  Paint([&](cairo_t* c, const ColorMap& map) {
    SetColor(c, map(0xFFFFFF));
    auto dot = [&](int x, int y) {
      // The pattern depends on the device coordinates alone, so a second call with the same
      // rectangle hits the same pixels and takes the frame away.
      if (((x + y) & 1) == 0) cairo_rectangle(c, x, y, 1, 1);
    };
    for (int x = d.left; x < d.right; ++x) {
      dot(x, d.top);
      if (d.bottom - 1 > d.top) dot(x, d.bottom - 1);
    }
    for (int y = d.top + 1; y < d.bottom - 1; ++y) {
      dot(d.left, y);
      if (d.right - 1 > d.left) dot(d.right - 1, y);
    }
    cairo_fill(c);
  }, R2_NOT);
}

BOOL CDC::PatBlt(int x, int y, int w, int h, DWORD rop) {
  if (!cr_) return FALSE;
  // Operations that are not supported are refused before anything is logged, so a log holds no
  // record that a replay would reject.
  if (rop != PATCOPY && rop != PATINVERT && rop != DSTINVERT && rop != BLACKNESS && rop != WHITENESS) return FALSE;
  CRect d = ToDevRect(x, y, x + w, y + h);
  impl_->Emit("patblt", {d.left, d.top, d.right, d.bottom, static_cast<long>(rop)});
  if (d.IsRectEmpty()) return TRUE;
  // Makes a painter that fills the box with one colour; the raster operation is chosen where it is
  // used. It refers to the local box, which is fine because Paint runs it before returning.
  auto fill = [&](COLORREF color) {
    return [&, color](cairo_t* c, const ColorMap& map) {
      SetColor(c, map(color));
      cairo_rectangle(c, d.left, d.top, d.Width(), d.Height());
      cairo_fill(c);
    };
  };
  switch (rop) {
    case PATCOPY: FillDev(d, st_.brush); break;
    case PATINVERT:
      // Combines the brush's plain colour with the target, also for a hatched brush. A hollow
      // brush leaves the area alone, and the call still succeeds.
      if (!BrushNull()) Paint(fill(st_.brush.lbColor), R2_XORPEN);
      break;
    case DSTINVERT: Paint(fill(0xFFFFFF), R2_NOT); break;
    case BLACKNESS: Paint(fill(0), R2_COPYPEN); break;
    default: Paint(fill(0xFFFFFF), R2_COPYPEN); break;
  }
  return TRUE;
}

BOOL CDC::FillRgn(CRgn* rgn, CBrush* brush) {
  if (!cr_ || !rgn || !rgn->Raw() || !brush) return FALSE;
  const LOGBRUSH& b = brush->Log();
  const std::vector<RECT> rects = rgn->GetRects();
  std::vector<long> args{static_cast<long>(b.lbStyle), static_cast<long>(b.lbColor), static_cast<long>(b.lbHatch)};
  // A region is in device pixels already and is not mapped. The rectangles begin at index 3, after
  // the brush, and the replay maps them itself before it builds the region again.
  for (const RECT& r : rects) args.insert(args.end(), {r.left, r.top, r.right, r.bottom});
  impl_->Emit("fillrgn", args);
  // One path of all the region's rectangles, filled once.
  Paint(
      [&](cairo_t* c, const ColorMap& map) {
        if (!SetBrush(c, b, map)) return;
        for (const RECT& r : rects)
          if (r.right > r.left && r.bottom > r.top)
            cairo_rectangle(c, r.left, r.top, r.right - r.left, r.bottom - r.top);
        cairo_fill(c);
      },
      R2_COPYPEN);
  return TRUE;
}

BOOL CDC::DrawEdge(LPRECT rc, UINT edge, UINT flags) {
  if (!cr_ || !rc) return FALSE;
  CRect d = ToDevRect(rc->left, rc->top, rc->right, rc->bottom);
  impl_->Emit("edge", {d.left, d.top, d.right, d.bottom, static_cast<long>(edge), static_cast<long>(flags)});
  // Draws one ring of the edge, one device pixel thick, and then moves the box inwards on the
  // sides asked for. Raised wins when both bits are set, and a ring that is not in `edge` leaves
  // the box as it is.
  auto line = [&](UINT raised, UINT sunken, int tlRaised, int brRaised, int tlSunken, int brSunken) {
    if (!(edge & (raised | sunken))) return;
    const bool up = edge & raised;
    LOGBRUSH tl{BS_SOLID, GetSysColor(up ? tlRaised : tlSunken), 0};
    LOGBRUSH br{BS_SOLID, GetSysColor(up ? brRaised : brSunken), 0};
    if (flags & BF_TOP) FillDev(CRect(d.left, d.top, d.right, d.top + 1), tl);
    if (flags & BF_LEFT) FillDev(CRect(d.left, d.top, d.left + 1, d.bottom), tl);
    if (flags & BF_BOTTOM) FillDev(CRect(d.left, d.bottom - 1, d.right, d.bottom), br);
    if (flags & BF_RIGHT) FillDev(CRect(d.right - 1, d.top, d.right, d.bottom), br);
    if (flags & BF_LEFT) ++d.left;
    if (flags & BF_TOP) ++d.top;
    if (flags & BF_RIGHT) --d.right;
    if (flags & BF_BOTTOM) --d.bottom;
  };
  line(BDR_RAISEDOUTER, BDR_SUNKENOUTER, COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
  // The inner ring works on the box that the outer one has shrunk. With all four sides and both
  // rings, a box from 0 to 20 has its inner ring from 1 to 19 and ends as 2 to 18.
  line(BDR_RAISEDINNER, BDR_SUNKENINNER, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW, COLOR_3DDKSHADOW, COLOR_3DLIGHT);
  // Hands the remaining interior back to the caller in logical units, for the content inside the
  // edge.
  if (flags & BF_ADJUST) {
    DPtoLP(&d);
    *rc = d;
  }
  return TRUE;
}

// ---- text ------------------------------------------------------------------------------------------

BOOL CDC::GetTextMetrics(TEXTMETRIC* tm) const {
  if (!cr_ || !tm) return FALSE;
  const Impl::Metrics m = impl_->FontMetrics();
  // The widest character is estimated from three broad letters instead of being searched in the
  // whole font.
  const double max = std::max({impl_->Width("W"), impl_->Width("M"), impl_->Width("@")});
  SIZE asc{0, static_cast<LONG>(Round(m.ascent))}, desc{0, static_cast<LONG>(Round(m.descent))};
  SIZE em{0, static_cast<LONG>(Round(m.em))};
  SIZE ave{static_cast<LONG>(Round(m.ave)), 0}, mx{static_cast<LONG>(Round(max)), 0};
  DPtoLP(&asc);
  DPtoLP(&desc);
  DPtoLP(&em);
  DPtoLP(&ave);
  DPtoLP(&mx);
  *tm = TEXTMETRIC{};
  tm->tmAscent = asc.cy;
  tm->tmDescent = desc.cy;
  // The sum of the two converted parts, so height equals ascent plus descent exactly even after
  // rounding. With 15 and 4 for an em of 16, the height is 19 and the internal leading 3.
  tm->tmHeight = asc.cy + desc.cy;
  tm->tmInternalLeading = std::max<LONG>(0, tm->tmHeight - em.cy);
  tm->tmAveCharWidth = ave.cx;
  tm->tmMaxCharWidth = mx.cx;
  tm->tmWeight = st_.font.lfWeight == 0 ? FW_NORMAL : st_.font.lfWeight;
  tm->tmItalic = st_.font.lfItalic;
  tm->tmUnderlined = st_.font.lfUnderline;
  tm->tmStruckOut = st_.font.lfStrikeOut;
  tm->tmCharSet = st_.font.lfCharSet;
  return TRUE;
}

CSize CDC::GetTextExtent(const std::string& text) const {
  if (!cr_) return CSize();
  Impl::Metrics m = impl_->FontMetrics();
  // Ascent and descent are rounded separately, as ExtTextOut does, so the height given here is the
  // height that gets painted. Empty text has width 0 but the full height.
  SIZE sz{static_cast<LONG>(Round(impl_->Width(text))), static_cast<LONG>(Round(m.ascent) + Round(m.descent))};
  DPtoLP(&sz);
  return sz;
}

// Counts how many whole characters from the start fit into `maxExtent` logical units. It estimates
// the cut from the whole line and then checks by measuring prefixes, which needs few measurements
// even for long text.
int CDC::GetTextFit(const std::string& text, int maxExtent) const {
  // Where each character starts, and the end of the text.
  std::vector<size_t> starts;
  starts.reserve(text.size() + 1);
  for (size_t pos = 0; pos < text.size();) {
    starts.push_back(pos);
    const size_t before = pos;
    if (static_cast<unsigned char>(text[pos]) < 0x80)
      ++pos;
    else
      tk::DecodeUtf8(text, pos);
    // Guarantees progress on malformed UTF-8: if decoding has not moved on, the byte counts as one
    // character.
    if (pos <= before) pos = before + 1;
  }
  // One offset more than there are characters, so starts[n] is the byte length of the first n of
  // them for every n, including all.
  starts.push_back(text.size());
  const int count = static_cast<int>(starts.size()) - 1;
  // Without a context nothing can be measured; any extent that is not negative is taken to hold
  // the whole text.
  if (!cr_) return maxExtent >= 0 ? count : 0;
  // Rounds and converts like GetTextExtent, so a prefix counted as fitting has an extent there
  // that is no larger than the limit.
  const auto extent = [&](double px) {
    SIZE sz{static_cast<LONG>(Round(px)), 0};
    DPtoLP(&sz);
    return sz.cx;
  };
  const auto fits = [&](int n) {
    return extent(impl_->Width(std::string_view(text).substr(0, starts[static_cast<size_t>(n)]))) <=
           maxExtent;
  };
  if (count == 0 || fits(count)) return count;
  // The characters' ends in the whole line tell where the cut lies, but for
  // kerning across it; prefixes measured on their own settle it.
  const std::shared_ptr<const tk::draw::TextMeasurements::Bounds> ends = impl_->CharBounds(text, starts);
  // The index of the first end beyond the limit is the number of characters that lie within it:
  // for ends at 7, 14 and 21 units and a limit of 15, it is 2.
  int n = static_cast<int>(std::upper_bound(ends->begin(), ends->end(), maxExtent,
                                            [&](int limit, double end) { return limit < extent(end); }) -
                           ends->begin());
  // The whole text has just been found too wide. From this estimate the first loop adds characters
  // while the next prefix fits and the second takes them away while the present one does not.
  n = std::min(n, count - 1);
  while (n < count && fits(n + 1)) ++n;
  while (n > 0 && !fits(n)) --n;
  return n;
}

BOOL CDC::TextOut(int x, int y, const std::string& text) { return ExtTextOut(x, y, 0, nullptr, text); }

BOOL CDC::ExtTextOut(int x, int y, UINT options, LPCRECT rc, const std::string& text) {
  if (!cr_) return FALSE;
  const bool updateCp = st_.textAlign & TA_UPDATECP;
  // With this flag the current position replaces the point passed in, before anything is mapped or
  // logged, so the record holds the place really used.
  if (updateCp) {
    x = st_.curPos.x;
    y = st_.curPos.y;
  }
  CPoint p = ToDev(x, y);
  CRect box = rc ? ToDevRect(rc->left, rc->top, rc->right, rc->bottom) : CRect();
  if (options & (ETO_OPAQUE | ETO_CLIPPED) && rc)
    impl_->Emit("exttextout", {p.x, p.y, static_cast<long>(st_.textAlign), static_cast<long>(options), box.left, box.top, box.right, box.bottom}, text);
  else
    impl_->Emit("textout", {p.x, p.y, static_cast<long>(st_.textAlign)}, text);
  // Measured even if nothing is rendered, because the current position may have to move by the
  // width.
  Impl::Metrics m = impl_->FontMetrics();
  const long asc = Round(m.ascent), height = asc + Round(m.descent);
  const long width = Round(impl_->Width(text));
  double left = p.x, top = p.y;
  // These flags overlap: TA_CENTER contains the bit of TA_RIGHT and TA_BASELINE that of TA_BOTTOM.
  // The constants serve as masks here, and the result must be compared as a whole.
  const UINT h = st_.textAlign & TA_CENTER, v = st_.textAlign & TA_BASELINE;
  if (h == TA_CENTER)
    left -= width / 2;
  else if (h == TA_RIGHT)
    left -= width;
  if (v == TA_BASELINE)
    top -= asc;
  else if (v == TA_BOTTOM)
    top -= height;
  // The size conversion drops the sign, so it is put back for a flipped x axis. Text aligned left
  // moves the position to its end, text aligned right to its start, and centred text leaves it
  // where it was.
  if (updateCp) {
    SIZE adv{static_cast<LONG>(width), 0};
    DPtoLP(&adv);
    const int sign = ScaleX() < 0 ? -1 : 1;
    if (h == TA_LEFT) st_.curPos.x += sign * adv.cx;
    if (h == TA_RIGHT) st_.curPos.x -= sign * adv.cx;
  }
  if (!render_) return TRUE;
  cairo_save(cr_);
  // The opaque box is painted before the clip is set, and the clip then limits both the text and
  // the background behind it.
  if ((options & ETO_OPAQUE) && rc) {
    SetColor(cr_, st_.bkColor);
    cairo_rectangle(cr_, box.left, box.top, box.Width(), box.Height());
    cairo_fill(cr_);
  }
  if ((options & ETO_CLIPPED) && rc) {
    cairo_rectangle(cr_, box.left, box.top, box.Width(), box.Height());
    cairo_clip(cr_);
  }
  if (st_.bkMode == OPAQUE && !text.empty()) {
    SetColor(cr_, st_.bkColor);
    cairo_rectangle(cr_, left, top, width, height);
    cairo_fill(cr_);
  }
  // Set last, because the layout is drawn in whatever source the context has at that moment.
  SetColor(cr_, st_.textColor);
  impl_->ShowLine(left, top, text, 0);
  cairo_restore(cr_);
  return TRUE;
}

namespace {

// Removes the mnemonic markers: "&&" is one "&", a single "&" is dropped.
std::string StripPrefix(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '&') {
      // "&File && more" becomes "File & more". The second of a pair is skipped so that it does not
      // start a new marker, and a lone marker at the very end disappears.
      if (i + 1 < s.size() && s[i + 1] == '&') {
        out += '&';
        ++i;
      }
      continue;
    }
    out += s[i];
  }
  return out;
}

// CR, LF and the pair CR LF each end one line, so "a\r\n\nb" gives "a", an empty line and "b". The
// last line is added even if empty; the result has at least one line.
std::vector<std::string> SplitLines(const std::string& s) {
  std::vector<std::string> lines;
  std::string cur;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' || s[i] == '\n') {
      lines.push_back(cur);
      cur.clear();
      if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
    } else {
      cur += s[i];
    }
  }
  lines.push_back(cur);
  return lines;
}

}  // namespace

// Breaks the text into lines, shortens them if asked, and then either just measures or draws them.
// All widths are compared in device pixels, while the rectangle and the height returned are
// logical.
int CDC::DrawText(const std::string& input, LPRECT rc, UINT format) {
  if (!cr_ || !rc) return 0;
  std::string text = (format & DT_NOPREFIX) ? input : StripPrefix(input);
  const CPoint anchor = ToDev(rc->left, rc->top);
  const CRect box = ToDevRect(rc->left, rc->top, rc->right, rc->bottom);
  const long limit = box.Width();
  Impl::Metrics m = impl_->FontMetrics();
  const long asc = Round(m.ascent);
  // The fonts in use have no external leading, so DT_EXTERNALLEADING adds nothing.
  const long lineHeight = asc + Round(m.descent);
  // Tab stops lie eight average characters apart; 0 switches them off both for measuring and for
  // ShowLine.
  const double tab = (format & DT_EXPANDTABS) ? 8 * Round(m.ave) : 0;
  auto width = [&](const std::string& s) { return Round(tab > 0 ? impl_->TabbedWidth(s, tab) : impl_->Width(s)); };

  // Lines: paragraphs, then word breaks.
  std::vector<std::string> lines;
  // Line breaks are removed without a blank in their place, so the words on either side run
  // together.
  if (format & DT_SINGLELINE) {
    std::string one;
    for (char ch : text)
      if (ch != '\r' && ch != '\n') one += ch;
    lines.push_back(one);
  } else {
    for (const std::string& para : SplitLines(text)) {
      if (!(format & DT_WORDBREAK) || width(para) <= limit) {
        lines.push_back(para);
        continue;
      }
      // Greedy break at blanks; a word wider than the rectangle stays whole.
      std::string line;
      size_t i = 0;
      while (i < para.size()) {
        size_t ws = para.find_first_not_of(' ', i);
        if (ws == std::string::npos) {
          line += para.substr(i);
          break;
        }
        // Each step takes the blanks before a word together with the word.
        size_t we = para.find(' ', ws);
        std::string word = para.substr(ws, we == std::string::npos ? std::string::npos : we - ws);
        std::string gap = para.substr(i, ws - i);
        std::string candidate = line + gap + word;
        // If nine characters fit, "one two three" gives "one two" and "three": adding the third
        // word would make 13. The blanks at the break are dropped with it. The test for an empty
        // line keeps an overlong word from producing an empty line before it.
        if (!line.empty() && width(candidate) > limit) {
          lines.push_back(line);
          line = word;
        } else {
          line = candidate;
        }
        i = we == std::string::npos ? para.size() : we;
      }
      lines.push_back(line);
    }
  }
  if (format & DT_END_ELLIPSIS) {
    for (std::string& line : lines) {
      if (width(line) <= limit) continue;
      // The longest start of the line that fits with the dots.
      std::vector<size_t> ends;
      // Collects the byte offsets of character ends from back to front, so that a multi-byte
      // character is not cut in two. After the reversal ends[k] is the length of the first k
      // characters; "ab" gives 0, 1, 2.
      for (size_t end = line.size(); end > 0; end = PrevChar(line, end)) ends.push_back(end);
      ends.push_back(0);
      std::reverse(ends.begin(), ends.end());
      const int n = LongestFitting(static_cast<int>(ends.size()) - 1, [&](int k) {
        return width(line.substr(0, ends[static_cast<size_t>(k)]) + "...") <= limit;
      });
      line = line.substr(0, ends[static_cast<size_t>(n)]) + "...";
    }
  }
  long maxWidth = 0;
  std::vector<long> widths;
  for (const std::string& line : lines) {
    widths.push_back(width(line));
    maxWidth = std::max(maxWidth, widths.back());
  }
  const long total = lineHeight * static_cast<long>(lines.size());
  SIZE logical{static_cast<LONG>(maxWidth), static_cast<LONG>(total)};
  DPtoLP(&logical);

  // Only measures: nothing is drawn or logged. The rectangle keeps its top left corner and takes
  // the width of the widest line and the height of all lines.
  if (format & DT_CALCRECT) {
    POINT br{static_cast<LONG>(anchor.x + maxWidth), static_cast<LONG>(anchor.y + total)};
    DPtoLP(&br);
    rc->right = br.x;
    rc->bottom = br.y;
    return logical.cy;
  }

  // Logs the text as passed in, markers and line breaks included, because a replay calls this
  // method again and breaks the lines for its own device.
  impl_->Emit("drawtext", {box.left, box.top, box.right, box.bottom, static_cast<long>(format)}, input);
  long top = box.top;
  // Vertical placement applies to single lines; text of several lines starts at the top.
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER)
      top = box.top + (box.Height() - lineHeight) / 2;
    else if (format & DT_BOTTOM)
      top = box.bottom - lineHeight;
  }
  if (render_) {
    cairo_save(cr_);
    if (!(format & DT_NOCLIP)) {
      cairo_rectangle(cr_, box.left, box.top, box.Width(), box.Height());
      cairo_clip(cr_);
    }
    for (size_t i = 0; i < lines.size(); ++i) {
      long left = box.left;
      if (format & DT_CENTER)
        left = box.left + (limit - widths[i]) / 2;
      else if (format & DT_RIGHT)
        left = box.right - widths[i];
      // Rows are whole pixels apart, so all lines have the same spacing whatever the scale.
      const long y = top + lineHeight * static_cast<long>(i);
      if (st_.bkMode == OPAQUE && widths[i] > 0) {
        SetColor(cr_, st_.bkColor);
        cairo_rectangle(cr_, left, y, widths[i], lineHeight);
        cairo_fill(cr_);
      }
      SetColor(cr_, st_.textColor);
      impl_->ShowLine(left, y, lines[i], tab);
    }
    cairo_restore(cr_);
  }
  // For a line placed lower, the height returned reaches from the top of the rectangle to the
  // bottom of the text: a line of 16 centred in 40 starts at 12 and gives 28.
  if (format & (DT_VCENTER | DT_BOTTOM) && format & DT_SINGLELINE) {
    SIZE off{0, static_cast<LONG>(top - box.top + total)};
    DPtoLP(&off);
    return off.cy;
  }
  return logical.cy;
}

// ---- clipping -----------------------------------------------------------------------------------

void CDC::ApplyClip() {
  if (!cr_) return;
  // A cairo clip can only get smaller, so the old one is dropped by going back to the level saved
  // in Bind, and a fresh level is saved at once. A clip that the caller had set lies on the outer
  // level and stays in force.
  cairo_restore(cr_);
  cairo_save(cr_);
  if (!st_.clip) return;
  cairo_region_t* rg = st_.clip.get();
  cairo_new_path(cr_);
  // An empty region adds no rectangles, and clipping to the empty path then shuts out all drawing,
  // as it should; having no region at all was handled above.
  for (int i = 0; i < cairo_region_num_rectangles(rg); ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(rg, i, &r);
    cairo_rectangle(cr_, r.x, r.y, r.width, r.height);
  }
  cairo_clip(cr_);
}

// Takes over the reference to the region. Saved states share regions through it, which works
// because a region is replaced and not changed once it is in st_.
static std::shared_ptr<cairo_region_t> ShareRegion(cairo_region_t* r) {
  return std::shared_ptr<cairo_region_t>(r, [](cairo_region_t* p) { cairo_region_destroy(p); });
}

static int RegionType(cairo_region_t* r) {
  // No region means that the whole surface is open, which counts as one rectangle.
  if (!r) return SIMPLEREGION;
  int n = cairo_region_num_rectangles(r);
  return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

int CDC::SelectClipRgn(CRgn* rgn) { return SelectClipRgn(rgn, RGN_COPY); }

int CDC::SelectClipRgn(CRgn* rgn, int mode) {
  if (mode == RGN_COPY && !rgn) {
    // A null region with RGN_COPY removes the DC's clip; with any other mode it is an error.
    st_.clip.reset();
    ApplyClip();
    return SIMPLEREGION;
  }
  if (!rgn || !rgn->Raw()) return ERROR;
  if (mode == RGN_COPY) {
    // Copies the region, so the caller may change or delete its own afterwards. It is taken in
    // device pixels and does not pass through the mapping.
    st_.clip = ShareRegion(cairo_region_copy(rgn->Raw()));
    ApplyClip();
    return RegionType(st_.clip.get());
  }
  return ClipCombine(rgn->Raw(), mode);
}

// Combines the clip region with a device region; without a clip region
// the device surface stands for it.
int CDC::ClipCombine(cairo_region_t* rgn, int mode) {
  cairo_region_t* cur;
  if (st_.clip) {
    cur = cairo_region_copy(st_.clip.get());
  } else if (info_.widthPx > 0 && info_.heightPx > 0) {
    cairo_rectangle_int_t all{0, 0, info_.widthPx, info_.heightPx};
    cur = cairo_region_create_rectangle(&all);
  } else {
    cairo_rectangle_int_t all{-(1 << 22), -(1 << 22), 1 << 23, 1 << 23};  // within cairo's fixed-point range
    cur = cairo_region_create_rectangle(&all);
  }
  switch (mode) {
    case RGN_AND: cairo_region_intersect(cur, rgn); break;
    case RGN_OR: cairo_region_union(cur, rgn); break;
    case RGN_XOR: cairo_region_xor(cur, rgn); break;
    case RGN_DIFF: cairo_region_subtract(cur, rgn); break;
    // An unknown mode discards the working copy and leaves the clip as it was.
    default: cairo_region_destroy(cur); return ERROR;
  }
  // The region now belongs to st_.clip, which keeps `cur` valid for the type read below.
  st_.clip = ShareRegion(cur);
  ApplyClip();
  return RegionType(cur);
}

int CDC::IntersectClipRect(int l, int t, int r, int b) {
  CRect d = ToDevRect(l, t, r, b);
  // An empty box stays an empty region, so intersecting with it hides everything.
  cairo_rectangle_int_t rc{d.left, d.top, std::max(0, d.Width()), std::max(0, d.Height())};
  cairo_region_t* rg = cairo_region_create_rectangle(&rc);
  int type = ClipCombine(rg, RGN_AND);
  cairo_region_destroy(rg);
  return type;
}

int CDC::ExcludeClipRect(int l, int t, int r, int b) {
  CRect d = ToDevRect(l, t, r, b);
  cairo_rectangle_int_t rc{d.left, d.top, std::max(0, d.Width()), std::max(0, d.Height())};
  cairo_region_t* rg = cairo_region_create_rectangle(&rc);
  // On a DC without a clip region this creates one: the device surface less the box.
  int type = ClipCombine(rg, RGN_DIFF);
  cairo_region_destroy(rg);
  return type;
}

int CDC::GetClipBox(LPRECT rc) const {
  if (!rc) return ERROR;
  CRect d(0, 0, info_.widthPx, info_.heightPx);
  int type = SIMPLEREGION;
  if (st_.clip) {
    cairo_rectangle_int_t r;
    cairo_region_get_extents(st_.clip.get(), &r);
    d = CRect(r.x, r.y, r.x + r.width, r.y + r.height);
    // A region may reach beyond the surface; the box reported does not. The type still describes
    // the region itself.
    d &= CRect(0, 0, info_.widthPx, info_.heightPx);
    type = RegionType(st_.clip.get());
  }
  DPtoLP(&d);
  *rc = d;
  return type;
}

BOOL CDC::PtVisible(int x, int y) const {
  CPoint p = ToDev(x, y);
  // Tests the region in device pixels; without one, the point is visible if it lies on the
  // surface.
  if (st_.clip) return cairo_region_contains_point(st_.clip.get(), p.x, p.y);
  return p.x >= 0 && p.y >= 0 && p.x < info_.widthPx && p.y < info_.heightPx;
}

BOOL CDC::GetClipRgn(CRgn* rgn) const {
  if (!rgn || !st_.clip) return FALSE;
  // Passes a copy, so later changes to the caller's region do not reach the clip of the DC.
  rgn->Assign(cairo_region_copy(st_.clip.get()));
  return TRUE;
}

// ---- pixels, blits, icons ----------------------------------------------------------------------

COLORREF CDC::GetPixel(int x, int y) const {
  if (!cr_) return CLR_INVALID;
  cairo_surface_t* target = cairo_get_target(cr_);
  if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return CLR_INVALID;
  cairo_matrix_t m;
  cairo_get_matrix(cr_, &m);
  CPoint p = ToDev(x, y);
  // The DC's pixel coordinates are relative to the context's origin; its translation leads to the
  // pixel in the surface itself.
  const int px = static_cast<int>(p.x + m.x0), py = static_cast<int>(p.y + m.y0);
  if (px < 0 || py < 0 || px >= cairo_image_surface_get_width(target) || py >= cairo_image_surface_get_height(target))
    return CLR_INVALID;
  cairo_surface_flush(target);
  const unsigned char* data = cairo_image_surface_get_data(target);
  // Cairo stores a pixel as a 32-bit word with red above green above blue, and RGB puts them in
  // the opposite order of a COLORREF.
  const std::uint32_t v = reinterpret_cast<const std::uint32_t*>(data + py * cairo_image_surface_get_stride(target))[px];
  return RGB(static_cast<BYTE>(v >> 16), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v));
}

// Copies a piece of the surface, given in device pixels, into an image of its own. Drawing on the
// DC afterwards does not change it, which is what a log record needs.
SurfacePtr CDC::Snapshot(int x, int y, int w, int h) const {
  if (!cr_ || w <= 0 || h <= 0) return nullptr;
  SurfacePtr s = AdoptSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
  cairo_t* c = cairo_create(s.get());
  cairo_matrix_t m;
  cairo_get_matrix(cr_, &m);
  // Shifts the source so that pixel (x, y) of the DC, counted from the context's origin, falls on
  // the corner of the new image.
  cairo_set_source_surface(c, cairo_get_target(cr_), -x - m.x0, -y - m.y0);
  cairo_paint(c);
  cairo_destroy(c);
  return s;
}

// Stretches the part of `image` that is sw x sh pixels and starts at (sx, sy) over `dest`, given
// in device pixels. Painting covers the whole clip, so clipping to the destination is what keeps
// the rest of the image out.
void CDC::PaintImage(const CRect& dest, const SurfacePtr& image, int sw, int sh, int sx, int sy) {
  if (!render_ || !image || sw <= 0 || sh <= 0 || dest.IsRectEmpty()) return;
  cairo_save(cr_);
  cairo_rectangle(cr_, dest.left, dest.top, dest.Width(), dest.Height());
  cairo_clip(cr_);
  cairo_translate(cr_, dest.left, dest.top);
  cairo_scale(cr_, double(dest.Width()) / sw, double(dest.Height()) / sh);
  cairo_set_source_surface(cr_, image.get(), -sx, -sy);
  // The filter belongs to the source pattern, so it has to follow cairo_set_source_surface.
  // Enlarged pixels become even blocks and are not blended.
  cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
  cairo_paint(cr_);
  cairo_restore(cr_);
}

BOOL CDC::BitBlt(int x, int y, int w, int h, CDC* src, int xs, int ys, DWORD rop) {
  if (!src) return FALSE;
  // Works out the source size that covers as many pixels as the target area, so nothing is
  // stretched: 10 units at a target scale of 2 are 20 pixels, and 20 units of a source with scale
  // 1.
  CSize sz(w, h);
  LPtoDP(&sz);
  src->DPtoLP(&sz);
  return StretchBlt(x, y, w, h, src, xs, ys, sz.cx, sz.cy, rop);
}

BOOL CDC::StretchBlt(int x, int y, int w, int h, CDC* src, int xs, int ys, int ws, int hs, DWORD rop) {
  if (!cr_ || !src || !src->cr_ || rop != SRCCOPY) return FALSE;
  CRect d = ToDevRect(x, y, x + w, y + h);
  CRect s = src->ToDevRect(xs, ys, xs + ws, ys + hs);
  if (s.IsRectEmpty()) return FALSE;
  SurfacePtr shot;
  // The picture is copied only for the log, and before the blit changes anything, so the record is
  // right even if source and target are the same DC.
  if (log_) shot = src->Snapshot(s.left, s.top, s.Width(), s.Height());
  impl_->Emit("blit", {d.left, d.top, d.right, d.bottom, s.left, s.top, s.right, s.bottom, static_cast<long>(rop)}, {}, shot);
  if (!render_) return TRUE;
  cairo_matrix_t m;
  cairo_get_matrix(src->cr_, &m);
  // Holds a reference of its own while the surface is used, and gives back just that one.
  SurfacePtr source(cairo_surface_reference(cairo_get_target(src->cr_)), [](cairo_surface_t* p) { cairo_surface_destroy(p); });
  // The source rectangle counts from the origin of the source context, so its translation is added
  // to find the pixels in the surface.
  PaintImage(d, source, s.Width(), s.Height(), static_cast<int>(s.left + m.x0), static_cast<int>(s.top + m.y0));
  return TRUE;
}

// A size of 0 asks DrawIconEx for the icon's natural size.
BOOL CDC::DrawIcon(int x, int y, const CIcon& icon) { return DrawIconEx(x, y, icon, 0, 0, nullptr, DI_NORMAL); }

BOOL CDC::DrawIconEx(int x, int y, const CIcon& icon, int cx, int cy, CBrush* background, UINT) {
  if (!cr_ || icon.IsNull()) return FALSE;
  CSize natural = icon.GetSize();
  CPoint p = ToDev(x, y);
  // Icons are sized in device pixels.
  CRect d(p.x, p.y, p.x + (cx > 0 ? cx : natural.cx), p.y + (cy > 0 ? cy : natural.cy));
  impl_->Emit("icon", {d.left, d.top, d.right, d.bottom}, {}, icon.Surface());
  // Painted first, so that it shows through the transparent parts of the icon.
  if (background) FillDev(d, background->Log());
  PaintImage(d, icon.Surface(), natural.cx, natural.cy, 0, 0);
  return TRUE;
}

// ---- metafile replay ------------------------------------------------------------------------------

BOOL CDC::PlayMetaFile(const CMetaFile& mf) {
  if (!cr_) return FALSE;
  // The records change pens, clip and position freely; going back to this level at the end undoes
  // all of it.
  const int level = SaveDC();
  // Clips in the records are combined with this one, so a replay stays within what the target had
  // allowed.
  std::shared_ptr<cairo_region_t> initialClip = st_.clip;
  // Owns the objects selected during the replay. The state holds bare pointers to them, so they
  // must live until RestoreDC has put the earlier ones back.
  std::vector<std::unique_ptr<CGdiObject>> objects;
  // A number that is absent reads as 0, so a short record does not read past its end.
  auto arg = [](const DrawRecord& r, size_t i) -> int { return i < r.args.size() ? static_cast<int>(r.args[i]) : 0; };
  auto rect = [&](const DrawRecord& r, size_t i) { return CRect(arg(r, i), arg(r, i + 1), arg(r, i + 2), arg(r, i + 3)); };
  auto brushAt = [&](const DrawRecord& r, size_t i) {
    auto b = std::make_unique<CBrush>();
    LOGBRUSH lb{static_cast<UINT>(arg(r, i)), static_cast<COLORREF>(arg(r, i + 1)), static_cast<ULONG_PTR>(arg(r, i + 2))};
    b->CreateBrushIndirect(&lb);
    CBrush* raw = b.get();
    objects.push_back(std::move(b));
    return raw;
  };
  // Recorded coordinates were device pixels and are now passed as logical ones. The mapping of
  // this DC scales the picture, and if it logs too, the records are written anew in its own
  // pixels.
  for (const DrawRecord& r : mf.Records()) {
    const std::string& op = r.op;
    if (op == "pen") {
      auto p = std::make_unique<CPen>(arg(r, 0), arg(r, 1), static_cast<COLORREF>(arg(r, 2)));
      SelectObject(p.get());
      objects.push_back(std::move(p));
    } else if (op == "brush") {
      SelectObject(brushAt(r, 0));
    } else if (op == "font") {
      LOGFONT lf;
      lf.lfHeight = arg(r, 0);
      lf.lfWeight = arg(r, 1);
      lf.lfItalic = static_cast<BYTE>(arg(r, 2));
      lf.lfUnderline = static_cast<BYTE>(arg(r, 3));
      lf.lfStrikeOut = static_cast<BYTE>(arg(r, 4));
      lf.lfFaceName = r.text;
      auto f = std::make_unique<CFont>();
      f->CreateFontIndirect(&lf);
      SelectObject(f.get());
      objects.push_back(std::move(f));
    } else if (op == "textcolor") {
      SetTextColor(static_cast<COLORREF>(arg(r, 0)));
    } else if (op == "bk") {
      SetBkMode(arg(r, 0));
      SetBkColor(static_cast<COLORREF>(arg(r, 1)));
    } else if (op == "rop") {
      SetROP2(arg(r, 0));
    } else if (op == "clip") {
      if (arg(r, 0) == 0) {
        // A record of "no clip" goes back to the clip the target had before, not to none.
        st_.clip = initialClip;
      } else {
        cairo_region_t* rg = cairo_region_create();
        // Skips the leading 1 and takes four numbers at a time; an incomplete group at the end is
        // left out.
        for (size_t i = 1; i + 3 < r.args.size(); i += 4) {
          CRect d = ToDevRect(arg(r, i), arg(r, i + 1), arg(r, i + 2), arg(r, i + 3));
          cairo_rectangle_int_t rc{d.left, d.top, d.Width(), d.Height()};
          cairo_region_union_rectangle(rg, &rc);
        }
        if (initialClip) cairo_region_intersect(rg, initialClip.get());
        st_.clip = ShareRegion(rg);
      }
      ApplyClip();
    } else if (op == "line") {
      // LineTo starts from the current position, so that is set first.
      MoveTo(arg(r, 0), arg(r, 1));
      LineTo(arg(r, 2), arg(r, 3));
    } else if (op == "polyline" || op == "polygon") {
      const size_t first = op == "polygon" ? 1 : 0;
      std::vector<POINT> pts;
      for (size_t i = first; i + 1 < r.args.size(); i += 2) pts.push_back(POINT{arg(r, i), arg(r, i + 1)});
      if (op == "polygon") {
        // The mode is recorded with the polygon and holds for it alone.
        const int old = SetPolyFillMode(arg(r, 0));
        Polygon(pts.data(), static_cast<int>(pts.size()));
        SetPolyFillMode(old);
      } else {
        Polyline(pts.data(), static_cast<int>(pts.size()));
      }
    } else if (op == "rectangle") {
      Rectangle(arg(r, 0), arg(r, 1), arg(r, 2), arg(r, 3));
    } else if (op == "roundrect") {
      RoundRect(arg(r, 0), arg(r, 1), arg(r, 2), arg(r, 3), arg(r, 4), arg(r, 5));
    } else if (op == "ellipse") {
      Ellipse(arg(r, 0), arg(r, 1), arg(r, 2), arg(r, 3));
    } else if (op == "fillrect" || op == "framerect") {
      CRect rc = rect(r, 0);
      CBrush* b = brushAt(r, 4);
      if (op == "fillrect")
        FillRect(&rc, b);
      else
        FrameRect(&rc, b);
    } else if (op == "invertrect") {
      CRect rc = rect(r, 0);
      InvertRect(&rc);
    } else if (op == "focusrect") {
      CRect rc = rect(r, 0);
      DrawFocusRect(&rc);
    } else if (op == "patblt") {
      CRect rc = rect(r, 0);
      PatBlt(rc.left, rc.top, rc.Width(), rc.Height(), static_cast<DWORD>(arg(r, 4)));
    } else if (op == "fillrgn") {
      CRgn rg;
      rg.CreateRectRgn(0, 0, 0, 0);
      for (size_t i = 3; i + 3 < r.args.size(); i += 4) {
        CRgn piece;
        // FillRgn does not map regions, so the pieces are brought to device pixels here.
        CRect rc = ToDevRect(arg(r, i), arg(r, i + 1), arg(r, i + 2), arg(r, i + 3));
        piece.CreateRectRgnIndirect(&rc);
        rg.CombineRgn(&rg, &piece, RGN_OR);
      }
      FillRgn(&rg, brushAt(r, 0));
    } else if (op == "edge") {
      CRect rc = rect(r, 0);
      DrawEdge(&rc, static_cast<UINT>(arg(r, 4)), static_cast<UINT>(arg(r, 5)));
    } else if (op == "textout" || op == "exttextout") {
      // The point recorded is the final one. With TA_UPDATECP it would be ignored in favour of the
      // current position, which the log does not follow, so the flag is taken out.
      const UINT old = SetTextAlign(static_cast<UINT>(arg(r, 2)) & ~TA_UPDATECP);
      if (op == "textout") {
        TextOut(arg(r, 0), arg(r, 1), r.text);
      } else {
        CRect rc = rect(r, 4);
        ExtTextOut(arg(r, 0), arg(r, 1), static_cast<UINT>(arg(r, 3)), &rc, r.text);
      }
      SetTextAlign(old);
    } else if (op == "drawtext") {
      CRect rc = rect(r, 0);
      DrawText(r.text, &rc, static_cast<UINT>(arg(r, 4)));
    } else if (op == "icon" || op == "blit") {
      CRect d = ToDevRect(arg(r, 0), arg(r, 1), arg(r, 2), arg(r, 3));
      std::vector<long> args = {d.left, d.top, d.right, d.bottom};
      // Only the target rectangle is mapped anew; the numbers after the first four are passed on
      // as they were.
      args.insert(args.end(), r.args.begin() + std::min<size_t>(4, r.args.size()), r.args.end());
      // Logged directly and not through DrawIcon or StretchBlt, because the record holds the
      // picture itself and there is no icon or source DC to call them with.
      impl_->Emit(op, args, {}, r.image);
      if (r.image)
        PaintImage(d, r.image, cairo_image_surface_get_width(r.image.get()), cairo_image_surface_get_height(r.image.get()), 0, 0);
    }
  }
  // Must run while `objects` is still alive, as it replaces the pointers to them in the state.
  RestoreDC(level);
  return TRUE;
}

// Collects what text measurements on a DC depend on apart from the font: scale, resolution, kind
// of surface and the generation of the kept measurements.
CMeasuringState CMeasuringState::Of(CDC& dc) {
  CMeasuringState state;
  // Mapping a size of 10000 turns the scale into whole numbers with four decimal places: 1.25
  // comes out as 12500. The direction of the axes is lost, as sizes have no sign.
  state.scale = CSize(10000, 10000);
  dc.LPtoDP(&state.scale);
  state.dpiX = dc.GetDeviceCaps(LOGPIXELSX);
  state.dpiY = dc.GetDeviceCaps(LOGPIXELSY);
  cairo_t* cr = dc.GetCairo();
  // An unbound DC gets -1, which is none of cairo's surface types.
  state.target = cr != nullptr ? static_cast<int>(cairo_surface_get_type(cairo_get_target(cr))) : -1;
  state.generation = tk::draw::TextMeasurements::Instance().Generation();
  return state;
}

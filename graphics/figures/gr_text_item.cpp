/*
 * Inverts the word under the pointer while operand text is dragged over a text figure, and looks
 * up an operand's description texts. A drag step enters through SetConnector, which asks for the
 * drop kind and, for kDropText, calls the figure's own DrawTextMarker; by way of DrawMarkerSteps
 * this leads to FindDropPosition for the word and InvertTextLines for the pixels. m_markerRects
 * records what is inverted on the screen, and since a second inversion restores the pixels, list
 * and screen must change together. The word found stays readable through GetDropWord.
 */
#include "graphics/figures/gr_text_item.h"

#include "front/compiler_front.h"
#include "graphics/figures/gr_common.h"
#include "model/model_doc.h"

namespace {

// Measured width and height of one text line.
CSize Measure(CDC* dc, const std::string& text) { return dc->GetTextExtent(text); }

std::string AfterLastLineFeed(const std::string& text) {
  const std::size_t p = text.rfind('\n');
  return p == std::string::npos ? text : text.substr(p + 1);
}

using graphics_detail::EndsWith;

}  // namespace

CGrTextItem::CGrTextItem(int x, int y) : CGrObj(x, y) {}

CGrTextItem::~CGrTextItem() = default;

void CGrTextItem::SetConnector(int x, int y, BOOL show, DWORD effect, IGrView* view, int format) {
  // The old arrows are invalidated before SetConnectorState changes the kind, because
  // GetConnectorRect answers by the current kind.
  if (m_connectorKind != kDropNone && m_connectorKind != kDropText) InvalidateConnector(view);
  const bool markerShown = m_connectorKind == kDropText;
  // Without a DC of the window the view's paint draws the marker.
  std::unique_ptr<CDC> dc = view ? view->CreateClientDC() : nullptr;
  CGrDrawInfo* info = view ? view->GetGrDrawInfo() : nullptr;
  if (show) {
    const int kind = GetConnectorKindAt(x, y, format, effect);
    SetConnectorState(kind, effect);
    if (kind == kDropText) {
      const CPoint point(x, y);
      if (point != m_lastDropPoint) {
        // Stored before drawing: when the marker is left to the next paint, DrawConnector takes
        // the point from here.
        m_lastDropPoint = point;
        if (dc && info) {
          CGrPushDC push(*info, dc.get());
          DrawTextMarker(dc.get(), info, x, y, m_markerRects);
        } else {
          InvalidateText(view);
        }
      }
    } else {
      if (dc && info) EraseTextMarker(dc.get(), info, m_markerRects);
      else if (markerShown) InvalidateText(view);
      InvalidateConnector(view);
    }
  } else {
    if (markerShown) {
      if (dc && info) EraseTextMarker(dc.get(), info, m_markerRects);
      else InvalidateText(view);
    }
    SetConnectorState(kDropNone, 0);
  }
}

void CGrTextItem::InvalidateText(IGrView* view) const {
  CRect rect;
  if (view && GetRect(rect)) view->InvalidateLogical(rect, true);
}

void CGrTextItem::GetConnectorRect(CRect& rect) const {
  if (m_connectorKind == kDropNone || m_connectorKind == kDropText) {
    rect = CRect(0, 0, 0, 0);
    return;
  }
  CGrObj::GetConnectorRect(rect);
}

void CGrTextItem::DrawConnector(CDC* dc, CGrDrawInfo* info) {
  if (m_connectorKind == kDropText) {
    // Forgotten without inverting them back, so that InvertTextLines takes its empty-list branch
    // and inverts the word in the newly painted text.
    m_markerRects.clear();
    DrawTextMarker(dc, info, m_lastDropPoint.x, m_lastDropPoint.y, m_markerRects);
    return;
  }
  if (m_connectorKind < kDropAbove || m_connectorKind > kDropBelow) return;
  if (m_connectorKind == kDropOnto) DrawSelectionFrame(dc, info);
  const CPoint l = GetConnectorLeftPoint();
  const CPoint r = GetConnectorRightPoint();
  DrawDropArrowRight(dc, info, l.x - 1, l.y);
  DrawDropArrowLeft(dc, info, r.x + 1, r.y);
  if (m_connectorKind != kDropOnto) {
    CPen* old = dc->SelectObject(info->GetPen(kPenDropTarget));
    dc->MoveTo(l.x, l.y);
    dc->LineTo(r.x, r.y);
    dc->SelectObject(old);
  }
}

void CGrTextItem::EraseTextMarker(CDC* dc, CGrDrawInfo*, std::vector<CRect>& rects) {
  CDCStateGuard keep(*dc);
  // A rectangle leaves the list once it is inverted back, so a second call finds nothing and
  // cannot invert the word again.
  while (!rects.empty()) {
    dc->InvertRect(&rects.front());
    rects.erase(rects.begin());
  }
}

void CGrTextItem::DrawMarkerSteps(CDC* dc, CGrDrawInfo*, const CRect& area, const std::string& text, CFont* font,
                                  int x, int y, std::vector<CRect>& rects) {
  CDCStateGuard keep(*dc);
  // Must precede FindDropPosition, which measures with whatever font the DC holds.
  if (font) dc->SelectObject(font);
  const std::string before = FindDropPosition(text, area.left, area.top, x, y, dc);
  CPoint origin(area.left, area.top);
  if (!before.empty()) {
    if (before.find('\n') == std::string::npos) {
      origin.x += Measure(dc, before).cx;
    } else {
      // With before = "AB\r\nCD " the word starts the width of "CD " to the right and one text
      // height down.
      origin.x += Measure(dc, AfterLastLineFeed(before)).cx;
      origin.y += CountOccurrences(before, "\r\n") * Measure(dc, before).cy;
    }
  }
  int position = 0;
  const std::string& word = GetDropWord(position);
  InvertTextLines(word, origin.x, origin.y, dc, rects);
}

std::string CGrTextItem::FindDropPosition(const std::string& text, int x0, int y0, int x, int y, CDC* dc) {
  CPoint lineOrigin(x0, y0);
  std::string before;
  std::string word = text;
  int position = 0;
  // One entry more than there are characters: entry i is the byte offset where the first i
  // characters end. Positions count characters, while substr cuts bytes.
  const auto offsets = grtext::CharOffsets(text);
  const int count = static_cast<int>(offsets.size()) - 1;
  bool found = false;
  for (int i = 1; i <= count && !found; ++i) {
    const std::string prefix = text.substr(0, offsets[static_cast<std::size_t>(i)]);
    const CSize size = Measure(dc, AfterLastLineFeed(prefix));
    const CRect cell(lineOrigin.x, lineOrigin.y, lineOrigin.x + size.cx, lineOrigin.y + size.cy);
    std::string lineTail = prefix;
    if (cell.PtInRect(CPoint(x, y))) {
      // A blank under the pointer is a word of its own: in "A BC" it is hit at i = 2, giving
      // position 1, before "A" and word " ".
      if (EndsWith(prefix, " ")) {
        position = i - 1;
        before = grtext::Left(prefix, i - 1);
        word = " ";
        found = true;
      } else if (!EndsWith(prefix, "\r")) {
        // Otherwise the word runs from behind the last blank to the next one. In "A BC" with the
        // pointer on B, i is 3, position 2, before "A " and the word grows from "B" to "BC".
        const std::size_t blank = prefix.rfind(' ');
        const std::size_t start = blank == std::string::npos ? 0 : blank + 1;
        position = blank == std::string::npos ? 0 : grtext::CharCount(prefix.substr(0, blank + 1));
        before = prefix.substr(0, start);
        word = prefix.substr(start);
        // A line break right after the blank belongs to the text before the word, else the marker
        // would start on the line above.
        if (word.rfind("\r\n", 0) == 0) {
          const std::size_t keep = word.find_first_not_of(" \t\r\n");
          word = keep == std::string::npos ? std::string() : word.substr(keep);
          before += "\r\n";
        }
        const std::size_t rest = prefix.size();
        const std::size_t next = text.find(' ', rest);
        word += text.substr(rest, next == std::string::npos ? std::string::npos : next - rest);
        found = true;
        lineTail = word;
      }
    }
    if (EndsWith(lineTail, "\r\n")) lineOrigin.y += Measure(dc, lineTail).cy;
  }
  // With no character under the point the whole text becomes the word, and a drop position of 0 is
  // stored.
  if (!found) {
    word = text;
    position = 0;
    before.clear();
  }
  // Into the unwrapped text: every inserted line break is "\r\n".
  const std::string upTo = grtext::Left(text, position + 1);
  int lineFeeds = 0;
  for (char c : upTo)
    if (c == '\n') ++lineFeeds;
  // In "A\r\nB C" the C is character 5; one line feed up to there takes off 2, which gives 3, its
  // place in "AB C".
  position -= 2 * lineFeeds;
  SetDropWord(word, position);
  return before;
}

void CGrTextItem::InvertTextLines(const std::string& word, int x, int y, CDC* dc, std::vector<CRect>& rects) {
  std::vector<CRect> fresh;
  std::size_t start = 0;
  int top = y;
  LONG lineHeight = 0;
  while (true) {
    const std::size_t end = word.find("\r\n", start);
    const std::string line = word.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const CSize size = Measure(dc, line);
    if (lineHeight == 0) lineHeight = size.cy;
    CRect r = end == std::string::npos && size.cx == 0 ? CRect(x, top, x, top) : CRect(x, top, x + size.cx, top + size.cy);
    r.NormalizeRect();
    fresh.push_back(r);
    if (end == std::string::npos) break;
    start = end + 2;
    top += lineHeight;
  }
  if (rects.empty()) {
    for (const CRect& r : fresh) dc->InvertRect(&r);
    rects = std::move(fresh);
    return;
  }
  // Comparing the first rectangle is enough to tell that the pointer is still on the same word;
  // then nothing is inverted. For another word the old rectangles are restored before the new ones
  // are inverted.
  if (!(fresh.front() == rects.front())) {
    for (const CRect& r : rects) dc->InvertRect(&r);
    for (const CRect& r : fresh) dc->InvertRect(&r);
    rects = std::move(fresh);
  }
}

int CGrTextItem::CountOccurrences(const std::string& text, const std::string& part) {
  // An empty part would be found without moving the search on, so the loop would not end.
  if (part.empty()) return 0;
  int count = 0;
  std::size_t from = 0;
  while (from < text.size()) {
    const std::size_t at = text.find(part, from);
    if (at == std::string::npos) break;
    ++count;
    from = at + part.size();
  }
  return count;
}

BOOL CGrTextItem::GetOperandDescription(CModelDoc* doc, const std::string& operand, std::string& first,
                                        std::string& second, std::string& third, std::string& fourth,
                                        const IGrView* view) {
  CCompiler* compiler = doc ? doc->Services().CompileFront().GetCompiler() : nullptr;
  if (!compiler) return FALSE;
  const int mode = view && view->GetErrorBarTab() == 2 ? 0 : 2;
  CSignalDesc desc;
  // Any result but 0 returns before the four texts are written, so they keep the caller's values.
  if (compiler->GetSignalListDesc(operand, mode, desc) != 0) return FALSE;
  first = desc.absolute;
  second = desc.symbolic;
  third = desc.dataType;
  fourth = desc.comment;
  return TRUE;
}

// Shared by the figure tests: a drawing information with fixed test
// colours and the DejaVu fonts (fontconfig sees only those, so text
// metrics are the same on every machine), a view double, and DCs mapped
// to chart units (0.1 mm, y down).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "graphics/figures/gr_draw_info.h"
#include "graphics/figures/gr_obj.h"
#include "platform/draw/targets.h"

namespace figtest {

// Test colours, one distinct value per setting.
COLORREF TestColor(int index);
// Test widths of the lines: normal 5, sensitive 10, inactive 5, active 12, KOP 5.
LONG TestWidth(int index);

class CTestDrawInfo : public CGrDrawInfo {
 public:
  CTestDrawInfo();
  CDC* GetDC() const override { return m_dc; }
  void PushDC(CDC* dc) override;
  void PopDC() override;
  COLORREF GetColor(int index) const override;
  LONG GetWidth(int index) const override { return TestWidth(index); }
  CPen* GetPen(int index) const override { return m_pens.at(static_cast<std::size_t>(index)).get(); }
  CBrush* GetBrush(int index) const override { return m_brushes.at(static_cast<std::size_t>(index)).get(); }
  CFont* GetFont(int index) const override { return m_fonts.at(static_cast<std::size_t>(index)).get(); }
  const LOGFONT& GetLogFont(int index) const override { return m_logFonts.at(static_cast<std::size_t>(index)); }
  const CRect& GetDrawRect() const override { return m_drawRect; }
  BOOL IsActive() const override { return m_active; }
  BOOL GetShowSymbols() const override { return showSymbols; }
  BOOL GetShowOperandList() const override { return showOperandList; }
  BOOL GetShowCrossReferences() const override { return showCrossReferences; }
  LONG GetDefaultAdjustment() const override { return defaultAdjustment; }
  LONG GetActListChars() const override { return actListChars; }
  LONG GetOperandChars() const override { return operandChars; }
  LONG GetOperandMaxLines() const override { return operandMaxLines; }
  LONG GetActListTextWidth() const override { return m_actListTextWidth; }
  LONG GetActLineHeight() const override { return m_actLineHeight; }
  LONG GetOperandTextWidth() const override { return m_operandTextWidth; }
  LONG GetOperandLineHeight() const override { return m_operandLineHeight; }
  std::string LoadText(unsigned id) const override;

  using CGrDrawInfo::GetColor;
  using CGrDrawInfo::GetFont;
  using CGrDrawInfo::GetWidth;

  void SetDrawRect(const CRect& rect) { m_drawRect = rect; }
  // Inactive: the selection brush and pen and the focus pen of the inactive view.
  void SetActive(BOOL active);
  void SetView(IGrView* view) { SetGrView(view); }
  // Resource texts the double answers (others: missing).
  void SetText(unsigned id, const std::string& text);
  int PushDepth() const { return static_cast<int>(m_stack.size()); }

  BOOL showSymbols = TRUE;
  BOOL showOperandList = TRUE;
  BOOL showCrossReferences = TRUE;
  LONG defaultAdjustment = 1;
  LONG actListChars = 24;
  LONG operandChars = 10;
  LONG operandMaxLines = 0;

 private:
  std::vector<std::unique_ptr<CPen>> m_pens;
  std::vector<std::unique_ptr<CBrush>> m_brushes;
  std::vector<std::unique_ptr<CFont>> m_fonts;
  std::vector<LOGFONT> m_logFonts;
  std::vector<std::pair<unsigned, std::string>> m_texts;
  CRect m_drawRect{-100000, -100000, 100000, 100000};
  CDC* m_dc = nullptr;
  std::vector<CDC*> m_stack;
  BOOL m_active = TRUE;
  LONG m_actListTextWidth = 0;
  LONG m_actLineHeight = 0;
  LONG m_operandTextWidth = 0;
  LONG m_operandLineHeight = 0;
};

// Records what a figure asks of its view.
class CTestView : public IGrView {
 public:
  explicit CTestView(CTestDrawInfo* info) : m_info(info) {}
  int GetZoomPercent() const override { return m_zoom; }
  bool BeginTextEdit(const CRect& rect, const std::string& text, const LOGFONT& font, DWORD style, int maxChars,
                     bool hasBackground, COLORREF background) override;
  void InvalidateLogical(const CRect& rect, bool erase) override { invalidated.push_back(rect); }
  CModelDoc* GetModelDocument() const override { return nullptr; }
  std::unique_ptr<CDC> CreateClientDC() override;
  CGrDrawInfo* GetGrDrawInfo() override { return m_info; }
  // A command that notes its target and edit kind in `commands`.
  std::unique_ptr<ITqCommand> CreateTextEditCommand(CLObject* target, int editKind) override;
  // A command that notes its target, fields and parameter in `parts`.
  std::unique_ptr<ITqCommand> CreatePartEditCommand(CLObject* target, int fields, int param) override;
  // Notes the object and part in `moves`; a command for the object.
  std::unique_ptr<ITqCommand> EditObjectPart(CLObject* object, int part) override;
  // Notes the change in `replaced`.
  bool ReplacePartText(CLObject* target, int fields, int param, const std::string& text) override {
    replaced.push_back(Replaced{Part{target, fields, param}, text});
    return true;
  }

  struct Edit {
    CRect rect;
    std::string text;
    int maxChars = 0;
    DWORD style = 0;
  };
  std::vector<CRect> invalidated;
  std::vector<Edit> edits;
  std::vector<std::pair<CLObject*, int>> commands;
  struct Part {
    CLObject* target;
    int fields;
    int param;
    bool operator==(const Part&) const = default;
  };
  std::vector<Part> parts;
  std::vector<std::pair<CLObject*, int>> moves;
  struct Replaced {
    Part part;
    std::string text;
    bool operator==(const Replaced&) const = default;
  };
  std::vector<Replaced> replaced;
  bool acceptEdit = true;
  int m_zoom = 100;
  // What each client DC handed out recorded, when it was given back.
  std::vector<std::string> clientLogs;

 private:
  CTestDrawInfo* m_info;
};

// A figure with a rectangle for content, optional hit rectangles and a
// model object; it notes its name in `drawn` each time it draws.
class CTestFigure : public CGrObj {
 public:
  CTestFigure(int left, int top, int width, int height, int layer = 2, std::string name = {});
  CLObject* GetModelObject() const override { return model; }
  int GetHitRects(std::vector<CRect>& rects) const override;
  void DrawContent(CDC* dc, CGrDrawInfo* info) override;

  std::string name;
  CLObject* model = nullptr;
  bool ownHits = false;  // use `hits` instead of the figure's rectangle
  std::vector<CRect> hits;
  std::vector<std::string>* drawn = nullptr;
};

// Maps a DC to chart units: 0.1 mm a unit at the zoom, y down.
void MapChartUnits(CDC& dc, int zoom = 100);
// A recording DC at 96 dpi mapped to chart units.
std::unique_ptr<CRecordingDC> ChartRecorder(int zoom = 100);

// The records of a log from the first one whose op is `from` on, as text lines.
std::vector<std::string> Ops(const CRecordingDC& dc);

}  // namespace figtest

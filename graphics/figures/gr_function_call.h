// A block call of the permanent instructions: a header with the label and
// the callee, and one table row per actual parameter.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "graphics/figures/table_text.h"
#include "graphics/figures/gr_text_item.h"

class CFunctionCall;

class CGrFunctionCall : public CGrTextItem {
 public:
  CGrFunctionCall(CFunctionCall* call, int x, int y, CGrDrawInfo* info);
  ~CGrFunctionCall() override;

  int AddStatusRequests(CStatusReqContext* requests) override;
  BOOL GetRect(CRect& rect) const override;
  CLObject* GetModelObject() const override;
  // Inside a permanent list: the operation before and after this one.
  CLObject* GetUpLink() const override;
  CLObject* GetDownLink() const override;
  std::unique_ptr<ITqCommand> BeginInPlaceEdit(int kind, IGrView* view, CDC* dc, CGrDrawInfo* info, int x,
                                               int y) override;
  BOOL IsEditablePointAt(CDC* dc, CGrDrawInfo* info, int x, int y) override;
  int GetConnectorKindAt(int x, int y, int format, DWORD effect) override;
  int GetTextIndexAt(int x, int y) override;
  BOOL ReplaceTextAt(const std::string& text, int x, int y, IGrView* view) override;
  int GetActivePart() const override { return m_activePart; }
  void SetActivePart(int index) override { m_activePart = index; }
  std::unique_ptr<ITqCommand> BeginDefaultEdit(IGrView* view, CDC* dc, CGrDrawInfo* info, int request) override;
  int GetFigureKind() const override { return kFigCall; }
  void GetToolTipText(std::string& text, CModelDoc* doc, int x, int y) override;
  void PrepareDC(CDC* dc, CGrDrawInfo* info) override;
  void DrawContent(CDC* dc, CGrDrawInfo* info) override;
  void DrawTextMarker(CDC* dc, CGrDrawInfo* info, int x, int y, std::vector<CRect>& rects) override;

  // The callee in the form the symbolic-display flag selects.
  std::string GetCalleeText(const CGrDrawInfo* info) const;
  // The label and the callee's area.
  CRect GetLabelRect() const;
  CRect GetNameRect() const;
  // A parameter's value cell (0-based parameter).
  CRect GetValueCell(int param);
  int GetHeaderHeight() const { return m_headerHeight; }
  int GetLabelWidth() const { return m_labelWidth; }
  const CTableText& GetTable() const { return m_table; }

  class CGrFuncCallTtp : public CTableTextProvider {
   public:
    CGrFuncCallTtp(CGrFunctionCall* figure, CFunctionCall* call) : m_figure(figure), m_call(call) {}
    void GetCellText(int column, int row, std::string& text, BOOL& valid, CGrDrawInfo* info) override;
    void GetOrigin(CPoint& origin) override;
    UINT GetColumnFormat(int column) override { return 0; }

   private:
    CGrFunctionCall* m_figure;
    CFunctionCall* m_call;
  };

 private:
  int ParamCount() const;
  // The parameter whose value cell holds the point; -1 for none.
  int ParamAt(int x, int y);
  // Opens the editor of part 0 (the callee) or of parameter n - 1 (part
  // n); the change command, else none.
  std::unique_ptr<ITqCommand> OpenPart(int part, IGrView* view, CGrDrawInfo* info);

  CFunctionCall* m_call;
  CGrFuncCallTtp m_ttp;
  CTableText m_table;
  int m_headerHeight = 56;
  int m_labelWidth = 0;
  int m_activePart = -1;
  std::string m_label;
  CGrDrawInfo* m_info;
};

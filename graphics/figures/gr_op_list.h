// A permanent instruction list (before or after the chains): its
// conditions and block calls one below the other, numbered in a column at
// the left; in the permanent-instructions view with a frame and a title.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/figures/gr_list.h"

class COpList;

class CGrOpList : public CGrContainer {
 public:
  // Makes the figure of a condition of the list at (x, y); the condition
  // figures live in their own files.
  using ConditionFigureMaker = std::function<std::unique_ptr<CGrObj>(CLObject* condition, int x, int y,
                                                                     CGrDrawInfo* info)>;

  // `frame`: the list is shown in the permanent-instructions view. Without
  // a maker a condition in the list throws CNotBuiltError.
  CGrOpList(COpList* list, int x, int y, CGrDrawInfo* info, BOOL frame,
            ConditionFigureMaker conditions = nullptr);
  ~CGrOpList() override;

  CLObject* GetModelObject() const override;
  CLObject* GetUpLink() const override;
  CLObject* GetDownLink() const override;
  int GetConnectorKindAt(int x, int y, int format, DWORD effect) override;
  CPoint GetConnectorLeftPoint() const override;
  CPoint GetConnectorRightPoint() const override;
  void DrawConnector(CDC* dc, CGrDrawInfo* info) override;
  void Offset(int dx, int dy) override;
  void DrawFocusFrame(CDC* dc, CGrDrawInfo* info, const CRect& rect) override;
  void DrawSelectionFrame(CDC* dc, CGrDrawInfo* info) override;
  BOOL IsBackgroundAt(CDC* dc, CGrDrawInfo* info, int x, int y) override { return TRUE; }
  void EraseBackground(CDC* dc, CGrDrawInfo* info) override {}
  int GetFigureKind() const override { return kFigOpList; }
  void PrepareDC(CDC* dc, CGrDrawInfo* info) override;
  void DrawContent(CDC* dc, CGrDrawInfo* info) override;

  // Where the arrow keys lead from a child: the operation before (after)
  // it; from the first (last) one what leads on from the list.
  CLObject* GetChildUpLink(const CGrObj* child) const;
  CLObject* GetChildDownLink(const CGrObj* child) const;

  BOOL HasFrame() const { return m_frame; }
  int GetNumberWidth() const { return m_numberWidth; }
  int GetTitleHeight() const { return m_titleHeight; }
  const std::string& GetTitle() const { return m_title; }
  // The operations' figures, in list order.
  const std::vector<CGrObj*>& GetOperations() const { return m_operations; }
  // The drop marker's line: its y and its two ends.
  int GetMarkerY() const { return m_marker.y; }

 private:
  CLObject* LeadOnUp() const;
  CLObject* LeadOnDown() const;

  COpList* m_list;
  BOOL m_frame;
  int m_numberWidth = 0;
  int m_titleHeight = 0;
  std::string m_title;
  std::vector<std::unique_ptr<CGrObj>> m_owned;  // the operations' figures
  std::vector<CGrObj*> m_operations;
  CPoint m_marker;  // left end of the drop marker's line
  int m_markerRight = 0;
};

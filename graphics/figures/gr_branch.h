// Branch figures: begins and ends of alternative (single line) and
// simultaneous (double line) branches. The layout cuts a branch across
// several columns into pieces, one per column: Left for the first, Mid for
// the inner ones, Right for the last; each shows the same branch node.
#pragma once

#include "graphics/figures/gr_obj.h"

// The un-cut figures: bases of the pieces; they draw nothing themselves.
class CGrBranch : public CGrNodeObj {
 public:
  enum class Kind { AltBegin, AltEnd, SimBegin, SimEnd };
  enum class Piece { None, Left, Mid, Right };

  CGrBranch(Kind kind, Piece piece, CNode* node, int left, int top, CGrDrawInfo* info);

  int GetFigureKind() const override;
  CLObject* GetUpLink() const override;
  CLObject* GetDownLink() const override;
  // The lines that leave steps (alternative begins, simultaneous ends) take
  // the branch-line pen; the others keep the node preparation.
  void PrepareDC(CDC* dc, CGrDrawInfo* info) override;

  // Pieces only.
  void DrawFocusFrame(CDC* dc, CGrDrawInfo* info, const CRect& rect) override;
  int GetConnectorKindAt(int x, int y, int format, DWORD effect) override;
  CPoint GetConnectorRightPoint() const override;
  CPoint GetConnectorLeftPoint() const override;
  void DrawContent(CDC* dc, CGrDrawInfo* info) override;
  int GetHitRects(std::vector<CRect>& rects) const override;
  void EraseBackground(CDC* dc, CGrDrawInfo* info) override;
  CPoint GetBottomCenter() const override;

  Kind GetKind() const { return m_kind; }
  Piece GetPiece() const { return m_piece; }
  bool IsBegin() const { return m_kind == Kind::AltBegin || m_kind == Kind::SimBegin; }
  bool IsSimultaneous() const { return m_kind == Kind::SimBegin || m_kind == Kind::SimEnd; }

 private:
  // The y of the middle between the lines.
  int CenterY() const;

  Kind m_kind;
  Piece m_piece;
};

// The classes by name, as the layout builders make them.
class CGrAltBegin : public CGrBranch {
 public:
  CGrAltBegin(CNode* node, int left, int top, CGrDrawInfo* info, Piece piece = Piece::None)
      : CGrBranch(Kind::AltBegin, piece, node, left, top, info) {}
};
class CGrAltEnd : public CGrBranch {
 public:
  CGrAltEnd(CNode* node, int left, int top, CGrDrawInfo* info, Piece piece = Piece::None)
      : CGrBranch(Kind::AltEnd, piece, node, left, top, info) {}
};
class CGrSimBegin : public CGrBranch {
 public:
  CGrSimBegin(CNode* node, int left, int top, CGrDrawInfo* info, Piece piece = Piece::None)
      : CGrBranch(Kind::SimBegin, piece, node, left, top, info) {}
};
class CGrSimEnd : public CGrBranch {
 public:
  CGrSimEnd(CNode* node, int left, int top, CGrDrawInfo* info, Piece piece = Piece::None)
      : CGrBranch(Kind::SimEnd, piece, node, left, top, info) {}
};

// The jump arrow with its target, the jump destination, and the chain end.
#pragma once

#include <string>

#include "graphics/figures/gr_obj.h"

class CJump;
class CDestOfJump;

class CGrJump : public CGrNodeObj {
 public:
  CGrJump(CNode* jump, int left, int top, CGrDrawInfo* info);

  // The jump's destination; nothing to the right.
  CLObject* GetDownLink() const override;
  CLObject* GetRightLink() const override { return nullptr; }
  std::unique_ptr<ITqCommand> BeginInPlaceEdit(int kind, IGrView* view, CDC* dc, CGrDrawInfo* info, int x,
                                               int y) override;
  int GetFigureKind() const override { return kFigJump; }
  void GetToolTipText(std::string& text, CModelDoc* doc, int x, int y) override;
  void PrepareDC(CDC* dc, CGrDrawInfo* info) override;
  void DrawContent(CDC* dc, CGrDrawInfo* info) override;

  // The rectangle of the target text, measured in Font_Stepnumber.
  void GetTargetRect(CDC* dc, CGrDrawInfo* info, CRect& rect);
  // Opens the editor of the target number; true when it opened.
  bool EditTarget(IGrView* view, CDC* dc, CGrDrawInfo* info, int kind);
  std::unique_ptr<ITqCommand> BeginTargetEdit(IGrView* view, CDC* dc, CGrDrawInfo* info, int kind);
  // "S ???" without a target, else the target's step number text.
  std::string TargetText(const CGrDrawInfo* info) const;

 private:
  CJump* Jump() const;
};

class CGrDestOfJump : public CGrNodeObj {
 public:
  CGrDestOfJump(CNode* destination, int left, int top, CGrDrawInfo* info);
  int GetFigureKind() const override { return kFigJump; }
  void GetToolTipText(std::string& text, CModelDoc* doc, int x, int y) override;
  void PrepareDC(CDC* dc, CGrDrawInfo* info) override;
  void DrawContent(CDC* dc, CGrDrawInfo* info) override;

 private:
  CJump* JumpHere() const;
};

class CGrPitTransition : public CGrNodeObj {
 public:
  CGrPitTransition(CNode* end, int left, int top, CGrDrawInfo* info);
  int GetFigureKind() const override { return kFigChainEnd; }
  void DrawContent(CDC* dc, CGrDrawInfo* info) override;
};

// The standard height of jumps: 80.
int GetJumpHeight();

// Comment figures: a framed sheet with a shadow that shows the block
// comment or a step comment, 1652 wide and as high as its wrapped text
// (at least 150). Comments break their lines after a blank or a hyphen
// (gr_comment_text.h), not as the other text figures do.
#pragma once

#include <memory>
#include <string>

#include "graphics/figures/gr_obj.h"

class CComment;
class CBlockComment;
class CStep;
class CStepComment;

class CGrComment : public CGrObj {
 public:
  static constexpr int kWidth = 1652;
  static constexpr int kTextWidth = 1600;
  static constexpr int kMinHeight = 150;

  // Wraps and measures the text the comment shows.
  CGrComment(CComment* comment, int x, int y, CGrDrawInfo* info);
  ~CGrComment() override;

  CLObject* GetModelObject() const override;
  std::unique_ptr<ITqCommand> BeginInPlaceEdit(int kind, IGrView* view, CDC* dc, CGrDrawInfo* info, int x,
                                               int y) override;
  BOOL IsEditablePointAt(CDC* dc, CGrDrawInfo* info, int x, int y) override;
  std::unique_ptr<ITqCommand> BeginDefaultEdit(IGrView* view, CDC* dc, CGrDrawInfo* info, int request) override;
  void DrawContent(CDC* dc, CGrDrawInfo* info) override;

  // Opens the view's editor over the text area; the change command that
  // completes the edit.
  virtual std::unique_ptr<ITqCommand> OpenEditor(IGrView* view, CDC* dc, CGrDrawInfo* info);

  // The text shown, before wrapping.
  virtual std::string GetShownText() const;
  // The text shown, wrapped to the text width.
  const std::string& GetWrappedText() const { return m_wrapped; }
  // Where the text stands: the figure shrunk by 26 and moved by (8, 8).
  CRect GetTextArea() const;

 protected:
  // Without `measure` the kind measures once its text is known.
  CGrComment(CComment* comment, int x, int y, CGrDrawInfo* info, bool measure);
  // Wraps and measures; sets the size.
  void Measure(CGrDrawInfo* info);
  // Opens the view's editor over the text area with the shown text; the
  // change command of the target's fields.
  std::unique_ptr<ITqCommand> OpenEditorFor(IGrView* view, CGrDrawInfo* info, CLObject* target, int fields);

  CComment* m_comment;
  std::string m_wrapped;
};

// A step's comment: shows the part before "@".
class CGrStepComment : public CGrComment {
 public:
  CGrStepComment(CStepComment* comment, int x, int y, CGrDrawInfo* info);

  std::unique_ptr<ITqCommand> OpenEditor(IGrView* view, CDC* dc, CGrDrawInfo* info) override;
  std::unique_ptr<ITqCommand> EditProperties(CModelDoc* doc, IGrView* view) override;
  CLObject* GetUpLink() const override;
  CLObject* GetDownLink() const override;
  CLObject* GetLeftLink() const override;
  CLObject* GetRightLink() const override;
  int GetFigureKind() const override { return kFigStepComment; }
  std::string GetShownText() const override;

 private:
  CStep* GetStep() const;
};

// The block's comment.
class CGrBlockComment : public CGrComment {
 public:
  CGrBlockComment(CBlockComment* comment, int x, int y, CGrDrawInfo* info);

  std::unique_ptr<ITqCommand> OpenEditor(IGrView* view, CDC* dc, CGrDrawInfo* info) override;
  std::unique_ptr<ITqCommand> EditProperties(CModelDoc* doc, IGrView* view) override;
  int GetFigureKind() const override { return kFigBlockComment; }
};

// The text a search starts with, picked from the object the user points
// at in a chart view: the selected characters or the word at the caret of
// the open in-place editor, else the single operand of an action or the
// operand selected in a condition's control. The local cross reference
// picks the operand at the caret instead of the word.
#pragma once

#include <string>

#include "model/visitor.h"

class CLObject;
class CStringTokenizer;
class IXRefInfoView;

class CSearchReplVisitor : public CEmptyModelVisitor {
 public:
  // With `select` the word found at the caret is selected in the editor.
  CSearchReplVisitor(IXRefInfoView& view, bool select);

  void VisitActItem(CActItem* item) override;
  void VisitActList(CActList* list) override;
  void VisitBlockComment(CBlockComment* comment) override;
  void VisitStepComment(CStepComment* comment) override;
  void VisitFunctionCall(CFunctionCall* call) override;
  void VisitKop(CKop* kop) override;
  void VisitPermanentKop(CPermanentKop* kop) override;
  void VisitStep(CStep* step) override;
  void VisitTransition(CTransition* trans) override;

  // The text to search for; empty when nothing was picked.
  const std::string& GetPickedText() const { return m_picked; }

 protected:
  // The word at the open editor's caret (its selected characters when it
  // has a selection) into `text`; nothing while no editor is open.
  virtual void GetWordAtCaret(std::string& text, CLObject* object, const CStringTokenizer& tokenizer);

  IXRefInfoView& m_view;
  bool m_select;

 private:
  void PickAtCaret(CLObject* object, const CStringTokenizer& tokenizer);
  void PickConditionOperand(CKop* kop);

  std::string m_picked;
};

// The operand at the caret of the open editor: a called block's member
// gives the block alone while the caret stands before the dot.
class CLocalXRefVisitor : public CSearchReplVisitor {
 public:
  CLocalXRefVisitor(IXRefInfoView& view, bool select) : CSearchReplVisitor(view, select) {}

 protected:
  void GetWordAtCaret(std::string& text, CLObject* object, const CStringTokenizer& tokenizer) override;
};

// The cross-reference lookup of a chart view: the one operand the user
// points at (at the caret of the in-place editor, the single operand of an
// action, the operand selected in a condition control) with its operand
// information record, and the jump to the other place that uses it, or the
// host's cross-reference dialog when there are several.
//
// The visitor works for a chart view, which the program adapts to
// IXRefInfoView; the document opens the target block or the dialog
// through its host tools.
#pragma once

#include <string>
#include <vector>

#include "app/doc/xref.h"
#include "model/syntax_string.h"
#include "model/visitor.h"

class CKop;
class CLObject;
class CTqDoc;
class IEditWindow;

// An operand selected in a condition control.
struct CXRefConditionOperand {
  std::string text;
  std::string symbolic;
  std::string absolute;
  // The operand's access value (2: written).
  long access = 0;
  // The element type of the element that carries the operand.
  long ownerType = 0;
};

// The chart view the lookup works for.
class IXRefInfoView {
 public:
  virtual ~IXRefInfoView() = default;
  virtual CTqDoc* GetTqDoc() = 0;
  // An in-place text editor is open, or a condition control has the focus.
  virtual bool IsEditing() = 0;
  // The window of the open in-place editor; null when none.
  virtual IEditWindow* GetEditWindow() = 0;
  // The view shows operands by symbol.
  virtual bool ShowsSymbols() = 0;
  // The model object of the focus figure; null when none.
  virtual CLObject* GetFocusObject() = 0;
  // The number of selected figures.
  virtual int GetSelectionCount() = 0;
  // The model object of the first selected figure and the part of it being
  // edited (0 the operator line, 1 the callee, from 2 the parameters).
  virtual CLObject* GetFirstSelectedObject() = 0;
  virtual int GetFirstSelectedEditPart() = 0;
  // When the first selected figure shows the condition: whether its
  // control has the focus, and the operands selected in it (with the
  // focus: the single selected operand). False for any other figure.
  virtual bool GetSelectedConditionOperands(CKop* kop, bool& controlFocused,
                                            std::vector<CXRefConditionOperand>& operands) = 0;
  // The place of an object as the five numbers of a cross-reference
  // record's location, "%u %u %u %u %u".
  virtual std::string DescribePosition(CLObject* object) = 0;
};

// The element types of a condition whose elements carry an operand.
bool ConditionElementCarriesOperand(long type);

// An operand's text as the view shows it: by symbol or absolute.
std::string ShownOperandText(CSyntaxOpd& operand, bool symbols);

// The location text of an object by the rules of the reference data: an
// action (10, step, line, -1, -1), a call action's callee (mark 50), a
// condition (11 interlock, 12 supervision, 20 transition, 30/40 permanent
// with its 1-based index, element and the rest 0), a permanent call
// (31/41, index, -1, -1, -1). `element` is the condition operand's element
// number (0 when none is known). Empty for other objects.
std::string XRefLocationText(CLObject* object, long element = 0);

// The operand jump of a chart view (command 32854): possible with a focus
// object, exactly one selected figure, a compiled block (no source) whose
// document has a compiler front, and an operand the lookup finds there.
bool CanJumpToReference(IXRefInfoView& view);
// The jump: a changed block is saved first when the user wants it (7643;
// cancel or a failed save stops); a jump that finds no target reports
// 7644. True when a block or the dialog was opened.
bool JumpToReference(IXRefInfoView& view, bool next);

class CXRefInfoVisitor : public CEmptyModelVisitor {
 public:
  explicit CXRefInfoVisitor(IXRefInfoView& view);

  void VisitActItem(CActItem* item) override;
  void VisitFunctionCall(CFunctionCall* call) override;
  void VisitKop(CKop* kop) override;
  void VisitPermanentKop(CPermanentKop* kop) override;

  // An operand text (a row of an operand list): the record is filled from
  // it; the found flag.
  bool AddOperand(const std::string& text);
  const std::string& GetOperandText() const { return m_operandText; }
  bool IsFound() const { return m_found; }
  const COperandInfo& GetRecord() const { return m_record; }
  // Jumps to the other use of the found operand, or opens the host's
  // cross-reference dialog when there are several; with `next` first to
  // the single other place that accesses it the other way (written for a
  // read operand and so on). False when nothing was found or opened.
  bool GotoXRef(bool next);

 private:
  bool GotoNextXRef(const CXRefList& list, const std::string& here);
  bool IsHere(const CXRefFields& entry, const std::string& here) const;
  bool AnalyseEditedOperand(CLObject* object, int* operandNumber);
  int GetParamAccess(CLObject* object);
  bool GetConditionOperand(CKop* kop);
  void GetConditionAccess(CKop* kop);

  IXRefInfoView& m_view;
  COperandInfo m_record;
  bool m_found = false;
  std::string m_operandText;
};

// The block an object calls: the callee of a call action or a permanent
// call, or (unless picking) the operand of the element selected in a
// condition's control, read as a block address ("FB12"). With the source
// form's symbols written as 2 (`writeSymbols`) the text's first character
// is not part of the name.
class CCallBlockVisitor : public CEmptyModelVisitor {
 public:
  CCallBlockVisitor(IXRefInfoView& view, bool picking, int writeSymbols);

  void VisitActItem(CActItem* item) override;
  void VisitFunctionCall(CFunctionCall* call) override;
  void VisitKop(CKop* kop) override;
  void VisitPermanentKop(CPermanentKop* kop) override;

  bool IsFound() const { return m_found; }
  // The called block's name, as its kind stands in the text and its number.
  const std::string& GetBlockName() const { return m_blockName; }

 private:
  void TakeText(std::string text);

  IXRefInfoView& m_view;
  bool m_picking;
  int m_writeSymbols;
  bool m_found = false;
  std::string m_blockName;
};

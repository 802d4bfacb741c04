// The symbol lookup of the chart views and the operand list: which operands
// the selected objects use (or the single operand at the caret of an
// in-place editor), as two lists of names. The primary list holds the
// names in the form the project's container prefers (symbols when its
// container flag is set, absolute addresses when not), the secondary list
// the names that exist only in the other form. The host's operand dialog
// and the interface editor take the result.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "model/visitor.h"
#include "platform/base/types.h"

class CCompiler;
class CLObject;
class CSyntaxOpd;
class CSyntaxString;
class CTqDoc;
class IEditWindow;

// What the active chart view tells the lookup about a condition it shows.
class ISymbolsView {
 public:
  virtual ~ISymbolsView() = default;
  // The operand texts selected in the condition's control when the figure
  // that shows the condition is selected, its control is active and it
  // holds no operand list of a view; false otherwise (every operand of the
  // condition counts then).
  virtual bool GetActiveConditionOperands(CKop* kop, std::vector<std::string>& texts) = 0;
};

class CSymbolsVisitor : public CEmptyModelVisitor {
 public:
  // stopAtFirst: walks over lists, chains and selections end as soon as a
  // name was found (the commands' enabling tests). view: the active chart
  // view; without one every condition gives all its operands.
  CSymbolsVisitor(CTqDoc* doc, bool stopAtFirst, ISymbolsView* view = nullptr);

  void VisitActItem(CActItem* item) override;
  void VisitActList(CActList* list) override;
  void VisitFunctionCall(CFunctionCall* call) override;
  void VisitKop(CKop* kop) override;
  void VisitPermanentKop(CPermanentKop* kop) override;
  void VisitStep(CStep* step) override;
  void VisitTransition(CTransition* trans) override;
  void VisitOpList(COpList* list) override;
  void VisitNetwork(CTqNetwork* entry) override;

  // The model objects of a view's selection, in the selection's order.
  void VisitSelection(const std::vector<CLObject*>& objects);
  // The operand at the caret of the in-place text editor that edits
  // `object`: editPart is the figure's edited part (0 the operator line, 1
  // the callee of an action, from 2 the parameters; 0 the callee of a
  // permanent call), edited the syntax string it edits (null when none).
  // The string gets its own text back before this returns.
  void AnalyseText(CLObject* object, int editPart, CSyntaxOpd* edited, IEditWindow& window);
  // The text of the condition control's operand editor.
  void AnalyseConditionText(const std::string& text) { AddOperand(text); }

  // One operand text (a row of an operand list, an operand of a
  // condition); the declaration sections and the step structure type add
  // nothing.
  BOOL AddOperand(const std::string& text);
  BOOL HasSymbols() const { return !m_primary.empty() || !m_secondary.empty(); }
  // The primary list when it holds a name, else the secondary list.
  const std::vector<std::string>& GetResultList() const {
    return m_primary.empty() ? m_secondary : m_primary;
  }
  // Whether the result list holds symbols (true) or absolute addresses.
  bool GetResultFlag() const { return m_primary.empty() ? !m_resultSymbolic : m_resultSymbolic; }
  const std::vector<std::string>& GetPrimary() const { return m_primary; }
  const std::vector<std::string>& GetSecondary() const { return m_secondary; }

 private:
  bool Enter(CLObject* object);
  bool Stop() const { return m_stopAtFirst && HasSymbols(); }
  void AddItemOperands(CLObject* object);
  BOOL SplitAndAdd(const std::string& text);
  BOOL AddSyntaxString(CSyntaxOpd& string);
  BOOL AddSyntaxOperand(CSyntaxOpd& operand);
  BOOL AddOperandText(const std::string& text);
  void AddName(bool primary, std::string text);

  bool m_symbolic = false;
  bool m_resultSymbolic = false;
  bool m_stopAtFirst = false;
  std::vector<std::string> m_primary;
  std::vector<std::string> m_secondary;
  std::set<const CLObject*> m_visited;
  CCompiler* m_compiler = nullptr;
  ISymbolsView* m_view = nullptr;
};

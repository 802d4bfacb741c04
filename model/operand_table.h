// Operand tables: the operands a part of the chart uses, once each, with
// address, symbol, data type, comment and the online value. Every step and
// every transition keeps one; the block keeps one for each permanent list
// and one for the whole block. The views observe them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/subject.h"
#include "model/visitor.h"
#include "platform/base/types.h"

class CBlock;
class CCompiler;
class CLObject;
class CModelDoc;
class CStep;
class CTransition;

// One row of a table.
class COperand {
 public:
  // Looks the text up with the front (the active document's when null).
  // When the lookup fails, the address is the text and the operand counts
  // as constant.
  COperand(const std::string& text, CCompiler* compiler);

  // Loads the comment of a block-interface operand, which the first lookup
  // leaves out; once only.
  void LoadInterfaceComment();
  // Address and symbol, together.
  std::string GetKey() const { return m_address + m_symbol; }

  const std::string& GetAddress() const { return m_address; }
  const std::string& GetSymbol() const { return m_symbol; }
  const std::string& GetDataType() const { return m_dataType; }
  const std::string& GetComment() const { return m_comment; }
  const std::string& GetValue() const { return m_value; }
  void SetValue(const std::string& value) { m_value = value; }
  // The table that holds the operand (its observers learn of new values).
  class COperandTable* GetTable() const {
    return m_table;
  }
  void SetTable(class COperandTable* table) { m_table = table; }
  const std::string& GetTypedText() const { return m_typedText; }
  // Looked up, and the symbol is not "CONST".
  BOOL IsNotConstant() const { return m_notConstant; }
  BOOL IsLookedUp() const { return m_lookedUp; }
  BOOL IsInterfaceOperand() const { return m_interface; }
  BOOL IsCommentLoaded() const { return m_commentLoaded; }

 private:
  // A second lookup of a looked-up operand does nothing.
  void LookUp(int mode);

  std::string m_address;
  std::string m_symbol;
  std::string m_dataType;
  std::string m_comment;
  std::string m_value;
  std::string m_typedText;
  BOOL m_notConstant = FALSE;
  BOOL m_lookedUp = FALSE;
  CCompiler* m_compiler;
  BOOL m_interface = FALSE;
  BOOL m_commentLoaded = FALSE;
  class COperandTable* m_table = nullptr;
};

// Whether any operand table is being filled; drawing code does not read
// tables meanwhile.
bool IsOperandTableFilling();

class COperandTable : public Subject<COperandTable> {
 public:
  enum SortColumn : int { kByAddress = 0, kBySymbol = 1, kUnsorted = 2 };

  COperandTable() = default;
  ~COperandTable();

  // FALSE for an empty text or "??.?", for a constant and for a text the
  // front does not know; TRUE when the operand is in the table afterwards
  // (a second one with the same address and symbol is not entered).
  BOOL Add(const std::string& text, CCompiler* compiler);
  // The operand of the text: the text itself as key, else the looked-up
  // address and symbol (the front: the active document's when null).
  COperand* Find(const std::string& text, CCompiler* compiler = nullptr);
  // The operand at the index of the view sorted by the column; null outside.
  COperand* GetAt(int index, int column);
  // Rebuilds the view: the operands in the order they were entered, then,
  // by address or by symbol, sorted without regard to case.
  void Sort(int column);
  int GetSortColumn() const { return m_column; }
  int GetCount() const { return static_cast<int>(m_operands.size()); }
  void Clear();
  // Every value becomes "-".
  void ResetValues();

  // Refills the table from its scope (the permanent list at the begin or at
  // the end, the whole block, one step, one transition) and notifies the
  // observers. 1 when filled; 0 when the document defers the fill until
  // its operand update ends.
  int FillFromPreList(CBlock* block, CModelDoc* doc);
  int FillFromPostList(CBlock* block, CModelDoc* doc);
  int FillFromBlock(CBlock* block, CModelDoc* doc);
  int FillFromStep(CStep* step, CModelDoc* doc);
  int FillFromTransition(CTransition* trans, CModelDoc* doc);

 private:
  std::vector<std::unique_ptr<COperand>> m_operands;  // in the order entered
  std::unordered_map<std::string, COperand*> m_map;    // by key
  std::vector<COperand*> m_view;
  int m_column = kUnsorted;
};

class CSyntaxOpd;
class IStatusReqList;
struct CStatusReqContext;

// The row of an operand in the table: by its absolute text, else by its
// symbolic text; null when neither is there.
COperand* FindOperandRow(COperandTable& table, const CSyntaxOpd& operand);
// Adds a request for the online value of each operand's row (operands the
// table does not hold are left out); the number added.
int AddOperandValueRequests(CStatusReqContext& ctx, COperandTable* table, const std::vector<COperand*>& rows,
                            CLObject* owner);

// Fills a table from the objects it visits: the operands of actions and
// calls, and of conditions.
class COperandTableVisitor : public CEmptyModelVisitor {
 public:
  COperandTableVisitor(COperandTable* table, CCompiler* compiler) : m_table(table), m_compiler(compiler) {}

  void VisitActItem(CActItem* item) override;
  void VisitFunctionCall(CFunctionCall* call) override;
  void VisitKop(CKop* kop) override;
  void VisitPermanentKop(CPermanentKop* kop) override;

 private:
  void AddOperandsOf(CLObject* object);
  void AddConditionOperands(CKop* kop);

  COperandTable* m_table;
  CCompiler* m_compiler;
};

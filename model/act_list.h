// The actions of a step: the ordered list the step owns and its action
// lines. A line is a simple action (an operator with one or two operands)
// or a block call (an operator with "CALL", the callee and its actual
// parameters); the operator decides which composite checks the line.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "model/act_line_composite.h"
#include "model/call_composite.h"
#include "model/object.h"
#include "model/syntax_string.h"

class CActList;
class CCheckJob;
class CStep;

// The request of an action's online status: the step's context number, the
// action's line and its first operand. Points back at the action.
class CStatusReqActItem : public CStatusReq {
 public:
  CStatusReqActItem(LONG number, int line, std::string operand, CLObject* item)
      : m_number(number), m_line(line), m_operand(std::move(operand)), m_item(item) {}
  LONG GetNumber() const { return m_number; }
  int GetLine() const { return m_line; }
  const std::string& GetOperand() const { return m_operand; }
  CLObject* GetItem() const { return m_item; }

 private:
  LONG m_number;
  int m_line;
  std::string m_operand;
  CLObject* m_item;
};

class CActItem : public CLObject {
 public:
  // Empty operator and operands.
  explicit CActItem(CModelDoc* doc);
  // Operator, first and second operand set in this order (each parsed).
  CActItem(CModelDoc* doc, const std::string& op, const std::string& opd1, const std::string& opd2);
  ~CActItem() override;

  int GetType() const override { return kTypeAction; }
  // The step of the owner list; an action must stand in a list.
  CNode* GetOwnerNode() override;
  // The list's location with the line number as sub-index.
  void GetLocation(CLocation& loc) const override;
  BOOL CanCopy() const override { return TRUE; }
  BOOL CanDelete() const override { return TRUE; }
  BOOL AcceptsPasteType(int kind) const override { return kind == 6 || kind == 7; }
  int GetPasteType() const override { return 3; }
  BOOL CanPaste(int kind, int mode, int place) const override;
  void Accept(CModelVisitor* visitor) override;

  // Operands for tables and cross references. A simple action: the parts
  // of the first operand, then the second operand when the operator has
  // one; a call: its parameters. Null past the last. A part lives until
  // the line's next check.
  CSyntaxOpd* GetOperand(int index) override;
  // A simple action: index 0 is written (access 2), the others read (1).
  // A call: index -1 is the callee (read; an FB is described as "FB" and
  // its number), a parameter's access follows its section (1 IN, 2 OUT,
  // 3 IN_OUT). FALSE where there is no such operand.
  BOOL GetOperandInfo(COperandInfo& info, int index) override;
  // The action's request (kind 2) for a simple action; with operand values
  // asked, one request per operand found in the step's operand table.
  int AddStatusRequests(CStatusReqContext* ctx) override;

  // Text search. A simple action: 0 operator, 1 first operand, 2 second
  // operand. A call: 0 operator, 1 callee, then formal name (even) and
  // value (odd) of each parameter; the variant selects the symbolic forms.
  BOOL GetSearchText(int field, std::string& text, int variant = 0) const override;
  void GetSearchTexts(std::vector<std::string>& texts, int variant = 0) const override;
  // False when no search text (variant 0) of a simple action is at least
  // `length` long and starts with a character of `firsts`: such a text
  // starts with none of the prefixes a rename looks for. A call answers
  // true.
  bool MayStartSearchText(const std::bitset<256>& firsts, std::size_t length) const;
  BOOL ReplaceSearchText(int field, const std::string& text) override;
  void GetSearchPos(CSearchPos& pos) override;
  void GetSearchEnd(int& field, int& character, int variant = 0) const override;
  BOOL IsSearchPosValid() const override;

  // Parameters of a call.
  CCallParamString* GetParam(int index) override { return m_params.GetAt(index); }
  int GetParamCount() const override { return m_params.GetCount(); }
  int FindParam(const std::string& formalName, const std::string& value) override;
  void SetParamValue(const std::string& value, int index) override;
  BOOL IsCall() const override { return m_op.IsCallOperator(); }
  CCallString* GetCallString() override { return &m_callee; }
  // Writes the mismatch flag.
  void SetDisplayIndex(int index) override { m_mismatch = index; }

  // The action's line figure (as CreateGrActItem); the delete command is
  // not built yet and throws CNotBuiltError.
  std::unique_ptr<IGrObj> CreateGrObj(int x, int y, CLayoutContext* ctx) override;
  std::unique_ptr<ITqCommand> CreateDeleteCmd(CModelDoc* doc) override;
  // The ACTION element: OP, then CALL or SIMPLE_ACTION.
  std::string GetXmlText(CExtendedSelection* selection) override;
  std::unique_ptr<IGrObj> CreateGrActItem(int x, int y, CLayoutContext* ctx);
  // The action's line of the block source text (block_source.cpp).
  BOOL WriteSource(std::ostream& out, int form);

  // Sets the operator: normalised blanks, "SYM_CALL" read as "CALL",
  // otherwise at most 9 characters. First operand and callee are made to
  // agree first; the operator then selects the composite.
  void SetText(const std::string& text);
  // The callee of a call, else the first operand.
  void SetOperand1(const std::string& text);
  void SetOperand2(const std::string& text);
  void SetCallString(const std::string& text);
  // A new parameter with the formal name at the index (the list grows).
  void AddParam(const std::string& formalName, int index);
  void SetParamDataType(const std::string& text, int index);
  void SetParamSection(const std::string& text, int index);
  void SetParamParserText(const std::string& text, int index);

  CActOpString& GetOperator() { return m_op; }
  const CActOpString& GetOperator() const { return m_op; }
  CActOpd1String& GetOperand1() { return m_opd1; }
  const CActOpd1String& GetOperand1() const { return m_opd1; }
  CActOpd2String& GetOperand2() { return m_opd2; }
  const CActOpd2String& GetOperand2() const { return m_opd2; }
  const CCallString& GetCallee() const { return m_callee; }
  CParamList& GetParams() { return m_params; }
  // TRUE for a call, else whether the operator takes a second operand.
  BOOL HasOperand2() const;
  BOOL IsOperatorValid() const { return m_op.IsValid(); }
  BOOL IsOperand1Valid() const { return m_opd1.IsValid(); }
  BOOL IsOperand2Valid() const { return m_opd2.IsValid(); }
  BOOL IsCallValid() const { return m_callee.IsValid(); }
  BOOL IsParamValid(int index) const;
  // 1 while the parameters do not fit the callee's interface.
  int32_t GetMismatch() const { return m_mismatch; }
  // The composite the operator selected (null before the first operator).
  CCompositeStxElement* GetCurrentComposite() const { return m_current; }
  // "name;" of every parameter with a value, in order.
  std::string GetAssignedParamNames() const;

  CActList* GetOwnerList() const { return m_list; }
  CStep* GetOwnerStep() const;
  // 1-based line in the owner list.
  int GetLineNumber() const { return m_line; }

  // Checks the line through its composite under the model lock; TRUE
  // without one.
  BOOL Check(CCheckJob* job);

 private:
  friend class CActList;
  friend class CActItemList;

  CActList* m_list = nullptr;
  CCompositeStxElement* m_current = nullptr;
  CActLineComposite m_lineComposite;
  CCallComposite m_callComposite;
  CActOpString m_op;
  CActOpd1String m_opd1;
  CActOpd2String m_opd2;
  CCallString m_callee;
  CParamList m_params;
  int m_line = 0;
  std::recursive_mutex m_lock;  // the action's own lock; no model operation takes it
  int32_t m_mismatch = 0;
};

// The actions of a list in line order; deletes what it holds.
class CActItemList {
 public:
  int GetCount() const { return static_cast<int>(m_items.size()); }
  // Null outside 0 .. count - 1.
  CActItem* GetAt(int index) const;
  // The action at the current index (0, never moved by the model).
  CActItem* GetCurrent() const { return GetAt(m_current); }
  int GetCurrentIndex() const { return m_current; }
  void SetCurrentIndex(int index) { m_current = index; }
  void Add(std::unique_ptr<CActItem> item) { m_items.push_back(std::move(item)); }

 private:
  friend class CActList;
  std::vector<std::unique_ptr<CActItem>> m_items;
  int m_current = 0;
};

class CActList : public CLObject {
 public:
  CActList(CModelDoc* doc, CStep* step);
  ~CActList() override;

  int GetType() const override { return kTypeActList; }
  CNode* GetOwnerNode() override;
  // Kind 400, the step's number, sub-index -1.
  void GetLocation(CLocation& loc) const override;
  BOOL CanCopy() const override { return HasContent(); }
  BOOL CanDelete() const override { return HasContent(); }
  BOOL AcceptsPasteType(int kind) const override { return kind == 6 || kind == 7; }
  int GetPasteType() const override { return 3; }
  BOOL CanPaste(int kind, int mode, int place) const override;
  void Accept(CModelVisitor* visitor) override;
  // The actions' elements in line order.
  std::string GetXmlText(CExtendedSelection* selection) override;

  // One search field, the step title.
  BOOL GetSearchText(int field, std::string& text, int variant = 0) const override;
  BOOL ReplaceSearchText(int field, const std::string& text) override;
  void GetSearchPos(CSearchPos& pos) override;
  void GetSearchEnd(int& field, int& character, int variant = 0) const override;

  BOOL HasContent() const override { return m_items->GetCount() > 0 ? TRUE : FALSE; }
  CStep* GetOwnerStep() const { return m_step; }
  int GetCount() const { return m_items->GetCount(); }
  // 0-based; null past the end.
  CActItem* GetItem(int index) const { return m_items->GetAt(index); }
  CActItem* GetAt(int index) const { return GetItem(index); }
  CActItem* GetCurrent() const { return m_items->GetCurrent(); }
  const CActItemList& GetItemList() const { return *m_items; }

  // Inserts at the 1-based position (1 .. count + 1; -1 appends), numbers
  // every line anew and makes this list the action's owner. Answers the
  // action, null for none; another position throws std::out_of_range.
  CActItem* InsertItem(std::unique_ptr<CActItem> item, int position);
  // The action at the 1-based position leaves the list (handed back, not
  // deleted); the lines are numbered anew. Null outside the list.
  std::unique_ptr<CActItem> RemoveAt(int position);
  // The action (by identity) leaves the list; null when it is not there
  // (the list stays as it was).
  std::unique_ptr<CActItem> RemoveItem(CActItem* item);
  // Takes over the given actions (each becomes an action of this list), or
  // starts an empty list when none is given; answers the list in use.
  CActItemList* SetItemList(std::unique_ptr<CActItemList> list);

  // Every action checked in line order (location class 400, the step's
  // number, the action's 0-based index); TRUE for an empty list.
  BOOL CheckSyntax(CCheckJob* job);
  // TRUE when the objects are actions of this list on consecutive lines.
  BOOL AreContiguous(const std::vector<CLObject*>& selected) const;
  // Every action's line of the block source text, in line order.
  BOOL WriteSource(std::ostream& out, int form);

 private:
  void Renumber();

  CStep* m_step;
  std::unique_ptr<CActItemList> m_items;
};

// Element of the chart XML with a SYMBOLIC and an ABSOLUTE child
// (chart_xml.cpp).
std::string XmlOperandElement(const std::string& name, const std::string& symbolic,
                              const std::string& absolute);

// A block call of the permanent instruction lists: the callee with its
// actual parameters, checked against the callee's interface. It runs in
// every cycle, before or after the chains, as its list says.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "model/call_composite.h"
#include "model/object.h"
#include "model/syntax_string.h"

class CBlock;
class CCheckJob;

class CFunctionCall : public CLObject {
 public:
  // The block's document; the callee "??" (parsed), no parameters.
  explicit CFunctionCall(CBlock* block);
  ~CFunctionCall() override;

  int GetType() const override { return kTypeCall; }
  CNode* GetOwnerNode() override { return nullptr; }
  // Kind 850 (list at the begin) or 950 (at the end) with the index in
  // that list; kind 100 and number -1 in neither. The sub-index stays as
  // the caller set it.
  void GetLocation(CLocation& loc) const override;
  BOOL CanCopy() const override { return TRUE; }
  BOOL CanDelete() const override { return TRUE; }
  BOOL AcceptsPasteType(int kind) const override { return kind == 3 || kind == 4 || kind == 5 || kind == 7; }
  int GetPasteType() const override { return 3; }
  BOOL CanPaste(int kind, int mode, int place) const override;
  void Accept(CModelVisitor* visitor) override;

  // The parameters; null past the last.
  CSyntaxOpd* GetOperand(int index) override { return m_params.GetAt(index); }
  // Index -1 is the callee (read; an FB is described as "FB" and its
  // number); a parameter's access follows its section (1 IN, 2 OUT, 3
  // IN_OUT). FALSE below -1 and from the count on.
  BOOL GetOperandInfo(COperandInfo& info, int index) override;
  // With operand values asked: one request per parameter found in the
  // operand table of the permanent list that holds the call.
  int AddStatusRequests(CStatusReqContext* ctx) override;

  // Text search: 0 "CALL", 1 the callee, then formal name (even) and value
  // (odd) of each parameter; the variant selects the symbolic forms.
  BOOL GetSearchText(int field, std::string& text, int variant = 0) const override;
  BOOL ReplaceSearchText(int field, const std::string& text) override;
  void GetSearchPos(CSearchPos& pos) override;
  void GetSearchEnd(int& field, int& character, int variant = 0) const override;
  BOOL IsSearchPosValid() const override;

  CCallParamString* GetParam(int index) override { return m_params.GetAt(index); }
  int GetParamCount() const override { return m_params.GetCount(); }
  int FindParam(const std::string& formalName, const std::string& value) override;
  void SetParamValue(const std::string& value, int index) override;
  // Only call actions answer TRUE.
  BOOL IsCall() const override { return FALSE; }
  CCallString* GetCallString() override { return &m_callee; }
  // Writes the mismatch flag.
  void SetDisplayIndex(int index) override { m_mismatch = index; }

  // The call's figure; the delete command is not built yet and throws
  // CNotBuiltError.
  std::unique_ptr<IGrObj> CreateGrObj(int x, int y, CLayoutContext* ctx) override;
  std::unique_ptr<ITqCommand> CreateDeleteCmd(CModelDoc* doc) override;
  // Written as an action: ACTION with the operator CALL and the CALL element.
  std::string GetXmlText(CExtendedSelection* selection) override;
  // The call's lines of the block source text (block_source.cpp).
  BOOL WriteSource(std::ostream& out, int form);

  void AddParam(const std::string& formalName, int index);
  void SetParamDataType(const std::string& text, int index);
  void SetParamParserText(const std::string& text, int index);
  void SetParamSection(const std::string& text, int index);
  // The callee's text (parsed).
  void SetTextMember(const std::string& text);
  BOOL IsCalleeValid() const { return m_callee.IsValid(); }
  const CCallString& GetCallee() const { return m_callee; }
  CParamList& GetParams() { return m_params; }
  CBlock* GetBlock() const { return m_block; }
  // The block whose list holds the call (a block taking over the list).
  void SetBlock(CBlock* block) { m_block = block; }
  int32_t GetMismatch() const { return m_mismatch; }
  // "name;" of every parameter with a value, in order.
  std::string GetAssignedParamNames() const;

  // The callee (location word 1) and, unless the parameters do not fit the
  // callee, each parameter i (word 2i + 2); the AND of all checks. The
  // list that holds the call sets the location class.
  BOOL CheckSyntax(CCheckJob* job);

 private:
  CCallString m_callee;
  CParamList m_params;
  CCallComposite m_composite;
  CBlock* m_block;
  int32_t m_mismatch = 0;
};

// The strings of one block call checked together: the callee, the actual
// parameters and (for a call action) the operator. When the callee changes,
// the parameter list follows the new callee's interface and keeps the
// values by formal name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/syntax_string.h"

class CLObject;

// The actual parameters of a call in order; the call owns them.
class CParamList {
 public:
  int GetCount() const { return static_cast<int>(m_params.size()); }
  bool IsEmpty() const { return m_params.empty(); }
  // Null outside 0 .. count - 1.
  CCallParamString* GetAt(int index) const;
  // Stores the parameter at the index; the list grows with empty places
  // (null) as needed and a parameter held there before is deleted.
  CCallParamString* SetAtGrow(int index, std::unique_ptr<CCallParamString> param);
  CCallParamString* Add(std::unique_ptr<CCallParamString> param);
  // Deletes every parameter.
  void RemoveAll() { m_params.clear(); }

  // A new parameter with the formal name at the index, owned by `owner`
  // and checked by `composite`.
  CCallParamString* AddNamed(const std::string& formalName, int index, CLObject* owner,
                             CCompositeStxElement* composite);
  // The first parameter with the formal name (exact comparison) takes the
  // value; its index, -1 when there is none.
  int FindAndSet(const std::string& formalName, const std::string& value);
  // The setters do nothing outside the list.
  void SetValue(const std::string& value, int index);
  void SetDataType(const std::string& text, int index);
  void SetSection(const std::string& text, int index);
  void SetParserText(const std::string& text, int index);

  // The search fields of the parameters, from 2 on: formal name of
  // parameter (field - 2) / 2 at even fields, its value (by the variant) at
  // odd ones. FALSE outside.
  BOOL GetSearchText(int field, std::string& text, int variant) const;
  // Odd fields only: TRUE when the text differs from both forms of the
  // value and became the value.
  BOOL ReplaceSearchText(int field, const std::string& text);
  // The value field of an existing parameter.
  BOOL IsValueField(int field) const;
  // The end of the last value; FALSE for an empty list.
  BOOL GetSearchEnd(int& field, int& character, int variant) const;
  // Parameter `index`: its description, access by section (1 IN, 2 OUT,
  // 3 IN_OUT, else left). FALSE outside the list.
  BOOL GetOperandInfo(COperandInfo& info, int index) const;

 private:
  std::vector<std::unique_ptr<CCallParamString>> m_params;
};

// "name;" of every parameter with a value in its absolute or symbolic form,
// in order.
std::string AssignedParamNames(const CParamList& params);
// The callee for cross references: an FB as "FB" and its number, read.
void CalleeOperandInfo(const CCallString& callee, COperandInfo& info);
// The symbolic form with the variant set, else the absolute one.
std::string SearchForm(const CSyntaxOpd& s, int variant);
bool DiffersFromBothForms(const CSyntaxOpd& s, const std::string& text);

class CCallComposite : public CCompositeStxElement {
 public:
  // Checks the call: the operator (call actions), the parameter list
  // brought in line with the callee's interface when the callee is the
  // string that asks (or none asks), then callee and parameters parsed
  // together, their codes stored in the strings and, with the job's message
  // list, filed (operator part 0, callee part 1, parameter i part 2i + 2).
  // TRUE without a front and after an interface mismatch; FALSE when the
  // front is not a full one.
  BOOL Check(CSyntaxString* changed, CCompiler* compiler, CCheckJob* job) override;
  // Binds the members stored by the other Bind again.
  void Bind() override;
  // Stores the members and makes this composite theirs. The operator is
  // null for a permanent call.
  void Bind(CActOpString* op, CCallString* callee, CParamList* params, int32_t* mismatch);
  // Fits the parameter list to the callee's interface. Same formal names:
  // nothing changes. Other count: values carried over by formal name (the
  // symbolic form when `symbolic`), 7647 filed; a value that would be lost
  // or names that differ are a mismatch: callee and parameters get 7648,
  // 7648 is filed and the mismatch flag set. TRUE on a mismatch, also when
  // there is no front to ask.
  BOOL RebuildParams(CCallString* changed, CCompiler* compiler, BOOL symbolic, CCheckJob* job) override;

  CActOpString* GetOperator() const { return m_op; }
  CCallString* GetCallee() const { return m_callee; }
  CParamList* GetParams() const { return m_params; }

 private:
  // The symbolic-display setting of the block that holds the strings.
  BOOL SymbolicFlag(CSyntaxString* changed, CCheckJob* job) const;

  CActOpString* m_op = nullptr;
  CCallString* m_callee = nullptr;
  CParamList* m_params = nullptr;
  int32_t* m_mismatch = nullptr;
};

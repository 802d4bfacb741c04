// What steps and transitions share: the name string that carries the
// number, the diagnostic indexes and the user value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/comment.h"
#include "model/diag_indexes.h"
#include "model/node.h"
#include "model/syntax_string.h"
#include "platform/base/types.h"

// Names keep at most this many characters.
constexpr size_t kMaxNameLength = 24;

// Renumbering shared by steps and transitions: the name string takes the
// number (registered when asked), the block's next number moves on, and
// outside bulk building the references ("S007", "T007") in the model's
// texts follow. FALSE when the number is refused or did not change.
BOOL RenumberNode(CNode& node, CSyntaxNodeName& name, int number, BOOL registerIt);
// Whether a name is one the editor generates: the letter (either case)
// followed by decimal digits only, or the empty text.
BOOL IsGeneratedName(const std::string& text, char letter);

template <class Name>
class CNumberedNode : public CNode {
 public:
  // The number of the name string; -1 for a node made without a number.
  int GetNumber() const override { return m_name.GetNumber(); }
  std::string GetName() const override { return m_name.GetText(); }

  void SetNameUnchecked(const std::string& text) {
    m_name.SetName(TruncateChars(text, kMaxNameLength), FALSE);
  }
  // A checked rename (first 24 characters); a name the symbol table
  // refuses falls back to the previous one.
  void SetName(const std::string& text) { m_name.Rename(TruncateChars(text, kMaxNameLength)); }
  bool IsNameChecked() const { return m_name.IsNameValid() != FALSE; }
  // Registers the number in the compiler front when asked; FALSE when the
  // symbol table refuses it (the previous number stays) or it did not change.
  BOOL SetNumber(int number, BOOL registerIt) { return RenumberNode(*this, m_name, number, registerIt); }
  Name& GetNameString() { return m_name; }

  void SetUserValue(DWORD v) { m_userValue = v; }
  DWORD GetUserValue() const { return m_userValue; }

  // Diagnostic structures: the node's index, and the indexes of the nodes
  // that follow it, ended by two zeros.
  void SetDiagnosticIndex(uint16_t index) { m_diag.SetIndex(index); }
  uint16_t GetDiagnosticIndex() const { return m_diag.index; }
  const std::vector<uint16_t>& GetSuccessorIndexes() const { return m_diag.successors; }
  uint16_t GetSuccessorCount() const { return m_diag.count; }
  uint16_t GetDiagnosticPosition() const { return m_diag.position; }

 protected:
  CNumberedNode(CModelDoc* doc, CNode* succ, CNode* pred) : CNode(doc, succ, pred) { m_name.SetOwner(this); }
  // The first name: the prefix and the number ("prefix?" without a
  // number), held unchecked until the next check when deferred, else
  // checked at once.
  void InitName(const char* prefix, int number, BOOL deferred) {
    if (number >= 1) m_name.SetNumber(number, FALSE);
    const std::string name = number >= 1 ? prefix + std::to_string(number) : prefix + std::string("?");
    if (deferred)
      m_name.SetName(name, FALSE);
    else
      m_name.Rename(name);
  }

  Name m_name;
  CDiagnosticIndexes m_diag;

 private:
  DWORD m_userValue = 0;
};

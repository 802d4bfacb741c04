// The document's side of the symbol lookup: the host's operand dialog, the
// interface editor's selection and the cross references into other blocks.
#include <memory>
#include <string>
#include <vector>

#include "app/doc/doc_app.h"
#include "app/doc/host_dialog.h"
#include "app/doc/host_verbs.h"
#include "app/doc/symbols_visitor.h"
#include "app/doc/tq_doc.h"
#include "app/doc/xref.h"
#include "front/tq_error.h"
#include "model/syntax_string.h"
#include "platform/base/not_built.h"

namespace {

constexpr LONG kMsgNoCrossReferenceText = 7616;

// The last quoted name of a text, or the whole text.
std::string DialogName(const std::string& text) {
  // Each quote cuts off the text before it as the new piece, so the piece before the last quote
  // wins: "A"."B" gives in turn an empty piece, A, a dot and B, and B is returned. Text behind the
  // last quote is dropped. Without quotes, or when that piece is empty as in "", the text comes
  // back unchanged.
  std::string rest = text, piece;
  bool any = false;
  for (size_t quote = rest.find('"'); quote != std::string::npos; quote = rest.find('"')) {
    piece = rest.substr(0, quote);
    rest = rest.substr(quote + 1);
    any = true;
  }
  return any && !piece.empty() ? piece : text;
}

}  // namespace

void CTqDoc::ShowHostOperandDialog(const std::vector<std::string>& operands, bool symbolic) {
  std::vector<std::string> names;
  names.reserve(operands.size());
  for (const std::string& text : operands) names.push_back(DialogName(text));
  // The dialog is made on first use and kept for later calls, so its symbol table and items are
  // set again each time.
  if (!m_hostDialog) {
    if (!DocApp().createHostDialog) NotBuilt("the host's operand dialog");
    m_hostDialog = DocApp().createHostDialog();
    if (!m_hostDialog) return;
  }
  m_hostDialog->SetFlags(m_link ? m_link->GetSymbolTable() : nullptr);
  m_hostDialog->SetItem(symbolic ? IHostDialog::kSymbolItems : IHostDialog::kAddressItems, names);
  // The mute must be undone on both ways out, so an exception from Show restores the host's errors
  // before it travels on.
  tk::online::MuteHostErrors(6);
  try {
    m_hostDialog->Show();
  } catch (...) {
    tk::online::RestoreHostErrors();
    throw;
  }
  tk::online::RestoreHostErrors();
}

bool CTqDoc::ApplyInterfaceSelection(const std::vector<std::string>& names) {
  if (names.empty()) return false;
  if (!DocApp().selectInterfaceNames) NotBuilt("the interface editor's selection of symbols");
  return DocApp().selectInterfaceNames(*this, names);
}

bool CTqDoc::NamesInterfaceSymbol(const std::string& text) {
  CSymbolsVisitor symbols(this, true);
  symbols.AddOperand(text);
  return symbols.HasSymbols();
}

bool CTqDoc::SelectInInterface(const std::vector<std::string>& texts) {
  CSymbolsVisitor symbols(this, false);
  for (const std::string& text : texts) symbols.AddOperand(text);
  // The order matters: without symbols the interface editor is not asked, and the views are
  // updated only once the selection was applied.
  if (!symbols.HasSymbols() || !ApplyInterfaceSelection(symbols.GetResultList())) return false;
  UpdateAllViewsAndObservers(nullptr, 1, nullptr);
  return true;
}

bool CTqDoc::ShowCrossReferences(const std::string& filter, CLObject* object, const std::string& operand,
                                 bool append, bool filtered) {
  // Without an operand: the block's first linked program, its FB alone.
  std::string text = operand;
  if (text.empty()) {
    // Cut at the first separator: "FB5,DB7;FB6" leaves "FB5", while a text without one stays
    // whole.
    text = m_programs.GetAt(0);
    text = text.substr(0, text.find_first_of(";,"));
  }
  if (text.empty()) {
    CTqError(kMsgNoCrossReferenceText, 0, 3);
    return false;
  }
  CXRefList list;
  if (filtered && m_link) {
    CXRefFilter references(text);
    // Only the first character of the filter counts; an empty filter sets no access.
    if (!filter.empty()) references.SetAccess(filter[0]);
    list.Build(GetCompiler(), m_link->GetOfflineContainer(), references);
  }
  CRelatedBlock block;
  std::string option;
  // The list is also empty when no filtering was asked for or the document has no link; the text
  // itself must then be a block address.
  if (list.Entries().empty()) {
    int kind = 0, number = 0;
    if (!ParseXRefBlockAddress(text, kind, number, TRUE)) {
      CTqError(kMsgNoCrossReferenceText, 0, 3);
      return false;
    }
    block.blockKind = kind;
    block.number = number;
    if (append) {
      option = "APPEND_NET";
    } else if (object && object->GetCallString() &&
               object->GetCallString()->GetBlockNumber() == static_cast<int16_t>(number)) {
      // A call of that block: the block opens at the call's text.
      option = object->GetCallString()->GetText();
    }
  } else {
    // Only the first reference found is opened, at its stored location; the object's call text
    // plays no part here.
    const CXRefFields f = list.Entries().front().Fields();
    block =
        CRelatedBlock{f.usingKind, f.usingNumber, {f.location, f.position, f.element, f.subElement, f.mark}};
    if (append) option = "APPEND_NET";
  }
  // An empty option is passed as null, and a negative result of the host counts as failure.
  return HostTools().OpenRelatedObject(block, option.empty() ? nullptr : option.c_str()) >= 0;
}

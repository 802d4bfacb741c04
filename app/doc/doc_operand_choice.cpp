// The entries the operand chooser offers for an operand being typed.
#include "app/doc/ifc_object_updater.h"
#include "app/doc/tq_doc.h"

std::vector<std::string> CTqDoc::GetOperandChoices(const std::string& operand) const {
  tk::com::ComPtr<IIfxEditor> editor;
  if (!m_interfaceEditor ||
      FAILED(m_interfaceEditor->QueryInterface(IIfxEditor::iid, reinterpret_cast<void**>(&editor))))
    return {};
  return DeclaredNamesStartingWith(editor.Get(), operand, true);
}

// The operand chooser: the interface editor's document object offers the
// declared names for an operand being typed.
#include "app/doc/ifc_object_updater.h"
#include "app/doc/tq_doc.h"

#include <iterator>

namespace {

// The sections and categories offered: every declaration, or with the
// variables flag the variables only.
constexpr LONG kAllDeclarations[] = {2000, 2001, 2004, 2005, 2002, 3007, IFX_KIND_INPUT, IFX_KIND_OUTPUT,
                                            IFX_KIND_INOUT, IFX_KIND_STATIC, IFX_KIND_TEMP, IFX_KIND_FIXED2,
                                            IFX_KIND_FIXED4};
constexpr LONG kVariables[] = {2002, 3007, IFX_KIND_INPUT, IFX_KIND_OUTPUT, IFX_KIND_INOUT,
                                      IFX_KIND_TEMP, IFX_KIND_STATIC, IFX_KIND_FIXED2, IFX_KIND_FIXED4};

}  // namespace

BOOL CTqDoc::ChooseOperand(int start, int end, BOOL variables, const CRect& screen, const std::string& operand,
                           std::string& chosen, const OperandPicker& pick) {
  if (m_choosingOperand) return FALSE;
  m_choosingOperand = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{m_choosingOperand};
  // The structures of the steps and transitions follow the chart first.
  if (CIfcObjectUpdater* update = GetIfcObjectUpdate()) update->UpdateChanged();
  const tk::com::ComPtr<IIfxEditor> editor = GetInterface();
  tk::com::ComPtr<IDispatch> document;
  if (!editor || FAILED(editor->get_Document(&document)) || !document) return FALSE;
  const tk::ifx::IfxDoc chooser(document.Get());
  if (FAILED(chooser.SetName(operand)) || FAILED(chooser.SetTextRange(start, end)) ||
      FAILED(chooser.SetSectionFilter(variables ? std::vector<LONG>(std::begin(kVariables), std::end(kVariables))
                                                : std::vector<LONG>(std::begin(kAllDeclarations),
                                                                    std::end(kAllDeclarations)))))
    return FALSE;
  const std::vector<std::string> choices = chooser.GetChoices();
  if (choices.empty() || !pick) return FALSE;
  chosen = pick(choices, CPoint(screen.left, screen.bottom + 2));
  return chosen.empty() ? FALSE : TRUE;
}

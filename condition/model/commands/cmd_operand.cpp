#include "condition/model/commands/cmd_operand.h"

#include <algorithm>

#include "condition/model/catalogue/object_type_catalog.h"
#include "condition/model/commands/cmd_insert.h"
#include "condition/model/commands/cmd_text.h"
#include "condition/model/document/condition.h"
#include "condition/model/elements/fup_elements.h"
#include "condition/model/elements/kop_box.h"
#include "condition/model/elements/operand.h"
#include "platform/base/codepage.h"
#include "platform/com/errorinfo.h"

namespace zem {

using tk::com::ComPtr;

namespace {
constexpr UINT kTextPaste = 800;
constexpr UINT kTextDrop = 866;
constexpr UINT kTextChange = 700;

// Texts compare as the ANSI code page holds them.
bool SameAnsiText(const std::string& a, const std::string& b) {
  return tk::Utf8ToCp1252(a) == tk::Utf8ToCp1252(b);
}

// Control characters other than tab, line feed and carriage return cannot
// be carried by the condition XML (and so by the undo snapshots).
bool HasUnwritableControl(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 && u != '\t' && u != '\n' && u != '\r';
  });
}

bool IsOperatorOperand(COperand* operand) { return !operand->IsRealOperand(); }

// The element id that a box name denotes in the condition's language, mnemonic
// mode and object set; else by the catalogue's other names; 0 when none.
LONG ElementIdOfName(CCondition* c, const std::string& name) {
  if (name.empty()) return 0;
  CObjectTypeCatalog& catalog = CObjectTypeCatalog::Get();
  const LONG language = c->GetLanguage();
  LONG id = catalog.FindByMnemonic(name, 0, c->SetDescription(), c->GetMnemonicMode(), language, 0);
  if (id == 0) id = catalog.FindByMnemonic(name, 0, nullptr, 0, language, 0);
  return id;
}

// The texts of an operand, to put back when a change is dropped.
struct OperandState {
  std::string text, symbol, absolute;
  LONG checkError = 0;
  LONG secondError = 0;
  explicit OperandState(const COperand& op)
      : text(op.Text()),
        symbol(op.Symbol()),
        absolute(op.AbsoluteText()),
        checkError(op.CheckError()),
        secondError(op.SecondError()) {}
  void PutBack(COperand& op) const {
    op.SetTexts(text, symbol, absolute);
    op.SetCheckError(checkError);
    op.SetSecondError(secondError);
  }
};
}  // namespace

CCmdChangeOperand::CCmdChangeOperand(CCondition* condition, LONG origin) : CCmdZem(condition, origin) {}

CCmdChangeOperand::~CCmdChangeOperand() = default;

void CCmdChangeOperand::SetOperand(COperand* operand) {
  operand_ = operand;
  SetElement(operand ? operand->Face() : nullptr);
}

void CCmdChangeOperand::SetNewText(const std::string& text, bool symbolic) {
  symbolic_ = symbolic;
  // "#1#" names the open branch in condition texts; as an operand it is
  // kept quoted.
  newText_ = text == "#1#" ? "\"#1#\"" : text;
}

std::string CCmdChangeOperand::GetDescription() const {
  if (Origin() == kCmdOriginClipboard) return CommandText(kTextPaste, "Operand einfügen");
  if (Origin() == kCmdOriginDragDrop) return CommandText(kTextDrop, "Operand einfügen");
  return CommandText(kTextChange, "Operand ändern");
}

std::string CCmdChangeOperand::ShownText() const {
  return symbolic_ ? operand_->GetSymbolOrText() : operand_->GetAbsoluteOrText();
}

bool CCmdChangeOperand::CanExecute() {
  if (!condition_ || !operand_ || operand_->IsDeleted() || !operand_->Editable()) return false;
  if (condition_->IsClone() || condition_->GetWorkMode() != zemEdit || condition_->IsStructureLocked())
    return false;
  if (HasUnwritableControl(newText_)) return false;
  CElement* owner = operand_->GetOwnerElement();
  if (!IsOperatorOperand(operand_.Get()) || !owner) return true;
  // The operator text of a generic box names the box to become (any name:
  // an unknown one leaves the box generic). Any other element's operator
  // text names its type: it must name a type of the same kind, which the
  // element then takes.
  if (owner->ElementId() == zemFunctionElement || SameAnsiText(newText_, ShownText())) return true;
  newElementId_ =
      CObjectTypeCatalog::Get().FindByMnemonic(newText_, owner->GetBaseType(), condition_->SetDescription(),
                                               condition_->GetMnemonicMode(), condition_->GetLanguage(), 0);
  return newElementId_ != 0;
}

bool CCmdChangeOperand::HasChange() const {
  if (!operand_) return false;
  if (!SameAnsiText(newText_, ShownText())) return true;
  CElement* owner = operand_->GetOwnerElement();
  return IsOperatorOperand(operand_.Get()) && owner && owner->OwnDescription() != nullptr;
}

void CCmdChangeOperand::DoExecute() {
  CElement* owner = operand_->GetOwnerElement();
  SetElement(owner ? owner->Face() : operand_->Face());
  const OperandState before(*operand_);
  const std::string oldShown = ShownText();
  operand_->SetText(newText_, true);
  const std::string newShown = ShownText();
  if (IsOperatorOperand(operand_.Get()) && owner && owner->ElementId() == zemFunctionElement)
    newElementId_ = ElementIdOfName(condition_, newShown);
  if (SameAnsiText(oldShown, newShown)) {
    // Nothing changed: no undo step, and the operand as it was.
    before.PutBack(*operand_);
    SetFailed();
    return;
  }
  if (newElementId_ == 0) return;
  ElementConstants newBase = zemUndefinedElement;
  CObjectTypeCatalog::Get().GetElementBaseId(newElementId_, &newBase);
  bool changed = false;
  if (owner->ElementId() != zemFunctionElement) {
    // Another type of the same kind (a comparison, a coil function): the
    // element is replaced in place by the insert command of its kind.
    std::unique_ptr<CCmdInsertElement> insert =
        newBase == owner->GetBaseType() ? CreateInsertCommand(newBase, condition_, 0) : nullptr;
    if (insert) {
      insert->SetElementId(newElementId_);
      insert->SetTarget(owner);
      insert->SetReplace(true);
      if (insert->CanExecute()) {
        // A step of this command: no events, its snapshots stay inside.
        insert->Execute();
        changed = insert->Succeeded();
        if (changed && insert->Element()) SetElement(insert->Element());
      }
      nested_ = std::move(insert);
    }
  } else if (newBase == owner->GetBaseType()) {
    // The generic box becomes the named one in place.
    if (auto* kop = dynamic_cast<CKopBox*>(owner))
      changed = kop->ChangeType(newElementId_);
    else if (auto* fup = dynamic_cast<CFupBoxImpl*>(owner))
      changed = fup->ChangeType(newElementId_);
  } else {
    // An element of another kind (a comparator typed into an empty box)
    // takes the box's place.
    auto replace = std::make_unique<CCmdReplaceEmptyBox>(condition_, 0);
    replace->SetType(newElementId_, newBase);
    replace->SetTarget(owner);
    replace->SetReplace(true);
    changed = replace->Run();
    if (changed && replace->Element()) SetElement(replace->Element());
    nested_ = std::move(replace);
  }
  // A replacement that cannot run leaves the text and the box as they were.
  if (!changed) {
    before.PutBack(*operand_);
    SetFailed();
    return;
  }
  boxChanged_ = true;
}

void CCmdChangeOperand::AfterExecute() {
  // A new box type is checked as a whole; a new text was checked when it
  // was set, and the client hears that the check is over.
  if (nested_) {
    nested_->AfterExecute();
  } else if (boxChanged_) {
    CCmdZem::AfterExecute();
  } else if (condition_->OperandClient()) {
    condition_->FireSyntaxCheckFinished();
  }
  nested_.reset();
}

HRESULT ChangeOperandText(COperand* operand, const std::string& text) {
  CCondition* c = operand->Condition();
  if (!c && operand->GetOwnerElement()) c = operand->GetOwnerElement()->Condition();
  if (!c) return E_FAIL;
  auto command = std::make_unique<CCmdChangeOperand>(c, 0);
  command->SetOperand(operand);
  command->SetNewText(text, c->SymbolicLeadingFlag());
  auto refuse = [](const char* why) {
    return tk::com::ReportError(CLSID_Condition3, why, IOperand::iid, E_FAIL);
  };
  if (c->GetWorkMode() != zemEdit) return refuse("Condition is in online state and therefore read only!");
  if (c->IsStructureLocked()) return refuse("Structure of Condition is locked and therefore read only!");
  if (HasUnwritableControl(text))
    return tk::com::ReportError(CLSID_Condition3, "The operand text contains a control character.",
                                IOperand::iid, E_INVALIDARG);
  if (!command->CanExecute() || !command->HasChange()) return E_FAIL;
  ComPtr<COperand> keep(operand);
  return c->ExecuteCommand(std::move(command)) ? S_OK : E_FAIL;
}

}  // namespace zem

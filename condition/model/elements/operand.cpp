/*
 * Holds the text of one operand in up to three forms (entered, symbolic, absolute) together with
 * its error, type and owner state, and offers it through COM, alone or in a 1-based collection. A
 * new text is cut to the condition's length limit, blank or default texts become the placeholder
 * that fits the operand, and the resolved symbol and absolute are dropped until they are set
 * again. After that the owner element's checker may be asked to look at the operand. Changes are
 * reported to the condition, found directly or through the owner. The IOperand methods answer
 * E_UNEXPECTED once the operand is deleted, and the setters refuse clones.
 */
#include "condition/model/elements/operand.h"

#include <algorithm>

#include "condition/model/catalogue/object_desc_entry.h"
#include "condition/model/com/com_guard.h"
#include "condition/model/commands/cmd_operand.h"
#include "condition/model/document/condition.h"
#include "condition/model/model_helpers.h"
#include "condition/model/text/string_options.h"
#include "condition/model/xml/xml_vocabulary.h"
#include "platform/com/bstr.h"
#include "platform/com/enumerators.h"
#include "platform/com/errorinfo.h"

namespace zem {

using tk::com::ComPtr;

namespace {
using detail::Vb;

HRESULT CopyOut(const std::string& text, BSTR* out) {
  if (!out) return E_POINTER;
  *out = tk::com::Utf8ToBstr(text);
  return S_OK;
}

// Number of characters of a UTF-8 text and the byte offset of character n.
size_t OffsetOfChar(const std::string& text, size_t n) {
  // Answers the full byte size when the text has n characters or fewer, so a resize to the result
  // never lengthens the text.
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a character and are not counted. In "aäb" (bytes 61 C3
    // A4 62) character 2 is found at byte offset 3.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (chars == n) return i;
      ++chars;
    }
  }
  return text.size();
}

}  // namespace

// Answers null when the object cannot be created. Without a condition the operand gets no id here.
ComPtr<COperand> COperand::Create(CCondition* condition) {
  ComPtr<COperand> operand;
  if (FAILED(tk::com::CreateComObject(&operand))) return nullptr;
  operand->SetCondition(condition);
  if (condition) operand->SetID(condition->NextNegativeID());
  return operand;
}

ComPtr<COperand> COperand::CloneOperand() {
  ComPtr<COperand> copy;
  if (FAILED(tk::com::CreateComObject(&copy))) return nullptr;
  copy->SetClone();
  copy->CopyFrom(*this);
  // An operand without a condition of its own uses that of its owner element; with neither, the
  // absolute form decides below.
  CCondition* c = Condition() ? Condition() : owner_ ? owner_->Condition() : nullptr;
  VARIANT_BOOL symbolic = VARIANT_FALSE;
  if (c) c->get_SymbolicLeading(&symbolic);
  bool placeholder = false;
  // Only the placeholder flag matters here; the normalized text is thrown away.
  Normalize(symbolic == VARIANT_TRUE ? GetSymbolOrText() : GetAbsoluteOrText(), &placeholder);
  if (!placeholder) {
    // The texts as they are: the copy's XML describes the operand, not its
    // display.
    copy->text_ = text_;
    copy->symbol_ = symbol_;
    copy->absolute_ = absolute_;
  }
  copy->checkError_ = checkError_;
  copy->secondError_ = secondError_;
  copy->specifier_ = specifier_;
  copy->visible_ = visible_;
  // The copy gets no owner here, and the rule in IsRequiredNow needs one, so its present result is
  // stored as the plain flag.
  copy->required_ = IsRequiredNow();
  copy->dataType_ = dataType_;
  copy->formalName_ = formalName_;
  copy->readerFlag_ = readerFlag_;
  copy->comment_ = comment_;
  copy->symbolComment_ = symbolComment_;
  // A clone takes no edits anyway; a pasted copy stays as editable as
  // the operand was.
  copy->editable_ = editable_;
  copy->cloneDragEffects = DragEffectsThis();
  return copy;
}

// Deletion is one-way: false is ignored and a second call does nothing.
void COperand::SetDeleted(bool deleted) {
  if (!deleted || deleted_) return;
  // Must come before owner_ is cleared, because the condition may be reachable only through the
  // owner.
  NoteChange();
  owner_ = nullptr;
  if (Condition() && !clone_) Condition()->UnregisterElement(Id(), Face());
  deleted_ = true;
}

// The owner link is cut only if it still points to `owner`; an operand that another element has
// taken over meanwhile keeps its new owner.
void ReleaseHeldOperand(tk::com::ComPtr<COperand>& slot, CElement* owner, bool markDeleted) {
  if (!slot) return;
  if (slot->GetOwnerElement() == owner) slot->SetOwner(nullptr);
  if (markDeleted) slot->SetDeleted(true);
  slot = nullptr;
}

// Putting the same operand in again is allowed: it is not marked deleted, which could not be
// undone, and the owner link cut by the release is set again at the end.
void HoldOperand(tk::com::ComPtr<COperand>& slot, COperand* operand, CElement* owner, bool markOldDeleted) {
  tk::com::ComPtr<COperand> keep(operand);  // the old one may be the new one
  ReleaseHeldOperand(slot, owner, markOldDeleted && slot.Get() != operand);
  slot = operand;
  if (slot) slot->SetOwner(owner);
}

// ---- text rules -----------------------------------------------------------------

bool COperand::IsRequiredNow() const {
  // A line-in operand of a target or function element that is not dynamic becomes optional when
  // the condition says so, whatever required_ holds.
  if (specifier_ == zemMetaLineIn && Condition() && Condition()->LineInAlwaysNotRequired() && owner_) {
    const ElementConstants base = owner_->GetBaseType();
    if ((base == zemTargetElement || base == zemFunctionElement) && !owner_->dynamic) return false;
  }
  return required_;
}

// Answers the text to store and tells whether it is a placeholder. Without a condition, or with an
// undefined specifier, the text comes back unchanged and never counts as a placeholder.
std::string COperand::Normalize(const std::string& text, bool* placeholder) const {
  *placeholder = false;
  CCondition* c = Condition();
  if (!c || specifier_ == zemMetaUndef) return text;
  // An empty text is blank too, since all_of is true for an empty range.
  const bool blank = std::all_of(text.begin(), text.end(), [](char ch) { return ch == ' '; });
  // Each of the three default texts is treated like a blank and chosen anew, so the placeholder
  // follows a changed type or required state.
  if (!blank && text != c->DefaultBinOpndText() && text != c->DefaultOpndText() &&
      text != c->DefaultNotRequiredOpndText())
    return text;
  *placeholder = true;
  // The order decides: optional wins over the specifier, and the specifier over the type. A
  // required "bool" operand with text "  " gets DefaultBinOpndText, but an identifier of that type
  // gets DefaultOpndText.
  if (!IsRequiredNow()) return c->DefaultNotRequiredOpndText();
  if (specifier_ == zemMetaIdentifier) return c->DefaultOpndText();
  if (dataType_ == "bool") return c->DefaultBinOpndText();
  return c->DefaultOpndText();
}

std::string COperand::CutToLimit(std::string text) const {
  if (Condition()) {
    // The limit counts characters, not bytes, so no multi-byte character is split: limit 3 turns
    // "aäbc" into "aäb", which is 4 bytes. A negative limit means no cut.
    const LONG limit = Condition()->MaxOperandLengthValue();
    if (limit >= 0) text.resize(OffsetOfChar(text, static_cast<size_t>(limit)));
  }
  return text;
}

void COperand::SetText(const std::string& text, bool notify) {
  readerFlag_ = false;
  bool placeholder = false;
  // Cut first: a text whose kept part is blank is a blank operand.
  const std::string normal = Normalize(CutToLimit(text), &placeholder);
  // The previous text is held only while the checker runs and is cleared at the end.
  oldText_ = text_;
  // The second cut is for the placeholder, which may itself be longer than the limit.
  text_ = CutToLimit(normal);
  // Both were resolved for the previous text; if they stayed, the getters would prefer them to the
  // new one.
  absolute_.clear();
  symbol_.clear();
  // A required operand left as a placeholder carries error -1, any other text starts again at 0.
  // Identifiers keep the value they had.
  if (specifier_ != zemMetaIdentifier) checkError_ = placeholder && IsRequiredNow() ? -1 : 0;
  NoteChange();
  if (notify && owner_) {
    // Runs after text and error are stored, so the checker sees the new state.
    if (COperandChecker* checker = owner_->GetOperandChecker()) checker->CheckSingleOperand(this);
  }
  oldText_.clear();
}

// An empty kind stays really empty: it bypasses SetText, which would put a placeholder in, and
// neither the checker nor checkError_ is touched.
void COperand::SetKindText(const std::string& kind) {
  if (!kind.empty()) {
    SetText(kind, true);
    return;
  }
  readerFlag_ = false;
  text_.clear();
  absolute_.clear();
  symbol_.clear();
  NoteChange();
}

// Needs an owner with a checker; otherwise answers E_FAIL and leaves `out` untouched.
HRESULT COperand::BuildToolTip(BSTR* out, bool formal) {
  COperandChecker* checker = owner_ ? owner_->GetOperandChecker() : nullptr;
  if (!checker) return E_FAIL;
  return checker->GetOperandDescription(this, out, formal);
}

// Takes over all three forms at once, without replacing blanks by a placeholder and without
// calling the checker.
void COperand::SetTexts(const std::string& text, const std::string& symbol, const std::string& absolute) {
  text_ = CutToLimit(text);
  symbol_ = CutToLimit(symbol);
  absolute_ = CutToLimit(absolute);
  if (specifier_ != zemMetaIdentifier && IsRequiredNow()) {
    bool placeholder = false;
    // Used only as a test; the normalized text is not stored.
    Normalize(text_, &placeholder);
    if (placeholder) checkError_ = -1;
  }
  NoteChange();
}

void COperand::NoteChange() const {
  CCondition* c = Condition() ? Condition() : owner_ ? owner_->Condition() : nullptr;
  if (c) c->NoteOperandChange();
}

void COperand::InitFromParamDesc(const ParamDescEntry& desc, bool setText, bool keep) {
  editable_ = (desc.attributes & zemMetaReadOnly) ? VARIANT_FALSE : VARIANT_TRUE;
  specifier_ = desc.specifier;
  dataType_ = desc.datatype.value_or("");
  visible_ = (desc.attributes & zemMetaVisible) != 0;
  required_ = (desc.attributes & zemMetaIsRequired) != 0;
  CCondition* c = Condition();
  const bool international = c && c->GetMnemonicMode() == zemMnemonicEnglish;
  // The stored text still goes through SetText, because the specifier, type and required flag set
  // above may call for another placeholder.
  if (!setText) {
    SetText(text_, false);
    return;
  }
  // An empty or default text is not worth keeping. With keep off, even an empty name reaches
  // SetText and gets the placeholder for the new type.
  if (keep && c &&
      (text_.empty() || text_ == c->DefaultBinOpndText() || text_ == c->DefaultOpndText() ||
       text_ == c->DefaultNotRequiredOpndText()))
    keep = false;
  const std::string intName = desc.intName.value_or("");
  const std::string name = desc.name.value_or("");
  // English mnemonics prefer the international name and fall back to the plain one when it is
  // empty.
  if (international && !intName.empty()) {
    SetText(intName, false);
  } else if (!keep) {
    SetText(name, false);
  } else if (!name.empty()) {
    SetText(name, false);
  }
}

LONG COperand::DropEffects() { return IsRealOperand() ? kDropCopy | kDropMove : kDropCopy; }

// Identifiers do not count as real operands in the element types listed, nor without an owner. In
// other element types every operand does.
bool COperand::IsRealOperand() const {
  if (!owner_) return specifier_ != zemMetaIdentifier;
  switch (owner_->GetBaseType()) {
    case zemKOPCompareElement:
    case zemKOPEdgeElementPos:
    case zemFUPAndElement:
    case zemFUPEdgeElementPos:
    case zemFUPCompareElement:
    case zemTargetElement:
    case zemFunctionElement:
    case zemMidlineElement:
      return specifier_ != zemMetaIdentifier;
    default:
      return true;
  }
}

LONG COperand::UpdateOnlineState(LONG in) {
  SetOnlineStateIn(in);
  SetOnlineStateOut(OnlineSelf());
  return OnlineSelf();
}

// ---- writers --------------------------------------------------------------------

void COperand::WriteOperandText(std::string& out, const CStringOptions& options) const {
  std::string shown;
  if (IsValid() && !text_.empty()) {
    // The symbol is used if wanted and present, then the absolute, then the entered text. With
    // Symbols and IDs on, symbol "Start" and id 7 give #"Start"#@7 and a space.
    shown = options.Symbols && !symbol_.empty() ? symbol_ : !absolute_.empty() ? absolute_ : text_;
  } else {
    shown = text_;
    if (shown.empty() && Condition()) shown = Condition()->DefaultBinOpndText();
  }
  out += "#\"" + shown + "\"#";
  if (options.IDs) out += "@" + std::to_string(Id());
  out += ' ';
}

void COperand::WriteXml(xml::XmlWriter& w) {
  // Without a condition the full form is written, symbols included.
  CCondition* c = Condition();
  const bool coreOnly = c && c->Options().XmlCoreOnly;
  const bool symbols = !c || c->Options().XmlSymbols;
  w.Start(xml::kOperand);
  w.Attribute(xml::kName, GetAbsoluteOrText());
  if (!comment_.empty()) w.Attribute(xml::kComment, comment_);
  if (!symbol_.empty() && symbols) w.Attribute(xml::kSName, GetSymbolOrText());
  if (!symbolComment_.empty()) w.Attribute(xml::kSComment, symbolComment_);
  if (!coreOnly) {
    w.Attribute(xml::kType, dataType_);
    // Read-only and invalid are written only when they apply, so a missing attribute stands for
    // editable and valid.
    if (editable_ == 0) w.AttributeWord(xml::kIsReadOnly, xml::kYes);
    if (!IsValid()) w.AttributeWord(xml::kIsValid, xml::kNo);
  }
  // Has to come before EndStart, while the start tag can still take attributes.
  AddUidAndHostData(w);
  w.EndStart(true);
}

// ---- IOperand -------------------------------------------------------------------

HRESULT COperand::get_Text(BSTR* pVal) {
  return Guarded(IOperand::iid, [&]() -> HRESULT {
    if (deleted_) return E_UNEXPECTED;
    return CopyOut(text_, pVal);
  });
}

HRESULT COperand::put_Text(BSTR newVal) {
  return Guarded(IOperand::iid, [&]() -> HRESULT {
    if (deleted_) return E_UNEXPECTED;
    if (clone_) return E_ACCESSDENIED;
    // The change goes through ChangeOperandText instead of straight to SetText.
    return ChangeOperandText(this, tk::com::BstrToUtf8(newVal));
  });
}

HRESULT COperand::get_Absolute(BSTR* pVal) {
  return Guarded(IOperand::iid, [&]() -> HRESULT {
    if (deleted_) return E_UNEXPECTED;
    // An invalid operand shows the text as entered, even if an absolute form is stored.
    return CopyOut(!absolute_.empty() && IsValid() ? absolute_ : text_, pVal);
  });
}

HRESULT COperand::get_Symbolic(BSTR* pVal) {
  return Guarded(IOperand::iid, [&]() -> HRESULT {
    if (deleted_) return E_UNEXPECTED;
    if (!IsValid()) return CopyOut(text_, pVal);
    return CopyOut(!symbol_.empty() ? symbol_ : !absolute_.empty() ? absolute_ : text_, pVal);
  });
}

HRESULT COperand::get_OnlineValue(VARIANT* pVal) {
  return Guarded(IOperand::iid, [&]() -> HRESULT {
    if (deleted_) return E_UNEXPECTED;
    if (!pVal) return E_POINTER;
    return E_NOTIMPL;
  });
}

HRESULT COperand::get_TypeString(BSTR* pVal) {
  return Guarded(IOperand::iid, [&]() -> HRESULT {
    if (deleted_) return E_UNEXPECTED;
    return CopyOut(dataType_, pVal);
  });
}

HRESULT COperand::get_IsCorrect(VARIANT_BOOL* pVal) {
  return Guarded(IOperand::iid, [&]() -> HRESULT {
    if (deleted_) return E_UNEXPECTED;
    if (!pVal) return E_POINTER;
    *pVal = Vb(IsValid());
    return S_OK;
  });
}

HRESULT COperand::get_Editable(VARIANT_BOOL* pVal) {
  return Guarded(IOperand::iid, [&]() -> HRESULT {
    if (deleted_) return E_UNEXPECTED;
    if (!pVal) return E_POINTER;
    *pVal = editable_;
    return S_OK;
  });
}

HRESULT COperand::put_Editable(VARIANT_BOOL newVal) {
  return Guarded(IOperand::iid, [&]() -> HRESULT {
    if (deleted_) return E_UNEXPECTED;
    if (clone_) return E_ACCESSDENIED;
    // VARIANT_TRUE is -1; a caller's plain 1 is accepted as true as well, and other values are
    // refused.
    if (newVal == 1) newVal = VARIANT_TRUE;
    if (newVal != VARIANT_TRUE && newVal != VARIANT_FALSE) return E_INVALIDARG;
    editable_ = newVal;
    return S_OK;
  });
}

HRESULT COperand::get_IsOperand(VARIANT_BOOL* pVal) {
  return Guarded(IOperand::iid, [&]() -> HRESULT {
    if (deleted_) return E_UNEXPECTED;
    if (!pVal) return E_POINTER;
    *pVal = Vb(IsRealOperand());
    return S_OK;
  });
}

// Seen from the block: output parameters and line-out are write-only, in-out parameters are
// read-write, and all other specifiers count as read-only.
HRESULT COperand::get_AccessMode(AccessModeConstants* pVal) {
  return Guarded(IOperand::iid, [&]() -> HRESULT {
    if (deleted_) return E_UNEXPECTED;
    if (!pVal) return E_POINTER;
    *pVal = specifier_ == zemMetaOutParam || specifier_ == zemMetaLineOut ? zemWriteOnly
            : specifier_ == zemMetaInOutParam                             ? zemReadWrite
                                                                          : zemReadOnly;
    return S_OK;
  });
}

HRESULT COperand::get_FormalName(BSTR* pVal) {
  return Guarded(IOperand::iid, [&]() -> HRESULT {
    if (deleted_) return E_UNEXPECTED;
    return CopyOut(formalName_, pVal);
  });
}

// ---- COperands ------------------------------------------------------------------

namespace {
// Collection errors are reported under the condition's class and interface, not those of the
// collection.
HRESULT OperandsError(std::string_view text, HRESULT hr) {
  return tk::com::ReportError(CLSID_Condition3, text, ICondition3::iid, hr);
}
}  // namespace

// Duplicates are not filtered; an operand added twice is counted and enumerated twice.
HRESULT COperands::Add(COperand* operand) {
  return Guarded(IZemSetConfigure::iid, [&]() -> HRESULT {
    if (!operand) return E_POINTER;
    if (operand->IsDeleted()) return E_INVALIDARG;
    items_.emplace_back(operand);
    return S_OK;
  });
}

HRESULT COperands::get_Count(LONG* pVal) {
  return Guarded(IOperands::iid, [&]() -> HRESULT {
    if (!pVal) return OperandsError("Null pointer assignment!", E_POINTER);
    *pVal = static_cast<LONG>(items_.size());
    return S_OK;
  });
}

HRESULT COperands::get_Item(LONG Index, IOperand** ppIOperand) {
  return Guarded(IOperands::iid, [&]() -> HRESULT {
    if (!ppIOperand) return OperandsError("Null pointer assignment!", E_POINTER);
    *ppIOperand = nullptr;
    // Index is 1-based: with three items 1 to 3 are valid, and 1 answers items_[0].
    if (Index < 1 || Index > static_cast<LONG>(items_.size()))
      return OperandsError("Index out of range!", E_INVALIDARG);
    const auto& item = items_[static_cast<size_t>(Index - 1)];
    if (!item) return OperandsError("Operand not found!", E_FAIL);
    const HRESULT hr = item->QueryInterface(IOperand::iid, reinterpret_cast<void**>(ppIOperand));
    return FAILED(hr) ? OperandsError("Failed to query IOperand!", hr) : hr;
  });
}

HRESULT COperands::get__NewEnum(IUnknown** ppUnk) {
  return Guarded(IOperands::iid, [&]() -> HRESULT {
    if (!ppUnk) return OperandsError("Null pointer assignment!", E_POINTER);
    *ppUnk = nullptr;
    // An empty collection answers S_FALSE with a null enumerator, so callers must not rely on
    // SUCCEEDED alone.
    if (items_.empty()) return S_FALSE;
    try {
      std::vector<tk::com::Variant> values;
      // The enumerator gets its own list, so operands added later do not appear in it. The cast by
      // way of IOperand names which base supplies the IUnknown.
      for (const auto& item : items_)
        values.emplace_back(static_cast<IUnknown*>(static_cast<IOperand*>(item.Get())));
      IEnumVARIANT* e = nullptr;
      const HRESULT hr =
          tk::com::CreateEnumOnVector<IEnumVARIANT, tk::com::VariantEnumTraits>(std::move(values), &e);
      if (FAILED(hr)) return OperandsError("Out of memory!", hr);
      *ppUnk = e;
      return S_OK;
    } catch (const std::bad_alloc&) {
      return OperandsError("Out of memory!", E_OUTOFMEMORY);
    }
  });
}

}  // namespace zem

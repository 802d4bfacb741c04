// COperand: the text of one parameter of an element (address, symbol,
// constant or the element's operator text); COperands: a snapshot
// collection of operands.
#pragma once

#include <string>
#include <vector>

#include "condition/model/com/com_guard.h"
#include "condition/model/elements/element.h"

namespace zem {

class CStringOptions;
struct ParamDescEntry;

class COperand final : public ElementObject<IOperand> {
 public:
  COperand() : ElementObject(zemOperandElement) {}
  const COperand* AsOperand() const override { return this; }
  // A new operand of `condition`, registered under a fresh negative id.
  static tk::com::ComPtr<COperand> Create(CCondition* condition);
  // A copy marked as clone, without owner and condition; a placeholder
  // text is not copied. Null when it cannot be made.
  tk::com::ComPtr<COperand> CloneOperand();

  // ---- IOperand ----
  HRESULT get_Text(BSTR* pVal) override;
  HRESULT put_Text(BSTR newVal) override;
  HRESULT get_Absolute(BSTR* pVal) override;
  HRESULT get_Symbolic(BSTR* pVal) override;
  HRESULT get_OnlineValue(VARIANT* pVal) override;
  HRESULT get_TypeString(BSTR* pVal) override;
  HRESULT get_IsCorrect(VARIANT_BOOL* pVal) override;
  HRESULT get_Editable(VARIANT_BOOL* pVal) override;
  HRESULT put_Editable(VARIANT_BOOL newVal) override;
  HRESULT get_IsOperand(VARIANT_BOOL* pVal) override;
  HRESULT get_AccessMode(AccessModeConstants* pVal) override;
  HRESULT get_FormalName(BSTR* pVal) override;
  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override {
    return Guarded(ISupportErrorInfo::iid, [&]() -> HRESULT {
      return riid == IOperand::iid || riid == IConditionElement::iid ? S_OK : S_FALSE;
    });
  }

  // ---- element part ----
  CElement* GetOwnerElement() override { return owner_; }
  // A new owner clears the open-branch mark.
  void SetOwner(CElement* owner) {
    owner_ = owner;
    readerFlag_ = false;
  }
  bool IsValid() const override { return checkError_ == 0 && secondError_ == 0; }
  void SetValid(bool valid) override {
    checkError_ = valid ? 0 : -1;
    NoteChange();
  }
  LONG UpdateOnlineState(LONG in) override;
  void SetDeleted(bool deleted) override;
  // Something dropped on a real operand may replace or join it; on an
  // operator text it is only copied.
  LONG DropEffects() override;

  void SetText(const std::string& text, bool notify);
  void SetTexts(const std::string& text, const std::string& symbol, const std::string& absolute);
  // A coil's kind as read: as SetText, except that an empty kind stays
  // empty rather than taking the placeholder of a missing name.
  void SetKindText(const std::string& kind);
  void InitFromParamDesc(const ParamDescEntry& desc, bool setText, bool keep);
  // A real operand, not its owner's operator text.
  bool IsRealOperand() const;
  bool IsRequiredNow() const;
  LONG Specifier() const { return specifier_; }
  const std::string& Text() const { return text_; }
  const std::string& DataType() const { return dataType_; }
  bool Editable() const { return editable_ != 0; }
  void SetEditable(bool editable) { editable_ = editable ? VARIANT_TRUE : VARIANT_FALSE; }
  void SetFormalName(std::string name) { formalName_ = std::move(name); }
  void SetSymbol(std::string symbol) {
    symbol_ = CutToLimit(std::move(symbol));
    NoteChange();
  }
  const std::string& Symbol() const { return symbol_; }
  const std::string& AbsoluteText() const { return absolute_; }
  const std::string& Comment() const { return comment_; }
  const std::string& SymbolComment() const { return symbolComment_; }
  void SetComments(std::string comment, std::string symbolComment) {
    comment_ = std::move(comment);
    symbolComment_ = std::move(symbolComment);
  }
  std::string GetSymbolOrText() const { return symbol_.empty() ? text_ : symbol_; }
  std::string GetAbsoluteOrText() const { return absolute_.empty() ? text_ : absolute_; }

  // The open-branch mark: set on the empty operand of an FBD box input that
  // stands for an open branch read from condition XML; the box writes such
  // an input as OPENBRANCH. A new text or a new owner clears it.
  bool ReaderFlag() const { return readerFlag_; }
  void SetReaderFlag(bool on) { readerFlag_ = on; }
  // ---- what the operand checkers read and write ----
  // The previous text while a text change is checked, else empty.
  const std::string& OldText() const { return oldText_; }
  const std::string& FormalName() const { return formalName_; }
  LONG CheckError() const { return checkError_; }
  void SetCheckError(LONG code) {
    checkError_ = code;
    NoteChange();
  }
  // The element code (the client's verdict on the element the operand
  // names); non-zero makes the operand incorrect as well.
  LONG SecondError() const { return secondError_; }
  void SetSecondError(LONG code) {
    secondError_ = code;
    NoteChange();
  }
  // The tooltip: the owner's checker describes this operand.
  HRESULT BuildToolTip(BSTR* out, bool formal) override;

  void WriteOperandText(std::string& out, const CStringOptions& options) const;
  void WriteXml(xml::XmlWriter& w) override;

 private:
  // Moves the operands' revision of the condition on (every change of a
  // text or of the validity calls it).
  void NoteChange() const;
  // The text to store and whether it is a placeholder.
  std::string Normalize(const std::string& text, bool* placeholder) const;
  std::string CutToLimit(std::string text) const;

  std::string oldText_, text_, symbol_, absolute_, dataType_, formalName_, comment_, symbolComment_;
  LONG checkError_ = 0;
  LONG secondError_ = 0;
  CElement* owner_ = nullptr;  // the owner holds the operand
  VARIANT_BOOL editable_ = VARIANT_TRUE;
  LONG specifier_ = zemMetaUndef;
  bool visible_ = true;
  bool required_ = true;
  bool readerFlag_ = false;
};

// The operand an element holds in `slot` lets go of `owner` (and is marked
// deleted with `markDeleted`); the slot is emptied.
void ReleaseHeldOperand(tk::com::ComPtr<COperand>& slot, CElement* owner, bool markDeleted);
// `owner` holds `operand` in `slot` instead of the operand held there (which
// is released, marked deleted with `markOldDeleted` unless it is `operand`).
void HoldOperand(tk::com::ComPtr<COperand>& slot, COperand* operand, CElement* owner, bool markOldDeleted);

class COperands final : public tk::com::ComObject<IOperands, ISupportErrorInfo> {
 public:
  HRESULT get_Count(LONG* pVal) override;
  HRESULT get_Item(LONG Index, IOperand** ppIOperand) override;
  HRESULT get__NewEnum(IUnknown** ppUnk) override;
  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override {
    return Guarded(ISupportErrorInfo::iid, [&] { return riid == IOperands::iid ? S_OK : S_FALSE; });
  }

  HRESULT Add(COperand* operand);

 private:
  std::vector<tk::com::ComPtr<COperand>> items_;
};

}  // namespace zem

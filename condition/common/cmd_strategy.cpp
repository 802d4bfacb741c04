/*
 * Chooses drop effects, reads condition data from a clipboard or a drag, and runs a control's drop
 * target. A drag starts with DragEnter, which reads the data into value_, format_ and read_;
 * DragOver works from those, and DragLeave or Drop ends the drag. Entering and moving both go
 * through Evaluate, which asks the element under the pointer and sets the effect and the
 * highlight. Drop reads the data again and compares them with the held ones before the element may
 * act.
 */
#include "condition/common/cmd_strategy.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "condition/model/include/zem_types.h"
#include "platform/base/codepage.h"
#include "platform/com/bstr.h"
#include "platform/com/rt/process_state.h"
#include "platform/control/control_base.h"

namespace pel {

namespace {

// More than any condition a user copies; a larger block is refused.
constexpr std::size_t kMaxConditionData = 16 * 1024 * 1024;

constexpr const char* kNullPointer = "Null pointer assignment!";
constexpr const char* kDataLost = "Data object lost!";

// ReadConditionData yields only a BSTR or an empty value, so other types need no comparison of
// content. Two failed reads count as the same data.
bool SameData(const VARIANT& a, LONG formatA, const VARIANT& b, LONG formatB) {
  if (formatA != formatB || a.vt != b.vt) return false;
  if (a.vt != VT_BSTR) return true;
  return tk::com::BstrToUtf8(a.bstrVal) == tk::com::BstrToUtf8(b.bstrVal);
}

}  // namespace

DWORD ChooseDropEffect(DWORD keys, DWORD source, DWORD target, std::span<const DWORD> order,
                       DWORD preferred) {
  if ((source & target & kDropScroll) != 0) return kDropNone;
  const DWORD common = source & target & ~kDropScroll;
  // A single shared effect wins over the keys: with source copy and move (3) and target move (2),
  // common is 2 and the drop moves even with Control held.
  if (common == kDropCopy || common == kDropMove || common == kDropLink) return common;
  const bool shift = (keys & kDragKeyShift) != 0;
  const bool control = (keys & kDragKeyControl) != 0;
  if (shift && control && (common & kDropLink) != 0) return kDropLink;
  if (control && (common & kDropCopy) != 0) return kDropCopy;
  if (shift && (common & kDropMove) != 0) return kDropMove;
  if (preferred != 0 && (common & preferred) == preferred) return preferred;
  // With common 3, no keys and preferred 0, the order copy, move, link gives copy (1).
  for (DWORD effect : order)
    if ((common & effect) != 0) return effect;
  return kDropNone;
}

CLIPFORMAT ConditionXmlFormat() {
  return static_cast<CLIPFORMAT>(tk::com::rt::RegisterName(kZemXmlFormatName));
}

// Takes the first format that can be read; if neither can, the answer is the failure of the text
// read. The variant is initialised, not cleared, so the caller must pass one that owns nothing.
HRESULT ReadConditionData(const FormatReader& read, CLIPFORMAT xmlFormat, LONG maxOperandLength,
                          VARIANT* data, LONG* format) {
  if (data == nullptr || format == nullptr) return E_POINTER;
  VariantInit(data);
  *format = 0;
  HRESULT last = DV_E_FORMATETC;
  for (const CLIPFORMAT f : {xmlFormat, CF_TEXT}) {
    std::string bytes;
    const HRESULT hr = read(f, bytes);
    if (FAILED(hr)) {
      last = hr;
      continue;
    }
    bytes.resize(strnlen(bytes.data(), bytes.size()));  // up to the terminating zero
    std::string text = tk::Cp1252ToUtf8(bytes);
    if (f == CF_TEXT) {
      // An operand takes at most its maximum length.
      const std::size_t limit = maxOperandLength > 0 ? static_cast<std::size_t>(maxOperandLength) : 80;
      // The cut is made on the bytes because code page 1252 has one byte per character, while a
      // character such as "ä" takes two in UTF-8.
      if (bytes.size() > limit) text = tk::Cp1252ToUtf8(bytes.substr(0, limit));
    }
    data->vt = VT_BSTR;
    data->bstrVal = tk::com::Utf8ToBstr(text);
    if (data->bstrVal == nullptr) {
      data->vt = VT_EMPTY;
      return E_OUTOFMEMORY;
    }
    *format = f;
    return S_OK;
  }
  return last;
}

HRESULT ReadClipboardData(IControlClipboard* clipboard, LONG maxOperandLength, VARIANT* data, LONG* format) {
  if (clipboard == nullptr || data == nullptr || format == nullptr) return E_POINTER;
  VariantInit(data);
  *format = 0;
  tk::com::ComPtr<IDataObject> object;
  const HRESULT hr = clipboard->GetData(&object);
  if (FAILED(hr)) return hr;
  if (!object) return E_FAIL;
  return ReadConditionData(DataObjectReader(object.Get()), ConditionXmlFormat(), maxOperandLength, data,
                           format);
}

// The reader keeps a plain pointer without a reference, so the object must outlive the reader's
// calls.
FormatReader DataObjectReader(IDataObject* object) {
  return [object](CLIPFORMAT f, std::string& bytes) -> HRESULT {
    return ReadGlobalData(object, f, bytes, kMaxConditionData);
  };
}

FormatReader DropDataReader(::IDropData* drop) {
  return [drop](CLIPFORMAT f, std::string& bytes) -> HRESULT {
    if (drop == nullptr) return E_INVALIDARG;
    ULONG length = 0;
    // The first call passes no buffer and asks only for the length, so the limit is checked before
    // anything is allocated.
    HRESULT hr = drop->GetData(f, nullptr, 0, &length);
    if (FAILED(hr)) return hr;
    if (length > kMaxConditionData) return E_OUTOFMEMORY;
    std::vector<BYTE> buffer(length);
    ULONG read = 0;
    hr = drop->GetData(f, buffer.data(), length, &read);
    if (FAILED(hr)) return hr;
    // The smaller count drops unfilled bytes and keeps the copy inside the buffer.
    bytes.assign(buffer.begin(), buffer.begin() + std::min(read, length));
    return S_OK;
  };
}

// The figure that had the highlight is still called here, so Forget must come first if its drawing
// is gone.
void CDropHighlight::Set(CGraphicObj* figure) {
  if (figure_ != nullptr && figure_ != figure) figure_->SetHighlighted(false);
  if (figure != nullptr) figure->SetHighlighted(true);
  figure_ = figure;
}

// ---- the drop target ------------------------------------------------------------------

DWORD CConditionDropTarget::Choose(DWORD keys, DWORD source, DWORD target) {
  return ChooseDropEffect(keys, source, target, order_, host_.PreferredDropEffect());
}

// Leaves the highlight alone; callers remove it themselves. read_ also stays, and the next
// DragEnter that gets data overwrites it before use.
void CConditionDropTarget::Reset() {
  dragging_ = false;
  value_.Clear();
  format_ = 0;
}

HRESULT CConditionDropTarget::DragEnter(::IDropData* data, DWORD keys, POINT pt, DWORD* effect) {
  Reset();
  if (data == nullptr || effect == nullptr) {
    SetDropTarget(nullptr);
    return host_.DropFailure(kNullPointer, E_INVALIDARG);
  }
  dragging_ = true;
  // A failed read does not fail DragEnter: read_ keeps the result, and Evaluate then offers no
  // drop.
  read_ = ReadConditionData(DropDataReader(data), ConditionXmlFormat(), host_.MaxOperandLength(), &value_,
                            &format_);
  Evaluate(keys, pt, effect);
  return S_OK;
}

HRESULT CConditionDropTarget::DragOver(DWORD keys, POINT pt, DWORD* effect) {
  if (!dragging_) {
    SetDropTarget(nullptr);
    return host_.DropFailure(kDataLost, E_UNEXPECTED);
  }
  if (effect == nullptr) {
    SetDropTarget(nullptr);
    Reset();
    return host_.DropFailure(kNullPointer, E_INVALIDARG);
  }
  Evaluate(keys, pt, effect);
  return S_OK;
}

HRESULT CConditionDropTarget::DragLeave() {
  SetDropTarget(nullptr);
  Reset();
  return S_OK;
}

HRESULT CConditionDropTarget::Evaluate(DWORD keys, POINT pt, DWORD* effect) {
  // effect brings in what the source allows and takes out the choice, so it is saved before being
  // set to none. Callers ignore the result of Evaluate; a refusal shows only in effect.
  const DWORD allowed = *effect;
  *effect = kDropNone;
  HRESULT result = E_FAIL;
  CGraphicObj* feedback = nullptr;
  CGraphic* graphic = host_.CurrentGraphic();
  CGraphicObj* figure =
      graphic != nullptr && !host_.RefusesChanges() ? graphic->HitTest(host_.ToLogical(pt)) : nullptr;
  if (figure != nullptr && figure->Element() != nullptr) {
    // Asking the element changes nothing: the drawing and its figures stay.
    const tk::com::ComPtr<IUnknown> element(figure->Element());
    result = read_;
    std::unique_ptr<IDropActions> actions;
    if (SUCCEEDED(result)) {
      actions = host_.DropActions(element.Get());
      if (!actions) result = E_NOINTERFACE;
    }
    if (actions) {
      if (prepare_) prepare_(element.Get(), figure);
      LONG target = 0;
      actions->AllowedDropEffects(&target);
      const DWORD chosen = Choose(keys, allowed, static_cast<DWORD>(target));
      tk::com::ComPtr<IUnknown> to;
      VARIANT_BOOL can = VARIANT_FALSE;
      result =
          actions->CanDrop(format_, value_, host_.DragStartedHere(), static_cast<LONG>(chosen), &to, &can);
      if (SUCCEEDED(result) && can != VARIANT_FALSE) *effect = chosen;
      feedback = figure;
      // The element may name another one as the receiver; that one's figure gets the highlight if
      // the drawing has it.
      if (to && graphic->FigureOf(to.Get()) != nullptr) feedback = graphic->FigureOf(to.Get());
    }
  }
  SetDropTarget(*effect != kDropNone ? feedback : nullptr);
  return result;
}

HRESULT CConditionDropTarget::Drop(::IDropData* data, DWORD keys, POINT pt, DWORD* effect) {
  SetDropTarget(nullptr);
  if (!dragging_) return host_.DropFailure(kDataLost, E_UNEXPECTED);
  // Takes the held data out before Reset clears them; the drag is then over on every path below.
  const tk::com::Variant held(std::move(value_));
  const LONG heldFormat = format_;
  Reset();
  if (effect == nullptr || data == nullptr) return host_.DropFailure(kNullPointer, E_INVALIDARG);
  tk::com::Variant value;
  LONG format = 0;
  HRESULT result = ReadConditionData(DropDataReader(data), ConditionXmlFormat(), host_.MaxOperandLength(),
                                     &value, &format);
  // Compared before result is checked: if only one of the two reads succeeded, the formats differ
  // and the drop is refused as changed. If both failed, they compare equal and the failure is
  // returned below.
  if (!SameData(held, heldFormat, value, format))
    return host_.DropFailure("Data object changed!", E_UNEXPECTED);
  const DWORD allowed = *effect;
  *effect = kDropNone;
  if (host_.RefusesChanges()) return S_FALSE;
  if (FAILED(result)) return result;
  CGraphic* graphic = host_.CurrentGraphic();
  // The figure and the effect are worked out afresh from this call's point and keys, not taken
  // from the last move.
  CGraphicObj* figure = graphic != nullptr ? graphic->HitTest(host_.ToLogical(pt)) : nullptr;
  if (figure == nullptr || figure->Element() == nullptr) return E_FAIL;
  const tk::com::ComPtr<IUnknown> element(figure->Element());
  const std::unique_ptr<IDropActions> actions = host_.DropActions(element.Get());
  if (!actions) return E_NOINTERFACE;
  if (prepare_) prepare_(element.Get(), figure);
  LONG target = 0;
  actions->AllowedDropEffects(&target);
  const DWORD chosen = Choose(keys, allowed, static_cast<DWORD>(target));
  result = actions->Drop(format, value, host_.DragStartedHere(), static_cast<LONG>(chosen));
  // Set only on success, so a failed drop reports kDropNone.
  if (SUCCEEDED(result)) *effect = chosen;
  return result;
}

}  // namespace pel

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

}  // namespace

DWORD ChooseDropEffect(DWORD keys, DWORD source, DWORD target, std::span<const DWORD> order,
                       DWORD preferred) {
  if ((source & target & kDropScroll) != 0) return kDropNone;
  const DWORD common = source & target & ~kDropScroll;
  if (common == kDropCopy || common == kDropMove || common == kDropLink) return common;
  const bool shift = (keys & kDragKeyShift) != 0;
  const bool control = (keys & kDragKeyControl) != 0;
  if (shift && control && (common & kDropLink) != 0) return kDropLink;
  if (control && (common & kDropCopy) != 0) return kDropCopy;
  if (shift && (common & kDropMove) != 0) return kDropMove;
  if (preferred != 0 && (common & preferred) == preferred) return preferred;
  for (DWORD effect : order)
    if ((common & effect) != 0) return effect;
  return kDropNone;
}

CLIPFORMAT ConditionXmlFormat() {
  return static_cast<CLIPFORMAT>(tk::com::rt::RegisterName(kZemXmlFormatName));
}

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

FormatReader DataObjectReader(IDataObject* object) {
  return [object](CLIPFORMAT f, std::string& bytes) -> HRESULT {
    if (object == nullptr) return E_INVALIDARG;
    FORMATETC format;
    format.cfFormat = f;
    format.tymed = TYMED_HGLOBAL;
    STGMEDIUM medium;
    HRESULT hr = object->GetData(&format, &medium);
    if (FAILED(hr)) return hr;
    hr = E_UNEXPECTED;
    if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal != nullptr) {
      const std::size_t size = GlobalSize(medium.hGlobal);
      if (const auto* block = static_cast<const char*>(GlobalLock(medium.hGlobal))) {
        if (size <= kMaxConditionData) {
          bytes.assign(block, size);
          hr = S_OK;
        }
        GlobalUnlock(medium.hGlobal);
      }
    }
    ReleaseStgMedium(&medium);
    return hr;
  };
}

FormatReader DropDataReader(::IDropData* drop) {
  return [drop](CLIPFORMAT f, std::string& bytes) -> HRESULT {
    if (drop == nullptr) return E_INVALIDARG;
    ULONG length = 0;
    HRESULT hr = drop->GetData(f, nullptr, 0, &length);
    if (FAILED(hr)) return hr;
    if (length > kMaxConditionData) return E_OUTOFMEMORY;
    std::vector<BYTE> buffer(length);
    ULONG read = 0;
    hr = drop->GetData(f, buffer.data(), length, &read);
    if (FAILED(hr)) return hr;
    bytes.assign(buffer.begin(), buffer.begin() + std::min(read, length));
    return S_OK;
  };
}

void CDropHighlight::Set(CGraphicObj* figure) {
  if (figure_ != nullptr && figure_ != figure) figure_->SetHighlighted(false);
  if (figure != nullptr) figure->SetHighlighted(true);
  figure_ = figure;
}

}  // namespace pel

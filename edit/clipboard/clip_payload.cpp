#include "edit/clipboard/clip_payload.h"

#include <array>

namespace {

constexpr std::array<const char*, kClipFormatCount - 1> kNames = {
    "$__OVRIN_TAKRO_STRUCTURE__$", "$__OVRIN_TAKRO_STEP__$",     "$__OVRIN_TAKRO_TRANSITION__$",
    "$__OVRIN_TAKRO_ONE_ZEM__$",   "$__OVRIN_TAKRO_MORE_ZEM__$", "$__OVRIN_TAKRO_ZEM_AND_CALL__$",
    "$__OVRIN_TAKRO_ACTION__$",    "$__OVRIN_TAKRO_CALL__$",
};

bool IsFormat(int index) { return index >= 0 && index < kClipFormatCount; }

}  // namespace

std::string ClipFormatName(int index) {
  return index >= 0 && index < kClipFormatText ? kNames[static_cast<size_t>(index)] : std::string();
}

CClipboardObj::CClipboardObj(IClipboardStore* store) : m_store(store) {
  if (!store) return;
  for (int i = 0; i < kClipFormatCount; ++i)
    if (store->Offers(i)) {
      m_format = i;
      break;
    }
}

bool CClipboardObj::ReadClipboard() {
  if (!m_store || !IsFormat(m_format)) return false;
  std::string bytes;
  if (!m_store->Read(m_format, bytes)) return false;
  m_text = bytes.substr(0, bytes.find('\0'));
  return true;
}

void CClipboardObj::SetData(const std::string& text, int formatIndex) {
  m_text = text;
  m_format = IsFormat(formatIndex) ? formatIndex : -1;
}

HRESULT CClipboardObj::WriteClipboard(void* dataSource, BOOL setClipboard) {
  IClipboardStore* target = dataSource ? static_cast<IClipboardStore*>(dataSource) : m_store;
  if (!IsFormat(m_format) || !target) return E_FAIL;
  if (!dataSource && !setClipboard) return E_FAIL;
  return target->Write(m_format, m_text) ? S_OK : E_FAIL;
}

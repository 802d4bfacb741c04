/*
 * Presents a block call as numbered text rows and edits the actual parameter of the selected one.
 * Row 0 stands for the call itself and row r for parameter r - 1, so the parameter methods shift
 * the row by one. SetCall has to run first, because it measures the name column that GetLineText
 * pads to. A value leaves as the byte block of MakeCallTransfer, comes back through
 * ReadCallTransfer and can then be given to PasteFrom.
 */
#include "views/dialogs_core/call_compare.h"

#include <algorithm>
#include <cstring>

#include "model/object.h"
#include "model/syntax_string.h"

namespace {

// Four zero bytes, then the row as 32 bits at offset 4; the text starts right behind them.
constexpr size_t kTransferHead = 8;

}  // namespace

void CCallCompareRows::SetCall(CLObject* call) {
  m_call = call;
  m_caret = -1;
  size_t longest = 0;
  for (int i = 0; m_call && i < m_call->GetParamCount(); ++i)
    if (CCallParamString* p = m_call->GetParam(i)) longest = std::max(longest, p->GetFormalName().size());
  // The 3 covers the leading blank and ":=". With names "IN" and "COUNT" the column is 5 + 3 = 8,
  // so all values line up. Longer names set later need a new SetCall, or the resize in GetLineText
  // cuts them.
  m_nameColumn = static_cast<int>(longest) + 3;
}

int CCallCompareRows::GetRowCount() const { return m_call ? m_call->GetParamCount() + 1 : 1; }

std::string CCallCompareRows::GetLineText(int row) const {
  if (!m_call || row < 0 || row >= GetRowCount()) return {};
  if (row == 0) {
    CCallString* callee = m_call->GetCallString();
    return "CALL  " + (callee ? callee->GetText() : std::string());
  }
  CCallParamString* p = m_call->GetParam(row - 1);
  std::string name = p ? p->GetFormalName() : std::string();
  name.resize(static_cast<size_t>(m_nameColumn - 3), ' ');
  return " " + name + ":=" + GetValueText(row);
}

std::string CCallCompareRows::GetValueText(int row) const {
  if (!m_call || row < 1 || row >= GetRowCount()) return {};
  CCallParamString* p = m_call->GetParam(row - 1);
  return p ? p->GetText() : std::string();
}

int CCallCompareRows::GetLongestLine() const {
  size_t longest = 0;
  for (int row = 0; row < GetRowCount(); ++row) longest = std::max(longest, GetLineText(row).size());
  return static_cast<int>(longest);
}

std::string CCallCompareRows::GetHoverText(int row) const {
  if (!m_call || row < 1 || row >= GetRowCount()) return {};
  CCallParamString* p = m_call->GetParam(row - 1);
  return p ? p->GetSection() + ":" + p->GetDataType() : std::string();
}

bool CCallCompareRows::Select(int row) {
  const int caret = row >= 1 && row < GetRowCount() ? row : -1;
  const bool changed = caret != m_caret;
  m_caret = caret;
  return changed;
}

// With three parameters, down from 3 gives 1 and up from 1 gives 3. A single parameter wraps onto
// itself, which answers false.
bool CCallCompareRows::MoveCaret(int delta) {
  const int count = GetRowCount() - 1;
  if (count <= 0) return false;
  int caret = m_caret;
  if (caret < 1)
    caret = count;
  else if (delta < 0)
    caret = caret == 1 ? count : caret - 1;
  else
    caret = caret == count ? 1 : caret + 1;
  const bool changed = caret != m_caret;
  m_caret = caret;
  return changed;
}

bool CCallCompareRows::PasteFrom(int sourceRow, const std::string& text) {
  if (sourceRow < 0 || text.empty() || m_readOnly || !m_call || m_caret < 1) return false;
  m_call->SetParamValue(text, m_caret - 1);
  return true;
}

bool CCallCompareRows::ClearValue() {
  if (m_readOnly || !m_call || m_caret < 1 || m_caret >= GetRowCount()) return false;
  CCallParamString* p = m_call->GetParam(m_caret - 1);
  if (!p) return false;
  // The parameter is addressed by its formal name here, where PasteFrom uses its index.
  m_call->FindParam(p->GetFormalName(), std::string());
  return true;
}

std::vector<BYTE> MakeCallTransfer(int row, const std::string& value) {
  // "M1.0" takes 8 + 4 + 1 = 13 bytes; the zero fill already supplies the terminator.
  std::vector<BYTE> block(kTransferHead + value.size() + 1, 0);
  const uint32_t r = static_cast<uint32_t>(row);
  std::memcpy(block.data() + 4, &r, 4);
  std::memcpy(block.data() + kTransferHead, value.data(), value.size());
  return block;
}

bool ReadCallTransfer(const std::vector<BYTE>& block, int& row, std::string& value) {
  // The final zero byte is what keeps the assign below from reading past the block.
  if (block.size() <= kTransferHead || block.back() != 0) return false;
  uint32_t r = 0;
  std::memcpy(&r, block.data() + 4, 4);
  row = static_cast<int>(r);
  value.assign(reinterpret_cast<const char*>(block.data()) + kTransferHead);
  return true;
}

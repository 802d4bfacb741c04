/*
 * Ties one operand text to the handle the block library gives for it, and turns read values from
 * big-endian numbers into memory order.
 */
#include "online/online_operand.h"

#include "host/blkcomp/stl/blkcomp_code.h"

COnlineOperand::~COnlineOperand() { Release(); }

bool COnlineOperand::Resolve(void* context, void* session) {
  Release();
  blkcomp_OperandRecord record{};
  uint8_t kind = 0;
  if (blkcomp_ParseOperand(context, m_text.c_str(), nullptr, nullptr, session, &record, &kind, &m_handle,
                           nullptr) != 0) {
    m_handle = nullptr;
    return false;
  }
  m_context = context;
  m_session = session;
  m_place.area = record.area & 0x1F;
  m_place.size = static_cast<BYTE>(record.area >> 5);
  m_place.bit = record.bit;
  m_place.db = record.db_number;
  m_place.byte = record.address;
  return m_handle != nullptr;
}

void COnlineOperand::Release() {
  // The handle goes back with the context and session kept by Resolve, so both must still be open
  // here.
  if (m_handle) blkcomp_ReleaseOperand(m_context, nullptr, nullptr, m_session, 0, &m_handle);
  m_handle = nullptr;
  m_place = {};
}

DWORD COnlineOperand::GetDwordValue() const {
  // Reverses the four bytes: 0x11223344 becomes 0x44332211.
  return (m_value & 0xFF) << 24 | (m_value & 0xFF00) << 8 | (m_value >> 8 & 0xFF00) | m_value >> 24;
}

DWORD COnlineOperand::GetWordValue() const { return (m_value & 0xFF) << 8 | (m_value >> 8 & 0xFF); }

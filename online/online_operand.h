// One absolute operand of the controller that an online job reads or
// writes ("DB20.DBW10"): its text, the value to write or the value read,
// and the block library's handle of the resolved operand.
#pragma once

#include <string>

#include "platform/base/types.h"

struct blkcomp_Operand;

// Where a resolved operand lies in the controller: area and size as the
// block library numbers them, data block, byte and bit.
struct COperandPlace {
  BYTE area = 0, size = 0, bit = 0;
  WORD db = 0;
  DWORD byte = 0;
};

class COnlineOperand {
 public:
  COnlineOperand(std::string text, DWORD value) : m_text(std::move(text)), m_value(value) {}
  ~COnlineOperand();
  COnlineOperand(const COnlineOperand&) = delete;
  COnlineOperand& operator=(const COnlineOperand&) = delete;

  // Resolves the text in the job's context and session; true on success.
  bool Resolve(void* context, void* session);
  // Gives the resolved operand back to the block library.
  void Release();

  const std::string& GetText() const { return m_text; }
  DWORD GetValue() const { return m_value; }
  BOOL IsValid() const { return m_valid; }
  // A read value (as the host delivers it: a double word or word as its
  // big-endian number).
  void SetResult(DWORD value) {
    m_value = value;
    m_valid = TRUE;
  }
  // The operand's bytes in memory order: bit n of the result is bit n mod 8
  // of the operand's byte n / 8.
  DWORD GetDwordValue() const;
  DWORD GetWordValue() const;
  blkcomp_Operand* GetHandle() const { return m_handle; }
  // The place of the resolved operand (empty before Resolve).
  const COperandPlace& GetPlace() const { return m_place; }

 private:
  std::string m_text;
  DWORD m_value;
  BOOL m_valid = FALSE;
  blkcomp_Operand* m_handle = nullptr;
  COperandPlace m_place;
  void* m_context = nullptr;
  void* m_session = nullptr;
};

// Parameter check of a block call.
#include <string>

#include "host/blkcomp/core.h"

using namespace tk::blkcomp;

// Checks that the actual parameter of a block call has the type the called block declares at that
// position. The declared type is looked up first; ANY and POINTER accept every operand. The actual
// type then comes from the caller's own declarations for a local operand, found by name through
// its text form, or otherwise from decoding the operand.
extern "C" BCRESULT blkcomp_CheckParameter(HBCDECL own, HBCDECL called, HBCSESSION session, uint32_t position,
                                           const void* operand, int local, HAUTOBJ container) {
#if defined(__has_include) && __has_include("host/blkcomp/stl/blkcomp_code.h")
  if (!operand) return BC_E_ARG;
  uint8_t formal;
  uint16_t formalNumber;
  {
    // Type and number are copied out under the lock, so nothing refers to the declaration once it
    // is released.
    std::lock_guard<std::recursive_mutex> g(S().lock);
    Decl* c = FindDecl(called);
    if (!c) return BC_E_HANDLE;
    std::optional<size_t> i = c->FindElement(position);
    if (!i || c->items[*i].section > BC_SECTION_IN_OUT) return BC_E_NOT_FOUND;
    formal = c->items[*i].type;
    formalNumber = c->items[*i].typeNumber;
  }
  if (formal == BC_TYPE_ANY || formal == BC_TYPE_POINTER) return BC_OK;
  const auto* op = static_cast<const blkcomp_Operand*>(operand);
  uint8_t actual;
  uint16_t actualNumber = 0;
  if (local) {
    char text[BLKCOMP_TEXT_SIZE] = "";
    if (uint32_t rc = blkcomp_OperandToText(nullptr, op, 12, container, own, session, nullptr, text, nullptr, nullptr))
      return rc;
    std::string name = text;
    while (!name.empty() && (name[0] == '#' || name[0] == ' ')) name.erase(0, 1);
    std::lock_guard<std::recursive_mutex> g(S().lock);
    Decl* o = FindDecl(own);
    if (!o) return BC_E_HANDLE;
    std::optional<size_t> i = o->Find(name);
    if (!i) return BC_E_NOT_FOUND;
    actual = o->items[*i].type;
    actualNumber = o->items[*i].typeNumber;
  } else {
    blkcomp_OperandRecord record{};
    if (uint32_t rc = blkcomp_DecodeParameter(session, op, &record)) return rc;
    actual = record.type_code;
  }
  if (actual != formal) return BC_E_PARAM_TYPE;
  // Only the local path fills actualNumber; elsewhere it stays 0 and comparing it would reject
  // every UDT.
  if (formal == BC_TYPE_UDT && local && actualNumber != formalNumber) return BC_E_PARAM_TYPE;
  return BC_OK;
#else
  return BC_E_NOT_FOUND;
#endif
}

// Statement texts into the block library's assembler, as the compiler calls
// it: one statement per line through blkcomp_AssembleStatement with a
// declaration list, so that names of the block's interface are placed. The
// first byte picks the mnemonic set (bit 0) and whether the declarations
// come from the input (bit 1: the text up to the first NUL) or are a fixed
// interface. A line that assembles must disassemble to a text that
// assembles to the same statement; the lines that assembled form a code
// list that either links or is refused, and what links must survive the
// machine code.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "host/blkcomp/blkcomp.h"

namespace {

using tkfuzz::Require;

constexpr char kInterface[] =
    "VAR_INPUT\n"
    "  INIT_SQ : BOOL;\n"
    "  S_SEL : INT;\n"
    "  T_PTR : DWORD;\n"
    "END_VAR\n"
    "VAR_OUTPUT\n"
    "  S_NO : INT;\n"
    "  ERR : BOOL;\n"
    "END_VAR\n"
    "VAR_IN_OUT\n"
    "  TEXT : STRING[12];\n"
    "  FLAG : BOOL;\n"
    "END_VAR\n"
    "VAR\n"
    "  SQ_FLAGS : STRUCT\n"
    "    CYC_OP : BOOL;\n"
    "    SQ_BUSY : BOOL;\n"
    "    TICKS : STRUCT\n"
    "      T1 : TIME;\n"
    "    END_STRUCT;\n"
    "  END_STRUCT;\n"
    "  TqS : ARRAY [0 .. 3] OF STRUCT\n"
    "    LA : BOOL;\n"
    "    TIM : DINT;\n"
    "  END_STRUCT;\n"
    "  GRID : ARRAY [1 .. 2, 0 .. 3] OF INT;\n"
    "  M_FBDB : WORD;\n"
    "  U : UDT 7;\n"
    "END_VAR\n"
    "VAR_TEMP\n"
    "  C_AR2 : DWORD;\n"
    "  IDX : INT;\n"
    "END_VAR\n";

HBCCONTEXT Context(bool international) {
  static HBCCONTEXT contexts[2] = {};
  HBCCONTEXT& c = contexts[international ? 1 : 0];
  if (!c && blkcomp_CreateContext(&c, international ? BC_CONTEXT_INTERNATIONAL : 0, 0, nullptr, nullptr, nullptr, 0) != BC_OK)
    tkfuzz::Fail("create a context");
  return c;
}

HBCDECL FixedDeclarations() {
  static HBCDECL list = [] {
    HBCDECL l = nullptr;
    uint32_t pos = 0;
    const BCRESULT rc = blkcomp_DeclFromSource(nullptr, kInterface, &l, &pos, nullptr);
    Require(rc == BC_OK || rc == BC_E_TYPE_UNRESOLVED, "the fixed interface parses");
    return l;
  }();
  return list;
}

void Release(HBCCONTEXT ctx, blkcomp_StatementRecord& r) {
  for (blkcomp_Operand*& op : r.operand)
    if (op) blkcomp_ReleaseOperand(ctx, nullptr, nullptr, nullptr, 0, &op);
}

std::string Disassemble(HBCCONTEXT ctx, const blkcomp_StatementRecord& r) {
  char text[4096];
  Require(blkcomp_DisassembleStatement(ctx, &r, nullptr, nullptr, 0, text, sizeof text) == BLKCOMP_OK,
          "an assembled statement disassembles");
  return text;
}

// The numbers of two records of one statement agree.
bool SameStatement(const blkcomp_StatementRecord& a, const blkcomp_StatementRecord& b) {
  if (a.op != b.op || a.comparator != b.comparator || a.operand_count != b.operand_count ||
      a.instance_flag != b.instance_flag || a.operand_kind != b.operand_kind || a.area != b.area ||
      std::strncmp(a.label, b.label, sizeof a.label) != 0 || std::strncmp(a.target, b.target, sizeof a.target) != 0)
    return false;
  for (int i = 0; i < 3; ++i) {
    if ((a.operand[i] == nullptr) != (b.operand[i] == nullptr)) return false;
    if (!a.operand[i]) continue;
    blkcomp_OperandRecord x{}, y{};
    blkcomp_DecodeParameter(nullptr, a.operand[i], &x);
    blkcomp_DecodeParameter(nullptr, b.operand[i], &y);
    if (std::memcmp(&x, &y, sizeof x) != 0) return false;
  }
  return true;
}

std::vector<std::string> Texts(HBCCONTEXT ctx, blkcomp_CodeList* list) {
  blkcomp_CodeInfo info{};
  Require(blkcomp_CodeGetInfo(list, &info) == BLKCOMP_OK, "code list information");
  std::vector<std::string> out;
  for (uint32_t i = 1; i < info.statement_count; ++i) {
    blkcomp_StatementRecord r{};
    Require(blkcomp_CodeGetStatement(list, i, &r) == BLKCOMP_OK, "a statement of the list");
    out.push_back(Disassemble(ctx, r));
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tkfuzz::Input in(data, size);
  const uint8_t mode = in.Byte();
  HBCCONTEXT ctx = Context(mode & 1);
  HBCDECL own = nullptr;
  if (mode & 2) {
    const std::string text(in.Until('\0'));
    uint32_t pos = 0;
    if (blkcomp_DeclFromSource(ctx, text.c_str(), &own, &pos, nullptr) == BC_E_SYNTAX)
      Require(own == nullptr && pos <= text.size(), "a refused interface leaves no list");
  }
  HBCDECL decl = own ? own : FixedDeclarations();

  blkcomp_CodeList* list = nullptr;
  Require(blkcomp_CodeCreate(&list, nullptr) == BLKCOMP_OK, "create a code list");
  const std::string_view input = in.Rest();
  size_t start = 0;
  int appended = 0;
  while (start <= input.size()) {
    size_t end = input.find('\n', start);
    if (end == std::string_view::npos) end = input.size();
    const std::string line(input.substr(start, end - start));
    start = end + 1;
    blkcomp_StatementRecord rec{};
    uint32_t kind = 0;
    if (blkcomp_AssembleStatement(ctx, line.c_str(), nullptr, decl, nullptr, &kind, &rec, nullptr) != BLKCOMP_OK) {
      for (blkcomp_Operand* op : rec.operand) Require(op == nullptr, "a refused statement hands out no operand");
      continue;
    }
    Require(kind == 1 || kind == 2 || kind == 3 || kind == 6, "a known statement kind");
    const std::string text = Disassemble(ctx, rec);
    blkcomp_StatementRecord again{};
    Require(blkcomp_AssembleStatement(ctx, text.c_str(), nullptr, decl, nullptr, &kind, &again, nullptr) == BLKCOMP_OK,
            "a disassembled statement assembles");
    Require(SameStatement(rec, again), "a disassembled statement assembles to the same statement");
    Require(Disassemble(ctx, again) == text, "a statement's text is stable");
    if (appended < 1000 && blkcomp_CodeAppend(list, &rec, nullptr) == BLKCOMP_OK) ++appended;
    Release(ctx, rec);
    Release(ctx, again);
  }

  (void)blkcomp_CodeGetNetwork(list, 0, 0, ctx);
  if (blkcomp_CodeLink(list, 0, 0) == BLKCOMP_OK && appended > 0) {
    static std::vector<uint8_t>& code = *new std::vector<uint8_t>(1 << 20);
    uint32_t length = 0, count = 0;
    const uint32_t rc = blkcomp_CodeGenerate(list, static_cast<uint32_t>(code.size()), code.data(), &length, &count);
    Require(rc == BLKCOMP_OK || rc == BLKCOMP_E_TOO_SMALL, "a linked list generates machine code");
    if (rc == BLKCOMP_OK) {
      Require(count == static_cast<uint32_t>(appended), "every statement is in the machine code");
      blkcomp_CodeList* back = nullptr;
      Require(blkcomp_CodeFromMachineCode(code.data(), length, 0, nullptr, nullptr, &back) == BLKCOMP_OK,
              "generated machine code reads back");
      Require(Texts(ctx, back) == Texts(ctx, list), "machine code keeps every statement");
      blkcomp_CodeFree(&back);
    }
  }
  blkcomp_CodeFree(&list);
  if (own) blkcomp_DeclFreeNext(own);
  return 0;
}

/*
 * Wraps the C interface for statement lists so that tests can work with strings, counts and byte
 * vectors. Append assembles a text into a record and adds it to a list; Text, Count and Generate
 * read that list back. The contexts are only addresses, which the mnemonic hook compares to choose
 * a set.
 */
#include "tests/blkcomp_stl/test_support.h"

namespace {
// Only the addresses matter; the values are not read.
char g_german;
char g_international;
}  // namespace

// The session library decides a context's mnemonic set; the tests decide it here.
extern "C" int blkcomp_ContextMnemonics(void* context) { return context == &g_international ? 1 : 0; }

namespace blkstl_test {

void* GermanContext() { return &g_german; }
void* InternationalContext() { return &g_international; }

uint32_t Append(blkcomp_CodeList* list, void* context, const std::string& text, uint16_t* position) {
  blkcomp_StatementRecord record;
  uint32_t kind = 0;
  uint32_t r = blkcomp_AssembleStatement(context, text.c_str(), nullptr, nullptr, nullptr, &kind, &record, nullptr);
  if (r != 0) return r;
  uint16_t pos = 0;
  r = blkcomp_CodeAppend(list, &record, &pos);
  // The operands are released whether or not the append succeeded. Tests print the statement
  // afterwards, so the list must not depend on these handles.
  for (int i = 0; i < 2; ++i)
    if (record.operand[i]) blkcomp_ReleaseOperand(context, nullptr, nullptr, nullptr, 0, &record.operand[i]);
  if (position) *position = pos;
  return r;
}

std::string Text(blkcomp_CodeList* list, void* context, uint32_t index, bool symbolic) {
  blkcomp_StatementRecord record;
  // Failures come back as marked texts, so a comparison in a test shows them.
  if (blkcomp_CodeGetStatement(list, index, &record) != 0) return "<no statement>";
  char text[BLKCOMP_TEXT_SIZE];
  uint32_t r = blkcomp_DisassembleStatement(context, &record, nullptr, nullptr, symbolic ? 1 : 0, text, sizeof text);
  return r == 0 ? std::string(text) : "<error " + std::to_string(r) + ">";
}

uint32_t Count(blkcomp_CodeList* list) {
  blkcomp_CodeInfo info{};
  blkcomp_CodeGetInfo(list, &info);
  return info.statement_count;
}

std::vector<uint8_t> Generate(blkcomp_CodeList* list) {
  std::vector<uint8_t> buffer(65535);
  uint32_t length = 0, count = 0;
  if (blkcomp_CodeGenerate(list, static_cast<uint32_t>(buffer.size()), buffer.data(), &length, &count) != 0)
    return {};
  buffer.resize(length);
  return buffer;
}

}  // namespace blkstl_test

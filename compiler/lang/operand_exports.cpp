/*
 * Carries operand checks and descriptions across a plain C style boundary. Each export empties the
 * caller's outputs, runs the matching check on local objects, then copies the results into the raw
 * buffers and returns the check's code. Null output pointers are skipped, so a caller may ask for
 * only some of the results. Because outputs are cleared before the input is read, an operand must
 * not share a buffer with an output.
 */
#include "compiler/lang/operand_exports.h"

#include <cctype>
#include <cstring>
#include <string>

#include "compiler/frame/instance.h"
#include "compiler/lang/action_line.h"
#include "compiler/lang/cond_operand.h"
#include "compiler/lang/operand.h"
#include "compiler/lang/operand_action.h"
#include "compiler/lang/operand_desc.h"
#include "compiler/tkcomp.h"

namespace tk::comp {

namespace {

// These limits leave out the terminator, so the caller's buffers need 256, 15 and 81 bytes.
constexpr std::size_t kText = 255;
constexpr std::size_t kComparator = 14;
constexpr std::size_t kParseText = 80;

// Longer texts are cut without notice. The terminator goes to out[n], so the buffer must hold max
// + 1 bytes.
void PutText(char* out, const std::string& s, std::size_t max) {
  if (!out) return;
  const std::size_t n = std::min(s.size(), max);
  std::memcpy(out, s.data(), n);
  out[n] = '\0';
}

void Clear(char* out) {
  if (out) out[0] = '\0';
}

// Nothing checks the pointer's real type: T must match the variable the caller passed, or the
// write has the wrong width.
template <typename T>
void Set(void* out, T value) {
  if (out) *static_cast<T*>(out) = value;
}

// Trims blanks; "#\"...\"#" loses its first two and last two characters.
std::string ActOperandText(const char* operand) {
  std::string s = operand ? operand : "";
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!s.empty() && blank(s.back())) s.pop_back();
  std::size_t b = 0;
  while (b < s.size() && blank(s[b])) ++b;
  s.erase(0, b);
  // #"Motor"# has 9 characters and keeps the 5 from position 2, giving Motor. The length test
  // keeps out the three characters #"#, where both patterns match on the same quote and size() - 4
  // would wrap round.
  if (s.size() >= 4 && s.compare(0, 2, "#\"") == 0 && s.compare(s.size() - 2, 2, "\"#") == 0)
    s = s.substr(2, s.size() - 4);
  return s;
}

}  // namespace

namespace {

// Clears both outputs, runs the check and fills them when it passed.
template <typename Check>
int32_t Answer(char* text, char* alternative, Check&& check) {
  // Clearing before the check means a failed check leaves empty texts and not those of an earlier
  // call.
  Clear(text);
  Clear(alternative);
  CondTexts t;
  const int32_t rc = check(&t);
  if (rc == 0) {
    PutText(text, t.text, kText);
    PutText(alternative, t.alternative, kText);
  }
  return rc;
}

}  // namespace

int32_t ExportCondOperand(const Instance& i, const char* operand, char* text, char* alternative) {
  return Answer(text, alternative, [&](CondTexts* t) { return CondCompiler(i).Contact(operand, t); });
}

int32_t ExportCondCoil(const Instance& i, const char* operand, char* text, char* alternative) {
  return Answer(text, alternative, [&](CondTexts* t) { return CondCompiler(i).Coil(operand, t); });
}

int32_t ExportCondComparator(const Instance& i, const char* operand, const char* comparator, char* text,
                             char* alternative) {
  return Answer(text, alternative,
                [&](CondTexts* t) { return CondCompiler(i).Comparator(operand, comparator, t); });
}

int32_t ExportCondComparatorFull(const Instance& i, void* a1, void* a2, void* a3, void* a4, void* a5, void* a6,
                                 void* a7, void* a8, void* a9, void* a10, void* a11, void* a12) {
  // a1 to a3 are inputs and stay untouched; the loops cover only the six texts and the three
  // codes.
  for (void* p : {a4, a5, a6, a7, a8, a9}) Clear(static_cast<char*>(p));
  for (void* p : {a10, a11, a12}) Set<int32_t>(p, 0);
  CondComparison c;
  const int32_t rc = CondCompiler(i).ComparatorFull(static_cast<const char*>(a1), static_cast<const char*>(a2),
                                                    static_cast<const char*>(a3), &c);
  // Unlike Answer, this copies whatever the result code is, so the caller also gets what the check
  // had filled in before it failed, along with the separate codes for both operands and the
  // comparator.
  PutText(static_cast<char*>(a4), c.operand1.text, kText);
  PutText(static_cast<char*>(a5), c.operand1.alternative, kText);
  PutText(static_cast<char*>(a6), c.operand2.text, kText);
  PutText(static_cast<char*>(a7), c.operand2.alternative, kText);
  PutText(static_cast<char*>(a8), c.plain, kComparator);
  PutText(static_cast<char*>(a9), c.typed, kComparator);
  Set<int32_t>(a10, c.code1);
  Set<int32_t>(a11, c.code2);
  Set<int32_t>(a12, c.code_comparator);
  return rc;
}

int32_t ExportActOperand1(const Instance& i, const char* operand, char* text, char* alternative) {
  Clear(text);
  Clear(alternative);
  const std::string s = ActOperandText(operand);
  // An assignment action answers with the assignment check's code and texts.
  int32_t assignment = 0;
  std::string assigned, assigned_alternative;
  // The return value only says whether the text is an assignment. Success or failure is in the
  // code, and the texts are handed over in both cases.
  if (ActionCompiler(i).CheckAssignment(s, &assignment, &assigned, &assigned_alternative)) {
    PutText(text, assigned, kText);
    PutText(alternative, assigned_alternative, kText);
    return assignment;
  }
  std::string norm;
  // ActOperand1 keeps no raw text, so the missing operand has to be detected here, before the
  // analysis; otherwise it would look the same as a refused one.
  if (!NormaliseOperand(s.c_str(), 256, &norm) || norm.empty()) return kOperandEmpty;
  ActOperand1 a;
  AnalyseActOperand1(i, s.c_str(), &a);
  if (!a.Fits()) return kOperandRefused;
  PutText(text, a.text, kText);
  PutText(alternative, a.alternative, kText);
  return 0;
}

int32_t ExportActOperand2(const Instance& i, const char* operand, char* text, char* alternative) {
  Clear(text);
  Clear(alternative);
  ActOperand2 a;
  AnalyseActOperand2(i, operand, &a);
  // An empty raw means there was no operand, while a filled raw without a mark means that its type
  // does not fit.
  if (a.raw.empty()) return kOperandEmpty;
  if (!a.Fits()) return kOperandRefused;
  PutText(text, a.text, kText);
  PutText(alternative, a.alternative, kText);
  return 0;
}

int32_t ExportActOperandDesc(const Instance& i, void* a1, void* a2, void* a3, void* a4, void* a5, void* a6,
                             void* a7) {
  // '-' is the letter for "no area", so a failed call reads the same as an empty ActDesc.
  Set<char>(a2, '-');
  for (void* p : {a3, a4, a5, a6}) Set<int32_t>(p, 0);
  Set<uint32_t>(a7, 0);
  ActDesc d;
  const int32_t rc = ParseService(i).ActDescription(static_cast<const char*>(a1), &d);
  if (rc != 0) return rc;
  Set<char>(a2, d.area);
  Set<int32_t>(a3, d.block);
  Set<int32_t>(a4, d.byte);
  Set<int32_t>(a5, d.bit_or_size);
  Set<int32_t>(a6, d.type_code);
  Set<uint32_t>(a7, d.value);
  return 0;
}

int32_t ExportSigliDesc(const Instance& i, void* a1, void* a2, void* a3, void* a4, void* a5, void* a6, void* a7) {
  char* text = static_cast<char*>(a2);
  char* type = static_cast<char*>(a3);
  char* second = static_cast<char*>(a4);
  char* comment = static_cast<char*>(a5);
  for (char* p : {text, type, second, comment}) Clear(p);
  Set<uint8_t>(a7, 0);
  // a6 is an optional input; null counts as no comment wanted.
  const bool wanted = a6 && *static_cast<const int32_t*>(a6) != 0;
  SigliDesc d;
  // Without a comment buffer the extra data block lookup is skipped. A comment found on the symbol
  // or interface variable is still copied below, even if none was asked for.
  const int32_t rc = ParseService(i).SigliDescription(static_cast<const char*>(a1), wanted && comment, &d);
  if (rc != 0) return rc;
  PutText(text, d.text, kText);
  PutText(type, d.type_name, kText);
  PutText(second, d.second, kText);
  PutText(comment, d.comment, kText);
  Set<uint8_t>(a7, d.data_block ? 1 : 0);
  return 0;
}

int32_t ExportParseOperand(const Instance& i, const char* operand, void* expected, void* normalised,
                           void* alternative, char* cleared) {
  // cleared is only emptied; no result is written to it.
  Clear(cleared);
  Clear(static_cast<char*>(normalised));
  Clear(static_cast<char*>(alternative));
  std::string n, a;
  const int32_t rc = ParseService(i).ParseOperand(operand, static_cast<const char*>(expected), &n, &a);
  // The texts are copied before the code is looked at: a type mismatch still delivers both
  // spellings, and after other failures n and a are empty.
  PutText(static_cast<char*>(normalised), n, kParseText);
  PutText(static_cast<char*>(alternative), a, kText);
  return rc;
}

int32_t ExportXrefDesc(const Instance& i, const char* operand, void* out1, void* out2, void* out3, void* out4,
                       void* out5, char* symbol) {
  for (void* p : {out1, out2, out3, out4, out5}) Set<int32_t>(p, 0);
  Clear(symbol);
  XrefDesc d;
  const int32_t rc = ParseService(i).XrefDescription(operand, &d);
  // On refusal the numbers stay 0 and the symbol empty, so the caller must go by the code: byte 0
  // and bit 0 are also a valid address.
  if (rc != 0) return rc;
  Set<int32_t>(out1, d.area_kind);
  Set<int32_t>(out2, d.size_class);
  Set<int32_t>(out3, d.byte);
  Set<int32_t>(out4, d.bit);
  Set<int32_t>(out5, d.block);
  PutText(symbol, d.symbol, kText);
  return 0;
}

}  // namespace tk::comp

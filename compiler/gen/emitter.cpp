/*
 * Turns statements, given as text or as operation codes, into host statement records, appends them
 * to one code list and finally generates and writes one network. Open must come first: it creates
 * the list and raises ok_, and the statement methods return at once while ok_ is down. Text runs
 * through MapText and the host assembler to Append, while the operation code methods fill record_
 * themselves. position_ names the statement appended last, so Label and CallParam must follow
 * their statement before another is appended.
 */
#include "compiler/gen/emitter.h"

#include <array>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace tk::comp::gen {

namespace {

// Two host results get their own handling: a syntax error can change the message number in
// Assemble, and a name not found makes CallParam try a second spelling.
constexpr uint32_t kSyntaxError = 0xFFDE001Cu;
constexpr uint32_t kNotFound = 0xFFDE0015u;
constexpr size_t kWorkArea = 752;
constexpr uint32_t kCodeBuffer = 65535;

// Operand forms of the bit operations.
enum Form { kNamed, kLocal, kIndirect };

// isspace is undefined for negative char values, which non-ASCII text can give, hence the casts.
// The result is a view into the caller's buffer and lives no longer than it.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

std::string Upper(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

// Mnemonics whose operand is a jump label, in both mnemonic sets.
bool IsJumpMnemonic(const std::string& m) {
  // The comparison is case-sensitive, so MapText raises the mnemonic with Upper before asking. JL
  // is tested separately after the table.
  static const std::array<const char*, 34> kJumps = {
      "SPA", "SPB", "SPBN", "SPBB", "SPBNB", "SPBI", "SPBIN", "SPO", "SPS", "SPZ", "SPN", "SPP",
      "SPM", "SPPZ", "SPMZ", "SPU", "LOOP", "SPL", "JU", "JC", "JCN", "JCB", "JNB", "JBI",
      "JNBI", "JO", "JOS", "JZ", "JN", "JP", "JM", "JPZ", "JMZ", "JUO"};
  for (const char* j : kJumps)
    if (m == j) return true;
  return m == "JL";
}

// Empty text is refused, so a leading colon defines no label and a jump without a target goes to
// the assembler as it stands.
bool LabelCharacters(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

}  // namespace

StatementEmitter::StatementEmitter(GenContext& ctx) : ctx_(ctx) {}

// Covers an emitter that never reached Finish; after Finish list_ is null and there is nothing
// left to free.
StatementEmitter::~StatementEmitter() {
  if (list_) blkcomp_CodeFree(&list_);
}

// Turns the emitter off until the next Open. The list stays allocated for Finish or the destructor
// to free.
void StatementEmitter::Fail(int32_t detail, int32_t number, int32_t location) {
  ctx_.Error(location, 0, detail, number);
  ok_ = false;
}

// Opening again discards an unfinished network: its list is freed unwritten and position, count
// and label marks start over. ok_ rises only at the very end, so earlier errors, an index out of
// range or a failed create leave all later statement calls without effect.
void StatementEmitter::Open(int32_t element) {
  if (list_) blkcomp_CodeFree(&list_);
  ok_ = false;
  position_ = 0;
  count_ = 0;
  labelled_.clear();
  record_ = {};
  element_ = element;
  if (ctx_.HasErrors()) return;
  if (element < 0 || element > kMaxElement) {
    ctx_.Error(100, 0, 0, 117);
    return;
  }
  if (blkcomp_CodeCreate(&list_, ctx_.host.block) != 0) {
    list_ = nullptr;
    Fail(1080);
    return;
  }
  ok_ = true;
}

// count_ rises only when the host took the statement, so a count above zero means position_ names
// a real one; Label relies on this.
bool StatementEmitter::Append(int32_t failure_detail) {
  if (blkcomp_CodeAppend(list_, &record_, &position_) != 0) {
    Fail(failure_detail);
    return false;
  }
  ++count_;
  return true;
}

// The caller's pointer is cleared even when the host refuses the release, so no handle is released
// twice. Such a failure is entered as an error but leaves ok_ alone. Null handles are skipped,
// which lets Assemble pass all three operand slots.
void StatementEmitter::ReleaseOperand(uint32_t kind, blkcomp_Operand** operand, int32_t failure_detail,
                                      bool declarations) {
  if (!*operand) return;
  const HostHandles& h = ctx_.host;
  if (blkcomp_ReleaseOperand(h.context, h.container, declarations ? h.declarations : nullptr, h.session, kind,
                             operand) != 0)
    ctx_.Error(0, 0, failure_detail, 49);
  *operand = nullptr;
}

// The label names of a statement text become the block's host labels: the
// statement's own label in front ("NAME:") and the target of a jump.
std::string StatementEmitter::MapText(std::string_view text) {
  // For example "M1: spb Next" becomes the host label of M1, a colon, then "spb " and the host
  // label of Next.
  std::string_view t = Trim(text);
  std::string out;
  const size_t colon = t.find(':');
  if (colon != std::string_view::npos) {
    std::string_view head = Trim(t.substr(0, colon));
    // A colon can also stand inside an operand. In L "a:b" the part before it holds a blank and a
    // quote, so it is no label and the text stays whole.
    if (LabelCharacters(head)) {
      // Defining comes before assembling, so a refused name appends no statement. Assemble notices
      // this by ok_, not by the empty text returned.
      if (!ctx_.labels.Define(head)) {
        Fail(1085);
        return {};
      }
      out = ctx_.labels.HostLabel(head) + ":";
      t = Trim(t.substr(colon + 1));
    }
  }
  size_t end = 0;
  while (end < t.size() && !std::isspace(static_cast<unsigned char>(t[end]))) ++end;
  const std::string_view mnemonic = t.substr(0, end);
  const std::string_view rest = Trim(t.substr(end));
  // Upper case serves only the comparison; the mnemonic is passed on as written. An operand that
  // is not a plain name is not mapped either.
  if (IsJumpMnemonic(Upper(mnemonic)) && LabelCharacters(rest)) {
    out += std::string(mnemonic) + " " + ctx_.labels.HostLabel(rest);
  } else {
    out += std::string(t);
  }
  return out;
}

// Common path of Text and Call. The details and the number come from the caller, so a failing call
// is reported differently from a failing plain statement.
void StatementEmitter::Assemble(std::string_view text, int32_t assemble_detail, int32_t assemble_number,
                                int32_t location, int32_t append_detail) {
  const std::string mapped = MapText(text);
  if (!ok_) return;
  const HostHandles& h = ctx_.host;
  record_ = {};
  uint32_t kind = 0;
  std::array<uint8_t, kWorkArea> work{};
  const uint32_t rc = blkcomp_AssembleStatement(h.context, mapped.c_str(), h.container, h.declarations, h.session,
                                                &kind, &record_, work.data());
  if (rc != 0) {
    // A syntax error replaces only the general number 49; a call arrives with 106 and keeps it.
    if (assemble_number == 49 && rc == kSyntaxError)
      Fail(assemble_detail, 7658, location);
    else
      Fail(assemble_detail, assemble_number, location);
    return;
  }
  // A label written in the text takes the statement's one label place, so the position is marked
  // and a later Label on it fails.
  if (Append(append_detail) && record_.label[0]) labelled_.insert(position_);
  // The record's operand handles are ours whether or not the append took it.
  for (int i = 0; i < 3; ++i)
    ReleaseOperand(i == 1 ? record_.kind2 : record_.kind1, &record_.operand[i], 1100);
  if (record_.extra) {
    if (kind == 6 && blkcomp_DeclFreeNext(static_cast<HBCDECL>(record_.extra)) != 0) Fail(append_detail);
    record_.extra = nullptr;
  }
}

void StatementEmitter::Text(std::string_view text) {
  if (!ok_) return;
  Assemble(text, 1100, 49, 0, 1090);
}

void StatementEmitter::TextF(const char* format, ...) {
  if (!ok_) return;
  std::array<char, 512> buffer{};
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer.data(), buffer.size(), format, args);
  va_end(args);
  // At most 511 characters fit beside the terminator. A longer text fails instead of being
  // assembled in its cut form, which might still be a valid statement with another meaning.
  if (n < 0 || static_cast<size_t>(n) >= buffer.size()) {
    Fail(1100);
    return;
  }
  Text(buffer.data());
}

void StatementEmitter::Call(std::string_view text, std::initializer_list<std::string_view> params) {
  if (!ok_) return;
  // With no parameter or one the failure details are 64 and 1096, with two or more 52 and 1097.
  const bool single = params.size() <= 1;
  Assemble(text, single ? 64 : 52, 106, 100, single ? 1096 : 1097);
  uint32_t n = 1;
  // Parameters are set on position_, so the call has to be appended before them. If it or a
  // parameter fails, ok_ is down and the remaining CallParam calls return at once.
  for (std::string_view p : params) CallParam(n++, p);
}

void StatementEmitter::Op(int code) {
  if (!ok_) return;
  // record_ is shared by all statements; without clearing it, operands and bits of the previous
  // one would be appended again.
  record_ = {};
  record_.op = static_cast<uint8_t>(code);
  Append(1091);
}

// Shared body of Bit, LocalBit and IndirectBit. form indexes the four detail tables, so their
// entries must keep the order of the Form enum. The parsed operand must be of kind 12 when named
// and of kind 9 otherwise.
void StatementEmitter::BitForm(int form, int code, std::string_view text, int register_number) {
  static constexpr int32_t kParse[] = {1104, 1101, 1107};
  static constexpr int32_t kKind[] = {1105, 1102, 1109};
  static constexpr int32_t kAppend[] = {1093, 1092, 1094};
  static constexpr int32_t kRelease[] = {1106, 1103, 1110};
  if (!ok_) return;
  const HostHandles& h = ctx_.host;
  const bool named = form == kNamed;
  const std::string operand(text);
  blkcomp_OperandRecord parsed{};
  uint8_t kind = 0;
  blkcomp_Operand* handle = nullptr;
  std::array<uint8_t, kWorkArea> work{};
  if (blkcomp_ParseOperand(h.context, operand.c_str(), h.container, named ? h.declarations : nullptr, h.session,
                           &parsed, &kind, &handle, work.data()) != 0) {
    Fail(kParse[form]);
    return;
  }
  if (kind != (named ? 12 : 9)) {
    Fail(kKind[form]);
  } else if (form == kIndirect && register_number != 1 && register_number != 2) {
    Fail(1108);
  } else {
    record_ = {};
    record_.op = static_cast<uint8_t>(code);
    // As the record was just cleared, kind_bits[0] ends as 0x26 for named and indirect operands
    // and as 0x27 for local ones. kind_bits[1] ends as 0x01 for named and local operands, 0x06 for
    // AR1 and 0x07 for AR2.
    uint8_t b0 = named ? ((record_.kind_bits[0] & 0xE6) | 0x06) : form == kLocal
                                                                       ? ((record_.kind_bits[0] & 0xE7) | 0x07)
                                                                       : ((record_.kind_bits[0] & 0xE6) | 0x06);
    record_.kind_bits[0] = static_cast<uint8_t>((b0 & 0x1F) | 0x20);
    const uint8_t b1 = record_.kind_bits[1];
    record_.kind_bits[1] = static_cast<uint8_t>(
        form == kIndirect ? (register_number == 1 ? ((b1 & 0xF6) | 0x06) : ((b1 & 0xF7) | 0x07)) : ((b1 & 0xF1) | 0x01));
    record_.operand[0] = handle;
    record_.operand_count = 1;
    if (named) {
      record_.kind1 = 1;
      record_.instance_flag = 1;
    }
    Append(kAppend[form]);
    // The handle is released below, so the record must not go on pointing to it.
    record_.operand[0] = nullptr;
  }
  // Named operands are released with the declaration list, the others without.
  if (handle && blkcomp_ReleaseOperand(h.context, h.container, named ? h.declarations : nullptr, h.session,
                                       named ? 1 : 0, &handle) != 0)
    Fail(kRelease[form]);
}

void StatementEmitter::Bit(int code, std::string_view name) { BitForm(kNamed, code, name, 0); }
void StatementEmitter::LocalBit(int code, std::string_view name) { BitForm(kLocal, code, name, 0); }
void StatementEmitter::IndirectBit(int code, int register_number, int byte, int bit) {
  if (!ok_) return;
  std::array<char, 32> text{};
  // Byte 4, bit 2 gives "P#4.2". The text holds only the offset; the register travels separately
  // and must be 1 or 2.
  std::snprintf(text.data(), text.size(), "P#%d.%d", byte, bit);
  BitForm(kIndirect, code, text.data(), register_number);
}

void StatementEmitter::Jump(int code, std::string_view label) {
  if (!ok_) return;
  // The name is looked up but not defined here, so a jump can be emitted before its label.
  const std::string host = ctx_.labels.HostLabel(label);
  if (host.empty()) {
    Fail(1095);
    return;
  }
  record_ = {};
  record_.op = static_cast<uint8_t>(code);
  record_.kind_bits[0] = static_cast<uint8_t>((record_.kind_bits[0] & 0xF0) | 0x10);
  record_.operand_count = 1;
  std::snprintf(record_.target, sizeof record_.target, "%s", host.c_str());
  Append(1095);
}

void StatementEmitter::Label(std::string_view label) {
  if (!ok_) return;
  // The tests below run left to right: Define enters the name only once a statement exists and its
  // label place is free.
  const std::string host = ctx_.labels.HostLabel(label);
  // A name marks one statement of the block; a second mark would leave the
  // jumps to it going to the first.
  // A statement carries one label: a second would take the first one's
  // place and leave the jumps to it without a target.
  if (host.empty() || count_ == 0 || labelled_.contains(position_) || !ctx_.labels.Define(label) ||
      blkcomp_CodeLabelStatement(list_, position_, host.c_str()) != 0) {
    Fail(1085);
    return;
  }
  labelled_.insert(position_);
}

void StatementEmitter::CallParam(uint32_t n, std::string_view operand) {
  if (!ok_) return;
  const HostHandles& h = ctx_.host;
  std::string text(operand);
  blkcomp_OperandRecord parsed{};
  uint8_t kind = 0;
  blkcomp_Operand* handle = nullptr;
  std::array<uint8_t, kWorkArea> work{};
  uint32_t rc = blkcomp_ParseOperand(h.context, text.c_str(), h.container, h.declarations, h.session, &parsed, &kind,
                                     &handle, work.data());
  // A name the host does not find as %"Tag" is tried once more as "Tag". Other failures are not
  // retried.
  if (rc == kNotFound && text.size() >= 2 && text[0] == '%' && text[1] == '"') {
    text.erase(0, 1);
    rc = blkcomp_ParseOperand(h.context, text.c_str(), h.container, h.declarations, h.session, &parsed, &kind,
                              &handle, work.data());
  }
  if (rc != 0) {
    Fail(1111);
    return;
  }
  // Kinds 8 and 12 set the bit flag. It goes to the host with the parameter and is also the kind
  // for releasing the handle.
  const uint8_t bit_flag = (kind == 8 || kind == 12) ? 1 : 0;
  blkcomp_Operand* stored = nullptr;
  uint8_t stored_flag = 0;
  // The parameter is read back after it is set, giving a second handle. Both are released below
  // even after a failure; one that was not delivered is still null and is skipped.
  if (blkcomp_CodeSetCallParam(list_, position_, n, handle, bit_flag) != 0 ||
      blkcomp_CodeGetCallParam(list_, position_, n, &stored, &stored_flag) != 0)
    Fail(1086);
  ReleaseOperand(stored_flag, &stored, 1112);
  ReleaseOperand(bit_flag, &handle, 1112);
}

// Link, generate and write each run only while ok_ holds, so a failed step skips the later ones
// but still reaches the freeing of the list.
void StatementEmitter::Finish() {
  if (!list_) return;
  if (ok_ && blkcomp_CodeLink(list_, 0, 0) != 0) Fail(1081);
  std::vector<uint8_t> code;
  uint32_t length = 0;
  uint32_t statements = 0;
  if (ok_) {
    try {
      // Running out of memory is turned into message 6, so no exception can bypass the freeing
      // below.
      code.resize(kCodeBuffer);
    } catch (const std::bad_alloc&) {
      Fail(0, 6);
    }
  }
  if (ok_ && blkcomp_CodeGenerate(list_, kCodeBuffer, code.data(), &length, &statements) != 0) Fail(1082);
  // Element e of the compile is element e + 1 of the section; each network
  // replaces what an earlier compile left there.
  if (ok_ && blkcomp_WriteSection(ctx_.host.block, BC_SECTION_CODE, static_cast<uint32_t>(element_) + 1, length,
                                  code.data(), statements, BC_WRITE_REPLACE) != 0)
    Fail(1083);
  if (blkcomp_CodeFree(&list_) != 0) ctx_.Error(0, 0, 1084, 49);
  list_ = nullptr;
  ok_ = false;
}

}  // namespace tk::comp::gen

/*
 * Checks a block call given as a linked list of records: the head holds "block, instance" and the
 * records after it hold the actual operands. ParseCall vets the list and hands it to CallCheck,
 * which resolves the block, reads its interface, checks the instance and then pairs operands with
 * formal parameters by position. The stages pass their results on in members, so their order is
 * fixed: the instance check needs the kind, number and stamp found before it, and the pairing
 * needs the formals. Spellings and result codes are written back into the records, and the first
 * nonzero code in list order is returned.
 */
#include "compiler/lang/call.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <unordered_set>
#include <vector>

#include "compiler/frame/instance.h"
#include "compiler/lang/lang_common.h"
#include "compiler/lang/operand.h"
#include "host/blkcomp/blkcomp.h"
#include "host/objbase/aut.h"
#include "host/objbase/aut_ids.h"

// The editor reads the call record's kind field at offset 97.
static_assert(offsetof(gc_call_line, type_name) == 97);

namespace tk::comp {

namespace {

constexpr int kAttrInstanceOf = 0x1200010;  // data block: {kind, defining block number}
constexpr int kAttrInterfaceStamp = 0x1200012;
constexpr uint8_t kInstanceOfFb = 10;
constexpr uint8_t kInstanceOfSfb = 11;
// Host classification of a resolved name: "#name" and a name of the
// block's own interface.
constexpr uint8_t kHostLocalRef = 8;
constexpr uint8_t kHostInterfaceName = 12;

// Cuts the text to N - 1 bytes and ends it with a zero: "ABCD" put into a char[4] becomes "ABC".
// Bytes behind the zero keep their old content.
template <size_t N>
void Put(char (&field)[N], const std::string& text) {
  const size_t n = std::min(text.size(), N - 1);
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

// The length is bounded by N, so a field filled to its last byte without a closing zero is still
// read correctly.
template <size_t N>
std::string Get(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

using tk::comp::detail::IsBlank;

std::string TrimText(const std::string& text) {
  size_t b = 0, e = text.size();
  while (b < e && IsBlank(text[b])) ++b;
  while (e > b && IsBlank(text[e - 1])) --e;
  // For a text of blanks alone b has run up to e, and the result is empty.
  return text.substr(b, e - b);
}

// The spelling the library writes (the operand checker's normalisation).
std::optional<std::string> Normalise(const std::string& text, size_t capacity) {
  std::string out;
  // A refused text gives nullopt, which keeps it apart from a text that normalises to nothing.
  if (!NormaliseOperand(text.c_str(), capacity, &out)) return std::nullopt;
  return out;
}

// One operand resolved by the host; the handle is released with the object.
class HostOperand {
 public:
  // ok_ is set as the very last step, so an early return leaves the object not ok. An empty text
  // or one of 256 characters or more is refused without asking the host.
  HostOperand(const Instance& instance, const std::string& text, HBCDECL own) : instance_(instance), own_(own) {
    if (text.empty() || text.size() >= 256) return;
    const HostLink& h = instance.host;
    // The text is tried as written first and, if that fails, once more without a leading "%":
    // "%DB5" is retried as "DB5". A lone "%" gets no second try.
    auto parse = [&](const std::string& t) {
      return blkcomp_ParseOperand(h.context, t.c_str(), h.container, own, h.program_session, &record_, &kind_,
                                  &handle_, nullptr) == 0;
    };
    // The absolute marker of PLCopen texts is ours; the host reads what follows.
    if (!parse(text) && !(text.size() > 1 && text[0] == '%' && parse(text.substr(1)))) {
      // After a failed parse there is nothing to give back, so the destructor must find no handle.
      handle_ = nullptr;
      return;
    }
    // From here on the handle is held even if the object ends up not ok; the destructor releases
    // it on these returns.
    if (record_.operand_class != 1) return;
    char absolute[BLKCOMP_TEXT_SIZE] = "";
    char symbolic[BLKCOMP_TEXT_SIZE] = "";
    if (blkcomp_OperandToText(h.context, handle_, 0, h.container, own, h.program_session, nullptr, absolute,
                              symbolic, nullptr) != 0)
      return;
    // As the operand checker writes them: the host's second text without
    // blanks ("%" in front for an absolute operand in PLCopen style), the
    // first one as the other spelling.
    NormaliseOperand(symbolic, sizeof symbolic, &normalised_, false);
    // The marker is left off for "#" names, for constants and for a text that has it already. The
    // low five bits of the area field carry the area itself.
    if (instance.options.plc_open && symbolic[0] != '#' && (normalised_.empty() || normalised_[0] != '%') &&
        (record_.area & 0x1F) != kAreaConstant)
      normalised_ = "%" + normalised_;
    // The alternative stays empty when both host texts are equal, and callers read an empty one as
    // "no other spelling".
    if (std::strcmp(absolute, symbolic) != 0) alternative_ = absolute;
    ok_ = true;
  }
  // A refusal by the host is lost here; callers that must report it call Release themselves first.
  ~HostOperand() { Release(); }
  HostOperand(const HostOperand&) = delete;
  HostOperand& operator=(const HostOperand&) = delete;

  // false when the host refuses to release the handle.
  bool Release() {
    // A second call does nothing and reports success, so an explicit Release followed by the
    // destructor is fine.
    if (!handle_) return true;
    const HostLink& h = instance_.host;
    const bool released =
        blkcomp_ReleaseOperand(h.context, h.container, own_, h.program_session, kind_, &handle_) == 0;
    // Cleared even when the host refuses, so the destructor does not try the same handle again.
    handle_ = nullptr;
    return released;
  }

  bool ok() const { return ok_; }
  const blkcomp_OperandRecord& record() const { return record_; }
  uint8_t kind() const { return kind_; }
  // Null once Release has run, so whatever needs the handle must come before it.
  const blkcomp_Operand* handle() const { return handle_; }
  const std::string& normalised() const { return normalised_; }
  const std::string& alternative() const { return alternative_; }
  bool IsOwnInterface() const { return kind_ == kHostLocalRef || kind_ == kHostInterfaceName; }

 private:
  // The instance is held by reference and the declaration list is borrowed; both must outlive this
  // object, since Release uses them.
  const Instance& instance_;
  HBCDECL own_;
  blkcomp_OperandRecord record_{};
  uint8_t kind_ = 0;
  blkcomp_Operand* handle_ = nullptr;
  std::string normalised_;
  std::string alternative_;
  bool ok_ = false;
};

// A declaration list freed with the object.
class DeclList {
 public:
  DeclList() = default;
  ~DeclList() {
    if (list_) blkcomp_DeclFreeNext(list_);
  }
  DeclList(const DeclList&) = delete;
  DeclList& operator=(const DeclList&) = delete;
  // For the host to fill in. A list already held is not freed first, so use it for one list per
  // object.
  HBCDECL* out() { return &list_; }
  HBCDECL get() const { return list_; }

 private:
  HBCDECL list_ = nullptr;
};

struct Formal {
  int section = 0;
  std::string type_name;
  std::string name;
  std::string type_text;
  std::string comment;
};

// ReadFormals lets nothing outside IN to IN_OUT through, which is why the default can stand for
// IN_OUT.
const char* SectionName(int section) {
  switch (section) {
    case BC_SECTION_IN: return "IN";
    case BC_SECTION_OUT: return "OUT";
    default: return "IN_OUT";
  }
}

// ResolveBlock admits four kinds, so the default is the SFC.
int32_t MissingCode(int32_t kind) {
  switch (kind) {
    case kKindFb: return kCallNoBlock;
    case kKindFc: return kCallNoFunction;
    case kKindSfb: return kCallNoSystemBlock;
    default: return kCallNoSystemFunction;
  }
}

// "DB n": the shared data area with the size class of a whole block.
bool IsWholeDataBlock(const blkcomp_OperandRecord& record) {
  // The area sits in the low five bits and the size class above them, so the match is 5 << 5 =
  // 0xA0 combined with the data block area.
  return (record.area & 0x1F) == kAreaDataBlock && (record.area >> 5) == 5;
}

// These kinds need an instance, and their parameters may be left without an actual operand; for FC
// and SFC both are the other way round.
bool HasInstance(int32_t kind) { return kind == kKindFb || kind == kKindSfb; }

// The interface stamp of a block; nullopt when it has none.
std::optional<std::array<uint8_t, 6>> InterfaceStamp(HAUTOBJ block) {
  std::array<uint8_t, 6> stamp{};
  if (AUTGetTimestampAttribute(block, kAttrInterfaceStamp, stamp.data()) != AUT_OK) return std::nullopt;
  return stamp;
}

// The called block's formal parameters: the top-level IN, OUT and IN_OUT
// items up to the first item of another section. false: unreadable.
bool ReadFormals(const Instance& instance, HBCDECL called, std::vector<Formal>* formals) {
  // On false the vector may already hold some parameters; the caller must drop them.
  BCDECLINFO info{};
  if (blkcomp_DeclGetInfo(called, &info) != BC_OK) return false;
  // Items are numbered from 1, so the bound is inclusive.
  for (uint32_t index = 1; index <= info.itemCount; ++index) {
    BCDECLITEM item{};
    if (blkcomp_DeclGetItem(called, index, &item, 0) != BC_OK) return false;
    // Nested items are passed over: they belong to a parameter and would shift the pairing by
    // position.
    if (item.kind != BC_ITEM_TOP) continue;
    if (item.section < BC_SECTION_IN || item.section > BC_SECTION_IN_OUT) break;
    Formal f;
    f.section = item.section;
    f.name = std::string(item.name, strnlen(item.name, sizeof item.name));
    // The attribute overrides the declared type: the parameter is shown as SYSTEM, and CheckActual
    // then takes the operand text without asking the host.
    bool system = false;
    BCSYSATTRS* attrs = nullptr;
    if (blkcomp_DeclGetSysAttrs(called, index, &attrs) == BC_OK && attrs) {
      for (uint32_t k = 0; k < attrs->count; ++k)
        if (attrs->items[k].name && std::strcmp(attrs->items[k].name, "Z9_server") == 0) system = true;
      // The attribute list is ours to free, whether or not the name was found in it.
      blkcomp_FreeSysAttrs(attrs);
    }
    const BCTYPEREC type{item.type, 1, item.typeNumber, 0};
    if (system) {
      f.type_name = "SYSTEM";
    } else if (item.type == BC_TYPE_STRING) {
      f.type_name = "STRING";
    } else if (item.type == BC_TYPE_UDT) {
      f.type_name = "UDT";
    } else {
      // A type the host cannot name does not fail the read; it gets a placeholder name.
      char name[32] = "";
      f.type_name = blkcomp_GetTypeName(instance.host.context, 0, &type, name, sizeof name) == BC_OK
                        ? std::string(name, strnlen(name, sizeof name))
                        : "TYPE???";
    }
    char text[81] = "";
    uint32_t length = sizeof text;
    if (blkcomp_GetTypeText(instance.host.context, &type, text, &length) == BC_OK)
      f.type_text = std::string(text, strnlen(text, sizeof text));
    formals->push_back(std::move(f));
  }
  return true;
}

// Serves one call and is used once: Run fills the members stage by stage and does not reset them.
class CallCheck {
 public:
  CallCheck(Instance& instance, gc_call_line* first, InstanceRepair* repair)
      : instance_(instance), call_(first), repair_(repair) {}

  int32_t Run();

 private:
  int32_t ResolveBlock();
  int32_t ReadInterface();
  int32_t CheckInstance();
  int32_t CheckInstanceBlock(int32_t db_number);
  int32_t CheckOwnInstance(const std::string& text);
  void Pair();
  int32_t CheckActual(gc_call_line& line, const Formal& formal, uint32_t position);

  Instance& instance_;
  gc_call_line* call_;
  InstanceRepair* repair_;
  // Both lists live until the check object goes, because the operand handles and the parameter
  // check of the pairing still use them.
  DeclList own_;
  DeclList called_;
  std::string block_text_;
  std::string instance_text_;
  bool has_instance_ = false;
  int32_t kind_ = 0;
  uint32_t number_ = 0;
  HAUTOBJ block_ = nullptr;
  std::optional<std::array<uint8_t, 6>> stamp_;
  // Starts as the block's spelling and grows by the instance, as in "FB1" and then "FB1,DB5".
  std::string normalised_;   // block [, instance]
  std::string alternative_;  // the other spelling of the call
  std::vector<Formal> formals_;
};

int32_t CallCheck::Run() {
  // Characters after the first 80 take no part in the check.
  const std::string text = Get(call_->text).substr(0, 80);
  has_instance_ = SplitCallText(text, &block_text_, &instance_text_);
  if (!has_instance_) block_text_ = text;
  // The output fields are reset before the first stage so that a failing one leaves nothing from
  // an earlier check.
  Put(call_->section, "CODE");
  Put(call_->name, "CALL");
  Put(call_->type_text, "");
  Put(call_->comment, "");
  Put(call_->reference, "");
  Put(call_->type_name, has_instance_ ? "FB_SFB" : "");
  // A missing own interface does not fail the call by itself. The list is then null, and instances
  // or operands that name an own variable are refused later.
  if (blkcomp_DeclFromBlock(own_.out(), instance_.host.block, nullptr) != BC_OK) *own_.out() = nullptr;

  int32_t code = ResolveBlock();
  if (code == 0) code = ReadInterface();
  if (code == 0) code = CheckInstance();
  // Written after a failure too, so a block that was resolved but not found still shows its
  // spelling.
  Put(call_->normalised, normalised_);
  Put(call_->alternative, alternative_);
  call_->code = code;
  // Runs even when a stage failed. If the interface could not be read there are no formals, and
  // the operand lines are all marked surplus; the head's code still wins below.
  Pair();

  if (call_->code != 0) return call_->code;
  // This walk includes the lines that Pair appended, so a missing operand of an FC is found here.
  for (gc_call_line* line = call_->next; line; line = line->next)
    if (line->code != 0) return line->code;
  return 0;
}

int32_t CallCheck::ResolveBlock() {
  // No declaration list is passed, so the block name is not looked up among the own variables.
  HostOperand block(instance_, TrimText(block_text_), nullptr);
  if (!block.ok()) return kCallRefused;
  const int32_t type = block.record().type_code;
  if (type != kKindFb && type != kKindFc && type != kKindSfb && type != kKindSfc) return kCallRefused;
  kind_ = type;
  number_ = block.record().address;
  normalised_ = block.normalised();
  alternative_ = block.alternative();
  // Released by hand rather than by the destructor so that a refusal becomes a result code.
  if (!block.Release()) return kCallRefused;
  return 0;
}

int32_t CallCheck::ReadInterface() {
  // A missing block is reported; it is never fetched from a library here.
  bool failed = false;
  // Two outcomes are told apart: a search that could not be made refuses the call, while a search
  // without a hit names the missing kind of block.
  block_ = FindBlock(instance_.host.container, ObjectTypeOfKind(kind_), number_, &failed);
  if (failed) return kCallRefused;
  if (!block_) return MissingCode(kind_);
  // Kept for CheckInstanceBlock, which compares the instance data block's stamp with it.
  stamp_ = InterfaceStamp(block_);
  const BCRESULT opened = blkcomp_OpenBlock(block_, instance_.host.program_session, 0);
  if (opened != BC_OK && opened != BC_E_ALREADY_OPEN) return kCallRefused;
  // rc carries a failure of either step past the close below, so the block is not left open on an
  // error.
  BCRESULT rc = blkcomp_PrepareBlock(block_);
  if (rc == BC_OK) rc = blkcomp_GetCalledInterface(instance_.host.program_session, block_, called_.out());
  // A block that was open already (the block being compiled calls itself)
  // stays open for its owner.
  if (opened == BC_OK) blkcomp_CloseBlock(block_);
  if (rc != BC_OK || !called_.get()) return kCallRefused;
  if (!ReadFormals(instance_, called_.get(), &formals_)) {
    formals_.clear();
    return kCallRefused;
  }
  return 0;
}

int32_t CallCheck::CheckInstance() {
  // An FC or SFC has no instance; text after the comma is reported as surplus.
  if (!HasInstance(kind_)) {
    if (has_instance_) {
      Put(call_->type_name, "");
      return kCallSurplus;
    }
    return 0;
  }
  if (!has_instance_) {
    Put(call_->type_name, "FB_SFB");
    return kCallInstanceMissing;
  }
  const std::string text = TrimText(instance_text_);
  // Here the own declarations are passed, since the instance may be a variable of the calling
  // block.
  HostOperand instance(instance_, text, own_.get());
  if (!instance.ok()) return kCallInstanceMissing;
  const std::string inst_normalised = instance.normalised();
  const std::string inst_alternative = instance.alternative();
  const bool own = instance.IsOwnInterface();
  const blkcomp_OperandRecord record = instance.record();
  if (!instance.Release()) return kCallInstanceMissing;
  // Outside the own interface a whole data block is required: "DB 5" passes, a single word inside
  // it does not.
  if (!own && !IsWholeDataBlock(record)) return kCallInstanceMissing;
  Put(call_->type_text, inst_normalised);
  // Saved before the instance is appended, because the second spelling below may have to start
  // from the block alone.
  const std::string block_normalised = normalised_;
  // An instance that does not fit is left off rather than cut: 3 + 1 + 3 = 7 characters give
  // "FB1,DB5", but 40 + 1 + 40 = 81 leaves the block on its own.
  if (normalised_.size() + 1 + inst_normalised.size() <= 80) normalised_ += "," + inst_normalised;

  if (own) {
    const int32_t code = CheckOwnInstance(text);
    if (code != 0) return code;
    // Either half falls back to its normal spelling when it has no other, so block "FB1" and
    // instance "#motor" give "FB1,#motor".
    const std::string alternative = alternative_.empty() ? block_normalised : alternative_;
    const std::string& other = inst_alternative.empty() ? inst_normalised : inst_alternative;
    if (alternative.size() + 1 + other.size() <= 255) alternative_ = alternative + "," + other;
    return 0;
  }
  const int32_t code = CheckInstanceBlock(static_cast<int32_t>(record.address));
  if (code != 0) return code;
  // For a data block the second spelling is extended only if the block has one itself; otherwise
  // it stays empty.
  if (!alternative_.empty() && alternative_.size() + 1 + inst_normalised.size() <= 255) {
    const std::string& other = inst_alternative.empty() ? inst_normalised : inst_alternative;
    alternative_ += "," + other;
  }
  return 0;
}

// The instance data block by number: it must exist, be an instance of the
// called block and carry its interface stamp. A data block that does not
// fit is generated again only on the yes of an interactive caller's user.
int32_t CallCheck::CheckInstanceBlock(int32_t db_number) {
  bool failed = false;
  HAUTOBJ db = FindBlock(instance_.host.container, AUT_TYPE_DB, static_cast<uint32_t>(db_number), &failed);
  // Without a search of the project nothing is known, and nothing is offered.
  if (failed) return kCallRefused;
  int32_t code = 0;
  // The number and the object are tested before the attribute is read, so a missing data block
  // never reaches the attribute calls.
  std::array<uint8_t, 3> of{};
  // The attribute shares its id with a block's binary interface: only its
  // three-byte form names the block whose instance this is.
  if (db_number <= 0 || !db || AUTGetLongBinaryAttributeSize(db, kAttrInstanceOf) != 3 ||
      AUTGetLongBinaryAttribute(db, kAttrInstanceOf, of.data(), 3) != 3) {
    code = kCallInstanceMissing;
  } else {
    const uint8_t expected = kind_ == kKindSfb ? kInstanceOfSfb : kInstanceOfFb;
    // High byte first: the bytes {10, 1, 44} name FB 1 * 256 + 44 = 300.
    const uint32_t defining = (static_cast<uint32_t>(of[1]) << 8) | of[2];
    // The defining block is compared before the stamp, so a foreign data block is not reported as
    // merely stale. Two absent stamps count as equal; a stamp on one side alone does not.
    if (of[0] != expected || defining != number_)
      code = kCallInstanceOtherBlock;
    else if (InterfaceStamp(db) != stamp_)
      code = kCallInstanceStale;
  }
  // Without a repair object there is nobody to ask, and the finding is returned as it is.
  if (code == 0 || !repair_) return code;
  if (!repair_->Ask(code, db_number, Get(call_->text).substr(0, 80), db != nullptr)) return code;
  // A failed regeneration returns the original finding, not its own error; a successful one is
  // accepted without a second check.
  return repair_->Regenerate(static_cast<int32_t>(number_), db_number, kind_ == kKindSfb) == 0 ? 0 : code;
}

// An instance that is a variable of the block's own interface: a multiple
// instance of the called block.
int32_t CallCheck::CheckOwnInstance(const std::string& text) {
  std::string name = text;
  if (!name.empty() && name[0] == '#') name.erase(0, 1);
  BCDECLITEM item{};
  // The name is trimmed again because blanks may follow the "#" just removed.
  if (!own_.get() || blkcomp_DeclFind(own_.get(), TrimText(name).c_str(), &item, nullptr) != BC_OK)
    return kCallInstanceMissing;
  // For an FB the type alone is not enough, the type flag must be 1 as well; for an SFB the type
  // decides.
  const bool fits = kind_ == kKindFb ? item.type == BC_TYPE_BLOCK_FB && item.typeFlag == 1
                                     : item.type == BC_TYPE_SFB;
  // A variable of FB 20 used in a call of FB 30 ends here with the "other block" code.
  if (!fits || item.typeNumber != number_) return kCallInstanceOtherBlock;
  return 0;
}

// Matches line n with formal n; names are not compared. With three formals and one operand line,
// two lines are appended; with two formals and three lines, the third is marked surplus.
void CallCheck::Pair() {
  const bool instance_call = HasInstance(kind_);
  gc_call_line* last = call_;
  size_t index = 0;
  for (gc_call_line* line = call_->next; line; line = line->next, ++index) {
    // Remembers the tail, which is the head itself when there are no operand lines, so that new
    // lines can be linked behind it.
    last = line;
    if (index >= formals_.size()) {
      // The operand text itself is not touched, so the user's input stays in the line.
      Put(line->section, "");
      Put(line->type_name, "");
      Put(line->name, "");
      Put(line->type_text, "");
      Put(line->comment, "");
      Put(line->normalised, "");
      Put(line->alternative, "");
      Put(line->reference, "");
      line->code = kCallSurplus;
      continue;
    }
    line->code = CheckActual(*line, formals_[index], static_cast<uint32_t>(index + 1));
  }
  for (; index < formals_.size(); ++index) {
    // Zeroed memory gives the new line an empty text and a null next. It becomes part of the
    // caller's list and is not freed here; being from calloc, it must be released with free.
    auto* added = static_cast<gc_call_line*>(std::calloc(1, sizeof(gc_call_line)));
    if (!added) throw std::bad_alloc();
    last->next = added;
    last = added;
    const Formal& f = formals_[index];
    Put(added->section, SectionName(f.section));
    Put(added->type_name, f.type_name);
    Put(added->name, f.name);
    Put(added->type_text, f.type_text.empty() ? "???" : f.type_text);
    Put(added->comment, f.comment);
    // An FB or SFB may be called with parameters left open; an FC or SFC may not.
    added->code = instance_call ? 0 : kCallActualEmpty;
  }
}

// The formal's columns are filled in first, so the line shows what is expected even if the operand
// is refused. The position counts from 1.
int32_t CallCheck::CheckActual(gc_call_line& line, const Formal& formal, uint32_t position) {
  Put(line.section, SectionName(formal.section));
  Put(line.type_name, formal.type_name);
  Put(line.name, formal.name);
  Put(line.type_text, formal.type_text.empty() ? "???" : formal.type_text);
  Put(line.comment, formal.comment);
  Put(line.normalised, "");
  Put(line.alternative, "");
  Put(line.reference, "");

  const std::string actual = Get(line.text).substr(0, 80);
  const std::optional<std::string> normalised = Normalise(actual, 81);
  // An operand that cannot be normalised is treated like an empty one, and whether that is an
  // error depends on the kind of block.
  if (!normalised || normalised->empty()) return HasInstance(kind_) ? 0 : kCallActualEmpty;
  // Normalised as well, so that the comparisons with "BOOL", "TIME" and so on work on one
  // spelling.
  const std::optional<std::string> formal_type = Normalise(formal.type_name, 32);
  if (!formal_type || formal_type->empty()) return kCallTypeMismatch;

  SeqElement element;
  const SeqOperandResolver sequencer(instance_);
  // Sequencer elements are tried before the host sees the text. Once one is recognised the answer
  // is final: it fits or is a mismatch, and its spellings are written in both cases.
  if (sequencer.BoolElement(actual, &element)) {
    Put(line.normalised, element.normalised);
    Put(line.alternative, element.symbolic);
    Put(line.reference, element.reference);
    return *formal_type == "BOOL" ? 0 : kCallTypeMismatch;
  }
  // An element with a value fits TIME, DINT and DWORD parameters alone.
  if (sequencer.TypedElement(actual, &element)) {
    Put(line.normalised, element.normalised);
    Put(line.alternative, element.symbolic);
    Put(line.reference, element.reference);
    return *formal_type == "TIME" || *formal_type == "DINT" || *formal_type == "DWORD" ? 0 : kCallTypeMismatch;
  }
  // Comes after the sequencer tests, so a sequencer element given to a SYSTEM parameter has
  // already been returned as a mismatch.
  if (*formal_type == "SYSTEM") {
    Put(line.normalised, actual);
    Put(line.reference, actual);
    return 0;
  }

  HostOperand operand(instance_, TrimText(actual), own_.get());
  if (!operand.ok()) return kCallRefused;
  const bool local = operand.IsOwnInterface();
  // Stays zeroed for an operand from outside the own interface; the ANY test below therefore asks
  // for local first.
  BCDECLITEM item{};
  std::string name = operand.normalised();
  if (local) {
    // A name of the own interface must name one of its variables.
    if (!name.empty() && name[0] == '#') name.erase(0, 1);
    if (!own_.get() || blkcomp_DeclFind(own_.get(), name.c_str(), &item, nullptr) != BC_OK) return kCallRefused;
  }
  Put(line.normalised, operand.normalised());
  Put(line.alternative, operand.alternative());
  // Code addresses a variable of the own interface by "#" and its name.
  const std::string& alt = operand.alternative();
  // Three cases in order: an own variable becomes "#" and its name, another operand whose second
  // spelling starts with "#" uses that one, and the rest use the normalised text.
  Put(line.reference, local ? "#" + name : !alt.empty() && alt[0] == '#' ? alt : operand.normalised());

  // Must run before Release, which clears the handle passed here.
  bool fits = blkcomp_CheckParameter(own_.get(), called_.get(), instance_.host.program_session, position,
                                     operand.handle(), local ? 1 : 0, instance_.host.container) == BC_OK;
  // An ANY of the own interface is passed on only from the temporary area.
  if (local && item.type == BC_TYPE_ANY && item.section != BC_SECTION_TEMP) fits = false;
  // A refused release outranks the verdict on the type.
  if (!operand.Release()) return kCallRefused;
  return fits ? 0 : kCallTypeMismatch;
}

}  // namespace

// A value outside the first three cases is taken as SFC, so the kind must have been checked
// before.
int ObjectTypeOfKind(int32_t kind) {
  switch (kind) {
    case kKindFb: return AUT_TYPE_FB;
    case kKindFc: return AUT_TYPE_FC;
    case kKindSfb: return AUT_TYPE_SFB;
    default: return kAutTypeSfc;
  }
}

// Null with *failed false means that there is no such block; *failed true means that the search
// could not be made.
HAUTOBJ FindBlock(HAUTOBJ container, int type, uint32_t number, bool* failed) {
  *failed = false;
  // Numbers outside 1 to 65535 are simply not found, with no failure. A negative number cast by
  // the caller lands here too: -1 becomes 4294967295.
  if (number == 0 || number > 65535) return nullptr;
  char text[16];
  // The search compares number texts of five digits, so block 7 is looked up as "00007".
  std::snprintf(text, sizeof text, "%05u", number);
  // A null container creates no filter and is thus reported as a failure, not as a missing block.
  HAUTFILTER filter = container ? AUTCreateFilter() : nullptr;
  if (!filter) {
    *failed = true;
    return nullptr;
  }
  HAUTOBJ found = nullptr;
  if (AUTAddFilterTextItem(filter, 0, AUT_ATTR_NUMBER_TEXT, 0, text, 0, 1) == AUT_OK)
    found = AUTFindObject(type, container, filter);
  else
    *failed = true;
  // Reached whether or not the filter item could be added, so the filter does not leak.
  AUTDestroyFilter(filter);
  return found;
}

// Splits at the first comma outside quotes: "A,B",DB5 gives the block "A,B" with its quotes and
// the instance DB5. Without a split the outputs are left untouched, so the caller must set the
// block text itself. Either pointer may be null.
bool SplitCallText(const std::string& text, std::string* block, std::string* instance) {
  bool quoted = false;
  // A comma behind the first 64 characters is not seen, and the whole text then counts as the
  // block.
  const size_t limit = std::min<size_t>(text.size(), 64);
  for (size_t i = 0; i < limit; ++i) {
    if (text[i] == '"') quoted = !quoted;
    if (text[i] == ',' && !quoted) {
      if (block) *block = text.substr(0, i);
      if (instance) *instance = text.substr(i + 1, 80);
      return true;
    }
  }
  return false;
}

// The repair object may be null; an unfit instance data block is then reported and nothing is
// offered.
int32_t ParseCall(Instance& instance, gc_call_line* first, InstanceRepair* repair) {
  if (!first) return kCallActualEmpty;
  // The list is the editor's: a cyclic or endless one is refused before
  // anything is written.
  std::unordered_set<const gc_call_line*> seen;
  // A repeated node means a cycle. The head counts as a line, and a list of exactly
  // GC_CALL_MAX_LINES still passes.
  for (const gc_call_line* line = first; line; line = line->next)
    if (!seen.insert(line).second || seen.size() > GC_CALL_MAX_LINES) return kCallActualEmpty;
  CallCheck check(instance, first, repair);
  return check.Run();
}

}  // namespace tk::comp

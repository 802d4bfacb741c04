/*
 * Describes an operand text by its spellings, type name and comment, or by its area and address.
 * The services normalise the text, compare it with the sequencer's own steps and elements, and
 * leave the rest to the host's block library and, in places, the interface table. ActDescription
 * turns that order round and tries the host first. Outputs are reset on entry and the result is 0
 * or a refusal code. A ParseService only refers to its instance, which must outlive it.
 */
#include "compiler/lang/operand_desc.h"

#include <cctype>

#include "compiler/frame/instance.h"
#include "compiler/lang/lang_common.h"
#include "compiler/lang/operand.h"
#include "host/blkcomp/blkcomp.h"
#include "host/blkcomp/stl/blkcomp_code.h"

namespace tk::comp {

namespace {

using tk::comp::detail::kTextCapacity;
// The capacity counts the terminator, so 81 admits an unquoted operand of 80 characters, the same
// length ParseOperand cuts its normalised text to.
constexpr std::size_t kParseCapacity = 81;
constexpr std::size_t kParseTextMax = 80;
constexpr std::size_t kTypeNameMax = 31;

// A null text gives an empty string, which ParseOperand reads as "no type expected".
std::string UpperNoBlanks(const char* text) {
  std::string r;
  if (!text) return r;
  for (const char* p = text; *p; ++p)
    if (*p != ' ' && *p != '\t' && *p != '\n' && *p != '\r')
      r += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  return r;
}

std::string Cut(std::string s, std::size_t n) {
  if (s.size() > n) s.resize(n);
  return s;
}

using tk::comp::detail::OwnInterface;

// The host's record of a resolved operand, for the calls that take one.
blkcomp_OperandRecord HostRecord(const ResolvedOperand& r) {
  blkcomp_OperandRecord rec{};
  rec.operand_class = 1;
  // Area kind and size class share one byte: a bit in a data block is 5 | (1 << 5) = 0x25. This is
  // the reverse of the split described at ResolvedOperand.
  rec.area = static_cast<uint8_t>((r.area_kind & 0x1F) | ((r.size_class & 7) << 5));
  rec.bit = static_cast<uint8_t>(r.bit);
  rec.type_code = static_cast<uint8_t>(r.type_code);
  rec.db_number = static_cast<uint16_t>(r.block);
  rec.address = static_cast<uint32_t>(r.byte);
  rec.value = r.value;
  return rec;
}

std::string TypeNameOf(const Instance& in, int32_t type) {
  if (type == kTypeUdt) return "UDT";
  if (type == kTypeString) return "STRING";
  BCTYPEREC rec{};
  rec.type = static_cast<uint8_t>(type);
  rec.one = 1;
  char text[kTextCapacity] = {};
  // The range test comes before the call because rec.type holds one byte: a code of 260 would have
  // wrapped to 4 and been named as a WORD.
  if (type <= 0 || type > 255 || blkcomp_GetTypeName(in.host.context, 0, &rec, text, sizeof text) != 0)
    return "TYPE???";
  return text;
}

// The data block number of a data block operand: a whole block reports
// its own number.
int32_t BlockNumber(const ResolvedOperand& r) {
  if (r.area_kind == kAreaDataBlock && r.size_class == 5) return r.byte;
  return r.block;
}

}  // namespace

ParseService::ParseService(const Instance& instance) : instance_(instance) {}

int32_t ParseService::ParseOperand(const char* operand, const char* expected_type, std::string* normalised,
                                   std::string* alternative) const {
  normalised->clear();
  alternative->clear();
  std::string norm;
  if (!NormaliseOperand(operand, kParseCapacity, &norm) || norm.empty()) return kOperandEmpty;
  const std::string expected = Cut(UpperNoBlanks(expected_type), kTypeNameMax);
  const SeqOperandResolver seq(instance_);
  SeqElement e;
  // Sequencer elements are tried before the expected type is looked at. On a type mismatch both
  // texts stay filled, so the caller gets the spelling together with the error code.
  if (seq.BoolElement(norm, &e)) {
    *normalised = Cut(e.normalised, kParseTextMax);
    *alternative = e.symbolic;
    return expected.empty() || expected == "BOOL" ? 0 : kOperandTypeMismatch;
  }
  if (seq.TypedElement(norm, &e)) {
    *normalised = Cut(e.normalised, kParseTextMax);
    *alternative = e.symbolic;
    return expected.empty() || expected == "TIME" || expected == "DINT" || expected == "DWORD"
               ? 0
               : kOperandTypeMismatch;
  }
  // For "SYSTEM" the text is accepted without being resolved and is copied as typed, blanks and
  // case included. operand cannot be null here, since NormaliseOperand has refused that already.
  if (expected == "SYSTEM") {
    *normalised = Cut(operand, kParseTextMax);
    *alternative = "<read_only>";
    return 0;
  }
  OperandInfo info;
  if (!OperandChecker(instance_).Check(operand, &info)) return kOperandRefused;
  *normalised = Cut(info.normalised, kParseTextMax);
  *alternative = info.alternative;
  return 0;
}

int32_t ParseService::XrefDescription(const char* operand, XrefDesc* out) const {
  *out = XrefDesc{};
  std::string norm;
  if (!NormaliseOperand(operand, kTextCapacity, &norm) || norm.empty()) return kOperandEmpty;
  // Steps' and transitions' elements get no cross reference here; only the yes or no of the lookup
  // matters, so no outputs are passed.
  if (SeqOperandResolver(instance_).AnyElement(norm, nullptr, nullptr)) return kOperandRefused;
  std::string copy;
  if (OperandChecker::PreScan(operand, &copy) == PreScanKind::kLocal) return kOperandRefused;
  ResolvedOperand r;
  // Own interface variables and constants are refused even when the host resolves them, just like
  // the '#' operands above.
  if (!OperandChecker(instance_).Resolve(copy, true, &r) || OwnInterface(r.host_area) ||
      r.area_kind == kAreaConstant)
    return kOperandRefused;
  out->area_kind = r.area_kind;
  out->size_class = r.size_class;
  out->byte = r.byte;
  out->bit = r.bit;
  out->block = BlockNumber(r);
  if (r.area_kind == kAreaDataBlock && r.block != 0) {
    // With a quoted block name the element is read straight from the text: in "Pump".Run the pair
    // is found at 5 and the copy starts at 7, giving Run. Other spellings are looked up by block,
    // byte and bit.
    const std::size_t pair = copy.find("\".");
    if (pair != std::string::npos)
      out->symbol = Cut(copy.substr(pair + 2), kTextCapacity - 1);
    else if (instance_.ifx)
      out->symbol = Cut(instance_.ifx->DataBlockElement(copy, r.block, r.byte, r.bit), kTextCapacity - 1);
    if (!out->symbol.empty() && out->symbol.front() == '#') out->symbol.erase(0, 1);
  }
  return 0;
}

int32_t ParseService::SigliDescription(const char* operand, bool want_comment, SigliDesc* out) const {
  *out = SigliDesc{};
  std::string norm;
  if (!NormaliseOperand(operand, kTextCapacity, &norm) || norm.empty()) return kOperandEmpty;
  const SeqOperandResolver seq(instance_);
  std::string step_norm, step_name;
  if (seq.Step(norm, &step_norm, &step_name)) {
    out->text = step_norm;
    out->type_name = "TqS";
    out->second = step_name;
    return 0;
  }
  SeqElement e;
  if (seq.BoolElement(norm, &e)) {
    out->text = e.normalised;
    out->type_name = "BOOL";
    out->second = e.symbolic;
    return 0;
  }
  if (seq.TypedElement(norm, &e)) {
    out->text = e.normalised;
    out->type_name = e.type_name;
    out->second = e.symbolic;
    return 0;
  }

  std::string copy;
  const PreScanKind kind = OperandChecker::PreScan(operand, &copy);
  IfxVariable var;
  if ((kind == PreScanKind::kLocal || kind == PreScanKind::kPlain) && instance_.ifx && !copy.empty())
    var = instance_.ifx->FindVariable(copy);
  // A '#' text can only mean an interface variable. type is still 0 when the lookup found nothing
  // or there is no interface table.
  if (kind == PreScanKind::kLocal && var.type == 0) return kOperandRefused;
  ResolvedOperand r;
  const bool resolved =
      OperandChecker(instance_).Resolve(kind == PreScanKind::kLocal ? "#" + copy : copy, true, &r);
  // The interface table answers if the host failed, if the text had a '#', or if the host itself
  // placed the operand in the own interface. A plain name that the host finds elsewhere falls
  // through, so it wins over an interface variable of the same name.
  if (var.type != 0 && (!resolved || kind == PreScanKind::kLocal || OwnInterface(r.host_area))) {
    out->text = var.section;
    out->type_name = TypeNameOf(instance_, var.type);
    out->second = var.display;
    out->comment = var.comment;
    return 0;
  }
  if (!resolved) return kOperandRefused;
  out->text = r.normalised;
  out->second = r.area_kind == kAreaConstant ? "CONST" : r.alternative;
  out->type_name = TypeNameOf(instance_, r.type_code);
  if (r.host_area == 10 || OwnInterface(r.host_area)) {
    const blkcomp_OperandRecord rec = HostRecord(r);
    BCSYMBOL* symbol = nullptr;
    if (blkcomp_AddressToSymbol(instance_.host.program_session, 0, &rec, &symbol) == 0 && symbol) {
      // The comment is copied before the symbol is released below. The release stands outside this
      // block so that it also covers a failed call that still set the pointer.
      out->comment = Cut(symbol->comment, kTextCapacity - 1);
    }
    if (symbol) blkcomp_ReleaseSymbol(symbol);
  }
  if (r.area_kind == kAreaDataBlock) {
    // want_comment controls only this lookup, which is a fallback for an empty comment; the symbol
    // comment above is fetched either way.
    out->data_block = true;
    if (want_comment && out->comment.empty() && instance_.ifx)
      out->comment = Cut(instance_.ifx->DataBlockElement(copy, r.block, r.byte, r.bit), kTextCapacity - 1);
  }
  return 0;
}

int32_t ParseService::ActDescription(const char* operand, ActDesc* out) const {
  *out = ActDesc{};
  std::string norm;
  if (!NormaliseOperand(operand, kTextCapacity, &norm)) return kOperandRefused;

  // The general description.
  const OperandChecker checker(instance_);
  std::string copy;
  const PreScanKind kind = OperandChecker::PreScan(operand, &copy);
  IfxVariable var;
  if ((kind == PreScanKind::kLocal || kind == PreScanKind::kPlain) && instance_.ifx && !copy.empty())
    var = instance_.ifx->FindVariable(copy);
  // An unknown '#' name skips the general description but does not end the call; the text may
  // still name a step or transition element.
  bool general = !(kind == PreScanKind::kLocal && var.type == 0);
  if (general) {
    ResolvedOperand by_var, by_text;
    // An interface variable is resolved twice, by its address and by its text, because the two can
    // differ in place and type.
    const bool var_ok = var.type != 0 && checker.Resolve(var.address, true, &by_var);
    const bool text_ok = checker.Resolve(kind == PreScanKind::kLocal ? "#" + copy : copy, true, &by_text);
    const ResolvedOperand* use = nullptr;
    int32_t type = 0;
    if (!var_ok) {
      use = text_ok ? &by_text : nullptr;
      type = by_text.type_code;
    } else if (!text_ok) {
      use = &by_var;
      type = var.type;
    } else {
      // With both resolved, a '#' text or one in the own interface takes its place from the
      // variable's address; other texts keep their own place. The type comes from the text in both
      // cases.
      use = kind == PreScanKind::kLocal || OwnInterface(by_text.host_area) ? &by_var : &by_text;
      type = by_text.type_code;
    }
    general = use != nullptr;
    if (general) {
      ActDesc d;
      d.type_code = type;
      const int32_t sc = use->size_class;
      // One number serves as bit or size: a bit operand gives its bit number, while byte, word and
      // double word give 8, 9 and 10, which lie above the bit numbers 0 to 7. -1 marks a size with
      // no such code, for example a whole data block.
      const int32_t sized = sc == 1 ? use->bit : sc == 2 ? 8 : sc == 3 ? 9 : sc == 4 ? 10 : -1;
      switch (use->area_kind) {
        case kAreaInputs: d.area = 'E'; break;
        case kAreaOutputs: d.area = 'A'; break;
        case kAreaMemory: d.area = 'M'; break;
        case kAreaDataBlock: d.area = 'G'; break;
        case kAreaInstance: d.area = 'I'; break;
        case kAreaLocal: d.area = 'L'; break;
        case kAreaTimer: d.area = 'T'; break;
        case kAreaCounter: d.area = 'Z'; break;
        case kAreaConstant: d.area = 'K'; break;
        default: d.area = '-'; break;
      }
      if (d.area == 'K') {
        d.value = use->value;
      } else if (d.area == 'T' || d.area == 'Z') {
        d.byte = use->byte;
        // Timers and counters without a usable size class are reported as a word.
        d.bit_or_size = sized < 0 ? 9 : sized;
      } else if (d.area != '-' && sized >= 0) {
        d.byte = use->byte;
        d.bit_or_size = sized;
        if (d.area == 'G') d.block = BlockNumber(*use);
      } else {
        // The reset puts the area back to '-', which sends the operand on to the element lookup
        // below.
        d = ActDesc{};
      }
      general = d.area != '-';
      if (general) {
        *out = d;
        return 0;
      }
    }
  }

  // A step or transition element: its place in the instance data.
  const SeqOperandResolver seq(instance_);
  SeqPosition pos;
  int32_t byte = 0, bit = 0;
  if (!seq.ElementPosition(norm, &pos) || !seq.ElementBitPosition(pos.element, &byte, &bit))
    return kOperandRefused;
  // Both bases start at -1, so without an interface table the base test below refuses the operand.
  int32_t transition_base = -1, step_base = -1;
  if (instance_.ifx) instance_.ifx->GetStAddress(&transition_base, &step_base);
  const bool reduced = instance_.options.Reduced();
  const int32_t base = pos.is_step ? step_base : transition_base;
  const int32_t size = pos.is_step ? (reduced ? 8 : 32) : (reduced ? 2 : 16);
  if (base < 0) return kOperandRefused;
  ActDesc d;
  d.area = 'I';
  // Records lie one after another from the base. With unreduced options, step base 100, slot 3 and
  // element byte 4 the address is 100 + 3 * 32 + 4 = 200.
  d.byte = base + pos.index * size + byte;
  d.bit_or_size = bit;
  d.type_code = pos.type_code;
  // A typed element has no meaningful bit, so the size code takes its place: 9 for INT and WORD,
  // 10 for the other types such as TIME.
  if (!pos.is_bool && pos.type_code != 0) d.bit_or_size = pos.type_code == kTypeInt || pos.type_code == kTypeWord ? 9 : 10;
  *out = d;
  return 0;
}

}  // namespace tk::comp

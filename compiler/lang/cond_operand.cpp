/*
 * Judges operands and comparators of condition networks and supplies the texts that go with them.
 * The checks normalise the text, ask SeqOperandResolver with the normalised form where its
 * elements may stand, and otherwise hand OperandChecker the text as written. ComparatorFull judges
 * a whole comparison: it finds both operand types, looks the pair up in PairComparison and fits
 * the comparator to the answer. CondCompiler holds nothing but a reference to the instance, so it
 * carries no state from one call to the next.
 */
#include "compiler/lang/cond_operand.h"

#include <cctype>

#include "compiler/frame/instance.h"
#include "compiler/lang/lang_common.h"
#include "compiler/lang/operand.h"

namespace tk::comp {

namespace {

using tk::comp::detail::kTextCapacity;
constexpr std::size_t kComparatorCapacity = 15;
constexpr char kPlaceholder[] = "??.?";

// The editor's placeholder or a beginning of it.
bool IsPlaceholder(const std::string& text) {
  return !text.empty() && std::string_view(kPlaceholder).substr(0, text.size()) == text;
}

// The cast matters: isdigit is undefined for the negative values a plain char can hold. A sign
// does not count, so "-5" gives false just as "MW10" does.
bool StartsWithDigit(const std::string& s) { return !s.empty() && std::isdigit(static_cast<unsigned char>(s[0])); }

bool HasPrefixNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(s[i])) != std::toupper(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

std::string Suffix(ComparatorFamily f) {
  switch (f) {
    case ComparatorFamily::kI: return "I";
    case ComparatorFamily::kD: return "D";
    case ComparatorFamily::kR: return "R";
    default: return "";
  }
}

// How a pair of operand types is compared.
enum class Compare { kRefused, kI, kD, kR, kTypedID, kTypedDR, kCounter };

// The table is symmetric: each pair gives the same answer in either order, so a new pair needs an
// entry under both types. A pair that is not listed falls through to kRefused, for example INT
// with DINT.
Compare PairComparison(int32_t a, int32_t b) {
  auto in = [](int32_t t, std::initializer_list<int32_t> set) {
    for (int32_t s : set)
      if (s == t) return true;
    return false;
  };
  switch (a) {
    case kTypeByte:
      if (b == kTypeByte) return Compare::kI;
      if (b == kTypeWord) return Compare::kTypedID;
      if (b == kTypeInt) return Compare::kI;
      if (in(b, {kTypeDword, kTypeDint})) return Compare::kD;
      break;
    case kTypeWord:
      if (in(b, {kTypeByte, kTypeWord})) return Compare::kTypedID;
      if (in(b, {kTypeInt, kTypeDate})) return Compare::kI;
      if (in(b, {kTypeDword, kTypeDint})) return Compare::kD;
      if (b == kTypeCounter) return Compare::kCounter;
      break;
    case kTypeInt:
      if (in(b, {kTypeByte, kTypeWord, kTypeInt})) return Compare::kI;
      if (b == kTypeCounter) return Compare::kCounter;
      break;
    case kTypeDword:
      if (in(b, {kTypeByte, kTypeWord, kTypeDint, kTypeTimeOfDay, kTypeTime})) return Compare::kD;
      // Two DWORDs may hold integers or reals, so again the suffix has to decide, here between D
      // and R.
      if (b == kTypeDword) return Compare::kTypedDR;
      if (b == kTypeReal) return Compare::kR;
      break;
    case kTypeDint:
      if (in(b, {kTypeByte, kTypeWord, kTypeDword, kTypeDint})) return Compare::kD;
      break;
    case kTypeReal:
      if (in(b, {kTypeDword, kTypeReal})) return Compare::kR;
      break;
    case kTypeDate:
      if (in(b, {kTypeWord, kTypeDate})) return Compare::kI;
      break;
    case kTypeTimeOfDay:
    case kTypeTime:
      if (in(b, {kTypeDword, kTypeTimeOfDay, kTypeTime})) return Compare::kD;
      break;
    case kTypeCounter:
      if (in(b, {kTypeWord, kTypeInt, kTypeCounter})) return Compare::kCounter;
      break;
    default: break;
  }
  return Compare::kRefused;
}

}  // namespace

// Only the reference is stored, so the instance must outlive this object.
CondCompiler::CondCompiler(const Instance& instance) : instance_(instance) {}

int32_t CondCompiler::Contact(const char* operand, CondTexts* out) const {
  CondTexts r;
  if (out) *out = r;
  std::string norm;
  if (!NormaliseOperand(operand, kTextCapacity, &norm) || norm.empty() || IsPlaceholder(norm))
    return kOperandEmpty;
  SeqElement e;
  // The resolver comes first; OperandChecker sees only what it did not recognise as a boolean
  // element.
  if (SeqOperandResolver(instance_).BoolElement(norm, &e)) {
    if (out) *out = {e.normalised, e.symbolic};
    return 0;
  }
  OperandInfo info;
  if (OperandChecker(instance_).ContactOperand(operand, &info)) {
    if (out) *out = {info.normalised, info.alternative};
    return 0;
  }
  return kCondNotContact;
}

int32_t CondCompiler::Coil(const char* operand, CondTexts* out) const {
  if (out) *out = CondTexts{};
  std::string norm;
  if (!NormaliseOperand(operand, kTextCapacity, &norm) || norm.empty()) return kOperandEmpty;
  // Here a hit is a refusal: whatever the resolver recognises, of whatever type, cannot be the
  // target of a coil. Only the yes or no counts, hence the two null outputs.
  if (SeqOperandResolver(instance_).AnyElement(norm, nullptr, nullptr)) return kOperandNotWritable;
  OperandInfo info;
  OperandMarks marks;
  // Being writable is not enough; the operand must also be marked boolean.
  if (!OperandChecker(instance_).WriteOperand(operand, &info, &marks) || !marks.boolean) return kOperandNotWritable;
  if (out) *out = {info.normalised, info.alternative};
  return 0;
}

int32_t CondCompiler::Comparator(const char* operand, const char* comparator, CondTexts* out) const {
  if (out) *out = CondTexts{};
  std::string norm, comp;
  if (!NormaliseOperand(operand, kTextCapacity, &norm) || norm.empty()) return kOperandEmpty;
  if (!NormaliseOperand(comparator, kComparatorCapacity, &comp) || comp.empty()) return kCondNoComparator;
  const ComparatorFamily family = FamilyOfComparator(comp);
  SeqElement e;
  // Holds the code to return should OperandChecker refuse the operand later; it names the family
  // that was asked for.
  int32_t candidate = kCondNoFamily;
  switch (family) {
    case ComparatorFamily::kPlain:
    case ComparatorFamily::kD:
      if (SeqOperandResolver(instance_).TypedElement(norm, &e)) {
        if (out) *out = {e.normalised, e.symbolic};
        return 0;
      }
      candidate = family == ComparatorFamily::kPlain ? kCondNotComparable : kCondNotD;
      break;
    case ComparatorFamily::kI: candidate = kCondNotI; break;
    case ComparatorFamily::kR: candidate = kCondNotR; break;
    case ComparatorFamily::kNone: return kCondNoFamily;
  }
  OperandInfo info;
  if (!OperandChecker(instance_).ComparatorOperand(operand, comp, &info)) return candidate;
  if (out) *out = {info.normalised, info.alternative};
  return 0;
}

// Unlike the single checks, this one does not stop at the first error: each of the three parts
// gets its own code, so one call can report them together. The return value is 529 for any
// failure, and *out is filled on success and failure alike.
int32_t CondCompiler::ComparatorFull(const char* operand1, const char* operand2, const char* comparator,
                                     CondComparison* out) const {
  CondComparison r;
  std::string norm[2], comp;
  const char* operands[2] = {operand1, operand2};
  int32_t* codes[2] = {&r.code1, &r.code2};
  CondTexts* texts[2] = {&r.operand1, &r.operand2};
  for (int i = 0; i < 2; ++i)
    if (!NormaliseOperand(operands[i], kTextCapacity, &norm[i]) || norm[i].empty()) *codes[i] = kOperandEmpty;
  const bool comp_ok = NormaliseOperand(comparator, kComparatorCapacity, &comp) && !comp.empty();
  if (!comp_ok)
    r.code_comparator = kCondNoComparator;
  else if (FamilyOfComparator(comp) == ComparatorFamily::kNone)
    r.code_comparator = kCondNoFamily;
  // Kept for refusals, which give back the comparator as typed; it stays empty when there was none
  // to normalise.
  const std::string typed_as_written = comp_ok ? comp : std::string();

  int32_t types[2] = {0, 0};
  const SeqOperandResolver seq(instance_);
  const OperandChecker checker(instance_);
  for (int i = 0; i < 2; ++i) {
    // An operand that is already marked empty keeps that code and type 0; the other one is still
    // resolved, so its texts reach the caller.
    if (*codes[i] != 0) continue;
    SeqElement e;
    if (seq.TypedElement(norm[i], &e)) {
      *texts[i] = {e.normalised, e.symbolic};
      types[i] = e.type_code;
      continue;
    }
    OperandInfo info;
    // The result of Check is not consulted: a type code of 0 is what marks the operand as refused.
    // The texts are taken over in either case.
    checker.Check(operands[i], &info);
    *texts[i] = {info.normalised, info.alternative};
    types[i] = info.type_code;
    if (types[i] == 0) *codes[i] = kOperandRefused;
  }

  auto refuse = [&]() {
    r.plain = PlainComparator(typed_as_written);
    r.typed = typed_as_written;
    if (out) *out = std::move(r);
    return kCondNotComparable;
  };
  if (r.code1 != 0 || r.code2 != 0 || r.code_comparator != 0) return refuse();

  const ComparatorFamily family = FamilyOfComparator(comp);
  const std::string plain = PlainComparator(comp);
  // For pairs that fit one family. A plain comparator gains the suffix: two INTs with "==" give
  // plain "==" and typed "==I". A suffix of another family is refused, such as "==D" for the same
  // INTs.
  auto accept = [&](ComparatorFamily as) {
    if (family != ComparatorFamily::kPlain && family != as) return refuse();
    r.plain = plain;
    r.typed = plain + Suffix(as);
    if (out) *out = std::move(r);
    return 0;
  };
  // For pairs that fit two families. A plain comparator is refused because nothing would settle
  // the choice: WORD with WORD accepts "==I" and "==D", but not "==".
  auto as_typed = [&](ComparatorFamily a, ComparatorFamily b) {
    if (family != a && family != b) return refuse();
    r.plain = comp;
    r.typed = comp;
    if (out) *out = std::move(r);
    return 0;
  };
  switch (PairComparison(types[0], types[1])) {
    case Compare::kRefused: return refuse();
    case Compare::kI: return accept(ComparatorFamily::kI);
    case Compare::kD: return accept(ComparatorFamily::kD);
    case Compare::kR: return accept(ComparatorFamily::kR);
    case Compare::kTypedID: return as_typed(ComparatorFamily::kI, ComparatorFamily::kD);
    case Compare::kTypedDR: return as_typed(ComparatorFamily::kD, ComparatorFamily::kR);
    case Compare::kCounter: {
      // Tested before the loop, so a comparator that does not fit leaves the operand texts
      // unchanged.
      if (family != ComparatorFamily::kPlain && family != ComparatorFamily::kI) return refuse();
      for (int i = 0; i < 2; ++i) {
        // A reference into r, so the rewritten constant is part of what accept hands out.
        std::string& t = texts[i]->text;
        // A hexadecimal WORD constant is rewritten as a counter constant with the same digits:
        // "W#16#123" becomes "C#123". Other WORD operands stay as they are, and so does a bare
        // "W#16#" with no digits after it.
        if (types[i] == kTypeWord && HasPrefixNoCase(t, "W#16#") && t.size() > 5) {
          t = "C#" + t.substr(5);
        } else if (types[i] == kTypeInt) {
          // An INT can meet a counter only as a literal, "25" becoming "C#25". An INT operand that
          // does not start with a digit is refused.
          if (!StartsWithDigit(t)) return refuse();
          t = "C#" + t;
        }
      }
      return accept(ComparatorFamily::kI);
    }
  }
  return refuse();
}

int32_t CondCompiler::ContactCode(const char* operand, std::string* code, std::string* alternative) const {
  if (alternative) alternative->clear();
  // Preset with the text as written, so a caller that ignores the result still has something to
  // show; only success replaces it.
  if (code) *code = operand ? operand : "";
  std::string norm;
  if (!NormaliseOperand(operand, kTextCapacity, &norm) || norm.empty() || IsPlaceholder(norm))
    return kOperandEmpty;
  SeqElement e;
  if (SeqOperandResolver(instance_).BoolElement(norm, &e)) {
    if (code) *code = e.reference;
    return 0;
  }
  OperandInfo info;
  if (!OperandChecker(instance_).ContactOperand(operand, &info)) return kCondNotContact;
  // The reference is preferred; the normalised text stands in when OperandChecker gives none.
  if (code) *code = info.reference.empty() ? info.normalised : info.reference;
  if (alternative && !info.alternative.empty()) *alternative = info.alternative;
  return 0;
}

// Stricter than Comparator: the comparator must carry I, D or R, because a plain one returns
// kCondNoFamily here. On failure *type_code stays 0 and *code keeps the operand text.
int32_t CondCompiler::ComparatorCode(const char* operand, const char* comparator, std::string* code,
                                     int32_t* type_code, std::string* alternative) const {
  if (alternative) alternative->clear();
  if (type_code) *type_code = 0;
  if (code) *code = operand ? operand : "";
  std::string norm, comp;
  if (!NormaliseOperand(operand, kTextCapacity, &norm) || norm.empty()) return kOperandEmpty;
  if (!NormaliseOperand(comparator, kComparatorCapacity, &comp) || comp.empty()) return kCondNoComparator;
  int32_t candidate = 0;
  switch (FamilyOfComparator(comp)) {
    case ComparatorFamily::kI: candidate = kCondNotI; break;
    case ComparatorFamily::kD: {
      SeqElement e;
      if (SeqOperandResolver(instance_).TypedElement(norm, &e)) {
        if (code) *code = e.reference;
        // Elements of the resolver are reported as DWORD whatever their own type code is;
        // ComparatorFull, in contrast, uses that type code.
        if (type_code) *type_code = kTypeDword;
        return 0;
      }
      candidate = kCondNotD;
      break;
    }
    case ComparatorFamily::kR: candidate = kCondNotR; break;
    case ComparatorFamily::kPlain:
    case ComparatorFamily::kNone:
      // This is the one failure that gives back the normalised text instead of the text as
      // written.
      if (code) *code = norm;
      return kCondNoFamily;
  }
  OperandInfo info;
  if (!OperandChecker(instance_).ComparatorOperand(operand, comp, &info)) return candidate;
  if (code) *code = info.reference.empty() ? info.normalised : info.reference;
  if (type_code) *type_code = info.type_code;
  if (alternative && !info.alternative.empty()) *alternative = info.alternative;
  return 0;
}

}  // namespace tk::comp

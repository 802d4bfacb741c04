/*
 * Turns a block's operand uses into fixed-layout cross-reference records in the host's data store,
 * and reads them back filtered. For writing, CXRefStore::Collect holds the model lock, opens the
 * working set and lets WriteAll walk permanent operations, steps and transitions; their references
 * all end in WriteReference. The first error stops further writing and makes Collect abort the
 * update. For reading, CXRefList::Build asks CXRefFilter for a host filter and copies the matching
 * records into entries. An entry gets its location text from a provider library, so
 * InitXRefProviders has to run before GetLocationText can succeed.
 */
#include "app/doc/xref.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "front/compiler_front.h"
#include "front/tq_error.h"
#include "model/act_list.h"
#include "model/block.h"
#include "model/function_call.h"
#include "model/kop.h"
#include "model/net_iterator.h"
#include "model/step.h"
#include "model/tq_condition.h"
#include "model/transition.h"

namespace {

constexpr uint8_t kUsingKindFB = 14;
constexpr uint8_t kLanguageChart = 6;
constexpr uint32_t kNone = 0xFFFFFFFFu;  // -1 of a record's 32-bit field
constexpr uint32_t kCalleeMark = 50;
constexpr int kErrSet = 1077, kErrArray = 1080, kErrHeader = 1081, kErrContainers = 1083, kErrObject = 1084,
              kErrAttribute = 1085;

// Stores the low byte first: 0x1234 with width 2 becomes 0x34, 0x12. The caller keeps at + width
// within the record.
void Put(CXRefRecord& r, std::size_t at, uint32_t value, int width) {
  for (int i = 0; i < width; ++i) r[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The inverse of Put: it starts at the highest byte and shifts down, so 0x34, 0x12 gives 0x1234
// again.
uint32_t Take(const CXRefRecord& r, std::size_t at, int width) {
  uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = value << 8 | r[at + i];
  return value;
}

// Areas that get records.
bool Recorded(uint8_t area) {
  // WriteReference silently drops operands of areas not listed here; that is not an error.
  static constexpr uint8_t kAreas[] = {2, 3, 4, 5, 8, 9, 12, 13, 14, 15};
  return std::find(std::begin(kAreas), std::end(kAreas), area) != std::end(kAreas);
}

// Strips spaces and tabs at both ends only. For "  FB 5 " the first kept index is 2 and the last
// 5, so 5 - 2 + 1 = 4 characters remain. Text of blanks alone gives an empty string.
std::string Trimmed(const std::string& text) {
  const std::size_t b = text.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  return text.substr(b, text.find_last_not_of(" \t") - b + 1);
}

// The record with the operand's description and access.
CXRefFields WithOperand(CXRefFields record, const COperandInfo& info) {
  // The record is passed by value, so the caller's copy keeps its using block, location and
  // position and can serve for the next operand.
  record.area = info.area;
  record.width = info.width;
  record.blockNumber = static_cast<uint16_t>(info.blockNumber);
  record.byteAddress = info.byteAddress;
  record.bit = info.bit;
  record.access = info.access;
  return record;
}

// Adds one item; false when the host refused it.
bool AddItem(HAUTFILTER filter, int combine, int attribute, long value, int op = 1) {
  // The host takes the value as decimal text, whatever the attribute.
  const std::string text = std::to_string(value);
  return AUTAddFilterTextItem(filter, combine, attribute, 32, text.c_str(), 0, op) == AUT_OK;
}

}  // namespace

// ---- records -----------------------------------------------------------------------------

CXRefFields CXRefFields::From(const CXRefRecord& r) {
  // The offsets here are the stored layout and have to match ToRecord exactly; fields wider than a
  // byte have their low byte first.
  CXRefFields f;
  f.area = r[0];
  f.width = r[1];
  f.blockNumber = static_cast<uint16_t>(Take(r, 2, 2));
  f.byteAddress = static_cast<uint16_t>(Take(r, 4, 2));
  f.bit = r[6];
  f.usingKind = r[7];
  f.usingNumber = static_cast<uint16_t>(Take(r, 8, 2));
  f.access = r[10];
  f.language = r[11];
  f.location = Take(r, 12, 4);
  f.position = Take(r, 16, 4);
  f.element = Take(r, 20, 4);
  f.subElement = Take(r, 24, 4);
  f.mark = Take(r, 28, 4);
  return f;
}

CXRefRecord CXRefFields::ToRecord() const {
  CXRefRecord r{};
  // The fields cover bytes 0 to 31 without a gap. WriteCallRecords copies bytes 12 to 31 as they
  // stand, so moving a field from location onwards changes call records too.
  r[0] = area;
  r[1] = width;
  Put(r, 2, blockNumber, 2);
  Put(r, 4, byteAddress, 2);
  r[6] = bit;
  r[7] = usingKind;
  Put(r, 8, usingNumber, 2);
  r[10] = access;
  r[11] = language;
  Put(r, 12, location, 4);
  Put(r, 16, position, 4);
  Put(r, 20, element, 4);
  Put(r, 24, subElement, 4);
  Put(r, 28, mark, 4);
  return r;
}

// Orders by operand first, then by using block. The block number counts only in area 5, so two
// records of area 4 that differ only there compare equal. Access and location are not compared,
// which is why Build sorts stably.
bool XRefRecordLess(const CXRefRecord& a, const CXRefRecord& b) {
  const CXRefFields x = CXRefFields::From(a), y = CXRefFields::From(b);
  auto key = [](const CXRefFields& f) {
    return std::make_tuple(f.area, f.width, f.area == 5 ? f.blockNumber : 0, f.byteAddress, f.bit,
                           f.usingKind, f.usingNumber);
  };
  return key(x) < key(y);
}

// Knows the same six kinds as GetBlockName. Any other kind gives -1, which is no host type, so
// callers have to test for it.
int BlockKindToHostObjectType(int kind) {
  switch (kind) {
    case 8:
      return 1138948;
    case 10:
      return AUT_TYPE_DB;
    case 12:
      return AUT_TYPE_FC;
    case 13:
      return AUT_TYPE_SFC;
    case 14:
      return AUT_TYPE_FB;
    case 15:
      return AUT_TYPE_SFB;
    default:
      return -1;
  }
}

std::string CXRefEntry::GetBlockName() const {
  const CXRefFields f = Fields();
  const char* prefix = nullptr;
  switch (f.usingKind) {
    case 8:
      prefix = "OB";
      break;
    case 10:
      prefix = "DB";
      break;
    case 12:
      prefix = "FC";
      break;
    case 13:
      prefix = "SFC";
      break;
    case 14:
      prefix = "FB";
      break;
    case 15:
      prefix = "SFB";
      break;
    default:
      return "??";
  }
  return prefix + std::to_string(f.usingNumber);
}

// The result tells only whether the block kind was recognised. An unreadable number still returns
// TRUE with number 0, as for "FBx" or "FB70000". On FALSE neither output is changed.
BOOL ParseXRefBlockAddress(const std::string& text, int& kind, int& number, BOOL allowAll) {
  std::string t = Trimmed(text);
  for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string rest;
  const std::string head = t.substr(0, 2);
  // These three need just their two letters, and strtol skips blanks before the digits: "fb 12"
  // gives kind 14 and number 12.
  if (head == "OB" || head == "FC" || head == "FB") {
    kind = head == "OB" ? 8 : head == "FC" ? 12 : 14;
    rest = t.substr(2);
  } else {
    if (!allowAll) return FALSE;
    const std::size_t digit = t.find_first_of("0123456789");
    if (digit == std::string::npos) return FALSE;
    // Everything before the first digit has to equal the prefix exactly. "SFB3" gives kind 15 and
    // number 3, while "DB 5" is refused because of its blank.
    const std::string letters = t.substr(0, digit);
    if (letters == "SFB")
      kind = 15;
    else if (letters == "SFC")
      kind = 13;
    else if (letters == "DB")
      kind = 10;
    else
      return FALSE;
    rest = t.substr(digit);
  }
  char* end = nullptr;
  const long value = std::strtol(rest.c_str(), &end, 10);
  // The whole rest has to be digits within 0 to 65535, since records keep block numbers in 16
  // bits.
  number = end && *end == '\0' && !rest.empty() && value >= 0 && value <= 65535 ? static_cast<int>(value) : 0;
  return TRUE;
}

// Null means that there is no link, that there are several, or that the host failed; callers can't
// tell these apart. The handle is taken out before the array is deleted.
HAUTOBJ FindSingleLinkedObject(HAUTOBJ object, int linkKind, int type) {
  if (!object) return nullptr;
  HAUTARRAY array = AUTObjectArrayCreate();
  if (!array) return nullptr;
  HAUTOBJ found = nullptr;
  if (AUTGetLinkedObjects(object, linkKind, type, array) == AUT_OK && AUTObjectArraySize(array) == 1)
    found = AUTObjectArrayGetAt(array, 0);
  AUTObjectArrayDelete(array);
  return found;
}

// Removes spaces everywhere in the text, not just at the ends, but leaves tabs. Returns the new
// length: "a b c" becomes "abc" and gives 3.
int RemoveBlanks(std::string& text) {
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  return static_cast<int>(text.size());
}

// ---- location texts ----------------------------------------------------------------------

namespace {

using XrefToChar = int (*)(const char*, unsigned, unsigned, int, int, int, int, char*, char*);

// Shared by all entries. A library in the map has been checked for the entry function and stays
// open until DeleteXRefProviders.
struct CXRefProviders {
  bool initialised = false;
  std::map<uint16_t, void*> libraries;  // block language -> its loaded library
};

CXRefProviders& Providers() {
  // Allocated once and never destroyed, so code that runs during program exit can still use it.
  static CXRefProviders& providers = *new CXRefProviders;
  return providers;
}

// The library of a block language; the others' libraries are not ours.
const char* ProviderLibrary(uint16_t language) {
  return language == kLanguageChart ? "tkhostext.so" : nullptr;
}

}  // namespace

// Returns TRUE even when no library could be loaded; the lack shows later, when GetLocationText
// returns FALSE.
BOOL InitXRefProviders(const std::string& folder) {
  CXRefProviders& p = Providers();
  if (p.initialised) return TRUE;
  for (uint16_t language : {1, 4, 6, 22}) {
    const char* name = ProviderLibrary(language);
    // Only the chart language has a library name, so the other three end here. A relative folder
    // is skipped because dlopen would resolve it against the current directory.
    if (!name || folder.empty() || folder.front() != '/') continue;
    // RTLD_NOW makes unresolved functions fail here and not at the first call. RTLD_NODELETE keeps
    // the code mapped even after dlclose.
    void* library = ::dlopen((folder + "/" + name).c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!library) continue;
    if (!::dlsym(library, "XrefUlongToChar")) {
      ::dlclose(library);
      continue;
    }
    p.libraries[language] = library;
  }
  // Set whatever was found, so a later call with another folder does nothing until
  // DeleteXRefProviders has reset it.
  p.initialised = true;
  return TRUE;
}

void DeleteXRefProviders() {
  CXRefProviders& p = Providers();
  for (auto& [language, library] : p.libraries) ::dlclose(library);
  // The handles are closed, so they have to leave the map before anyone looks them up; clearing
  // the flag lets InitXRefProviders load again.
  p.libraries.clear();
  p.initialised = false;
}

// Without a provider for the record's language, name and location stay untouched. Once the
// provider has been called both are overwritten, even if its non-zero result makes this return
// FALSE.
BOOL CXRefEntry::GetLocationText(char languageLetter, std::string& name, std::string& location) const {
  const CXRefFields f = Fields();
  auto it = Providers().libraries.find(f.language);
  if (it == Providers().libraries.end()) return FALSE;
  // The cast is unchecked: XrefToChar has to match the exported function's real signature.
  auto function = reinterpret_cast<XrefToChar>(::dlsym(it->second, "XrefUlongToChar"));
  if (!function) return FALSE;
  const char letter[2] = {languageLetter, '\0'};
  char text1[512] = {}, text2[1024] = {};
  const int rc =
      function(letter, f.language, f.location, static_cast<int>(f.position), static_cast<int>(f.element),
               static_cast<int>(f.subElement), static_cast<int>(f.mark), text1, text2);
  // Ends both texts by force, so the string assignments below can't run past the buffers if the
  // provider filled them completely.
  text1[sizeof text1 - 1] = text2[sizeof text2 - 1] = '\0';
  name = text1;
  location = text2;
  return rc == 0;
}

// ---- reading -----------------------------------------------------------------------------

HAUTFILTER CXRefFilter::CreateHostFilter(CCompiler* compiler) const {
  // The caller owns the returned filter and destroys it. Null stands for any failure, including an
  // operand, access letter or block address that can't be understood.
  HAUTFILTER filter = AUTCreateFilter();
  if (!filter) return nullptr;
  bool ok = true;
  // An operand takes precedence: when one is set, the list of areas is ignored.
  if (!m_operand.empty()) {
    CXrefDesc desc;
    ok = compiler && compiler->GetXrefDesc(m_operand, desc) == 0;
    ok = ok && AddItem(filter, 0, AUT_ATTR_XREF_AREA, desc.area) &&
         AddItem(filter, 0, AUT_ATTR_XREF_WIDTH, desc.width);
    if (ok && desc.width != 5) ok = AddItem(filter, 0, AUT_ATTR_XREF_DB, desc.blockNumber);
    ok = ok && AddItem(filter, 0, AUT_ATTR_XREF_BYTE, desc.byteAddress) &&
         AddItem(filter, 0, AUT_ATTR_XREF_BIT, desc.bit);
  } else {
    // The first area is added with 0 and each later one with 1; all other items use 0. An empty
    // list adds no restriction.
    for (std::size_t i = 0; ok && i < m_areas.size(); ++i)
      ok = AddItem(filter, i == 0 ? 0 : 1, AUT_ATTR_XREF_AREA, m_areas[i]);
  }
  if (ok && m_access) {
    // Either case is accepted: 'r' asks for access 1 and 'w' for 2, the codes WriteCondition
    // stores. Another letter fails the whole filter.
    const char a = static_cast<char>(std::toupper(static_cast<unsigned char>(m_access)));
    ok = (a == 'R' || a == 'W') && AddItem(filter, 0, AUT_ATTR_XREF_ACCESS, a == 'R' ? 1 : 2);
  }
  if (ok && !m_block.empty()) {
    int kind = 0, number = 0;
    // With allowAll FALSE only OB, FC and FB addresses pass, so "DB5" makes the filter fail.
    ok = ParseXRefBlockAddress(m_block, kind, number, FALSE) &&
         AddItem(filter, 0, AUT_ATTR_XREF_BLOCK_KIND, kind) &&
         AddItem(filter, 0, AUT_ATTR_XREF_BLOCK_NUMBER, number);
  }
  if (!ok) {
    AUTDestroyFilter(filter);
    return nullptr;
  }
  return filter;
}

// Returns the number of records read, or -1 on failure; 0 is a valid, empty result.
int CXRefList::Build(CCompiler* compiler, HAUTOBJ offlineContainer, const CXRefFilter& filter) {
  m_sorted = false;
  // The cast also fails for a null compiler, so this one test covers both cases.
  if (!dynamic_cast<CCompilerV3*>(compiler)) return -1;
  HAUTFILTER hostFilter = filter.CreateHostFilter(compiler);
  if (!hostFilter) return -1;
  int result = -1;
  void* buffer = nullptr;
  int count = 0;
  // Without an offline container no set is opened, and the result stays -1.
  HAUTSET set = offlineContainer ? AUTOpenObjectSet(AUT_SET_PROJECT) : nullptr;
  if (set) {
    HAUTOBJ container = AUTOSEnterObjectSet(set, offlineContainer);
    HAUTOBJ data =
        container ? FindSingleLinkedObject(container, AUT_LINK_XREF_DATA, AUT_TYPE_XREF_DATA) : nullptr;
    if (data && AUTReadDBRecords(data, hostFilter, &buffer, &count) == AUT_OK) {
      if (!buffer) {
        // No buffer is fine when nothing matched, but a positive count without a buffer is a
        // failure.
        result = count < 1 ? 0 : -1;
      } else if (AUTGetVersion(AUT_TYPE_XREF_DATA) > 0x30001) {
        auto** records = static_cast<const uint8_t**>(buffer);
        std::vector<CXRefRecord> read(static_cast<std::size_t>(count));
        // The bytes are copied because the host's buffer is freed before this method returns.
        for (int i = 0; i < count; ++i) std::memcpy(read[i].data(), records[i], read[i].size());
        std::stable_sort(read.begin(), read.end(), XRefRecordLess);
        // Set on this path only; packed records keep the host's order and leave the list marked
        // unsorted.
        m_sorted = true;
        for (const CXRefRecord& r : read) m_entries.emplace_back(r);
        result = count;
      } else {
        // Each record followed by its text.
        const auto* at = static_cast<const uint8_t*>(buffer);
        for (int i = 0; i < count; ++i) {
          CXRefRecord r;
          std::memcpy(r.data(), at, r.size());
          at += r.size();
          // The text has no length field, so its terminator has to be found: after "ab" the next
          // record starts 3 bytes on.
          at += std::strlen(reinterpret_cast<const char*>(at)) + 1;
          m_entries.emplace_back(r);
        }
        result = count;
      }
    }
    AUTFreeDBRecords(buffer);
    AUTSetCurrentObjectSet(set);
    AUTOSCloseObjectSet(set);
  }
  AUTDestroyFilter(hostFilter);
  return result;
}

// ---- writing ----------------------------------------------------------------------------

void CXRefStore::Fail(int error) {
  // Only the first error is kept. Later failures usually follow from it and would hide the cause.
  if (m_goOn) {
    m_goOn = false;
    m_error = error;
  }
}

HAUTOBJ CXRefStore::NextObject(int which, int type, HAUTOBJ parent) {
  // Uses up the block's old objects before creating new ones. With 5 old and 3 new records, 3 are
  // overwritten and Collect deletes the other 2; with 7 new records, 2 are created. Index 0 stands
  // for references, 1 for calls.
  if (m_used[which] < AUTObjectArraySize(m_existing[which]))
    return AUTObjectArrayGetAt(m_existing[which], m_used[which]++);
  return CreateRecordObject(type, parent);
}

void CXRefStore::WriteReference(const CXRefFields& record, const CCallString* callee) {
  if (!m_goOn || !Recorded(record.area)) return;
  auto writeOne = [&](const CXRefFields& f) {
    HAUTOBJ object = NextObject(0, AUT_TYPE_XREF_RECORD, m_references);
    if (!object) return Fail(kErrObject);
    const CXRefRecord bytes = f.ToRecord();
    if (AUTSetLongBinaryAttribute(object, AUT_ATTR_XREF_RECORD, bytes.data(),
                                  static_cast<int>(bytes.size())) != AUT_OK ||
        AUTSetStringAttribute(object, AUT_ATTR_XREF_TEXT, "") != AUT_OK)
      Fail(kErrAttribute);
  };
  writeOne(record);
  // An FB call also refers to its instance data block.
  if (m_goOn && callee && callee->GetBlockKind() == kUsingKindFB) {
    // The second record differs only in area and block number, so both point to the same place in
    // the chart. Kind 15 calls get no such record here.
    CXRefFields instance = record;
    instance.area = 5;
    instance.blockNumber = static_cast<uint16_t>(callee->GetInstanceNumber());
    writeOne(instance);
  }
}

// Writes one record for the called block and, if there is one, a second for its instance. Numbers
// are stored low byte first: 300 becomes 44, 1.
void CXRefStore::WriteCallRecords(const CCallString& callee, const CXRefFields& record) {
  const CXRefRecord tail = record.ToRecord();
  auto writeOne = [&](uint8_t kind, uint16_t number) {
    if (!m_goOn) return;
    std::array<uint8_t, 32> bytes{};
    bytes[0] = kUsingKindFB;
    bytes[2] = static_cast<uint8_t>(m_number);
    bytes[3] = static_cast<uint8_t>(m_number >> 8);
    bytes[4] = kind;
    bytes[6] = static_cast<uint8_t>(number);
    bytes[7] = static_cast<uint8_t>(number >> 8);
    bytes[8] = '@';
    bytes[9] = kLanguageChart;
    // Location, position, element, sub-element and mark sit at the same offsets in both record
    // types, so these 20 bytes are copied unchanged.
    std::memcpy(bytes.data() + 12, tail.data() + 12, 20);
    HAUTOBJ object = NextObject(1, AUT_TYPE_CALL_RECORD, m_calls);
    if (!object) return Fail(kErrObject);
    if (AUTSetLongBinaryAttribute(object, AUT_ATTR_CALL_RECORD, bytes.data(),
                                  static_cast<int>(bytes.size())) != AUT_OK)
      Fail(kErrAttribute);
  };
  writeOne(callee.GetBlockKind(), static_cast<uint16_t>(callee.GetBlockNumber()));
  // Either 255 as kind or -1 as number means that the call has no instance.
  if (callee.GetInstanceKind() != 255 && callee.GetInstanceNumber() != -1)
    writeOne(callee.GetInstanceKind(), static_cast<uint16_t>(callee.GetInstanceNumber()));
}

void CXRefStore::WriteCondition(CKop* kop, CXRefFields record) {
  if (!kop) return;
  // Clears what the caller may have left; each operand then sets its own element, while the other
  // two stay 0.
  record.element = record.subElement = record.mark = 0;
  CConditionOperandsIterator operands(kop);
  int position = 0;
  while (m_goOn) {
    tk::com::ComPtr<condserver::IOperand> operand;
    // Attach takes over the reference that GetNext hands out; a plain assignment would add another
    // and leak it. A null operand ends the loop.
    operand.Attach(operands.GetNext(position));
    if (!operand) break;
    tk::com::ComPtr<condserver::IConditionElement> element;
    operand->get_Element(&element);
    LONG id = 0, type = 0;
    if (element) {
      element->get_ID(&id);
      element->get_Type(&type);
    }
    tk::com::Bstr text;
    operand->get_Text(&text);
    CXrefDesc desc;
    // If the text can't be described, a fresh description replaces whatever the failed call may
    // have left in it.
    if (!m_compiler || m_compiler->GetXrefDesc(text.ToUtf8(), desc) != 0) desc = CXrefDesc{};
    CXRefFields f = record;
    f.element = static_cast<uint32_t>(id);
    f.area = static_cast<uint8_t>(desc.area);
    f.width = static_cast<uint8_t>(desc.width);
    f.blockNumber = static_cast<uint16_t>(desc.blockNumber);
    f.byteAddress = static_cast<uint16_t>(desc.byteAddress);
    f.bit = static_cast<uint8_t>(desc.bit);
    // The element that the condition writes to counts as access 2, all others as 1.
    f.access = type == condserver::condTargetElement ? 2 : 1;
    WriteReference(f, nullptr);
  }
}

void CXRefStore::WriteCall(CLObject* call, const CCallString& callee, CXRefFields record) {
  WriteCallRecords(callee, record);
  // Index -1 is the called block itself and 0 onwards are its parameters; the first index without
  // operand information ends the loop.
  for (int i = -1; m_goOn; ++i) {
    COperandInfo info;
    info.compiler = m_compiler;
    if (!call->GetOperandInfo(info, i)) break;
    CXRefFields f = WithOperand(record, info);
    // A parameter that reports no access is recorded as 1.
    f.access = info.access ? info.access : 1;
    if (i == -1) {
      f.mark = kCalleeMark;
      if (record.location == kXRefAction) f.blockNumber = info.byteAddress;
    } else if (record.location == kXRefAction) {
      f.subElement = static_cast<uint32_t>(i + 1);
    } else {
      f.element = static_cast<uint32_t>(i + 1);
    }
    // The callee is passed for index -1 only, otherwise each parameter would add another instance
    // reference.
    WriteReference(f, i == -1 ? &callee : nullptr);
  }
}

void CXRefStore::WriteActions(CLObject* object, CXRefFields record) {
  // An object that isn't an action list, null included, simply yields no records.
  auto* list = dynamic_cast<CActList*>(object);
  if (!list) return;
  for (int line = 0; m_goOn && line < list->GetCount(); ++line) {
    CActItem* item = list->GetItem(line);
    CXRefFields f = record;
    // Lines count from 1 in the records but from 0 in the list.
    f.element = static_cast<uint32_t>(line + 1);
    f.subElement = f.mark = kNone;
    if (item->IsCall()) {
      WriteCall(item, item->GetCallee(), f);
      continue;
    }
    for (int i = 0; m_goOn; ++i) {
      COperandInfo info;
      info.compiler = m_compiler;
      if (!item->GetOperandInfo(info, i)) break;
      WriteReference(WithOperand(f, info), nullptr);
    }
  }
}

// The order of this walk decides which old object each record reuses. After a failure the loops
// over steps and transitions still run, but the writers below them do nothing.
void CXRefStore::WriteAll(CBlock& block) {
  CXRefFields base;
  base.usingKind = kUsingKindFB;
  base.usingNumber = m_number;
  base.language = kLanguageChart;
  for (BOOL atBegin : {TRUE, FALSE}) {
    for (int i = 0; m_goOn && i < block.GetPermanentCount(atBegin); ++i) {
      CLObject* op = block.GetPermanentOp(i, atBegin);
      CXRefFields f = base;
      f.position = static_cast<uint32_t>(i + 1);
      if (auto* kop = dynamic_cast<CKop*>(op)) {
        f.location = atBegin ? kXRefPreCondition : kXRefPostCondition;
        WriteCondition(kop, f);
      } else if (auto* call = dynamic_cast<CFunctionCall*>(op)) {
        f.location = atBegin ? kXRefPreCall : kXRefPostCall;
        // Marks the fields as unset; WriteCall fills in those that apply. Conditions don't need
        // this because WriteCondition clears them itself.
        f.element = f.subElement = f.mark = kNone;
        WriteCall(call, call->GetCallee(), f);
      }
    }
  }
  CNetIterator steps(&block, kFilterSteps, kModeColumnFirst, nullptr);
  for (CNode* node : steps) {
    // The cast is unchecked and relies on the step filter given to the iterator.
    auto* step = static_cast<CStep*>(node);
    CXRefFields f = base;
    f.position = static_cast<uint32_t>(step->GetNumber());
    if (step->HasSupervision()) {
      f.location = kXRefSupervision;
      WriteCondition(step->GetSupervision(), f);
    }
    if (step->HasInterlock()) {
      f.location = kXRefInterlock;
      WriteCondition(step->GetInterlock(), f);
    }
    f.location = kXRefAction;
    WriteActions(step->GetActList(), f);
  }
  CNetIterator transitions(&block, kFilterTransitions, kModeColumnFirst, nullptr);
  for (CNode* node : transitions) {
    auto* transition = static_cast<CTransition*>(node);
    CXRefFields f = base;
    f.position = static_cast<uint32_t>(transition->GetNumber());
    f.location = kXRefTransition;
    CKop* condition = transition->GetCondition();
    // A transition without a condition, or with an empty one, gets no records.
    if (condition && !condition->IsEmpty()) WriteCondition(condition, f);
  }
}

// Leaves one header per block: it reuses the first one found, creates one if there is none and
// deletes the surplus. A false result makes Collect abort the update, which covers those deletions
// too.
bool CXRefStore::WriteHeader(HAUTOBJ blockObject) {
  HAUTARRAY old = AUTObjectArrayCreate();
  if (!old) {
    Fail(kErrArray);
    return false;
  }
  AUTGetBlockObjectArray(AUT_TYPE_BLOCK_HEADER_RECORD, m_headers, kUsingKindFB, m_number, old);
  const int n = AUTObjectArraySize(old);
  HAUTOBJ header =
      n > 0 ? AUTObjectArrayGetAt(old, 0) : AUTCreateObject(AUT_TYPE_BLOCK_HEADER_RECORD, m_headers);
  for (int i = 1; i < n; ++i) AUTDeleteObject(AUTObjectArrayGetAt(old, i));
  AUTObjectArrayDelete(old);
  unsigned char stamp[6] = {};
  short value = 0;
  if (!header || AUTGetTimestampAttribute(blockObject, AUT_ATTR_HEADER_STAMP, stamp) != AUT_OK ||
      AUTGetShortAttribute(blockObject, AUT_ATTR_HEADER_SHORT, &value) != AUT_OK)
    return false;
  std::array<uint8_t, 24> bytes{};
  bytes[0] = kUsingKindFB;
  bytes[2] = static_cast<uint8_t>(m_number);
  bytes[3] = static_cast<uint8_t>(m_number >> 8);
  bytes[4] = kLanguageChart;
  // The host's stamp is little-endian; the record keeps it most significant
  // byte first.
  const unsigned char ordered[6] = {stamp[3], stamp[2], stamp[1], stamp[0], stamp[5], stamp[4]};
  // The first four bytes are reversed as one value and the last two as another: 1 2 3 4 5 6 is
  // stored as 4 3 2 1 6 5, in bytes 5 to 10.
  std::memcpy(bytes.data() + 5, ordered, 6);
  // Unlike the stamp, this value keeps its low byte first.
  bytes[12] = static_cast<uint8_t>(value);
  bytes[13] = static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8);
  return AUTSetLongBinaryAttribute(header, AUT_ATTR_BLOCK_HEADER_RECORD, bytes.data(),
                                   static_cast<int>(bytes.size())) >= 0;
}

// With write FALSE it only removes the block's records; otherwise it replaces them with those of
// the current model. Either way a successful run is saved to the project set.
bool CXRefStore::Collect(CBlock& block, CCompiler* compiler, HAUTOBJ container, HAUTOBJ blockObject,
                         int blockNumber, bool write) {
  // Still held when this method returns, on failure too; it ends with Unlock or with the store
  // itself.
  m_modelLock = std::unique_lock(ModelLock());
  m_compiler = compiler;
  m_goOn = true;
  m_error = 0;
  HAUTSET set = AUTOpenObjectSet(AUT_SET_WORKING);
  HAUTOBJ folder = set && container ? AUTOSEnterObjectSet(set, container) : nullptr;
  if (!folder) {
    if (set) AUTOSCloseObjectSet(set);
    CTqError(kErrSet, 0, 3);
    return false;
  }
  m_headers = FindSingleLinkedObject(folder, AUT_LINK_BLOCK_HEADERS, AUT_TYPE_BLOCK_HEADER_DATA);
  m_references = FindSingleLinkedObject(folder, AUT_LINK_XREF_DATA, AUT_TYPE_XREF_DATA);
  m_calls = FindSingleLinkedObject(folder, AUT_LINK_CALL_DATA, AUT_TYPE_CALL_DATA);
  m_number = static_cast<uint16_t>(blockNumber);
  bool done = true;
  if (!write) {
    for (HAUTOBJ data : {m_headers, m_references, m_calls})
      if (data) AUTDelBlockDataRecords(data, kUsingKindFB, m_number);
  } else {
    // The three containers are used only as a full set. If one is missing, the others are deleted
    // and all three made anew, because a second link of the same kind would make
    // FindSingleLinkedObject return null.
    if (!m_headers || !m_references || !m_calls) {
      for (HAUTOBJ data : {m_headers, m_references, m_calls})
        if (data) AUTDeleteObject(data);
      const std::pair<int, int> kinds[] = {{AUT_TYPE_XREF_DATA, AUT_LINK_XREF_DATA},
                                           {AUT_TYPE_CALL_DATA, AUT_LINK_CALL_DATA},
                                           {AUT_TYPE_BLOCK_HEADER_DATA, AUT_LINK_BLOCK_HEADERS}};
      HAUTOBJ made[3] = {};
      for (int i = 0; i < 3; ++i) {
        made[i] = AUTCreateObject(kinds[i].first, folder);
        if (made[i]) AUTCreateLink(folder, made[i], kinds[i].second);
      }
      m_references = made[0];
      m_calls = made[1];
      m_headers = made[2];
      AUTReloadObject(folder);
    }
    if (!blockObject || !m_headers || !m_references || !m_calls) {
      CTqError(kErrContainers, 0, 3);
      done = false;
    } else {
      // The block's records change as a whole or not at all.
      AUTBeginUpdate(folder);
      m_existing[0] = AUTObjectArrayCreate();
      m_existing[1] = AUTObjectArrayCreate();
      m_used[0] = m_used[1] = 0;
      if (!m_existing[0] || !m_existing[1]) {
        Fail(kErrArray);
      } else if (!WriteHeader(blockObject)) {
        // Has no effect if WriteHeader has already reported its array error, since the first error
        // stays.
        Fail(kErrHeader);
      } else {
        // Both arrays have to be filled before WriteAll, because NextObject takes the objects to
        // reuse from them.
        AUTGetBlockObjectArray(AUT_TYPE_XREF_RECORD, m_references, kUsingKindFB, m_number, m_existing[0]);
        AUTGetBlockObjectArray(AUT_TYPE_CALL_RECORD, m_calls, kUsingKindFB, m_number, m_existing[1]);
        WriteAll(block);
        // Old objects that weren't reused describe uses that no longer exist. After an error they
        // are left alone, as the update is aborted anyway.
        for (int which = 0; which < 2 && m_goOn; ++which)
          for (int i = m_used[which]; i < AUTObjectArraySize(m_existing[which]); ++i)
            AUTDeleteObject(AUTObjectArrayGetAt(m_existing[which], i));
      }
      // Runs on success and failure alike; the arrays are reset to null so that no deleted handle
      // stays in the store.
      for (HAUTARRAY& a : m_existing) {
        if (a) AUTObjectArrayDelete(a);
        a = nullptr;
      }
      done = m_goOn;
      if (done) {
        AUTEndUpdate(folder);
      } else {
        AUTAbortUpdate(folder);
        CTqError(m_error, 0, 3);
      }
    }
  }
  AUTSetCurrentObjectSet(set);
  // After a failure the working set is closed without being saved to the project.
  if (done) AUTOSSaveObjectSet(set, AUT_SET_PROJECT);
  AUTOSCloseObjectSet(set);
  return done;
}

void CXRefStore::Unlock() {
  // Unlocking a lock that isn't held would throw, so the test makes this harmless before Collect
  // or when called twice.
  if (m_modelLock.owns_lock()) m_modelLock.unlock();
}

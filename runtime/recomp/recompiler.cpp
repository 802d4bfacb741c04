/*
 * Rebuilds a sequencer chart from an instance data block: the block's bytes are read, checked,
 * turned into a plan and given to the document factory, and names and comments are added last.
 * Naming addresses steps and transitions by their numbers from 1 up, so it can only follow a
 * finished build, and its failures do not change the result. Depending on the layout word, names
 * come from the function block's declarations, its text section or the data's own records. The
 * object set opened for the lookup is kept in m_set after success and closed after any other
 * outcome.
 */
#include "runtime/recomp/recompiler.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/blkcomp/blkcomp.h"
#include "host/objbase/aut_ids.h"
#include "host/objbase/objbase.h"
#include "platform/base/codepage.h"
#include "platform/com/bstr.h"
#include "runtime/recomp/block_image.h"

namespace qor::recomp {

namespace {

constexpr int kRefreshVerb = AUT_TYPEVERB_REFRESH;
constexpr int kTextSection = 0x12000C8;
// The largest element size accepted, checked before the buffer is allocated.
constexpr uint32_t kMaxTextElement = 0x10000;

// ---- texts to the factory ------------------------------------------------------

class CText {
 public:
  // Block texts are Windows-1252 unless they are UTF-8 already.
  explicit CText(const std::string& text) : m_bstr(tk::com::Utf8ToBstr(ModelText(text))) {}
  ~CText() { SysFreeString(m_bstr); }
  // The object owns its BSTR, so a copy would free the same string twice.
  CText(const CText&) = delete;
  CText& operator=(const CText&) = delete;
  // The string is only lent: it lives as long as the CText, which is why callers keep a named
  // local across the factory call.
  operator BSTR() const { return m_bstr; }

 private:
  // Valid UTF-8 comes through a round trip unchanged.
  static bool IsUtf8(const std::string& s) { return tk::Utf16ToUtf8(tk::Utf8ToUtf16(s)) == s; }
  // A lone byte 0xE4 cannot come back from the round trip, so such a text is converted from
  // Windows-1252. Plain ASCII reads the same either way, and 1252 bytes that happen to form valid
  // UTF-8 are taken as UTF-8.
  static std::string ModelText(const std::string& s) { return IsUtf8(s) ? s : tk::Cp1252ToUtf8(s); }
  BSTR m_bstr;
};

std::string Numbered(const char* prefix, int n) {
  char text[100];
  std::snprintf(text, sizeof text, "%s%d", prefix, n);
  return text;
}

// The mask selects the name and number; the false and null arguments stand in the places of
// attributes that are not being set.
void NameStep(ITqDocFactory* f, int id, const std::string& name, int number) {
  CText text(name);
  f->ChangeStepAttributes(id, tqStepName | tqStepNumber, text, number, VARIANT_FALSE, nullptr, nullptr);
}

void NameTransition(ITqDocFactory* f, int id, const std::string& name, int number) {
  CText text(name);
  f->ChangeTransitionAttributes(id, tqTransitionName | tqTransitionNumber, text, number);
}

// ---- the function block and its declarations ------------------------------------

HAUTOBJ FunctionBlockOf(HAUTOBJ db, const uint8_t kind[3]) {
  // The search runs below the data block's parent, and only an unambiguous one will do: with no
  // parent or several the result is null, and naming falls back to the records.
  HAUTARRAY parents = AUTObjectArrayCreate();
  if (!parents) return nullptr;
  HAUTOBJ parent = nullptr;
  if (AUTGetLinkedObjects(db, AUT_LINK_PARENT, 0, parents) == AUT_OK && AUTObjectArraySize(parents) == 1)
    parent = AUTObjectArrayGetAt(parents, 0);
  AUTObjectArrayDelete(parents);
  if (!parent) return nullptr;
  char number[16];
  // The block number is stored high byte first and searched as five-digit text: bytes 1 and 44
  // give 1 * 256 + 44 = 300, hence "00300".
  std::snprintf(number, sizeof number, "%05d", kind[1] << 8 | kind[2]);
  HAUTFILTER filter = AUTCreateFilter();
  if (!filter) return nullptr;
  AUTAddFilterTextItem(filter, 0, AUT_ATTR_NUMBER_TEXT, 0, number, 0, 1);
  // ReadData lets only kinds 10 and 11 through, so the second branch means 11.
  HAUTOBJ fb = AUTFindObject(kind[0] == 10 ? AUT_TYPE_FB : AUT_TYPE_SFB, parent, filter);
  AUTDestroyFilter(filter);
  return fb;
}

// The function block opened in a session of its own for the time of the
// naming, with its declaration list.
class COpenFunctionBlock {
 public:
  // Each early return leaves the later members at their initial values, so the destructor undoes
  // just the steps that were reached. Users see a failure as a null List().
  explicit COpenFunctionBlock(HAUTOBJ fb) : m_fb(fb) {
    if (!fb || blkcomp_OpenSession(&m_session, nullptr) != BC_OK) return;
    const BCRESULT opened = blkcomp_OpenBlock(fb, m_session, 0);
    // A block that is already open is still usable, but it is not this object's to close.
    m_openedHere = opened == BC_OK;
    if (!m_openedHere && opened != BC_E_ALREADY_OPEN) return;
    uint8_t flag = 0;
    if (blkcomp_DeclFromBlock(&m_list, fb, &flag) != BC_OK) m_list = nullptr;
  }
  // Released in the reverse order of opening: the list, the block, then the session the block was
  // opened in.
  ~COpenFunctionBlock() {
    if (m_list) blkcomp_DeclFreeNext(m_list);
    if (m_openedHere) blkcomp_CloseBlock(m_fb);
    if (m_session) blkcomp_CloseSession(m_session);
  }
  COpenFunctionBlock(const COpenFunctionBlock&) = delete;
  COpenFunctionBlock& operator=(const COpenFunctionBlock&) = delete;

  HBCDECL List() const { return m_list; }

  // The text element of the text section, empty when it cannot be read.
  std::vector<char> Element(uint32_t index) const {
    // The size is asked for first and must be from 1 to kMaxTextElement. The result is cut to the
    // bytes really read, so the length checks in ElementName and ElementComment rest on real data;
    // no terminating zero is promised.
    uint32_t size = 0;
    if (blkcomp_GetElementSize(m_fb, kTextSection, index, &size) != BC_OK || size == 0 ||
        size > kMaxTextElement)
      return {};
    std::vector<char> bytes(size + 1, 0);
    uint32_t got = size, extra = 0;
    if (blkcomp_ReadElement(m_fb, kTextSection, index, &got, bytes.data(), &extra) != BC_OK || got > size)
      return {};
    bytes.resize(got);
    return bytes;
  }

 private:
  HAUTOBJ m_fb;
  HBCSESSION m_session = nullptr;
  HBCDECL m_list = nullptr;
  bool m_openedHere = false;
};

bool Item(HBCDECL list, uint32_t index, BCDECLITEM& item) {
  if (index == 0) return false;
  std::memset(&item, 0, sizeof item);
  if (blkcomp_DeclGetItem(list, index, &item, 1) != BC_OK) return false;
  // Ends the name inside its array, so that making a std::string from it cannot run past the item.
  item.name[sizeof item.name - 1] = 0;
  return true;
}

bool IsRecord(const BCDECLITEM& item, uint16_t members) {
  return item.section == BC_SECTION_STAT && item.name[0] != 0 && item.type == BC_TYPE_STRUCT &&
         item.memberCount == members;
}

// Names and numbers from the step and transition structures that follow the
// first structure of each kind. False when the structures are not there.
bool NamesFromDeclarations(ITqDocFactory* f, const CBlockImage& image, HBCDECL list) {
  if (!list) return false;
  const CTrailer& tr = image.trailer;
  // From release 31 on both structures have one member more. In the transition this moves the
  // number from offset 4 to 5; in the step it stays at 17.
  const bool longer = tr.release >= 31;
  const uint16_t tMembers = longer ? 8 : 7, sMembers = longer ? 30 : 29;
  const uint32_t tNumberAt = longer ? 5 : 4, sNumberAt = 17;
  struct Named {
    std::string name;
    int number;
  };
  // Reads every record first: a list that breaks off names nothing.
  auto records = [&](const char* first, uint16_t members, uint32_t numberAt, int count,
                     std::vector<Named>& out) {
    BCDECLITEM item;
    uint32_t index = 0;
    if (blkcomp_DeclFind(list, first, &item, &index) != BC_OK || !IsRecord(item, members)) return false;
    for (int i = 1; i <= count; ++i) {
      // A structure takes its own item, its members and one item more. With 7 members the stride
      // is 9: a first structure at index 20 puts the next at 29, and its number, at offset 4, at
      // 33.
      index += members + 2u;
      BCDECLITEM record, number;
      if (!Item(list, index, record) || !IsRecord(record, members)) return false;
      if (!Item(list, index + numberAt, number) || number.section != BC_SECTION_STAT ||
          number.type != BC_TYPE_INT || number.kind != BC_ITEM_MEMBER)
        return false;
      out.push_back({record.name, number.value});
    }
    return true;
  };
  std::vector<Named> transitions, steps;
  if (!records("TqT_0", tMembers, tNumberAt, tr.transitions, transitions) ||
      !records("TqS_0", sMembers, sNumberAt, tr.steps, steps))
    return false;
  // Both lists are complete here, so returning false earlier has named nothing and the caller can
  // fall back to the records. Position 0 belongs to element 1.
  for (size_t i = 0; i < transitions.size(); ++i)
    NameTransition(f, static_cast<int>(i) + 1, transitions[i].name, transitions[i].number);
  for (size_t i = 0; i < steps.size(); ++i)
    NameStep(f, static_cast<int>(i) + 1, steps[i].name, steps[i].number);
  return true;
}

// Low byte first: 2C 01 gives 300. The casts keep bytes from 0x80 up from being sign-extended.
// There is no range check here; callers make sure that at + 1 is inside the element.
uint16_t Little16(const std::vector<char>& b, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1])
                                                                       << 8);
}

// The name and number of a text element; number 0 when it has none. False
// for an element that does not hold a name text.
bool ElementName(const std::vector<char>& b, std::string& name, int& number) {
  // Bytes 3 and 4 hold the entry's offset. With the entry at 20 and a length of 10, the name is
  // the 4 bytes from 27, and the digits start at 32, so the element needs at least 36 bytes.
  number = 0;
  if (b.size() < 5) return false;
  const size_t entry = Little16(b, 3);
  if (entry == 0) return true;
  if (entry + 2 > b.size()) return false;
  const size_t length = Little16(b, entry);
  // Keeps the unsigned length - 6 below from wrapping around; a length of 6 is an empty name.
  if (length <= 5) return false;
  const size_t digits = entry + length + 2;
  if (digits + 4 > b.size() || b[digits] < '0' || b[digits] > '9') return false;
  if (length - 6 + 1 >= 256) return false;
  // Reads up to four digits and stops at the first other character. "0000" gives 0, which the
  // caller treats like an element without a name.
  for (size_t k = 0; k < 4 && b[digits + k] >= '0' && b[digits + k] <= '9'; ++k)
    number = number * 10 + (b[digits + k] - '0');
  name.assign(b.data() + entry + 7, length - 6);
  return true;
}

// The long name and comment of a step's text element; false when it has none.
bool ElementComment(const std::vector<char>& b, std::string& longName, std::string& comment) {
  if (b.size() < 3) return false;
  const size_t offset = Little16(b, 1);
  if (offset == 0 || offset >= b.size()) return false;
  // The text must end with a zero inside the element; without one it is refused rather than read
  // to the end.
  const void* end = std::memchr(b.data() + offset, 0, b.size() - offset);
  if (!end) return false;
  std::string text;
  for (const char* c = b.data() + offset; c != end; ++c) {
    if (*c == '\n') text += '\r';
    text += *c;
  }
  // The first '@' splits the text: "Pump@starts slowly" gives the long name "Pump" and the comment
  // "starts slowly". With no '@', or one in first place, the whole text is the comment.
  const size_t at = text.find('@');
  if (at != std::string::npos && at != 0) {
    longName = text.substr(0, at);
    comment = text.substr(at + 1);
  } else {
    longName.clear();
    comment = text;
  }
  return true;
}

// Transition texts start at element 3, step texts after them and the elements between. With 4
// transitions, k1 = 2 and k2 = 1, step 1 has element 4 + 2 + 1 + 3 + 1 = 11.
uint32_t StepElement(const CTrailer& tr, int step) {
  return static_cast<uint32_t>(tr.transitions + tr.k1 + tr.k2 + 3 + step);
}

// Names, numbers, long names and comments from the text section.
bool NamesFromTexts(ITqDocFactory* f, const CBlockImage& image, const COpenFunctionBlock& fb) {
  // Names are given as they are read, so an unreadable element ends the naming but leaves the
  // earlier names in place.
  const CTrailer& tr = image.trailer;
  for (int i = 1; i <= tr.transitions; ++i) {
    std::string name;
    int number = 0;
    if (!ElementName(fb.Element(static_cast<uint32_t>(i) + 2), name, number)) return false;
    if (number != 0) NameTransition(f, i, name, number);
  }
  for (int i = 1; i <= tr.steps; ++i) {
    std::string name;
    int number = 0;
    if (!ElementName(fb.Element(StepElement(tr, i)), name, number)) return false;
    if (number != 0) NameStep(f, i, name, number);
  }
  return true;
}

// A step without a usable text is skipped, and the steps after it still get theirs.
void CommentsFromTexts(ITqDocFactory* f, const CBlockImage& image, const COpenFunctionBlock& fb) {
  const CTrailer& tr = image.trailer;
  for (int i = 1; i <= tr.steps; ++i) {
    std::string longName, comment;
    if (!ElementComment(fb.Element(StepElement(tr, i)), longName, comment)) continue;
    CText l(longName), c(comment);
    f->ChangeStepAttributes(i, tqStepLongName | tqStepComment, nullptr, 0, VARIANT_FALSE, l, c);
  }
}

// Numbers from the step and transition records of the data, with generated names.
void NamesFromRecords(ITqDocFactory* f, const CBlockImage& image) {
  const CTrailer& tr = image.trailer;
  // Step records are 32 bytes from d, transition records 16 bytes from extra, each with its number
  // at byte 2. With d = 100, step 1 has its number at 100 + 32 + 2 = 134. A number outside the
  // data leaves that element unnamed.
  if (tr.layoutWord != 0x106 && tr.layoutWord != 0x108) return;
  for (int i = 1; i <= tr.steps; ++i)
    if (auto n = image.Word(static_cast<int64_t>(image.d) + 32 * i + 2))
      NameStep(f, i, Numbered("Step", *n), *n);
  for (int i = 1; i <= tr.transitions; ++i)
    if (auto n = image.Word(static_cast<int64_t>(tr.extra) + 16 * i + 2))
      NameTransition(f, i, Numbered("Trans", *n), *n);
}

void NameChart(ITqDocFactory* f, const CBlockImage& image, HAUTOBJ db, const uint8_t kind[3]) {
  const CTrailer& tr = image.trailer;
  HAUTOBJ fbObject = FunctionBlockOf(db, kind);
  if (!fbObject) {
    NamesFromRecords(f, image);
    return;
  }
  COpenFunctionBlock fb(fbObject);
  const int l = tr.layoutWord;
  if (l == 0x106 || l == 0x108) {
    // A block that could not be opened has a null list, which also leads to the records.
    if (!NamesFromDeclarations(f, image, fb.List())) NamesFromRecords(f, image);
  } else if (l == 0x105 || l == 0x107 || tr.compact) {
    NamesFromTexts(f, image, fb);
  }
  // Comments are tried whichever source gave the names, since they come from the text section
  // alone.
  CommentsFromTexts(f, image, fb);
}

// ---- the instance data block --------------------------------------------------------

bool ReadData(HAUTOBJ db, std::vector<uint8_t>& data, uint8_t kind[3]) {
  // Both binary reads must return exactly the length asked for. The size is limited before the
  // buffer is made, and kind must be 10 or 11 because FunctionBlockOf relies on it.
  if (AUTGetObjectType(db) != AUT_TYPE_DB) return false;
  if (AUTGetLongBinaryAttribute(db, AUT_ATTR_INTERFACE, kind, 3) != 3) return false;
  if (kind[0] != 10 && kind[0] != 11) return false;
  int size = 0;
  if (AUTGetLongAttribute(db, AUT_ATTR_DATA_LENGTH, &size) != AUT_OK || size <= 0 || size > 0xFFFF)
    return false;
  data.resize(static_cast<size_t>(size));
  return AUTGetLongBinaryAttribute(db, AUT_ATTR_DATA, data.data(), size) == size;
}

}  // namespace

// Clearing the handle makes a repeated call harmless, as when FinalRelease follows a failed open.
void CTqRecompiler::CloseSet() {
  if (m_set) AUTCloseObjectSet(m_set);
  m_set = nullptr;
}

HRESULT CTqRecompiler::Rebuild(ITqDocFactory* factory, HAUTOBJ object) {
  std::vector<uint8_t> data;
  uint8_t kind[3] = {};
  if (!ReadData(object, data, kind)) return S_FALSE;
  CBlockImage image;
  if (!ReadBlockImage(std::move(data), image).ok) return S_FALSE;
  CChartPlan plan;
  if (!PlanChart(image, plan).ok) return S_FALSE;
  if (!BuildChart(factory, image, plan).ok) return S_FALSE;
  NameChart(factory, image, object, kind);
  return S_OK;
}

HRESULT CTqRecompiler::OpenTakroBlock(ITqDocFactory* pFactory, LONG ObjType, LONG ObjID, LONG UnitType,
                                      LONG UnitID, LONG EnvType, LONG EnvID) {
  if (!pFactory) return E_INVALIDARG;
  tk::com::ComPtr<ITqDocFactory> factory(pFactory);
  // The previous set goes first, even if this open then fails; otherwise its handle would be
  // overwritten and never closed.
  CloseSet();
  m_set = AUTOpenObjectSet(AUT_SET_PROJECT);
  if (!m_set) return S_FALSE;
  HAUTOBJ object = AUTOSGetObject(m_set, ObjType, ObjID, UnitType, UnitID, EnvType, EnvID);
  if (!object) {
    // A miss is tried once more after a project refresh; a second miss ends in S_FALSE.
    AUTDoTypeVerb(AUT_TYPE_PROJECT, kRefreshVerb, 0, 0, 0, 0, 0);
    object = AUTOSGetObject(m_set, ObjType, ObjID, UnitType, UnitID, EnvType, EnvID);
  }
  const HRESULT hr = object ? Rebuild(pFactory, object) : S_FALSE;
  if (hr != S_OK) CloseSet();
  return hr;
}

// The environment is the project whose file the path names.
HRESULT CTqRecompiler::OpenTakroBlockPath(ITqDocFactory* pFactory, LONG* ObjType, LONG* ObjID, LONG* UnitType,
                                          LONG* UnitID, LONG* EnvType, LONG* EnvID, BSTR PhysicalPath) {
  if (!pFactory) return E_INVALIDARG;
  if (!ObjType || !ObjID || !UnitType || !UnitID || !EnvType || !EnvID) return E_POINTER;
  tk::com::ComPtr<ITqDocFactory> factory(pFactory);
  CloseSet();
  const std::string path = tk::com::BstrToPath(PhysicalPath);
  // An empty path gives null without a call to open it. The lambda lets the same attempt be
  // repeated after the refresh.
  auto environment = [&]() -> HAUTOBJ {
    return path.empty() ? nullptr : AUTOpenEnvironment(AUT_TYPE_PROJECT, path.c_str());
  };
  HAUTOBJ env = environment();
  if (!env) {
    AUTDoTypeVerb(AUT_TYPE_PROJECT, kRefreshVerb, 0, 0, 0, 0, 0);
    env = environment();
  }
  HRESULT hr = S_FALSE;
  if (env) m_set = AUTOpenObjectSet(AUT_SET_PROJECT);
  // EnvType and EnvID are outputs, filled before the lookup that uses them, and they stay filled
  // if it fails. The other four are only read.
  if (env && m_set) {
    *EnvType = AUTGetObjectType(env);
    *EnvID = AUTGetObjectID(env);
    if (HAUTOBJ object = AUTOSGetObject(m_set, *ObjType, *ObjID, *UnitType, *UnitID, *EnvType, *EnvID))
      hr = Rebuild(pFactory, object);
  }
  if (hr != S_OK) CloseSet();
  return hr;
}

}  // namespace qor::recomp

/*
 * Gives the rebuilt steps and transitions their names and numbers and fills in the step comments
 * and the block comment. AssignNamesAndNumbers picks the source: the declaration list when the
 * block has named records, else generated names for a binary interface, else the titles that
 * ReadNetworkName takes from the text section. Raw texts are read whole into a byte vector, and
 * offsets found in them are checked against its size before use. The nodes must exist beforehand;
 * an index without a node is read but dropped. A failure returns a kCode value, and nodes set
 * before it keep what they got.
 */
#include "online/recompile_names.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "front/compiler_settings.h"
#include "model/block.h"
#include "model/step.h"
#include "model/transition.h"
#include "online/recompile_decl.h"
#include "platform/base/codepage.h"

namespace {

using reco_decl::GetItem;
using reco_decl::IndexOfElement;

constexpr int kTextSection = 0x12000C8;
constexpr int kTitleRecordAttr = 0x12000D8;
constexpr uint32_t kMaxElement = BC_MAX_BLOCK_BYTES;
constexpr size_t kNameCapacity = 256;

// Diagnostic codes (0x5xxxx).
constexpr DWORD kCodeDeclInfo = 0x50001;
constexpr DWORD kCodeStart = 0x50002;
constexpr DWORD kCodeRecord = 0x50003;
constexpr DWORD kCodeNumber = 0x50004;
constexpr DWORD kCodeSsb = 0x50005;
constexpr DWORD kCodeElementSize = 0x50010;
constexpr DWORD kCodeElementRead = 0x50011;
constexpr DWORD kCodeTitle = 0x50012;
constexpr DWORD kCodeTitleDigits = 0x50013;
constexpr DWORD kCodeTitleName = 0x50014;
constexpr DWORD kCodeComment = 0x50015;
constexpr DWORD kCodeTitleRecord = 0x50016;
constexpr DWORD kCodeNoMemory = 0x50017;

// The member count must match exactly, because the walk through the list jumps by that count and
// would otherwise land inside a record.
bool IsStruct(const BCDECLITEM& item, uint16_t members) {
  return item.section == BC_SECTION_STAT && item.name[0] != 0 && item.type == BC_TYPE_STRUCT &&
         item.kind == BC_ITEM_TOP && item.memberCount == members;
}

// Texts of the block as the model holds them: kept when they are UTF-8,
// else taken as Windows-1252.
bool IsUtf8(const std::string& s) {
  // Each lead byte tells how many bytes follow, and those must start with the bits 10. Byte 0xE4
  // before a plain letter, as in Windows-1252 text, asks for two such bytes and fails, so
  // ModelText converts the text. ASCII and empty texts pass.
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    const size_t more = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 4;
    // A sequence cut off by the end of the text fails: in a text of 3 bytes, a two-byte lead at
    // index 2 gives 2 + 1 >= 3. For a plain character the bound is one higher and is never met.
    if (more == 4 || i + more >= s.size() + (more == 0 ? 1 : 0)) return false;
    for (size_t k = 1; k <= more; ++k)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
    i += more + 1;
  }
  return true;
}

std::string ModelText(std::string bytes) { return IsUtf8(bytes) ? bytes : tk::Cp1252ToUtf8(bytes); }

// An element of the network text section.
DWORD ReadTextElement(const RecoBlockContext& ctx, uint32_t element, std::vector<char>& out) {
  uint32_t size = 0;
  if (blkcomp_GetElementSize(ctx.block, kTextSection, element, &size) != BC_OK) return kCodeElementSize;
  if (size > kMaxElement) return kCodeElementSize;
  try {
    // The extra byte gives a real buffer even for an element of size 0; the resize below cuts it
    // off again.
    out.assign(static_cast<size_t>(size) + 1, 0);
  } catch (const std::bad_alloc&) {
    return kCodeNoMemory;
  }
  uint32_t got = size, extra = 0;
  if (blkcomp_ReadElement(ctx.block, kTextSection, element, &got, out.data(), &extra) != BC_OK || got > size)
    return kCodeElementRead;
  out.resize(got);
  return 0;
}

// Low byte first: 0x34, 0x12 gives 0x1234. The casts keep bytes from 0x80 up from being
// sign-extended. The caller must have checked that at + 1 lies inside the vector.
uint16_t Get16(const std::vector<char>& b, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

// The NUL-terminated text at the 16-bit offset found at byte 1.
bool TextAt(const std::vector<char>& b, std::string& text) {
  if (b.size() < 3) return false;
  const size_t offset = Get16(b, 1);
  if (offset >= b.size()) return false;
  // The NUL must lie inside the data, else the text is refused. An offset that points straight at
  // a NUL gives an empty text and true.
  const void* end = std::memchr(b.data() + offset, 0, b.size() - offset);
  if (!end) return false;
  text.assign(b.data() + offset, static_cast<const char*>(end));
  return true;
}

// Transition i has text element i + 2, and supCount + lockCount elements lie between the last
// transition and the first step. With 4 transitions and one of each, transitions take 3 to 6 and
// step 1 is 4 + 1 + 1 + 3 + 1 = 10.
uint32_t StepElement(const RecoTables& t, int j) {
  return static_cast<uint32_t>(t.tCount) + t.supCount + t.lockCount + 3 + static_cast<uint32_t>(j);
}

}  // namespace

std::string WithCrLf(const std::string& text) {
  std::string out;
  out.reserve(text.size() * 2 + 10);
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

DWORD ReadNetworkName(CRecompileRun& run, uint32_t element, WORD& number, std::string& name) {
  std::vector<char> b;
  if (const DWORD rc = ReadTextElement(run.ctx, element, b)) return rc;
  number = 0;
  if (b.size() < 5) return kCodeTitle;
  const size_t entry = Get16(b, 3);
  // Without a title the call succeeds with number 0 and leaves the name alone, which tells the
  // caller to keep the node as it is.
  if (entry == 0) return 0;
  if (entry + 2 > b.size()) return kCodeTitle;
  const size_t l = Get16(b, entry);
  if (l < 6) return kCodeTitle;
  // The length word L puts the digits at L + 2 of the entry. With L = 10 the name is bytes 7 to
  // 10, the blank is byte 11 and the digits start at 12. Asking for four bytes there also proves
  // that the name before them lies inside the data.
  const size_t digits = entry + l + 2;
  if (digits + 4 > b.size() || b[digits] < '0' || b[digits] > '9') return kCodeTitleDigits;
  WORD n = 0;
  for (size_t k = 0; k < 4 && b[digits + k] >= '0' && b[digits + k] <= '9'; ++k)
    n = static_cast<WORD>(n * 10 + (b[digits + k] - '0'));
  // The name from byte 7 up to the blank at byte L + 1 of the entry.
  if (l - 6 + 1 >= kNameCapacity) return kCodeTitleName;
  // Set after the last check, so a refused title leaves the number at 0.
  number = n;
  name = ModelText(std::string(b.data() + entry + 7, l - 6));
  return 0;
}

DWORD AssignNamesAndNumbers(CRecompileRun& run) {
  HBCDECL list = run.ctx.declarations;
  const RecoTables& t = run.tables;
  const CVK2Recompiler& reco = run.reco;
  const bool above30 = reco.m_release >= 31;
  // The newer transition record has one more member ahead of the number, which moves it from
  // position 4 to 5. The step number stays at 17 in both forms.
  const uint16_t tMembers = above30 ? 8 : 7, sMembers = above30 ? 30 : 29;
  const uint32_t tNumberAt = above30 ? 5 : 4, sNumberAt = 17;
  BCDECLINFO di{};
  if (!list || blkcomp_DeclGetInfo(list, &di) != BC_OK) return kCodeDeclInfo;

  if (reco.m_namedRecords) {
    uint32_t index = 0;
    BCDECLITEM item;
    if (t.interfaceFromBinary) {
      const uint32_t element =
          static_cast<uint32_t>(t.parameterCount) + reco.m_userStaticCount + 1 + (run.settings.saveSwitching ? 3 : 0);
      if (!IndexOfElement(list, element, index) || !GetItem(list, index, item)) return kCodeStart;
    } else if (blkcomp_DeclFind(list, "TqT_0", &item, &index) != BC_OK || !IsStruct(item, tMembers)) {
      return kCodeStart;
    }
    // One record: its name and its number member.
    auto record = [&](uint16_t members, uint32_t numberAt, const char* fallback, std::string& name,
                      int& number) -> DWORD {
      // Steps on before it reads, so the record found by the start search is itself never assigned
      // to a node. The stride is the structure, its members and one further list item: with 8
      // members, a record at index 20 is followed by one at 30.
      index += members + 2u;
      BCDECLITEM r, n;
      if (!GetItem(list, index, r) || !IsStruct(r, members)) return kCodeRecord;
      if (!GetItem(list, index + numberAt, n) || n.section != BC_SECTION_STAT || n.name[0] == 0 ||
          n.type != BC_TYPE_INT || n.kind != BC_ITEM_MEMBER)
        return kCodeNumber;
      number = n.value;
      char text[32];
      std::snprintf(text, sizeof text, "%s%d", fallback, number);
      name = t.interfaceFromBinary ? std::string(text) : ModelText(r.name);
      return 0;
    };
    for (int i = 1; i <= t.tCount; ++i) {
      std::string name;
      int number = 0;
      if (const DWORD rc = record(tMembers, tNumberAt, "Trans", name, number)) return rc;
      if (CTransition* tr = run.TransitionAt(i)) {
        tr->SetNumber(number, FALSE);
        tr->SetName(name);
      }
    }
    if (t.interfaceFromBinary) {
      // The index still stands on the last transition record, or on the start record when tCount
      // is 0, so one more stride reaches the start record of the steps.
      index += tMembers + 2u;
      if (!GetItem(list, index, item) || !IsStruct(item, sMembers)) return kCodeStart;
    } else if (blkcomp_DeclFind(list, "TqS_0", &item, &index) != BC_OK || !IsStruct(item, sMembers)) {
      return kCodeStart;
    }
    for (int j = 1; j <= t.sCount; ++j) {
      std::string name;
      int number = 0;
      if (const DWORD rc = record(sMembers, sNumberAt, "Step", name, number)) return rc;
      if (CStep* s = run.StepAt(j)) {
        s->SetNumber(number, FALSE);
        s->SetName(name);
      }
    }
    return 0;
  }

  const int32_t ssb = run.settings.ssbLevel;
  if (ssb != 261 && ssb != 263 && ssb != 265 && ssb != 266) return kCodeSsb;
  if (t.interfaceFromBinary) {
    // These names are built from the numbers the nodes already have, so the numbers must be set
    // before this call.
    for (int i = 1; i <= t.tCount; ++i)
      if (CTransition* tr = run.TransitionAt(i)) tr->SetName("Trans" + std::to_string(tr->GetNumber()));
    for (int j = 1; j <= t.sCount; ++j)
      if (CStep* s = run.StepAt(j)) s->SetName("Step" + std::to_string(s->GetNumber()));
    return 0;
  }
  for (int i = 1; i <= t.tCount; ++i) {
    WORD number = 0;
    std::string name;
    if (const DWORD rc = ReadNetworkName(run, static_cast<uint32_t>(i) + 2, number, name)) return rc;
    CTransition* tr = run.TransitionAt(i);
    // A title number of 0 counts as no title. The element is read even when the index has no node,
    // so a damaged title still ends the call.
    if (number != 0 && tr) {
      tr->SetName(name);
      tr->SetNumber(0, FALSE);
      tr->SetNumber(number, FALSE);
    }
  }
  for (int j = 1; j <= t.sCount; ++j) {
    WORD number = 0;
    std::string name;
    if (const DWORD rc = ReadNetworkName(run, StepElement(t, j), number, name)) return rc;
    CStep* s = run.StepAt(j);
    if (number != 0 && s) {
      s->SetName(name);
      s->SetNumber(0, FALSE);
      s->SetNumber(number, FALSE);
    }
  }
  return 0;
}

DWORD ReadStepComments(CRecompileRun& run) {
  for (int j = 1; j <= run.tables.sCount; ++j) {
    std::vector<char> b;
    if (const DWORD rc = ReadTextElement(run.ctx, StepElement(run.tables, j), b)) return rc;
    std::string comment;
    // An empty comment is valid and is set as such; a bad offset or a missing NUL is an error.
    if (!TextAt(b, comment)) return kCodeComment;
    if (CStep* s = run.StepAt(j)) s->SetComment(comment.empty() ? std::string() : WithCrLf(ModelText(comment)));
  }
  return 0;
}

DWORD ReadBlockComment(CRecompileRun& run) {
  uint32_t size = 0;
  if (blkcomp_GetAttrSize(run.ctx.block, kTitleRecordAttr, &size) != BC_OK || size > kMaxElement)
    return kCodeTitleRecord;
  std::vector<char> b;
  try {
    b.assign(static_cast<size_t>(size) + 1, 0);
  } catch (const std::bad_alloc&) {
    return kCodeNoMemory;
  }
  uint32_t got = size;
  if (blkcomp_ReadAttr(run.ctx.block, kTitleRecordAttr, &got, b.data()) != BC_OK || got > size)
    return kCodeTitleRecord;
  b.resize(got);
  std::string comment;
  // The title record holds the offset of its comment at byte 1, as the step texts do, so the same
  // reader serves both.
  if (!TextAt(b, comment)) return kCodeComment;
  run.block.SetComment(WithCrLf(ModelText(comment)));
  return 0;
}

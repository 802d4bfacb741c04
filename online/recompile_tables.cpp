/*
 * Decides whether a block's interface is read from its text or its binary form, decodes it into
 * the declaration list run.ctx.declarations, and takes the release, counts, byte tables and
 * compiler settings from that list. ChooseInterfaceSource clears words 6 and 7 of the context to
 * ask for the binary form, and ReadInterface follows word 6. With the text form the later readers
 * find declarations by name; with the binary form they count element numbers back from the end of
 * the list. The order matters: ReadTrailerAndTables must run before ReadCompilerSettings, whose
 * way by number uses the counts the former has stored.
 */
#include "online/recompile_tables.h"

#include <cstring>
#include <new>
#include <vector>

#include "front/compiler_settings.h"
#include "front/tq_error.h"
#include "model/block.h"
#include "front/compiler_settings.h"
#include "front/tq_error.h"
#include "online/online_common.h"
#include "online/recompile_decl.h"

namespace {

using reco_decl::FindByName;
using reco_decl::GetItem;
using reco_decl::IndexOfElement;

constexpr int kAttrInterfaceText = 0x120006B;
constexpr int kAttrInterfaceBinary = 0x1200010;
constexpr int kStampInterface = 0x1200012;
constexpr int kStampTextInterface = 0x1200076;
constexpr int kStampCode = 0x1200014;
constexpr int kStampText = 0x12000DA;
constexpr int kUdtObjectType = 0x116106;
constexpr int kUdtNumberAttr = 0x1200FA8;
// The highest release accepted; 70 to 255 give kRecoReleaseTooHigh, and larger values count as a
// damaged trailer.
constexpr int kMaxRelease = 69;
constexpr int kMaxTableEntries = 256;
using online_detail::kMaxFrees;
// Ends the descent of MissingIn, which types that contain each other would otherwise keep going.
// The block's own list is depth 0, so types are opened from lists at depths 0 to 7.
constexpr int kMaxUdtDepth = 8;

// Diagnostic codes (0x2xxxx: interface, trailer and tables; 0x3xxxx:
// compiler settings).
constexpr DWORD kCodeAttrSize = 0x20001;
constexpr DWORD kCodeAttrRead = 0x20002;
constexpr DWORD kCodeFromBinary = 0x20003;
constexpr DWORD kCodeFromSource = 0x20004;
constexpr DWORD kCodeTableDeclInfo = 0x20010;
constexpr DWORD kCodeTrailerId1 = 0x20011;
constexpr DWORD kCodeTrailerId2 = 0x20012;
constexpr DWORD kCodeTrailerRelease = 0x20013;
// The position is the index in the counts array of ReadTrailerAndTables, so 0x20022 stands for
// SQ_CNT.
constexpr DWORD kCodeCount = 0x20020;  // + the count's position
constexpr DWORD kCodeTable = 0x20040;  // + the table's position
constexpr DWORD kCodeTableItem = 0x20060;
constexpr DWORD kCodeTableType = 0x20061;
constexpr DWORD kCodeTableBounds = 0x20062;
constexpr DWORD kCodeTableEntry = 0x20063;
constexpr DWORD kCodeFlags = 0x30001;
constexpr DWORD kCodeFlagMember = 0x30002;
constexpr DWORD kCodeRuntimeBlock = 0x30003;
constexpr DWORD kCodeMop = 0x30004;
constexpr DWORD kCodeMopMember = 0x30005;
constexpr DWORD kCodeUserStatics = 0x30006;
constexpr DWORD kCodeGeneratedStatic = 0x30007;
constexpr DWORD kCodePresence = 0x30008;

// A STAT scalar of the type, found by name or by element number.
bool ReadScalar(HBCDECL list, bool byNumber, const char* name, uint32_t element, uint8_t type, int32_t& value) {
  // Only one way of searching is used per call: by number the name is ignored and may be null, by
  // name the element number is ignored. `value` is written only when all checks have passed.
  BCDECLITEM item;
  uint32_t index = 0;
  if (byNumber) {
    if (!IndexOfElement(list, element, index) || !GetItem(list, index, item)) return false;
  } else if (!FindByName(list, name, item, index)) {
    return false;
  }
  if (item.section != BC_SECTION_STAT || item.type != type) return false;
  // -1 means no range check, which leaves INT and DWORD values as they are. BYTE and WORD must fit
  // their width, since callers cast them down to BYTE or WORD members; a BYTE of 256 is refused,
  // not cut to 0.
  const int32_t max = type == BC_TYPE_BYTE ? 0xFF : type == BC_TYPE_WORD ? 0xFFFF : -1;
  if (type == BC_TYPE_BOOL && (item.value < 0 || item.value > 1)) return false;
  if (max > 0 && (item.value < 0 || item.value > max)) return false;
  value = item.value;
  return true;
}

// The result tells whether both stamps could be read, `same` whether their six bytes agree. After
// a failed read `same` keeps its old value, so callers test the result first.
bool SameStamps(HAUTOBJ block, int a, int b, bool& same) {
  unsigned char sa[6] = {}, sb[6] = {};
  if (AUTGetTimestampAttribute(block, a, sa) != AUT_OK || AUTGetTimestampAttribute(block, b, sb) != AUT_OK)
    return false;
  same = std::memcmp(sa, sb, sizeof sa) == 0;
  return true;
}

void FreeList(HBCDECL& list) {
  if (!list) return;
  // The list is released piece by piece until the library stops answering BC_OK; kMaxFrees bounds
  // the loop should that never happen. The caller's handle is cleared afterwards so that it can't
  // be used again.
  for (int i = 0; i < kMaxFrees && blkcomp_DeclFreeNext(list) == BC_OK; ++i) {
  }
  list = nullptr;
}

// Reads the table whose array item is at index.
DWORD ReadTableAt(HBCDECL list, uint32_t index, RecoByteTable& out) {
  BCDECLITEM item, element;
  // An array takes two items: the named array itself and, right behind it, a nameless item that
  // gives the element type.
  if (!GetItem(list, index, item) || !GetItem(list, index + 1, element)) return kCodeTableItem;
  if (item.section != BC_SECTION_STAT || item.type != BC_TYPE_ARRAY || element.section != BC_SECTION_STAT ||
      element.name[0] != 0 || element.type != BC_TYPE_BYTE)
    return kCodeTableType;
  intptr_t raw = 0;
  if (blkcomp_DeclGetInitValue(list, index, &raw) != BC_OK || raw == 0) return kCodeTableBounds;
  const auto* bounds = reinterpret_cast<const BCARRAYVALUE*>(raw);
  // Only a plain array counted from 0 with at most 256 entries is taken, so an upper bound of 255
  // is the highest allowed.
  if (bounds->lower != 0 || bounds->upper < 0 || bounds->upper + 1 > kMaxTableEntries || bounds->link)
    return kCodeTableBounds;
  const size_t count = static_cast<size_t>(bounds->upper) + 1;
  // Entries without an initial value stay 0: bounds 0 to 4 with three values give those three and
  // two zeros.
  RecoByteTable table(count, 0);
  size_t n = 0;
  for (const BCINITREC* v = bounds->values; v; v = v->next) {
    // Each record must stand for exactly one byte. A repeated value is refused, and so is one
    // value more than the bounds allow, which would write past the table.
    if (n >= count || (v->kind != BC_INIT_VALUE && v->kind != 0) || v->repeat != 1 || v->value > 0xFF)
      return kCodeTableEntry;
    table[n++] = static_cast<uint8_t>(v->value);
  }
  // Handed over only here, so a table that fails halfway leaves the caller's old content alone.
  out = std::move(table);
  return 0;
}

// GC_FLAGS members of both forms and where they go (-1: not taken).
enum FlagTarget {
  kTargetMachine,
  kCondEditor,
  kWarnLevel,
  kFbInterface,
  kMessageUse,
  kSsb,
  kCritAvail,
  kStepSkipOn,
  kAckRequest,
  kSyncAvail,
  kPermILMan,
  kModeSwitchLock,
  kSaveSwitching,
  // Members mapped to this are still read and type-checked, but ApplyFlag drops their value.
  kNotTaken,
};
// Indexed by member position. A structure of 15 members stops before the last entry, so
// saveSwitching keeps the 0 set in ReadCompilerSettings.
constexpr FlagTarget kNewForm[16] = {kTargetMachine, kCondEditor, kWarnLevel, kFbInterface, kMessageUse, kSsb,
                                     kNotTaken,      kNotTaken,   kCritAvail, kNotTaken,    kStepSkipOn, kAckRequest,
                                     kSyncAvail,     kPermILMan,  kModeSwitchLock, kSaveSwitching};
// The shorter form differs in order as well as length: positions 3 and 4 are swapped against the
// new form, and critAvail stands at 6, not 8. With 10 members the last two entries aren't reached.
constexpr FlagTarget kOldForm[12] = {kTargetMachine, kCondEditor, kWarnLevel,  kMessageUse, kFbInterface, kSsb,
                                     kCritAvail,     kNotTaken,   kStepSkipOn, kAckRequest, kSyncAvail,   kPermILMan};

void ApplyFlag(CCompilerSettings& s, FlagTarget target, int32_t v) {
  switch (target) {
    case kTargetMachine: s.SetTargetMachine(v); break;
    case kCondEditor: s.SetConditionEditor(v); break;
    case kWarnLevel: s.SetWarningLevel(v); break;
    case kFbInterface: s.SetFBInterface(v); break;
    case kMessageUse: s.SetMessageUse(v); break;
    case kSsb: s.SetSSBLevel(v); break;
    case kCritAvail: s.critAvail = v; break;
    case kStepSkipOn: s.stepSkipOn = v; break;
    case kAckRequest: s.ackRequired = v; break;
    case kSyncAvail: s.syncAvail = v; break;
    case kPermILMan: s.permInterlockManual = v; break;
    case kModeSwitchLock: s.modeSwitchLock = v; break;
    case kSaveSwitching: s.saveSwitching = v; break;
    case kNotTaken: break;
  }
}

// MOP member positions and their switch-default bits.
struct MopBit {
  uint32_t position;
  DWORD bit;
};
// The bits do not follow the positions: position 8 goes to 0x10, as 4 to 7 have no bit, and 0x8000
// is not used. A position missing here is read and checked but has no effect.
constexpr MopBit kMopBits[] = {{0, 0x1},     {1, 0x2},     {2, 0x4},     {3, 0x8},      {8, 0x10},
                               {9, 0x20},    {10, 0x40},   {11, 0x80},   {13, 0x100},   {14, 0x200},
                               {15, 0x400},  {16, 0x800},  {17, 0x1000}, {18, 0x2000},  {19, 0x4000},
                               {28, 0x10000}, {29, 0x20000}, {30, 0x40000}};

// Reads MOP (the STRUCT item at index) into the switch defaults.
DWORD ReadMop(HBCDECL list, uint32_t index, DWORD& defaults) {
  BCDECLITEM mop;
  if (!GetItem(list, index, mop) || mop.section != BC_SECTION_STAT || mop.type != BC_TYPE_STRUCT) return kCodeMop;
  DWORD mask = 0;
  // The members lie directly behind the structure's item, one item each because only BOOL is
  // accepted. With members 0 and 8 set the mask becomes 0x1 + 0x10 = 0x11.
  for (uint32_t p = 0; p < mop.memberCount; ++p) {
    BCDECLITEM m;
    if (!GetItem(list, index + 1 + p, m) || m.section != BC_SECTION_STAT || m.kind != BC_ITEM_MEMBER ||
        m.name[0] == 0 || m.type != BC_TYPE_BOOL)
      return kCodeMopMember;
    if (m.value == 0) continue;
    for (const MopBit& b : kMopBits)
      if (b.position == p) mask |= b.bit;
  }
  // Written last, so a bad member leaves the caller's defaults unchanged.
  defaults = mask;
  return 0;
}

// "STAT" followed by a decimal number somewhere in the name.
bool StatNumber(const char* name, DWORD& number) {
  const char* p = std::strstr(name, "STAT");
  // Only the first "STAT" counts: "STAT12" gives 12, whereas "STATE_STAT5" fails because an E
  // follows the first one.
  if (!p || p[4] < '0' || p[4] > '9') return false;
  DWORD n = 0;
  for (p += 4; *p >= '0' && *p <= '9'; ++p) {
    n = n * 10 + static_cast<DWORD>(*p - '0');
    // Tested after each digit, so n can't overflow however long the number is.
    if (n > 0xFFFF) return false;
  }
  number = n;
  return true;
}

// Searches depth first for a UDT that can't be resolved. `found` tells how to read the result:
// when set, it is the number of the missing type; otherwise it is only that of the last UDT in
// this list, or -1 if there was none.
LONG MissingIn(HBCDECL list, HAUTOBJ container, HBCSESSION session, int depth, bool& found) {
  BCDECLINFO di{};
  if (!list || blkcomp_DeclGetInfo(list, &di) != BC_OK) return -1;
  LONG last = -1;
  for (uint32_t i = 1; i <= di.itemCount; ++i) {
    BCDECLITEM item;
    if (!GetItem(list, i, item) || item.type != BC_TYPE_UDT) continue;
    last = item.typeNumber;
    // A negative value counts as unresolved at once; otherwise the value is the number used for
    // the lookup below.
    if (item.value < 0) {
      found = true;
      return item.typeNumber;
    }
    // At the depth limit a type is taken as present without being opened.
    if (depth >= kMaxUdtDepth) continue;
    HAUTFILTER filter = AUTCreateFilter();
    HAUTOBJ type = nullptr;
    if (filter) {
      AUTAddFilterTextItem(filter, 0, kUdtNumberAttr, 0, std::to_string(item.value).c_str(), 0, 1);
      type = AUTFindObject(kUdtObjectType, nullptr, filter);
      AUTDestroyFilter(filter);
    }
    HBCDECL inner = nullptr;
    // A filter that could not be created, a type that was not found and an interface that could
    // not be read all count as missing.
    if (!type || blkcomp_GetCalledInterface(session, type, &inner) != BC_OK || !inner) {
      found = true;
      return item.typeNumber;
    }
    const LONG deeper = MissingIn(inner, container, session, depth + 1, found);
    // The inner list belongs to this call and is released before the result is looked at, so both
    // ways out leave it freed.
    FreeList(inner);
    if (found) return deeper;
  }
  return last;
}

}  // namespace

DWORD ChooseInterfaceSource(CRecompileRun& run) {
  RecoBlockContext& ctx = run.ctx;
  // Both words must be set for the symbolic form; one zero is enough for the binary one.
  bool symbolic = ctx.Word(6) != 0 && ctx.Word(7) != 0;
  if (run.env.IsOnline()) {
    symbolic = false;
  } else {
    bool same = false;
    // Offline the interface stamps are compared even if the words already ask for the binary form,
    // so unreadable stamps end the recompile step with kRecoTimeStamp in that case too.
    if (!SameStamps(ctx.block, kStampInterface, kStampTextInterface, same)) return kRecoTimeStamp;
    if (!same) {
      AddRecompileMessage(-1, kRecoMsgInterfaceStamps, kRecoLocNone, 0, 0);
      symbolic = false;
    }
    // The code stamps matter only while the symbolic form is still possible, so at most one of the
    // two stamp messages appears.
    if (symbolic) {
      if (!SameStamps(ctx.block, kStampCode, kStampText, same)) return kRecoTimeStamp;
      if (!same) {
        AddRecompileMessage(-1, kRecoMsgCodeStamps, kRecoLocNone, 0, 0);
        symbolic = false;
      }
    }
  }
  if (!symbolic) {
    // The decision travels in these words: ReadInterface takes word 6 as its choice of attribute.
    ctx.SetWord(6, 0);
    ctx.SetWord(7, 0);
    run.env.SetRebuiltWithoutSymbols(true);
  }
  return 0;
}

DWORD ReadInterface(CRecompileRun& run) {
  RecoBlockContext& ctx = run.ctx;
  // At most twice: a text with a syntax error is read again in binary form.
  for (int pass = 0; pass < 2; ++pass) {
    // Read anew in each pass, because a syntax error in the first pass clears the word.
    const bool text = ctx.Word(6) != 0;
    int attr = kAttrInterfaceText;
    if (!text) {
      AddRecompileMessage(-1, kRecoMsgBinaryInterface, kRecoLocNone, 0, 0);
      // Later readers go by this flag and switch from names to element numbers.
      run.tables.interfaceFromBinary = true;
      attr = kAttrInterfaceBinary;
    }
    uint32_t size = 0;
    if (blkcomp_GetAttrSize(ctx.block, attr, &size) != BC_OK) return kCodeAttrSize;
    if (size < 10) return kRecoShortInterface;
    std::vector<char> buffer;
    try {
      // The spare bytes leave room for the terminating zero at buffer[got], as got may equal size.
      buffer.assign(static_cast<size_t>(size) + 4, 0);
    } catch (const std::bad_alloc&) {
      return kRecoOutOfMemory;
    }
    uint32_t got = size;
    if (blkcomp_ReadAttr(ctx.block, attr, &got, buffer.data()) != BC_OK || got > size) return kCodeAttrRead;
    HBCDECL list = nullptr;
    if (!text) {
      uint8_t stub = 0;
      if (blkcomp_DeclFromBinary(&list, ctx.block, &stub, buffer.data(), got, 8) != BC_OK || !list) {
        FreeList(list);
        return kCodeFromBinary;
      }
      // From here the list belongs to the context and must not be freed in this function.
      ctx.declarations = list;
      return 0;
    }
    buffer[got] = 0;
    // The current object set is remembered and put back, so that whatever the library selects
    // while it resolves types does not stay in force.
    HAUTSET set = AUTGetCurrentObjectSet();
    uint32_t position = 0;
    const BCRESULT rc = blkcomp_DeclFromSource(run.hostContext, buffer.data(), &list, &position, ctx.block);
    AUTSetCurrentObjectSet(set);
    if (rc == BC_E_TYPE_UNRESOLVED) {
      // Stored before the search, because FindMissingUdt reads the list from the context. An
      // unresolved type is reported but does not stop the recompile as long as a list was built.
      ctx.declarations = list;
      const LONG number = FindMissingUdt(run);
      CTqError(kRecoErrMissingUdt, 0, std::to_string(number), "", 3, "TKR");
      if (list) return 0;
      return kCodeFromSource;
    }
    if (rc == BC_OK && list) {
      ctx.declarations = list;
      return 0;
    }
    FreeList(list);
    // Only a syntax error leads to the binary form; other errors would not be cured by it and end
    // here. Clearing word 6 makes the second pass take the binary branch, which returns in every
    // case.
    if (rc != BC_E_SYNTAX) return kCodeFromSource;
    ctx.SetWord(6, 0);
    run.env.SetRebuiltWithoutSymbols(true);
    AddRecompileMessage(-1, kRecoMsgInterfaceText, kRecoLocNone, 0, 0);
  }
  return kCodeFromSource;
}

LONG FindMissingUdt(CRecompileRun& run) {
  bool found = false;
  // `found` is dropped, so the number can also be that of the last UDT when the search meets no
  // missing one, or -1 when the list has none.
  return MissingIn(run.ctx.declarations, run.ctx.container, run.ctx.session, 0, found);
}

DWORD ReadByteTableByName(HBCDECL list, const char* name, RecoByteTable& out) {
  BCDECLITEM item;
  uint32_t index = 0;
  if (!FindByName(list, name, item, index)) return kCodeTableItem;
  return ReadTableAt(list, index, out);
}

DWORD ReadByteTableByNumber(HBCDECL list, uint32_t element, RecoByteTable& out) {
  uint32_t index = 0;
  if (!IndexOfElement(list, element, index)) return kCodeTableItem;
  return ReadTableAt(list, index, out);
}

DWORD ReadTrailerAndTables(CRecompileRun& run) {
  HBCDECL list = run.ctx.declarations;
  RecoTables& t = run.tables;
  BCDECLINFO di{};
  if (!list || blkcomp_DeclGetInfo(list, &di) != BC_OK) return kCodeTableDeclInfo;
  // Counts top-level declarations, which makes n the element number of the last one. Item indexes
  // run ahead of element numbers, since arrays and structures take several items; IndexOfElement
  // translates.
  const uint32_t n = static_cast<uint32_t>(di.inCount) + di.outCount + di.inOutCount + di.statCount;
  t.parameterCount = static_cast<WORD>(di.inCount + di.outCount + di.inOutCount);

  uint32_t last = 0;
  BCDECLITEM id1, id2, release;
  // The list must end in three BYTE scalars: release, 0x71 and 0x54. As scalars take one item
  // each, their item indexes are consecutive, and last >= 3 keeps last - 2 from falling below 1.
  if (!IndexOfElement(list, n, last) || last < 3 || !GetItem(list, last, id1) || id1.section != BC_SECTION_STAT ||
      id1.type != BC_TYPE_BYTE || id1.value != 0x54)
    return kCodeTrailerId1;
  if (!GetItem(list, last - 1, id2) || id2.type != BC_TYPE_BYTE || id2.value != 0x71) return kCodeTrailerId2;
  if (!GetItem(list, last - 2, release) || release.type != BC_TYPE_BYTE || release.value < 0)
    return kCodeTrailerRelease;
  if (release.value > kMaxRelease) return release.value <= 0xFF ? kRecoReleaseTooHigh : kCodeTrailerRelease;
  run.reco.m_release = static_cast<DWORD>(release.value);
  // PRE_CNT and POST_CNT are looked for only from release 30 on; below it both counts stay 0 and
  // no permanent instructions are read.
  const bool level3 = run.reco.m_release >= 30;
  if (!level3) t.preCount = t.postCount = 0;

  const bool byNumber = t.interfaceFromBinary;
  struct Count {
    const char* name;
    // The distance from the last element: with n = 100, T_CNT is element 89.
    uint32_t back;
    uint8_t type;
    bool level3Only;
  };
  const Count counts[] = {{"T_CNT", 11, BC_TYPE_BYTE, false},   {"S_CNT", 8, BC_TYPE_BYTE, false},
                          {"SQ_CNT", 7, BC_TYPE_BYTE, false},   {"SUP_CNT", 10, BC_TYPE_BYTE, false},
                          {"LOCK_CNT", 9, BC_TYPE_BYTE, false}, {"PRE_CNT", 17, BC_TYPE_WORD, true},
                          {"POST_CNT", 16, BC_TYPE_WORD, true}};
  int32_t values[7] = {};
  for (size_t i = 0; i < 7; ++i) {
    const Count& c = counts[i];
    if (c.level3Only && !level3) continue;
    // Without this test n - c.back would wrap around in a list that is too short. Searching by
    // name needs no such test, as the number is not used there.
    if (byNumber && c.back >= n) return kCodeCount + static_cast<DWORD>(i);
    if (!ReadScalar(list, byNumber, c.name, n - c.back, c.type, values[i])) return kCodeCount + static_cast<DWORD>(i);
  }
  // The casts lose nothing, because ReadScalar has checked each value against its type. The
  // indexes follow the order of `counts`, so both must be changed together.
  t.tCount = static_cast<BYTE>(values[0]);
  t.sCount = static_cast<BYTE>(values[1]);
  t.sqCount = static_cast<BYTE>(values[2]);
  t.supCount = static_cast<BYTE>(values[3]);
  t.lockCount = static_cast<BYTE>(values[4]);
  t.preCount = static_cast<WORD>(values[5]);
  t.postCount = static_cast<WORD>(values[6]);
  run.reco.m_transitionCount = t.tCount;
  run.reco.m_interlockCount = t.lockCount;

  struct Table {
    const char* name;
    RecoByteTable* table;
  };
  const Table tables[10] = {{"SINI", &t.sini}, {"LSTT", &t.lstt}, {"ATAJ", &t.ataj}, {"ATAB", &t.atab},
                            {"PSTT", &t.pstt}, {"NSTT", &t.nstt}, {"ASSJ", &t.assj}, {"ASSB", &t.assb},
                            {"PTTS", &t.ptts}, {"NTTS", &t.ntts}};
  // The ten tables follow each other without a gap. From release 30 on they fill n - 27 to n - 18,
  // in front of PRE_CNT at n - 17 and POST_CNT at n - 16; in older blocks, which lack these two,
  // they end at n - 16.
  const uint32_t back = level3 ? 27 : 25;
  if (byNumber && back >= n) return kCodeTable;
  for (uint32_t i = 0; i < 10; ++i) {
    const DWORD rc = byNumber ? ReadByteTableByNumber(list, n - back + i, *tables[i].table)
                              : ReadByteTableByName(list, tables[i].name, *tables[i].table);
    if (rc) return rc;
  }
  return 0;
}

DWORD ReadCompilerSettings(CRecompileRun& run) {
  HBCDECL list = run.ctx.declarations;
  CVK2Recompiler& reco = run.reco;
  CCompilerSettings& s = run.settings;
  BCDECLITEM flags;
  uint32_t index = 0;
  BCDECLINFO di{};
  if (!list || blkcomp_DeclGetInfo(list, &di) != BC_OK) return kCodeTableDeclInfo;
  const uint32_t n = static_cast<uint32_t>(di.inCount) + di.outCount + di.inOutCount + di.statCount;
  if (run.tables.interfaceFromBinary) {
    // By number the flags are the fifth element from the end; the test on n keeps the subtraction
    // above 0.
    if (n <= 4 || !IndexOfElement(list, n - 4, index) || !GetItem(list, index, flags)) return kCodeFlags;
  } else if (!FindByName(list, "GC_FLAGS", flags, index)) {
    return kCodeFlags;
  }
  if (flags.section != BC_SECTION_STAT || flags.type != BC_TYPE_STRUCT) return kCodeFlags;
  const uint16_t members = flags.memberCount;
  // The member count alone tells the two forms apart. It also bounds the loop below, so p can't
  // run past kOldForm or kNewForm.
  if (members == 10 || members == 12) {
    reco.m_newSettingsForm = false;
  } else if (members == 15 || members == 16) {
    reco.m_newSettingsForm = true;
  } else {
    return kCodeFlags;
  }
  // Cleared first because the shorter structures have no member for them, and a value from before
  // would otherwise remain.
  s.syncAvail = 0;
  s.permInterlockManual = 0;
  s.modeSwitchLock = 0;
  s.saveSwitching = 0;
  for (uint32_t p = 0; p < members; ++p) {
    BCDECLITEM m;
    if (!GetItem(list, index + 1 + p, m) || m.section != BC_SECTION_STAT || m.name[0] == 0 ||
        m.kind != BC_ITEM_MEMBER || (m.type != BC_TYPE_BOOL && m.type != BC_TYPE_BYTE && m.type != BC_TYPE_WORD))
      return kCodeFlagMember;
    ApplyFlag(s, reco.m_newSettingsForm ? kNewForm[p] : kOldForm[p], m.value);
  }
  // Derived after the loop, since ssbLevel comes from the flags. Reduced records also widen the
  // set of operations that may open a permanent condition in RecoReadPermanent.
  reco.m_namedRecords = s.ssbLevel == 262 || s.ssbLevel == 264;
  reco.m_reducedRecords = s.ssbLevel == 265 || s.ssbLevel == 266;

  // Everything below searches by name, which the binary form does not allow, so message classes
  // are not read on that way.
  if (run.tables.interfaceFromBinary) return ReadCompilerSettingsByNumber(run);

  if (s.targetMachine == 235) {
    int32_t value = 0;
    if (!ReadScalar(list, false, "S_INT", 0, BC_TYPE_INT, value)) return kCodeRuntimeBlock;
    s.SetRuntimeBlock(value);
  }
  ReadMessageClasses(run);
  if (reco.m_newSettingsForm) {
    BCDECLITEM mop;
    uint32_t mopIndex = 0;
    if (!FindByName(list, "MOP", mop, mopIndex)) return kCodeMop;
    if (const DWORD rc = ReadMop(list, mopIndex, reco.m_switchDefaults)) return rc;
  }
  return 0;
}

WORD CountUnloggedTransitions(HBCDECL list, uint32_t lastElement) {
  uint32_t index = 0;
  BCDECLITEM item, element;
  // Each unexpected layout gives 0, the same as an array without zero entries, so the caller can't
  // tell the two apart.
  if (lastElement <= 32 || !IndexOfElement(list, lastElement - 32, index) || !GetItem(list, index, item) ||
      !GetItem(list, index + 1, element))
    return 0;
  if (item.section != BC_SECTION_STAT || item.type != BC_TYPE_ARRAY || element.section != BC_SECTION_STAT ||
      element.name[0] != 0 || element.type != BC_TYPE_WORD)
    return 0;
  intptr_t raw = 0;
  if (blkcomp_DeclGetInitValue(list, index, &raw) != BC_OK || raw == 0) return 0;
  const auto* bounds = reinterpret_cast<const BCARRAYVALUE*>(raw);
  if (bounds->lower != 0 || bounds->upper < 0 || bounds->upper > 249) return 0;
  WORD zeros = 0;
  int seen = 0;
  for (const BCINITREC* v = bounds->values; v; v = v->next) {
    // Counts the value before using it, so a chain longer than the bounds gives 0 and not a
    // partial count. Values 5, 0, 7, 0 with an upper bound of 3 give 2.
    if (++seen > bounds->upper + 1 || v->repeat != 1) return 0;
    if (v->value == 0) ++zeros;
  }
  return zeros;
}

DWORD ReadCompilerSettingsByNumber(CRecompileRun& run) {
  HBCDECL list = run.ctx.declarations;
  CVK2Recompiler& reco = run.reco;
  CCompilerSettings& s = run.settings;
  BCDECLINFO di{};
  if (!list || blkcomp_DeclGetInfo(list, &di) != BC_OK) return kCodeTableDeclInfo;
  const uint32_t n = static_cast<uint32_t>(di.inCount) + di.outCount + di.inOutCount + di.statCount;
  uint32_t k = 0;
  if (s.critAvail) {
    const WORD z = CountUnloggedTransitions(list, n);
    // With critAvail set, further elements lie between the wanted ones and the end of the list,
    // and their number depends on the block. With lockCount 2, tCount 6 and one zero entry, k is 2
    // + 6 - 1 + 5 = 12.
    k = static_cast<uint16_t>(run.tables.lockCount + run.tables.tCount - z + 5);
  }
  // Counts back from the end past the k extra elements: n = 200 and k = 12 put element(36) at 152.
  // A list too short gives 0 instead of a wrapped number.
  auto element = [&](uint32_t back) -> uint32_t { return n > back + k ? n - back - k : 0; };
  if (s.targetMachine == 235) {
    int32_t value = 0;
    if (!ReadScalar(list, true, nullptr, element(36), BC_TYPE_INT, value)) return kCodeRuntimeBlock;
    s.SetRuntimeBlock(value);
  }
  if (reco.m_newSettingsForm) {
    uint32_t mop = 0;
    if (!IndexOfElement(list, element(54), mop)) return kCodeMop;
    if (const DWORD rc = ReadMop(list, mop, reco.m_switchDefaults)) return rc;
    int32_t userStatics = 0;
    if (!ReadScalar(list, true, nullptr, element(44), BC_TYPE_WORD, userStatics)) return kCodeUserStatics;
    reco.m_userStaticCount = static_cast<DWORD>(userStatics);
    uint32_t first = 0;
    BCDECLITEM item;
    DWORD number = 0;
    // The first declaration after the parameters and the user's statics: 4 parameters and 3
    // statics lead to element 8, and a name such as "STAT8" there gives the number 8.
    if (!IndexOfElement(list, run.tables.parameterCount + reco.m_userStaticCount + 1, first) ||
        !GetItem(list, first, item) || !StatNumber(item.name, number)) {
      reco.m_firstGeneratedStatic = 0;
      return kCodeGeneratedStatic;
    }
    reco.m_firstGeneratedStatic = number;
    int32_t in = 0, out = 0;
    // These two stand just before the flags at n - 4, so their distance from the end is fixed and
    // k is left out.
    if (!ReadScalar(list, true, nullptr, n - 6, BC_TYPE_DWORD, in) ||
        !ReadScalar(list, true, nullptr, n - 5, BC_TYPE_DWORD, out))
      return kCodePresence;
    reco.m_inputSet = static_cast<DWORD>(in);
    reco.m_outputSet = static_cast<DWORD>(out);
    return 0;
  }
  reco.m_userStaticCount = 0;
  // The older form stores no presence sets, so they follow from the interface kind. Other kinds
  // leave both sets as they were.
  switch (s.fbInterface) {
    case 251:
      reco.m_inputSet = 0xE3E0F6C8u;
      reco.m_outputSet = 0xE000BE0Du;
      break;
    case 252:
      reco.m_inputSet = 0xE000F6C8u;
      reco.m_outputSet = 0xE000800Du;
      break;
    case 253:
      reco.m_inputSet = 0x40000000u;
      reco.m_outputSet = 0;
      break;
    default:
      break;
  }
  return 0;
}

void ReadMessageClasses(CRecompileRun& run) {
  HBCDECL list = run.ctx.declarations;
  IRecompileEnv& env = run.env;
  BCDECLITEM flags;
  uint32_t index = 0;
  if (!FindByName(list, "GC_FLAGS", flags, index) || flags.type != BC_TYPE_STRUCT) return;
  const uint32_t position = run.reco.m_newSettingsForm ? 5 : 4;
  BCDECLITEM use;
  if (flags.memberCount <= position || !GetItem(list, index + 1 + position, use)) return;
  const int32_t bits = use.value;
  // None of the four bits 0x2, 0x4, 0x200 and 0x400 set means there is nothing to compare.
  if ((bits & 0x606) == 0) return;
  const bool interlock = (bits & 0x2) != 0;
  const bool supervision = (bits & 0x200) != 0;
  // Tells the user and counts one structure change. Each use is the last step before the function
  // ends, so a recompile counts at most one here.
  auto changed = [&] {
    AddRecompileMessage(-1, kRecoMsgAlarmClasses, kRecoLocNone, 0, 0);
    env.AddStructureChanges(1);
  };
  if (env.RegisterAlarmMessages() == 0) {
    changed();
    return;
  }
  int32_t interlockClass = 0, supervisionClass = 0;
  BCDECLITEM item;
  uint32_t i = 0;
  // A missing class variable ends the comparison silently, as does a missing instance DB below;
  // neither counts as a change.
  if (!FindByName(list, "M_EVIL", item, i)) return;
  interlockClass = item.value;
  if (!FindByName(list, "M_EVSV", item, i)) return;
  supervisionClass = item.value;
  HAUTOBJ db = env.GetOfflineInstanceDB(true);
  if (!db) return;
  const LONG il = env.GetMessageClassNumber(db, "TAKRO_INTERLOCK_ERROR");
  const LONG sv = env.GetMessageClassNumber(db, "TAKRO_SUPERVISION_FAULT");
  // A negative class number takes no part in the comparison; one differing class is enough for a
  // change.
  if ((il >= 0 && il != interlockClass) || (sv >= 0 && sv != supervisionClass)) {
    changed();
    return;
  }
  if (env.LoadAlarmTexts(interlock, supervision) == 0) {
    changed();
    // One bit of each pair is set: interlock without supervision gives 0x2 + 0x400 = 0x402.
    run.settings.SetMessageUse((interlock ? 2 : 4) + (supervision ? 0x200 : 0x400));
  }
}

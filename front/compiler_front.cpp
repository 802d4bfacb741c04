/*
 * Turns the editor's requests into calls of the C compiler library and brings the answers back as
 * UTF-8 strings and plain structs. A request first tests for an open handle, converts its texts to
 * Windows-1252, runs the library call through Locked and then copies the output buffers out. The
 * handle comes either from a record opened directly or from a compile session, and the destructor
 * closes it by the same route. CheckCall is the longest path: it parses a block call, may have the
 * missing block copied in and the call parsed again, and may end by compiling an instance data
 * block. The small guard classes switch interface updates off for a scope and restore them when it
 * ends.
 */
#include "front/compiler_front.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "front/message_numbers.h"
#include "front/tq_error.h"
#include "host/objbase/aut.h"
#include "platform/base/codepage.h"

namespace {

// Library texts are Windows-1252.
std::string ToLib(const std::string& utf8) { return tk::Utf8ToCp1252(utf8); }

std::string FromLib(const char* buf, size_t size) {
  // The scan stops at the buffer's end as well as at the terminator, so a text that fills its
  // field completely is still converted without reading past it.
  size_t n = 0;
  while (n < size && buf[n] != '\0') ++n;
  return tk::Cp1252ToUtf8(std::string_view(buf, n));
}

// The library calls that fill these buffers are given no length, so the size must cover the
// longest text the library writes, terminator included.
constexpr size_t kTextSize = 256;

// The parts list of gc_act_line_split: its nodes come from the C
// allocator and each is freed here.
struct SplitList {
  gc_split_node* head = nullptr;
  SplitList() = default;
  SplitList(const SplitList&) = delete;
  SplitList& operator=(const SplitList&) = delete;
  ~SplitList() {
    while (head) {
      // The link has to be read before the node is freed; afterwards head->next would be freed
      // memory.
      gc_split_node* next = head->next;
      std::free(head);
      head = next;
    }
  }
};

}  // namespace

// The old flag is saved rather than assumed true, so suspends can nest: an inner one saves false
// and puts false back, and only the outermost brings the updates back. A null updater makes the
// whole object a no-op.
CIfcUpdateSuspend::CIfcUpdateSuspend(CIfcObjectUpdate* updater)
    : m_updater(updater), m_saved(updater ? updater->IsEnabled() : false) {
  if (m_updater) m_updater->SetEnabled(false);
}

CIfcUpdateSuspend::~CIfcUpdateSuspend() {
  if (m_updater) m_updater->SetEnabled(m_saved);
}

// The list holds one entry per call, duplicates included, and so doubles as a counter for each
// thread.
void CIfcObjectUpdate::SuppressThread(std::thread::id thread) {
  std::lock_guard guard(m_threadsLock);
  m_suppressed.push_back(thread);
}

void CIfcObjectUpdate::AllowThread(std::thread::id thread) {
  std::lock_guard guard(m_threadsLock);
  auto it = std::find(m_suppressed.begin(), m_suppressed.end(), thread);
  // Just one entry goes, which leaves the entries of outer suppressions in place. Allowing a
  // thread that is not listed does nothing.
  if (it != m_suppressed.end()) m_suppressed.erase(it);
}

bool CIfcObjectUpdate::IsThreadSuppressed(std::thread::id thread) const {
  std::lock_guard guard(m_threadsLock);
  return std::find(m_suppressed.begin(), m_suppressed.end(), thread) != m_suppressed.end();
}

CIfcThreadSuppress::CIfcThreadSuppress(CIfcObjectUpdate* updater) : m_updater(updater) {
  if (m_updater) m_updater->SuppressThread(std::this_thread::get_id());
}

// The thread id is taken afresh here, not stored, so the guard must be destroyed on the thread
// that created it; otherwise the creator's entry would stay in the list.
CIfcThreadSuppress::~CIfcThreadSuppress() {
  if (m_updater) m_updater->AllowThread(std::this_thread::get_id());
}

// The handle keeps its initial -1, and that makes HasSession false and sends every later request
// down its early return.
CCompiler::CCompiler(std::recursive_mutex& lock) : m_lock(lock) {}

CCompiler::CCompiler(std::recursive_mutex& lock, const gc_open_record& record) : m_lock(lock) {
  gc_open_result result{};
  // Preset to an invalid handle so that an open which writes no handle is recognised as failed.
  result.handle = -1;
  m_openResult = Locked([&] { return gc_com_open(&record, &result); });
  m_openReason = result.reason;
  // An open counts as successful only when the return value and the reason are both 0 and the
  // handle is positive.
  if (m_openResult != 0 || result.reason != 0 || result.handle <= 0) {
    // A handle delivered together with an error is closed at once. It never reaches m_handle, so
    // the destructor would not close it.
    if (result.handle > 0) Locked([&] { return gc_com_close(result.handle); });
    // The reason is the more specific of the two codes and goes first; the return value stands in
    // when no reason was given.
    CTqError(m_openReason != 0 ? m_openReason : m_openResult, 0, 3);
    CTqError(GC_E_NO_INSTANCE, 0, 3);
    return;
  }
  m_handle = result.handle;
  m_container = record.container;
}

CCompiler::CCompiler(std::recursive_mutex& lock, ICompileSessionEnv& env, int32_t chartSourceVersion)
    : m_lock(lock) {
  // Opening, the possible close and the takeover of the handle form one locked step. The members
  // are set only after a successful open. The open result and reason are not written on this path,
  // so HasSession is what tells whether it worked.
  Locked([&] {
    bool opened = false;
    auto session = std::make_unique<CCompileSession>(env, chartSourceVersion, opened);
    if (!opened) {
      session->Close();
      return 0;
    }
    m_handle = session->GetHandle();
    m_container = env.GetContainer();
    m_session = std::move(session);
    return 0;
  });
}

// With a session the handle belongs to the session, so it is closed there and gc_com_close is not
// called for it as well. The session is also destroyed inside the lock; left to the member
// destructors, that would happen after the lock was released.
CCompiler::~CCompiler() {
  if (m_session) {
    Locked([&] {
      m_session->Close();
      m_session.reset();
      return 0;
    });
    return;
  }
  if (m_handle <= 0) return;
  int32_t rc = Locked([&] { return gc_com_close(m_handle); });
  if (rc != 0) CTqError(GC_E_NO_TABLE, 0, 3);
}

// The library gets the converted name, the updater the UTF-8 one, and the updater is told only
// after the library has accepted the definition. Without an instance the answer is 0 as well,
// though nothing was defined and nobody was told.
int32_t CCompiler::DefineStep(int32_t number, const std::string& name) {
  if (!HasSession()) return 0;
  int32_t rc = Locked([&] { return gc_sym_def_s(m_handle, number, ToLib(name).c_str()); });
  if (rc == 0 && m_updater && m_updater->IsEnabled()) m_updater->OnStepDefined(name);
  return rc;
}

// The library finds the entry by number alone, so the caller must pass the name that belongs to
// that number or the interface would drop a different element.
int32_t CCompiler::UndefineStep(int32_t number, const std::string& name) {
  if (!HasSession()) return 0;
  int32_t rc = Locked([&] { return gc_sym_undef_s(m_handle, number); });
  if (rc == 0 && m_updater && m_updater->IsEnabled()) m_updater->OnStepRemoved(name);
  return rc;
}

int32_t CCompiler::DefineTransition(int32_t number, const std::string& name) {
  if (!HasSession()) return 0;
  int32_t rc = Locked([&] { return gc_sym_def_t(m_handle, number, ToLib(name).c_str()); });
  if (rc == 0 && m_updater && m_updater->IsEnabled()) m_updater->OnTransitionDefined(name);
  return rc;
}

int32_t CCompiler::UndefineTransition(int32_t number, const std::string& name) {
  if (!HasSession()) return 0;
  int32_t rc = Locked([&] { return gc_sym_undef_t(m_handle, number); });
  if (rc == 0 && m_updater && m_updater->IsEnabled()) m_updater->OnTransitionRemoved(name);
  return rc;
}

int32_t CCompiler::GetStepIndex(int32_t number) {
  if (!HasSession()) return 0;
  return Locked([&] { return gc_sym_get_sidx(m_handle, number); });
}

int32_t CCompiler::GetTransitionIndex(int32_t number) {
  if (!HasSession()) return 0;
  return Locked([&] { return gc_sym_get_tidx(m_handle, number); });
}

int32_t CCompiler::CheckActOperator(const std::string& op, std::string& normalised, int32_t& kind) {
  normalised.clear();
  kind = 0;
  if (!HasSession()) return 0;
  std::array<char, kTextSize> text{};
  // The library writes into locals, so after a non-zero code the caller sees the cleared outputs
  // and not whatever was left in the buffers.
  int32_t k = 0;
  int32_t rc = Locked([&] { return gc_act_operator(m_handle, ToLib(op).c_str(), &k, text.data()); });
  if (rc == 0) {
    normalised = FromLib(text.data(), text.size());
    kind = k;
  }
  return rc;
}

// Shared body of the three single-operand checks, which differ only in the library function passed
// as fn. Without an instance the result is code 0 with empty texts, so code 0 alone does not prove
// that the operand was checked.
COperandCheck CCompiler::CheckOperand(OperandFn fn, const std::string& operand) {
  COperandCheck out;
  if (!HasSession()) return out;
  std::array<char, kTextSize> text{}, alternative{};
  out.code = Locked([&] { return fn(m_handle, ToLib(operand).c_str(), text.data(), alternative.data()); });
  if (out.code == 0) {
    out.text = FromLib(text.data(), text.size());
    out.alternative = FromLib(alternative.data(), alternative.size());
  }
  return out;
}

COperandCheck CCompiler::CheckActOperand2(const std::string& operand) {
  return CheckOperand(&gc_act_operand2, operand);
}

COperandCheck CCompiler::CheckCondOperand(const std::string& operand) {
  return CheckOperand(&gc_cond_operand, operand);
}

COperandCheck CCompiler::CheckCoil(const std::string& operand) {
  return CheckOperand(&gc_cond_coil, operand);
}

CComparatorCheck CCompiler::CheckComparator(const std::string& opd1, const std::string& opd2,
                                            const std::string& comparator) {
  CComparatorCheck out;
  if (!HasSession()) return out;
  std::array<char, kTextSize> t1{}, a1{}, t2{}, a2{};
  std::array<char, 15> plain{}, typed{};
  int32_t c1 = 0, c2 = 0, cc = 0;
  // The converted texts are kept in named strings because the library's signature takes char*: the
  // pointers lead to these local copies, not to the caller's strings, and stay valid for the whole
  // call.
  const std::string lib1 = ToLib(opd1), lib2 = ToLib(opd2), libComparator = ToLib(comparator);
  out.code = Locked([&] {
    return gc_cond_comparator_full(m_handle, const_cast<char*>(lib1.c_str()), const_cast<char*>(lib2.c_str()),
                                   const_cast<char*>(libComparator.c_str()), t1.data(), a1.data(), t2.data(),
                                   a2.data(), plain.data(), typed.data(), &c1, &c2, &cc);
  });
  // Texts and part codes are copied whatever the overall code is, unlike in CheckOperand, so a box
  // that fails still shows which part failed. The buffers start zeroed, so a part the library did
  // not fill comes out empty.
  out.opd1 = FromLib(t1.data(), t1.size());
  out.opd1Alternative = FromLib(a1.data(), a1.size());
  out.opd2 = FromLib(t2.data(), t2.size());
  out.opd2Alternative = FromLib(a2.data(), a2.size());
  out.plain = FromLib(plain.data(), plain.size());
  out.typed = FromLib(typed.data(), typed.size());
  out.opd1Code = c1;
  out.opd2Code = c2;
  out.comparatorCode = cc;
  return out;
}

CActLineCheck CCompiler::CheckActLine(const std::string& op, const std::string& opd1,
                                      const std::string& opd2) {
  CActLineCheck out;
  if (!HasSession()) return out;
  std::array<char, kTextSize> opText{}, a1{}, s1{}, a2{}, s2{};
  int32_t count = 0, opCode = 0, c1 = 0, c2 = 0;
  const std::string libOp = ToLib(op), lib1 = ToLib(opd1), lib2 = ToLib(opd2);
  out.code = Locked([&] {
    return gc_act_line_full(m_handle, libOp.c_str(), lib1.c_str(), lib2.c_str(), &count, opText.data(),
                            a1.data(), s1.data(), a2.data(), s2.data(), &opCode, &c1, &c2);
  });
  // As with the comparator box, everything is handed over even when the code is not 0, so the
  // caller can judge operator and operands separately.
  out.operandCount = count;
  out.op = FromLib(opText.data(), opText.size());
  out.opd1Absolute = FromLib(a1.data(), a1.size());
  out.opd1Symbolic = FromLib(s1.data(), s1.size());
  out.opd2Absolute = FromLib(a2.data(), a2.size());
  out.opd2Symbolic = FromLib(s2.data(), s2.size());
  out.opCode = opCode;
  out.opd1Code = c1;
  out.opd2Code = c2;
  return out;
}

int32_t CCompiler::SplitActLine(const std::string& line, std::vector<std::string>& parts) {
  parts.clear();
  if (!HasSession()) return 0;
  SplitList list;
  // The library hangs its nodes on list.head. SplitList frees them on every way out, also when
  // storing a part throws.
  const int32_t rc = Locked([&] { return gc_act_line_split(m_handle, ToLib(line).c_str(), &list.head); });
  // Parts are collected without looking at rc: whatever nodes the library delivered are returned
  // next to its code.
  for (const gc_split_node* node = list.head; node; node = node->next)
    parts.push_back(FromLib(node->text, sizeof node->text));
  return rc;
}

void CCompiler::GetStartAddresses(int32_t& first, int32_t& second) {
  // Set before the call, so -1 remains both without an instance and where the library writes
  // nothing.
  first = second = -1;
  if (!HasSession()) return;
  Locked([&] {
    gc_get_st_address(m_handle, &first, &second);
    return 0;
  });
}

void CCompiler::SetStartAddresses(int32_t first, int32_t second) {
  if (!HasSession()) return;
  Locked([&] {
    gc_set_st_address(m_handle, first, second);
    return 0;
  });
}

void CCompiler::SetInterfaceSink(bool on) {
  if (!HasSession()) return;
  Locked([&] {
    if (on)
      gc_com_ifx_sink_on(m_handle);
    else
      gc_com_ifx_sink_off(m_handle);
  });
}

int32_t CCompiler::InterfaceUpdateDone(int32_t item) {
  if (!HasSession()) return 0;
  return Locked([&] { return gc_com_update_done_ifx(m_handle, item); });
}

void CCompiler::CreateInterfaceItem(int32_t item) {
  if (!HasSession()) return;
  Locked([&] { return gc_com_create_item_ifx(m_handle, item); });
}

// TRUE comes back in every case, so callers have to look at the text and the number to see whether
// there was an interface.
BOOL CCompiler::GetInterfaceText(std::string& text, DWORD& number) {
  text.clear();
  number = 0;
  if (!HasSession()) return TRUE;
  uint32_t word = 0;
  Locked([&] {
    // The text belongs to the library and is converted while the lock is still held, so no other
    // locked call can come between fetching and copying it.
    const char* declared = gc_com_getascii_ifx(m_handle, &word);
    text = declared ? FromLib(declared, std::strlen(declared)) : std::string();
    return 0;
  });
  number = word;
  return TRUE;
}

int32_t CCompiler::GetActOperandDesc(const std::string& operand, COperandDesc& desc) {
  // The word field is input as well as output. It is read before the reset and put back, so after
  // a failure the caller finds its own address kind there and defaults elsewhere.
  const int32_t kindIn = desc.word;
  desc = COperandDesc{};
  desc.word = kindIn;
  if (!HasSession()) return GC_E_NO_INSTANCE;
  char area = '-';
  int32_t first = 0, second = 0, third = 0, word = kindIn, outWord = 0;
  const std::string text = ToLib(operand);
  const int32_t rc = Locked([&] {
    return gc_act_operand_desc(m_handle, const_cast<char*>(text.c_str()), &area, &first, &second, &third,
                               &word, &outWord);
  });
  if (rc == 0) {
    desc.area = area;
    desc.first = first;
    desc.second = second;
    desc.third = third;
    desc.word = word;
    desc.outWord = outWord;
  }
  return rc;
}

int32_t CCompiler::GetSignalListDesc(const std::string& operand, int kind, CSignalDesc& desc) {
  desc = CSignalDesc{};
  if (!HasSession()) return kMsgNoOperandDesc;
  std::array<char, kTextSize> absolute{}, type{}, symbolic{}, comment{};
  // Kind 2 clears this request value and any other kind sets it. The comment buffer depends on
  // kind 1 instead: kind 1 sends 1 and no buffer, kind 2 sends 0 with a buffer, kind 0 sends 1
  // with a buffer.
  int32_t wanted = kind == 2 ? 0 : 1;
  uint8_t flag = 0;
  const std::string text = ToLib(operand);
  const int32_t rc = Locked([&] {
    return gc_get_sigli_desc(m_handle, const_cast<char*>(text.c_str()), absolute.data(), type.data(),
                             symbolic.data(), kind == 1 ? nullptr : comment.data(), &wanted, &flag);
  });
  if (rc == 0) {
    desc.absolute = FromLib(absolute.data(), absolute.size());
    desc.dataType = FromLib(type.data(), type.size());
    desc.symbolic = FromLib(symbolic.data(), symbolic.size());
    if (kind != 1) desc.comment = FromLib(comment.data(), comment.size());
    desc.flag = flag;
  }
  return rc;
}

int32_t CCompiler::GetXrefDesc(const std::string& operand, CXrefDesc& desc) {
  desc = CXrefDesc{};
  if (!HasSession()) return kMsgNoOperandDesc;
  int32_t area = 0, width = 0, byteAddress = 0, bit = 0, block = 0;
  std::array<char, kTextSize> text{};
  const int32_t rc = Locked([&] {
    return gc_get_xref_desc(m_handle, ToLib(operand).c_str(), &area, &width, &byteAddress, &bit, &block,
                            text.data());
  });
  if (rc == 0) {
    desc.area = area;
    desc.width = width;
    desc.byteAddress = byteAddress;
    desc.bit = bit;
    desc.blockNumber = block;
    desc.text = FromLib(text.data(), text.size());
  }
  return rc;
}

// The returned bytes stay in the library's memory and the lock is released on return. A caller
// that shares the library with another thread must hold the lock itself while reading them.
const uint8_t* CCompiler::GetCondDesc(char kind, int32_t index, int32_t& count) {
  count = 0;
  if (!HasSession()) return nullptr;
  return Locked([&] { return gc_get_cond_desc(m_handle, kind, index, &count); });
}

int32_t CCompiler::CompileData(int32_t fbNumber, int32_t dbNumber, int32_t systemBlock, int32_t full,
                               int32_t mode) {
  if (!HasSession()) return GC_E_NO_INSTANCE;
  return Locked([&] { return gc_com_compile_data(m_handle, fbNumber, dbNumber, systemBlock, full, mode); });
}

int32_t CCompiler::CopyCalledBlock(int32_t kind, int32_t number) {
  if (!HasSession()) return GC_E_NO_INSTANCE;
  return Locked([&] { return gc_copy_called_block(m_handle, kind, number); });
}

namespace {

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  // A blank text leaves here, before npos could enter the length calculation below. For two
  // spaces, "FB 5" and a tab, first is 2 and the last match 5, giving 4 characters.
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string WithoutPercent(std::string text) {
  text = Trimmed(text);
  // Only one percent sign is removed, and blanks behind it stay, since the trimming was done
  // before.
  if (!text.empty() && text[0] == '%') text.erase(0, 1);
  return text;
}

// Decimal value of the digits at the start of the text; 0 when none.
int32_t LeadingNumber(const std::string& text) {
  // Wider than the result so that the step past the limit can be detected: the value is tested
  // after each digit and never exceeds ten times INT32_MAX plus 9.
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    // A number too large for the result counts as no number: "2147483648" gives 0.
    if (value > INT32_MAX) return 0;
  }
  return static_cast<int32_t>(value);
}

// The block kind (host type code) and its mnemonic for a code of a called
// block missing from the project; kind 0 for any other code.
struct MissingBlock {
  int32_t kind = 0;
  const char* prefix = "";
};
MissingBlock MissingBlockOf(int32_t code) {
  switch (code) {
    case 113:
      return {23, "FB"};
    case 112:
      return {24, "FC"};
    case 111:
      return {32, "SFB"};
    case 106:
      return {33, "SFC"};
    default:
      return {};
  }
}

// The block number of a text that names a block by its mnemonic ("FB 5",
// "%SFC20"); 0 when the text names none.
int32_t BlockNumberOf(const std::string& text, const char* prefix) {
  // For "%SFC20" and the prefix "SFC" the percent sign goes, three letters match and "20" gives
  // 20. The text may be in lower case, but the prefix must be in capitals because only the text is
  // converted. "SFB3" does not match "FB", as the comparison starts at the first letter.
  const std::string t = WithoutPercent(text);
  const size_t n = std::strlen(prefix);
  // The text must be longer than the mnemonic, which rejects a bare "FB" and keeps the loop within
  // the string.
  if (t.size() <= n) return 0;
  for (size_t i = 0; i < n; ++i)
    if (std::toupper(static_cast<unsigned char>(t[i])) != prefix[i]) return 0;
  const int32_t number = LeadingNumber(Trimmed(t.substr(n)));
  return number <= 65535 ? number : 0;
}

}  // namespace

void CallLineFree::operator()(gc_call_line* line) const {
  while (line) {
    gc_call_line* next = line->next;
    std::free(line);
    line = next;
  }
}

// The comma itself is dropped and blanks are kept. A call written as "A,B",DB7 with the quotes
// gives "A,B" as callee, quotes included, and DB7 as instance; without a separating comma the
// whole text is the callee.
void SplitCall(const std::string& call, std::string& callee, std::string& instance) {
  bool quoted = false;
  // A comma at index 64 or later does not separate, even if it is the first one.
  for (size_t i = 0; i < call.size() && i < 64; ++i) {
    if (call[i] == '"') quoted = !quoted;
    if (call[i] == ',' && !quoted) {
      callee = call.substr(0, i);
      instance = call.substr(i + 1);
      return;
    }
  }
  callee = call;
  instance.clear();
}

CCallParseService::Result CCompiler::ParseCallInLibrary(const std::string& call) {
  CCallParseService::Result result;
  SplitCall(call, result.callee, result.instance);
  // calloc zeroes the record, so fields the library does not fill read as empty texts. The list
  // owns the record and everything the library appends to it.
  CallLineList list(static_cast<gc_call_line*>(std::calloc(1, sizeof(gc_call_line))));
  if (!list) {
    result.code = GC_E_MEMORY;
    return result;
  }
  const std::string text = ToLib(call);
  // At most size minus one bytes are copied, so the last zero byte from calloc still ends a text
  // that had to be cut.
  std::memcpy(list->text, text.data(), std::min(text.size(), sizeof list->text - 1));
  result.code = Locked([&] { return gc_parse_call(m_handle, list.get()); });
  // The callee's own code: the parameters it was not given do not count
  // (the library leaves the record untouched when it refuses the request).
  if (FromLib(list->section, sizeof list->section) == "CODE") result.code = list->code;
  result.absolute = FromLib(list->normalised, sizeof list->normalised);
  result.symbolic = FromLib(list->alternative, sizeof list->alternative);
  return result;
}

bool CCompiler::DataBlockExists(int32_t number) const {
  if (number <= 0) return false;
  // Without a folder to search, or with a number beyond the block range, the answer is a cautious
  // true, which keeps CheckCall from generating anything for a host-driven document.
  if (!m_container || number > 65535) return true;
  char text[16];
  // The search compares the number as text with leading zeros, so 7 is looked up as "00007".
  std::snprintf(text, sizeof text, "%05d", number);
  HAUTFILTER filter = AUTCreateFilter();
  if (!filter) return true;
  HAUTOBJ found = nullptr;
  const bool filtered = AUTAddFilterTextItem(filter, 0, AUT_ATTR_NUMBER_TEXT, 0, text, 0, 1) == AUT_OK;
  if (filtered) found = AUTFindObject(AUT_TYPE_DB, m_container, filter);
  // Destroyed before the result is evaluated, so both outcomes release the filter. A filter that
  // could not be set up again counts as "exists".
  AUTDestroyFilter(filter);
  return !filtered || found != nullptr;
}

int32_t CCompiler::CheckCall(const std::string& call, std::string& absolute, std::string& symbolic,
                             std::thread::id askingThread) {
  absolute.clear();
  symbolic.clear();
  if (!HasSession()) return 0;
  // Held from the parse to the end, questions included, so no other locked call can change the
  // library's state between the check and the compile. The Locked calls made underneath take the
  // same mutex again, which works only because it is recursive.
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  CCallParseService::Result parsed = m_parser ? m_parser->ParseCall(call) : ParseCallInLibrary(call);

  // A called block missing from the project: only the user decides whether
  // it is copied in from its standard library.
  const MissingBlock missing = MissingBlockOf(parsed.code);
  if (missing.kind != 0 && m_host && askingThread == m_userThread && !m_host->IsHostDriven()) {
    // The first text that names a block of the right kind wins. A callee written as a symbol
    // yields 0 itself, but its absolute form "FB 5" still gives 5. If all three give 0, no
    // question is asked and the code stands.
    int32_t number = 0;
    for (const std::string* text : {&parsed.absolute, &parsed.symbolic, &parsed.callee})
      if (number == 0) number = BlockNumberOf(*text, missing.prefix);
    const std::string name = std::string(missing.prefix) + std::to_string(number);
    if (number > 0 && m_host->AskYesNo(kStrCopyCalledBlock, {name})) {
      const int32_t rc = CopyCalledBlock(missing.kind, number);
      if (rc != 0) {
        m_host->ShowMessage(kStrCopyCalledBlockFailed, {name, std::to_string(rc)});
        // The forms from the first parse are still handed out, so the caller can show the call
        // although the copy failed.
        absolute = parsed.absolute;
        symbolic = parsed.symbolic;
        return rc;
      }
      // The old result described the missing block. The new one may report a problem with the
      // instance data block, which the steps below then handle; the copy question is not repeated
      // within one check.
      parsed = m_parser ? m_parser->ParseCall(call) : ParseCallInLibrary(call);
    }
  }
  absolute = parsed.absolute;
  symbolic = parsed.symbolic;
  const int32_t code = parsed.code;

  const std::string instance = WithoutPercent(parsed.instance);
  // Without an instance text there is no data block to generate, so the parser's code is final.
  if (instance.empty()) return code;
  int stringId = 0;
  std::vector<std::string> args;
  switch (code) {
    case kMsgInstanceDbMissing:
      stringId = 50274, args = {instance};
      break;
    case kMsgInstanceDbWrongBlock:
      stringId = 50275, args = {instance, parsed.callee};
      break;
    case kMsgInstanceDbNotFitting:
      stringId = 50276, args = {instance};
      break;
    default:
      return code;
  }
  if (!m_host) return code;

  const std::string callee = WithoutPercent(parsed.callee);
  // Stays -1 when the callee starts with neither mnemonic, for example a symbolic name;
  // CompileData then receives -1.
  int32_t fb = -1;
  int32_t system = 0;
  // rfind with position 0 is a prefix test. "SFB4" gives fb 4 with system 1, "FB5" gives fb 5 with
  // system 0. The length test keeps a bare mnemonic at -1.
  if (callee.rfind("SFB", 0) == 0 && callee.size() > 3) {
    fb = LeadingNumber(callee.substr(3));
    system = 1;
  } else if (callee.rfind("FB", 0) == 0 && callee.size() > 2) {
    fb = LeadingNumber(callee.substr(2));
  }
  // The two letters in front are skipped, so "DB7" gives 7; a text shorter than three characters,
  // or without a digit in third place, gives 0.
  const int32_t db = instance.size() >= 3 ? LeadingNumber(instance.substr(2)) : 0;

  const bool hostDriven = m_host->IsHostDriven();
  if (hostDriven) {
    // Nobody to ask: only a data block that is not there yet is made; an
    // existing one (another block's instance, a shared data block, an
    // older instance) keeps its data and the call keeps its code.
    if (code != kMsgInstanceDbMissing || DataBlockExists(db)) return code;
  } else {
    // Off the user's thread nothing may be asked, and without an answer nothing may be generated,
    // so the parser's code is returned as it is.
    if (askingThread != m_userThread) return code;
    if (!m_host->AskYesNo(stringId, args)) return code;
  }

  // From here the generation's result replaces the parser's code: 0 means the data block was made
  // and the call no longer counts as faulty.
  const int32_t rc = CompileData(fb, db, system, 1, 8);
  if (rc != 0) {
    if (hostDriven)
      CTqError(rc, 0, parsed.instance, parsed.callee, 3);
    else
      m_host->ShowMessage(50277, {parsed.instance});
  }
  return rc;
}

// ---- compile session --------------------------------------------------------

int32_t CCompiler::Check(ICompileRecordSource& source) {
  if (!m_session) return 0;
  int32_t rc = Locked([&] { return m_session->Compile(source, 0, m_firstCompile); });
  // Cleared after the first compile whatever its result, so a failed check also uses the flag up.
  m_firstCompile = 0;
  return rc;
}

int32_t CCompiler::Generate(ICompileRecordSource& source) {
  if (!m_session) return GC_E_NO_INSTANCE;
  // Passes 0 for the first-compile flag and leaves m_firstCompile alone, so a check that follows
  // still sends it.
  return Locked([&] { return m_session->Compile(source, 1, 0); });
}

// The getter returns a pointer to the library's own list, so the records are copied under the
// lock. The copy is emptied first; a failed or empty request therefore leaves no messages from an
// earlier compile behind.
int32_t CCompiler::CopyMessages(int32_t (*get)(int32_t, const gc_message**),
                                std::vector<CCompileMessageCopy>& copy, int32_t errorFlag) {
  copy.clear();
  if (!m_session || m_handle <= 0) return 0;
  return Locked([&] {
    const gc_message* messages = nullptr;
    int32_t count = get(m_handle, &messages);
    if (count <= 0 || !messages) return 0;
    copy.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) copy.push_back({errorFlag, messages[i], {}});
    return count;
  });
}

int32_t CCompiler::GetErrors() { return CopyMessages(gc_res_get_err, m_errorCopy, 1); }
int32_t CCompiler::GetWarnings() { return CopyMessages(gc_res_get_warn, m_warningCopy, 0); }

void CCompiler::UpdateCompileInfo() {
  if (!m_session) return;
  Locked([&] {
    m_session->UpdateCompileInfo();
    // The refresh can change or lose the handle, so it is taken over again. With -1 HasSession
    // turns false, while m_session stays and is still closed by the destructor.
    m_handle = m_session->IsOpen() ? m_session->GetHandle() : -1;
    return 0;
  });
}

HBCSESSION CCompiler::GetSymtabHandle() {
  if (!HasSession()) return nullptr;
  return Locked([&] {
    HBCSESSION session = nullptr;
    // Success is 1 here, unlike the calls above where 0 means success.
    return gc_get_symtab_handle(m_handle, &session) == 1 ? session : nullptr;
  });
}

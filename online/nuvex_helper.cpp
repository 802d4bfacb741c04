/*
 * Jumps from an operand of a NUVEX document to its place in the operator screens by calling a
 * shared library loaded at run time. JumpToHmi resolves the operand through the document's
 * compiler, finds the controller resource, has FillConnection describe the connection, and passes
 * both records to the library's entry. The library is loaded from m_path when a jump first needs
 * it and stays loaded until FreeLibrary or the destructor. Each step can be written to an optional
 * trace file, which has no effect on the outcome.
 */
#include "online/nuvex_helper.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <vector>

#include "compiler/registry/z9reg.h"
#include "front/compiler_front.h"
#include "front/tq_error.h"
#include "host/objbase/aut_ids.h"
#include "host/objbase/objbase.h"

namespace {

constexpr const char* kSetupKey = "SOFTWARE\\Korvath\\NUVEX\\Setup";
constexpr const char* kLibraryName = "viskel.so";
constexpr DWORD kMaxPathChars = 260;

// The resource's attributes of the connection.
constexpr int kAttrConnectionType = 54;
constexpr int kAttrVcxAddress = 18;
constexpr int kAttrW6Address = 34;
constexpr int kAttrW4Address = 32;
constexpr int kAttrIpAddress = 42;
constexpr int kAttrRackSlot = 36;
constexpr int kAttrSubnet = 56;
// The place was not found in the operator screens: open them anyway?
constexpr LONG kMsgOpenAnyway = 7646;
constexpr int kAnswerYes = 6;

// The buffer is zeroed and one byte longer than the size offered to the query, so the text ends
// even if the stored value has no terminator. A failed query gives nullopt, which differs from an
// empty value.
std::optional<std::string> QueryString(HKEY key, const char* name) {
  std::vector<BYTE> data(kMaxPathChars + 1, 0);
  DWORD size = kMaxPathChars;
  DWORD type = 0;
  if (Z9RegQueryValueEx(key, name, nullptr, &type, data.data(), &size) != ERROR_SUCCESS) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(data.data()));
}

// The trace of one jump: every line goes to the file while it is open.
class CJumpTrace {
 public:
  // When tracing is off, the path is empty or the file can't be opened, m_file stays null and
  // every write does nothing, so the jump runs on without a trace.
  CJumpTrace(bool on, const std::string& path) {
    if (!on || path.empty()) return;
    // The user's own file: created for the user alone, appended to.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    m_file = ::fdopen(fd, "a");
    // Until fdopen succeeds the descriptor is still owned here; afterwards fclose releases it
    // together with the stream.
    if (m_file == nullptr) {
      ::close(fd);
      return;
    }
    // Seeks to the end first so that ftell gives the file's size; blank lines then separate this
    // jump from earlier ones.
    if (std::fseek(m_file, 0, SEEK_END) == 0 && std::ftell(m_file) > 0) std::fputs("\n\n", m_file);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    Line("*** Ruecksprung Takro->NUVEX - Start %02d:%02d:%02d\n\n", local.tm_hour, local.tm_min,
         local.tm_sec);
  }
  ~CJumpTrace() { Close(); }
  CJumpTrace(const CJumpTrace&) = delete;
  CJumpTrace& operator=(const CJumpTrace&) = delete;

  // The format goes to fprintf, so pass constant formats here and put variable text in the
  // arguments. Text writes a finished string in which "%" has no meaning.
  template <typename... A>
  void Line(const char* format, A... args) {
    if (m_file != nullptr) std::fprintf(m_file, format, args...);
  }
  void Text(const std::string& text) {
    if (m_file != nullptr) std::fputs(text.c_str(), m_file);
  }
  // Clearing the pointer lets the destructor run after an explicit Close without closing the
  // stream twice.
  void Close() {
    if (m_file != nullptr) std::fclose(m_file);
    m_file = nullptr;
  }

 private:
  std::FILE* m_file = nullptr;
};

// The format must hold a single conversion for a long, such as "%ld"; results over 159 characters
// are cut.
std::string Format(const char* format, long value) {
  char line[160];
  std::snprintf(line, sizeof line, format, value);
  return line;
}

// The controller's CPU module named by the program that the block folder
// belongs to.
HAUTOBJ ResourceOfContainer(HAUTOBJ container) {
  if (container == nullptr) return nullptr;
  HAUTARRAY linked = AUTObjectArrayCreate();
  HAUTOBJ resource = nullptr;
  // Exactly one linked program is accepted; with none or several the owner is not clear and the
  // result stays null.
  if (AUTGetLinkedObjects(container, AUT_LINK_PROGRAM_OF, 0, linked) == AUT_OK &&
      AUTObjectArraySize(linked) == 1) {
    unsigned char id[4] = {};
    if (AUTGetLongBinaryAttribute(AUTObjectArrayGetAt(linked, 0), AUT_ATTR_PROGRAM_REF, id, 4) == 4) {
      // The reference is stored low byte first: 2C 01 00 00 gives 300. Zero and values above
      // INT32_MAX are rejected before the cast to int.
      const uint32_t number = static_cast<uint32_t>(id[0]) | static_cast<uint32_t>(id[1]) << 8 |
                              static_cast<uint32_t>(id[2]) << 16 | static_cast<uint32_t>(id[3]) << 24;
      if (number != 0 && number <= INT32_MAX) resource = tk::objbase::FindById(static_cast<int>(number));
    }
  }
  AUTObjectArrayDelete(linked);
  return resource;
}

}  // namespace

CNuvexHelper::~CNuvexHelper() { FreeLibrary(); }

// Inst_Path is required, while Dest_Path only selects the folder: if it ends in "debugdir" in any
// letter case, the library is taken from /dbg/, otherwise from /bin/. An empty result means that
// no readable library was found.
std::string CNuvexHelper::FindCouplingLibrary() {
  HKEY key = nullptr;
  if (Z9RegOpenKeyEx(HKEY_LOCAL_MACHINE, kSetupKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  const std::optional<std::string> install = QueryString(key, "Inst_Path");
  std::optional<std::string> destination = install ? QueryString(key, "Dest_Path") : std::nullopt;
  Z9RegCloseKey(key);
  if (!install) return {};
  std::string lower = destination.value_or("");
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const bool debug = lower.size() >= 8 && lower.compare(lower.size() - 8, 8, "debugdir") == 0;
  std::string path = *install + (debug ? "/dbg/" : "/bin/") + kLibraryName;
  // Opening the file only checks that it can be read; loading is left to LoadLibrary.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  ::close(fd);
  return path;
}

// A loaded module is reused by later jumps, and a failed load leaves m_module null, so the next
// call tries again. RTLD_NOW makes unresolved functions fail here instead of in the middle of a
// call.
bool CNuvexHelper::LoadLibrary() {
  if (m_module != nullptr) return true;
  if (m_path.empty()) return false;
  m_module = ::dlopen(m_path.c_str(), RTLD_NOW | RTLD_LOCAL);
  return m_module != nullptr;
}

// Entry addresses taken from the module are invalid after this, which is why JumpToHmi looks its
// entry up for each jump.
void CNuvexHelper::FreeLibrary() {
  if (m_module != nullptr) ::dlclose(m_module);
  m_module = nullptr;
}

// Gives true when the connection is complete. False with failed unset means that no address was
// entered, and the jump still ends its trace normally; false with failed set means that the
// rack/slot or subnet attribute could not be read, and the jump stops at once. Trace lines are
// collected in the string for the caller to write.
bool CNuvexHelper::FillConnection(HAUTOBJ resource, VISKEL_CONNECTION& connection, std::string& trace,
                                  bool& failed) {
  failed = false;
  connection = VISKEL_CONNECTION{};
  unsigned char type = 0;
  if (AUTGetByteAttribute(resource, kAttrConnectionType, &type) != AUT_OK) {
    type = 1;
    trace += "- Connection-Type konnte nicht ermittelt werden! Waehle Default-Typ: Z9R_AV_RESONL_TYPVCX\n";
  }
  bool entered = false;
  // Keeps the low 16 bits of the attribute and stores them low byte first: 258 becomes address
  // bytes 2 and 1.
  auto station = [&](int attribute, uint32_t viskelType, const char* name, const char* missing) {
    int value = 0;
    if (AUTGetLongAttribute(resource, attribute, &value) != AUT_OK) {
      trace += missing;
      return;
    }
    const uint16_t address = static_cast<uint16_t>(value & 0xFFFF);
    connection.address[0] = static_cast<uint8_t>(address);
    connection.address[1] = static_cast<uint8_t>(address >> 8);
    connection.type = viskelType;
    entered = true;
    trace += std::string("- Eingetragener Connection-Type: ") + name + "\n" +
             Format("- Eingetragene Adresse: %ld\n", address);
  };
  // The last of the size bytes is not part of the address; a value of 32 there counts as no
  // address. Size 7 thus gives six address bytes and size 5 gives four. The local buffer limits
  // size to 8.
  auto bytes = [&](int attribute, int size, uint32_t viskelType, const char* name, const char* missing) {
    unsigned char value[8] = {};
    if (AUTGetLongBinaryAttribute(resource, attribute, value, size) != size || value[size - 1] == 32) {
      trace += missing;
      return;
    }
    std::copy(value, value + size - 1, connection.address);
    connection.type = viskelType;
    entered = true;
    trace += std::string("- Eingetragener Connection-Type: ") + name + "\n- Eingetragene Adresse: ";
    for (int i = 0; i < size - 1; ++i) trace += Format("%2ld|", value[i]);
    trace += "\n";
  };
  switch (type) {
    case 1:
      trace += "- Connection-Type ermittelt: Z9R_AV_RESONL_TYPVCX\n";
      station(kAttrVcxAddress, VISKEL_CPT_VCX, "VISKEL_CPT_VCX",
              "- VCX-Adresse konnte nicht ermittelt werden!\n");
      break;
    case 2:
      trace += "- Connection-Type ermittelt: Z9R_AV_RESONL_TYPW6\n";
      station(kAttrW6Address, VISKEL_CPT_W6, "VISKEL_CPT_W6",
              "- W6-Adresse konnte nicht ermittelt werden!\n");
      break;
    case 3:
      trace += "- Connection-Type ermittelt: Z9R_AV_RESONL_TYPW4\n";
      bytes(kAttrW4Address, 7, VISKEL_CPT_W4, "VISKEL_CPT_W4",
            "- W4-Adresse konnte nicht ermittelt werden!\n");
      break;
    case 4:
      trace += "- Connection-Type ermittelt: Z9R_AV_RESONL_TYPIP\n";
      bytes(kAttrIpAddress, 5, VISKEL_CPT_IP, "VISKEL_CPT_IP",
            "- IP-Adresse konnte nicht ermittelt werden!\n");
      break;
    case 5:
      // This type reads no address attribute; its address is the fixed value 3.
      trace += "- Connection-Type ermittelt: Z9R_AV_RESONL_RBAN\n";
      connection.address[0] = 3;
      connection.type = VISKEL_CPT_SLOT_PLC;
      entered = true;
      trace += "- Eingetragener Connection-Type: VISKEL_CPT_SLOT_PLC\n- Eingetragene Adresse: 3\n";
      break;
    default:
      trace += "- Unbekannter Verbindungstyp!\n";
      break;
  }
  // Covers both an unknown type and a known type whose address could not be read.
  if (!entered) {
    trace += "- Kein Verbindungstyp ermittelt\n";
    return false;
  }
  unsigned char rackSlot = 0;
  if (AUTGetByteAttribute(resource, kAttrRackSlot, &rackSlot) != AUT_OK) {
    trace += "- RackSlot-Adresse konnte nicht ermittelt werden!\n";
    failed = true;
    return false;
  }
  // The upper three bits hold the rack and the lower five the slot: 0x43 gives rack 2, slot 3.
  connection.rack = static_cast<uint8_t>(rackSlot >> 5);
  connection.slot = static_cast<uint8_t>(rackSlot & 0x1F);
  char line[80];
  std::snprintf(line, sizeof line, "- Rack/Slot-Adresse: %d/%d\n", connection.rack, connection.slot);
  trace += line;
  unsigned char subnet[6] = {};
  if (AUTGetLongBinaryAttribute(resource, kAttrSubnet, subnet, 6) != 6) {
    trace += "- Subnetz-ID-Adresse konnte nicht ermittelt werden!\n";
    failed = true;
    return false;
  }
  // Subnet and resource get fixed values, whatever the six subnet bytes hold.
  connection.subnet = 0;
  connection.resource = 2;
  trace += "- Subnetz-ID-Adresse: 0 (default)\n- Connection-Resource: 2 (default)\n";
  return true;
}

// True needs a library call that leaves both error code 0 and an empty error text. An operand the
// compiler can't resolve returns before the trace is opened, so it leaves no entry there.
bool CNuvexHelper::JumpToHmi(INuvexDocument& doc, const std::string& operand) {
  auto* compiler = dynamic_cast<CCompilerV3*>(doc.GetNuvexCompiler());
  CXrefDesc desc;
  if (compiler == nullptr || compiler->GetXrefDesc(operand, desc) != 0) return false;

  CJumpTrace trace(m_trace, m_tracePath);
  bool result = false;
  HAUTOBJ resource = doc.GetOnlineResource();
  // The program's CPU module is the fallback when the document has no online resource.
  if (resource == nullptr) resource = ResourceOfContainer(doc.GetProgramContainer());
  if (resource == nullptr) {
    trace.Text("- Keine Onlineressource\n");
  } else {
    trace.Line("- Onlineressource: %lx\n", static_cast<unsigned long>(AUTGetObjectID(resource)));
    VISKEL_CONNECTION connection{};
    std::string lines;
    bool failed = false;
    const bool filled = FillConnection(resource, connection, lines, failed);
    trace.Text(lines);
    // Early returns like this one skip the closing trace line; the trace's destructor closes the
    // file.
    if (failed) return false;
    if (filled) {
      VISKEL_OPERAND record{};
      static constexpr int kAreas[] = {1, 2, 3, 4, 5, 8, 9};
      // Areas outside this list are passed as type 0, and widths outside 1 to 5 as access 0. The
      // block number is filled in for type 5 alone.
      const bool known = std::find(std::begin(kAreas), std::end(kAreas), desc.area) != std::end(kAreas);
      record.type = known ? static_cast<uint8_t>(desc.area) : 0;
      record.access = desc.width >= 1 && desc.width <= 5 ? static_cast<uint8_t>(desc.width) : 0;
      record.byteAddress = static_cast<uint16_t>(desc.byteAddress);
      record.bitAddress = static_cast<uint8_t>(desc.bit);
      record.dbNumber = record.type == 5 ? static_cast<uint16_t>(desc.blockNumber) : 0;
      trace.Line("- Operanden-Adresse abgefuellt: uOpType/uOpAccess: %d/%d\n", record.type, record.access);
      trace.Line("- Operanden-Adresse abgefuellt: wByteAddr/uBitAddr: %d/%d\n", record.byteAddress,
                 record.bitAddress);
      // Loading waits until both records are filled, so a jump without a usable connection does
      // not touch the library.
      if (!LoadLibrary()) {
        trace.Text("- VISKEL-Dll konnte nicht geladen werden!\n");
        return false;
      }
      auto call = reinterpret_cast<VISKELGetPDLProc>(::dlsym(m_module, VISKEL_ENTRY_NAME));
      if (call == nullptr) {
        trace.Text("- VISKEL-Dll konnte nicht geladen werden!\n");
        return false;
      }
      VISKEL_ERROR error{};
      call(nullptr, &connection, &record, nullptr, &error);
      // Codes 13 to 15 lead to the question whether to open the screens anyway. A callback in
      // m_ask replaces the message box; without one, host errors are muted just while the question
      // is shown.
      if (error.dwError1 >= 13 && error.dwError1 <= 15) {
        bool yes = false;
        if (m_ask) {
          yes = m_ask();
        } else {
          tk::online::MuteHostErrors(AUT_ERRMODE_ASK);
          CTqError question;
          yes = question.Log(kMsgOpenAnyway, 0, 3) == kAnswerYes;
          tk::online::RestoreHostErrors();
        }
        if (yes) {
          // The record is cleared so that nothing of the first call remains, and the second call
          // names no connection or operand. Its outcome then decides the result; after a "no" the
          // first code stands and the jump gives false.
          error = VISKEL_ERROR{};
          call(nullptr, nullptr, nullptr, nullptr, &error);
        }
      }
      // The text was filled by the library, so the last byte is forced to zero before it is read
      // as a string.
      error.szErrorText[sizeof error.szErrorText - 1] = '\0';
      if (error.szErrorText[0] != '\0') {
        trace.Line("- VISKEL-Dll aufgerufen: szErrorText=%s, dwError1=%d\n", error.szErrorText,
                   static_cast<int>(error.dwError1));
      } else {
        trace.Line("- VISKEL-Dll aufgerufen: Kein Errortext, dwError1=%d\n",
                   static_cast<int>(error.dwError1));
        result = error.dwError1 == 0;
      }
    }
  }
  trace.Text("- Fertig!\n");
  trace.Close();
  return result;
}

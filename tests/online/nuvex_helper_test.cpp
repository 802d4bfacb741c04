// The jump back to the operator screens on the real compiler front and a
// project whose CPU module describes the controller's connection: the
// coupling library found through the registry, the records our coupling
// library hands to a stand-in operator-screen system listening on a socket
// of the test, the question when the place is not found, and the trace.
#include "online/nuvex_helper.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/objbase/aut_ids.h"
#include "platform/registry/registry.h"
#include "platform/registry/store.h"
#include "tests/online/recompile_support.h"
#include "tests/support/operator_screens.h"

namespace nuvex_test {

namespace fs = std::filesystem;

class CDocDouble : public INuvexDocument {
 public:
  CCompiler* GetNuvexCompiler() override { return compiler; }
  HAUTOBJ GetOnlineResource() override { return resource; }
  HAUTOBJ GetProgramContainer() override { return container; }
  CCompiler* compiler = nullptr;
  HAUTOBJ resource = nullptr;
  HAUTOBJ container = nullptr;
};

class NuvexHelperTest : public recompile_support::RecompileTest {
 protected:
  void SetUp() override {
    RecompileTest::SetUp();
    if (const char* was = std::getenv("TK_REGISTRY")) savedRegistry_ = was;
    ::setenv("TK_REGISTRY", (Folder() + "/registry.db").c_str(), 1);
    tk::registry::ResetDefaultStore();
    ::setenv("TK_NUVEX_SOCKET", (Folder() + "/pdl.sock").c_str(), 1);
    front = std::make_unique<CCompilerV3>(ModelLock(), env);
    ASSERT_TRUE(front->HasSession());
    doc.compiler = front.get();
    // The controller: an IP connection in rack 1, slot 3.
    module = AUTCreateWithName(AUT_TYPE_CPU_MODULE, nullptr, "CPU", 0);
    ASSERT_NE(nullptr, module);
    AUTSetByteAttribute(module, 54, 4);
    const unsigned char ip[5] = {10, 0, 0, 7, 0};
    AUTSetLongBinaryAttribute(module, 42, ip, 5);
    AUTSetByteAttribute(module, 36, (1 << 5) | 3);
    const unsigned char subnet[6] = {};
    AUTSetLongBinaryAttribute(module, 56, subnet, 6);
    doc.resource = module;
    helper.SetPath(VISKEL_MODULE);
    helper.SetTrace(true, Trace());
  }
  void TearDown() override {
    helper.FreeLibrary();
    front.reset();
    ::unsetenv("TK_NUVEX_SOCKET");
    if (savedRegistry_.empty())
      ::unsetenv("TK_REGISTRY");
    else
      ::setenv("TK_REGISTRY", savedRegistry_.c_str(), 1);
    tk::registry::ResetDefaultStore();
    RecompileTest::TearDown();
  }
  std::string Trace() { return Folder() + "/jump.txt"; }
  std::string TraceText() {
    std::ifstream in(Trace());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void SetSetup(const char* name, const std::string& value) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvath\\NUVEX\\Setup", 0, nullptr,
                                            0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
    RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                  static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
  }
  // The record the front makes of the operand, as the request line shows it.
  std::string OperandPart(const std::string& operand) {
    CXrefDesc desc;
    EXPECT_EQ(0, front->GetXrefDesc(operand, desc));
    const int type = desc.area == 1 || desc.area == 2 || desc.area == 3 || desc.area == 4 || desc.area == 5 ||
                             desc.area == 8 || desc.area == 9
                         ? desc.area
                         : 0;
    const int access = desc.width >= 1 && desc.width <= 5 ? desc.width : 0;
    return std::to_string(type) + " " + std::to_string(access) + " " + std::to_string(desc.byteAddress) +
           " " + std::to_string(desc.bit) + " " + std::to_string(type == 5 ? desc.blockNumber : 0);
  }

  std::unique_ptr<CCompilerV3> front;
  CDocDouble doc;
  CNuvexHelper helper;
  HAUTOBJ module = nullptr;
  std::string savedRegistry_;
};

TEST_F(NuvexHelperTest, TheCouplingLibraryIsFoundInTheInstallation) {
  EXPECT_EQ("", helper.FindCouplingLibrary()) << "no installation";
  const std::string install = Folder() + "/nuvex";
  fs::create_directories(install + "/bin");
  fs::create_directories(install + "/dbg");
  SetSetup("Inst_Path", install);
  EXPECT_EQ("", helper.FindCouplingLibrary()) << "the file is missing";
  fs::copy_file(VISKEL_MODULE, install + "/bin/viskel.so");
  fs::copy_file(VISKEL_MODULE, install + "/dbg/viskel.so");
  const struct {
    const char* destination;
    const char* folder;
  } cases[] = {{"C:\\Nuvex", "bin"},
               {"C:\\Nuvex\\DebugDir", "dbg"},
               {"c:\\nuvex\\debugdir", "dbg"},
               {"C:\\DebugDir\\x", "bin"}};
  for (const auto& c : cases) {
    SetSetup("Dest_Path", c.destination);
    EXPECT_EQ(install + "/" + c.folder + "/viskel.so", helper.FindCouplingLibrary()) << c.destination;
  }
  helper.SetPath(helper.FindCouplingLibrary());
  EXPECT_TRUE(helper.LoadLibrary());
}

TEST_F(NuvexHelperTest, TheJumpHandsTheRecordsToTheOperatorScreens) {
  tk::testing::OperatorScreens screens(Folder() + "/pdl.sock");
  { std::ofstream(Trace()) << "earlier"; }
  EXPECT_TRUE(helper.JumpToHmi(doc, "M 12.3"));
  ASSERT_EQ(1u, screens.Requests().size());
  // IP, address 10.0.0.7, subnet 0, rack 1, slot 3, resource 2.
  EXPECT_EQ("PDL 5 0a0000070000 0 1 3 2 " + OperandPart("M12.3"), screens.Requests()[0]);
  const std::string trace = TraceText();
  EXPECT_EQ(0u, trace.find("earlier\n\n*** Ruecksprung Takro->NUVEX - Start ")) << trace;
  for (const char* line :
       {"- Onlineressource: ", "- Connection-Type ermittelt: Z9R_AV_RESONL_TYPIP\n",
        "- Eingetragener Connection-Type: VISKEL_CPT_IP\n- Eingetragene Adresse: 10| 0| 0| 7|\n",
        "- Rack/Slot-Adresse: 1/3\n",
        "- Subnetz-ID-Adresse: 0 (default)\n- Connection-Resource: 2 (default)\n",
        "- Operanden-Adresse abgefuellt: wByteAddr/uBitAddr: 12/3\n",
        "- VISKEL-Dll aufgerufen: Kein Errortext, dwError1=0\n- Fertig!\n"})
    EXPECT_NE(std::string::npos, trace.find(line)) << line << "\n" << trace;

  // A data block operand carries its block's number.
  fs::remove(Trace());
  EXPECT_TRUE(helper.JumpToHmi(doc, "DB5.DBW2"));
  EXPECT_EQ("PDL 5 0a0000070000 0 1 3 2 " + OperandPart("DB5.DBW2"), screens.Requests().back());
  EXPECT_EQ(0u, TraceText().find("*** Ruecksprung")) << "a new file starts with the start line";
}

TEST_F(NuvexHelperTest, APlaceNotFoundAsksWhetherToOpenTheScreensAnyway) {
  tk::testing::OperatorScreens screens(Folder() + "/pdl.sock");
  int asked = 0;
  bool yes = true;
  helper.SetAskOpenAnyway([&] {
    ++asked;
    return yes;
  });
  screens.Answer("ERR 14 Stelle nicht gefunden");
  EXPECT_TRUE(helper.JumpToHmi(doc, "E0.0"));
  EXPECT_EQ(1, asked);
  ASSERT_EQ(2u, screens.Requests().size());
  EXPECT_EQ("OPEN", screens.Requests()[1]) << "both records null";

  yes = false;
  screens.Answer("ERR 13 Stelle nicht gefunden");
  EXPECT_FALSE(helper.JumpToHmi(doc, "E0.0"));
  EXPECT_EQ(2, asked);
  EXPECT_EQ(3u, screens.Requests().size());
  EXPECT_NE(
      std::string::npos,
      TraceText().find("- VISKEL-Dll aufgerufen: szErrorText=Stelle nicht gefunden, dwError1=13\n- Fertig!"));

  // Another error is no question.
  screens.Answer("ERR 2 Anlage gesperrt");
  EXPECT_FALSE(helper.JumpToHmi(doc, "E0.0"));
  EXPECT_EQ(2, asked);
}

TEST_F(NuvexHelperTest, FailuresAreTraced) {
  // Nothing answers on the socket.
  EXPECT_FALSE(helper.JumpToHmi(doc, "E0.0"));
  EXPECT_NE(std::string::npos, TraceText().find("antwortet nicht")) << TraceText();
  EXPECT_NE(std::string::npos, TraceText().find("dwError1=20\n- Fertig!"));

  // An operand without an address is no jump and no trace.
  fs::remove(Trace());
  EXPECT_FALSE(helper.JumpToHmi(doc, "kein Operand"));
  EXPECT_FALSE(fs::exists(Trace()));

  // Without a library path the library cannot be loaded: no call.
  tk::testing::OperatorScreens screens(Folder() + "/pdl.sock");
  CNuvexHelper unloaded;
  unloaded.SetTrace(true, Trace());
  EXPECT_FALSE(unloaded.JumpToHmi(doc, "E0.0"));
  const std::string trace = TraceText();
  EXPECT_NE(std::string::npos, trace.find("- VISKEL-Dll konnte nicht geladen werden!\n")) << trace;
  EXPECT_EQ(std::string::npos, trace.find("Fertig", trace.rfind("*** Ruecksprung")));
  EXPECT_TRUE(screens.Requests().empty());

  // Without rack and slot the jump stops there.
  AUTDeleteAttribute(module, 36);
  EXPECT_FALSE(helper.JumpToHmi(doc, "E0.0"));
  EXPECT_NE(std::string::npos, TraceText().find("- RackSlot-Adresse konnte nicht ermittelt werden!\n"));
  EXPECT_TRUE(screens.Requests().empty());
}

TEST_F(NuvexHelperTest, TheConnectionFollowsTheResourcesType) {
  const unsigned char w4[7] = {1, 2, 3, 4, 5, 6, 0};
  const unsigned char unset[5] = {0, 0, 0, 0, 32};
  AUTSetLongAttribute(module, 18, 0x12345);
  AUTSetLongAttribute(module, 34, 7);
  AUTSetLongBinaryAttribute(module, 32, w4, 7);
  const struct {
    int type;  // -1: no type attribute
    uint32_t viskel;
    const char* address;
    const char* traced;
  } cases[] = {
      {-1, VISKEL_CPT_VCX, "452300000000", "Waehle Default-Typ: Z9R_AV_RESONL_TYPVCX\n"},
      {1, VISKEL_CPT_VCX, "452300000000", "- Eingetragene Adresse: 9029\n"},
      {2, VISKEL_CPT_W6, "070000000000", "- Eingetragener Connection-Type: VISKEL_CPT_W6\n"},
      {3, VISKEL_CPT_W4, "010203040506", "- Eingetragene Adresse:  1| 2| 3| 4| 5| 6|\n"},
      {5, VISKEL_CPT_SLOT_PLC, "030000000000", "- Connection-Type ermittelt: Z9R_AV_RESONL_RBAN\n"},
  };
  for (const auto& c : cases) {
    if (c.type < 0)
      AUTDeleteAttribute(module, 54);
    else
      AUTSetByteAttribute(module, 54, static_cast<unsigned char>(c.type));
    VISKEL_CONNECTION connection{};
    std::string trace;
    bool failed = true;
    ASSERT_TRUE(CNuvexHelper::FillConnection(module, connection, trace, failed)) << c.type << trace;
    EXPECT_FALSE(failed);
    EXPECT_EQ(c.viskel, connection.type) << c.type;
    char hex[13];
    for (int i = 0; i < 6; ++i) std::snprintf(hex + 2 * i, 3, "%02x", connection.address[i]);
    EXPECT_EQ(c.address, std::string(hex)) << c.type;
    EXPECT_NE(std::string::npos, trace.find(c.traced)) << trace;
    EXPECT_EQ(2, connection.resource);
  }
  // An IP address marked unset and an unknown type enter no connection.
  for (int type : {4, 9}) {
    AUTSetByteAttribute(module, 54, static_cast<unsigned char>(type));
    if (type == 4) AUTSetLongBinaryAttribute(module, 42, unset, 5);
    VISKEL_CONNECTION connection{};
    std::string trace;
    bool failed = true;
    EXPECT_FALSE(CNuvexHelper::FillConnection(module, connection, trace, failed));
    EXPECT_FALSE(failed) << "the jump finishes";
    EXPECT_NE(std::string::npos, trace.find("- Kein Verbindungstyp ermittelt\n")) << trace;
  }
}

TEST_F(NuvexHelperTest, WithoutItsOwnResourceTheBlockFolderNamesIt) {
  tk::testing::OperatorScreens screens(Folder() + "/pdl.sock");
  doc.resource = nullptr;
  EXPECT_FALSE(helper.JumpToHmi(doc, "E0.0"));
  EXPECT_NE(std::string::npos, TraceText().find("- Keine Onlineressource\n- Fertig!\n"));

  // The block folder's program names its CPU module.
  HAUTOBJ program = AUTCreateWithName(AUT_TYPE_PROGRAM, nullptr, "Programm", 0);
  HAUTOBJ folder = AUTCreateWithName(AUT_TYPE_OFFLINE_CONTAINER, program, "Bausteine", 0);
  ASSERT_EQ(AUT_OK, AUTCreateLink(folder, program, AUT_LINK_PROGRAM_OF));
  const int id = AUTGetObjectID(module);
  const unsigned char ref[4] = {static_cast<unsigned char>(id), static_cast<unsigned char>(id >> 8),
                                static_cast<unsigned char>(id >> 16), static_cast<unsigned char>(id >> 24)};
  AUTSetLongBinaryAttribute(program, AUT_ATTR_PROGRAM_REF, ref, 4);
  doc.container = folder;
  EXPECT_TRUE(helper.JumpToHmi(doc, "E0.0"));
  EXPECT_EQ(1u, screens.Requests().size());
}

}  // namespace nuvex_test

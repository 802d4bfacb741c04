// Every GUID, COM interface and clipboard format name of the product is
// defined in one file: a server publishes its contract in its include/
// folder and its clients include that. The reader is tried on small texts
// first, so that a clean tree means something.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tests/layers/contract_scan.h"

namespace contracts_test {

using tk::layers::ContractDefinition;
using tk::layers::ContractKind;
using tk::layers::ContractsOf;
using tk::layers::DefinedInSeveralFiles;

std::vector<std::string> Keys(const std::vector<ContractDefinition>& defs, ContractKind kind) {
  std::vector<std::string> out;
  for (const ContractDefinition& d : defs)
    if (d.kind == kind) out.push_back(d.key + "@" + std::to_string(d.line));
  return out;
}

TEST(ContractScan, ReadsEveryFormTheTreeUses) {
  const std::string text = R"src(// {11111111-2222-3333-4444-555555555555} only a comment
/* "CF_IN_COMMENT" and "{22222222-2222-3333-4444-555555555555}" */
inline constexpr CLSID CLSID_A = tk::com::MakeGuid("{aaaaaaaa-2222-3333-4444-555555555555}");
static constexpr const char* kText = "BBBBBBBB-2222-3333-4444-555555555555";
namespace outer {
namespace {
struct ISeen : IUnknown {
  TK_COM_INTERFACE(ISeen, IUnknown, "{CCCCCCCC-2222-3333-4444-555555555555}")
};
}  // namespace
namespace inner::deeper {
struct IDeep : IDispatch {
  TK_COM_INTERFACE( IDeep , IDispatch, "{DDDDDDDD-2222-3333-4444-555555555555}")
  void F() { if (true) { const char* s = "}"; } }
};
}
}
struct ITop : IUnknown {
  TK_COM_INTERFACE(ITop, IUnknown, "{EEEEEEEE-2222-3333-4444-555555555555}")
};
const char* const kNames[] = {"CF_ZEM_XML", "CF_IV", "$__TAKRO_STEP__$", "not {FFFFFFFF-2222-3333-4444-555555555555}"};
)src";
  const std::vector<ContractDefinition> defs = ContractsOf(text, "x.h");
  EXPECT_EQ(Keys(defs, ContractKind::kGuid),
            (std::vector<std::string>{
                "{AAAAAAAA-2222-3333-4444-555555555555}@3", "{BBBBBBBB-2222-3333-4444-555555555555}@4",
                "{CCCCCCCC-2222-3333-4444-555555555555}@8", "{DDDDDDDD-2222-3333-4444-555555555555}@13",
                "{EEEEEEEE-2222-3333-4444-555555555555}@19"}));
  EXPECT_EQ(
      Keys(defs, ContractKind::kInterface),
      (std::vector<std::string>{"outer::(anonymous)::ISeen@8", "outer::inner::deeper::IDeep@13", "ITop@19"}));
  EXPECT_EQ(Keys(defs, ContractKind::kFormatName),
            (std::vector<std::string>{"CF_ZEM_XML@21", "$__TAKRO_STEP__$@21"}));
}

TEST(ContractScan, ASecondFileWithTheSameContractIsReported) {
  const std::string server = R"(namespace pel {
struct IProp : IDispatch { TK_COM_INTERFACE(IProp, IDispatch, "{26727EFA-E39E-4491-93E1-5FFBB65735E9}") };
}
const char* kFormat = "CF_ZEM_XML";
)";
  struct Case {
    const char* name;
    const char* client;
    std::vector<std::string> reported;
  };
  const std::vector<Case> cases = {
      {"the client includes the server's header",
       R"(#include "pel/include/prop.h"
const char* again = "{26727EFA-E39E-4491-93E1-5FFBB65735E9}"; const char* same_file = "CF_ZEM_XML";)",
       {"GUID {26727EFA-E39E-4491-93E1-5FFBB65735E9}: server.h:2, client.h:2",
        "clipboard format CF_ZEM_XML: server.h:4, client.h:2"}},
      {"a copy of the interface under another name",
       R"(struct ICopy : IDispatch { TK_COM_INTERFACE(ICopy, IDispatch, "26727efa-e39e-4491-93e1-5ffbb65735e9") };)",
       {"GUID {26727EFA-E39E-4491-93E1-5FFBB65735E9}: server.h:2, client.h:1"}},
      {"a copy of the interface with a new GUID",
       R"(namespace pel {
struct IProp : IDispatch { TK_COM_INTERFACE(IProp, IDispatch, "{00000000-E39E-4491-93E1-5FFBB65735E9}") };
})",
       {"interface pel::IProp: server.h:2, client.h:2"}},
      {"the same name in another namespace",
       R"(namespace other {
struct IProp : IDispatch { TK_COM_INTERFACE(IProp, IDispatch, "{00000000-E39E-4491-93E1-5FFBB65735E9}") };
})",
       {}},
      {"a comment that names the GUID", R"(// IProp: {26727EFA-E39E-4491-93E1-5FFBB65735E9})", {}},
  };
  for (const Case& c : cases) {
    std::vector<ContractDefinition> defs = ContractsOf(server, "server.h");
    for (ContractDefinition& d : ContractsOf(c.client, "client.h")) defs.push_back(d);
    EXPECT_EQ(DefinedInSeveralFiles(defs, {}), c.reported) << c.name;
  }
  // The same definition twice in one file is one definition.
  EXPECT_TRUE(DefinedInSeveralFiles(ContractsOf(server + server, "server.h"), {}).empty());
  // A GUID that two interfaces share on purpose is let through.
  std::vector<ContractDefinition> defs = ContractsOf(server, "server.h");
  for (ContractDefinition& d : ContractsOf(std::string(cases[1].client), "client.h")) defs.push_back(d);
  EXPECT_TRUE(DefinedInSeveralFiles(defs, {{"{26727EFA-E39E-4491-93E1-5FFBB65735E9}", "why"}}).empty());
}

// IIDs that two interfaces of different layouts carry on purpose: the
// condition server answers the earlier condition family through objects of
// its own, so one object never answers one of these with two layouts.
const std::map<std::string, std::string> kSharedGuids = {
    {"{FA2B26C5-8951-49A2-B1DD-28FF7EBA5731}",
     "ICondContact of the earlier family, ISimpleObject of Condition3"},
    {"{E5DD66A5-519D-4B35-AE7F-9CDD056F0773}", "ICondOperand of the earlier family, the editor's IOperand"},
    {"{E5987549-9A52-4221-8A86-39E6881C4767}",
     "ICondElement of the earlier family, the editor's IConditionElement"},
    {"{0AEAD11D-7A6D-4E79-BFD6-67EDE9288DE6}", "ICondition2, which the editor's ICondition continues"},
    {"{12CEC9E7-A212-402A-A9DC-4D07969D8EAC}",
     "IClipboardActions of Condition3 and as the version-1/2 control calls it on the earlier family"},
};

TEST(ContractScan, EveryContractOfTheProductIsDefinedOnce) {
  const char* dir = std::getenv("TK_SOURCE_DIR");
  ASSERT_NE(dir, nullptr) << "TK_SOURCE_DIR names the source tree";
  const std::vector<ContractDefinition> defs = tk::layers::ScanContracts(dir);
  // The scan sees the tree: the control's interface and the server's formats are there.
  std::map<ContractKind, int> counts;
  for (const ContractDefinition& d : defs) ++counts[d.kind];
  EXPECT_GT(counts[ContractKind::kGuid], 50);
  EXPECT_GT(counts[ContractKind::kInterface], 50);
  EXPECT_GT(counts[ContractKind::kFormatName], 5);
  for (const std::string& twice : DefinedInSeveralFiles(defs, kSharedGuids)) ADD_FAILURE() << twice;
  // Each shared GUID is still shared: an entry that no longer holds goes.
  for (const auto& [guid, why] : kSharedGuids) {
    int places = 0;
    for (const ContractDefinition& d : defs) places += d.kind == ContractKind::kGuid && d.key == guid;
    EXPECT_GE(places, 2) << guid << " (" << why << ") is defined once now";
  }
}

}  // namespace contracts_test

// The contracts between modules (GUIDs, COM interfaces, clipboard format
// names) are declared once: a copy that drifts from its original shows only
// at run time, as E_NOINTERFACE or a format never recognised. This reads the
// definitions out of a source tree so that a test can find the second one.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tk::layers {

enum class ContractKind { kGuid, kInterface, kFormatName };

struct ContractDefinition {
  ContractKind kind;
  // kGuid: the GUID in braced upper-case form; kInterface: the interface's
  // name with its namespaces ("condserver::IOperand"); kFormatName: the name.
  std::string key;
  std::string file;  // relative to the tree's root
  int line = 0;
};

// The definitions in one source text, comments left out. A GUID is a string
// literal that holds one (braced or not, any case); an interface opens with
// TK_COM_INTERFACE; a format name is a literal of the forms registered
// formats take ("CF_<WORD>_<WORD>...", "$__<NAME>__$").
std::vector<ContractDefinition> ContractsOf(const std::string& text, const std::string& file);

// The definitions in the product's source files below root (SourceFiles).
std::vector<ContractDefinition> ScanContracts(const std::filesystem::path& root);

// Each contract defined in more than one file, as "<kind> <key>: <file>:<line>, ...";
// `sharedGuids` names GUIDs that interfaces of different layouts share on
// purpose (the key, braced upper case, and why).
std::vector<std::string> DefinedInSeveralFiles(const std::vector<ContractDefinition>& definitions,
                                               const std::map<std::string, std::string>& sharedGuids);

}  // namespace tk::layers

// The recognition of step actions in a step network of the code section
// (RebuildStepActions in recompile_phases.h runs it over every step).
#pragma once

#include <string>
#include <vector>

#include "online/recompile.h"
#include "online/recompile_operands_code.h"

class CActList;

// One action line as the code holds it.
struct CRecoAction {
  std::string event;      // "S1 " .. "V0 ", empty for none
  std::string qualifier;  // "N", "S", "TR", "CS", "OFF", "CALL", ...
  bool suffix = false;    // the interlock suffix "C"
  std::string operand1;
  std::string operand2;
  bool isCall = false;
  std::string call;  // call text of a CALL action
  std::vector<CRecoCallParam> params;
  // Event, qualifier and suffix: the action item's text.
  std::string Text() const;
};

// Reads the action lines of one decoded step network, statement by
// statement from index 1; the network ends with SPA or BEA as its last
// statement (or with its last statement).
class CRecoActionReader {
 public:
  CRecoActionReader(CRecompileRun& run, const CRecoNetwork& net);
  // Every action of the network, in order; on a failure the actions read
  // before it and the code.
  DWORD ReadAll(std::vector<CRecoAction>* actions);

 private:
  DWORD Next(CRecoAction* action, bool* end);
  DWORD EventAction(CRecoAction* action);
  DWORD TimeAction(CRecoAction* action);
  DWORD Assignment(CRecoAction* action);
  DWORD Call(CRecoAction* action);
  bool At(uint32_t k, blkcomp_StatementRecord* r) const;
  DWORD Text(const blkcomp_StatementRecord& r, bool resolve, std::string* text);
  DWORD EventOf(const blkcomp_StatementRecord& r, std::string* event);
  bool IsStepMember(uint32_t k, uint8_t op, const char* member);
  bool Suffix();
  void SkipLabelNop();
  DWORD StepTarget(const blkcomp_StatementRecord& load, std::string* text);
  DWORD Mnemonic(const blkcomp_StatementRecord& r, std::string* text);

  CRecompileRun& m_run;
  const CRecoNetwork& m_net;
  uint32_t m_count = 0;
  uint32_t m_k = 1;
};

// Appends the action to the list as a new action item.
void RecoAddAction(CModelDoc* doc, CActList& list, const CRecoAction& action);

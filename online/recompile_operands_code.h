// What the code phases of a recompile share: one network of the code
// section decoded into a code list, the symbol load before its operands are
// read, operand texts, the step and transition records' layout for the
// instance operands, and the parameters of a block call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "online/recompile.h"
#include "online/recompile_operands.h"

// Diagnostic codes of the code phases (values of messages 1040 and 1041).
enum : DWORD {
  kRecoCodeElementSize = 0x2001,
  kRecoCodeElementRead = 0x2002,
  kRecoCodeDecode = 0x2003,
  kRecoCodeNetwork = 0x2004,
  kRecoCodeInfo = 0x2005,
  kRecoCodeFormat = 0x2006,
  kRecoCodeStatement = 0x2007,
  kRecoCodeOperandText = 0x2008,
  kRecoCodePattern = 0x2009,     // a statement where the code form allows none
  kRecoCodeEvent = 0x200A,       // an event operand that is no member of the step record
  kRecoCodeCallBlock = 0x200B,   // a call of no block kind, or a bad instance
  kRecoCodeBracket = 0x200C,
  kRecoCodeFrame = 0x200D,       // the step marker of a step condition
  kRecoCodeCriteria = 0x200E,    // the criteria part
  kRecoCodeLogic = 0x200F,       // the logic part
  kRecoCodeTooMany = 0x2010,     // more than 32 criteria
  kRecoCodeComparison = 0x2011,  // a comparison of no known kind
  kRecoCodeTarget = 0x2012,      // the assignment of a permanent condition
  kRecoCodeCondition = 0x2013,   // the condition object refused the text
  kRecoCodeStep = 0x2014,        // a step index outside the step table
};

// Host codes the phases look at.
constexpr BCRESULT kRecoHostNoSymbol = 0xFFDE00ACu;
constexpr BCRESULT kRecoHostSymbolsChanged = 0xFFDE00ADu;

// The operation codes of the block library that the code phases read.
enum : uint8_t {
  kRecoOpA = 1,
  kRecoOpAN = 2,
  kRecoOpO = 3,
  kRecoOpON = 4,
  kRecoOpS = 7,
  kRecoOpR = 8,
  kRecoOpAssign = 9,
  kRecoOpL = 16,
  kRecoOpT = 17,
  kRecoOpSV = 39,
  kRecoOpLC = 42,
  kRecoOpSA = 43,
  kRecoOpSS = 44,
  kRecoOpCD = 59,
  kRecoOpCU = 60,
  kRecoOpCall = 64,
  kRecoOpOpenDb = 80,
  kRecoOpCmpI = 103,
  kRecoOpCmpR = 104,
  kRecoOpCmpD = 105,
  kRecoOpSPA = 112,
  kRecoOpSPB = 113,
  kRecoOpSPBN = 119,
  kRecoOpBracket = 142,
  kRecoOpOpenAnd = 153,
  kRecoOpOpenAndNot = 154,
  kRecoOpOpenOr = 155,
  kRecoOpOpenXor = 165,
  kRecoOpSet = 231,
  kRecoOpClr = 233,
  kRecoOpBEA = 238,
  kRecoOpNop0 = 239,
  kRecoOpNop1 = 240,
};

// One network of the code section, decoded. The list and the buffer go
// with the object.
class CRecoNetwork {
 public:
  CRecoNetwork() = default;
  ~CRecoNetwork();
  CRecoNetwork(const CRecoNetwork&) = delete;
  CRecoNetwork& operator=(const CRecoNetwork&) = delete;

  // Reads element `element` of the code section and decodes it. 0 or a code.
  DWORD Read(const RecoBlockContext& ctx, uint32_t element);
  // Statements including the list head (statement 0); 0 without a list.
  uint32_t Count() const;
  // The record of statement index (1 .. Count() - 1); false outside.
  bool Get(uint32_t index, blkcomp_StatementRecord* record) const;
  blkcomp_CodeList* List() const { return m_list; }

 private:
  blkcomp_CodeList* m_list = nullptr;
  std::vector<uint8_t> m_buffer;
};

// The layout of the block's records for ResolveInstanceOperand.
CRecoOperandLayout RecoOperandLayout(const CRecompileRun& run);

// The symbols of the block before its operands are read: with the block
// link's symbol-reload flag a full load (errors reported, counters kept),
// without it a plain refresh whose result is not looked at.
void RecoLoadSymbols(CRecompileRun& run);

// The checked network of a step or permanent instruction: the results the
// block library gives for a usable network (0, not found, no interface,
// address moved, and an unresolved name, which counts as a change of the
// given counter and is reported once in the recompiler's life). 0 or a code.
enum class CRecoChange { kActions, kPermanent };
DWORD RecoCheckNetwork(CRecompileRun& run, blkcomp_CodeList* list, uint32_t first, uint32_t last,
                       CRecoChange change);

// The text of an operand: prefix, name and suffix; the name is the absolute
// text for instance operands, with the operand-display flag, or when the
// symbol reload found no symbol, otherwise the symbolic text. With
// `resolve` the text is rewritten by ResolveInstanceOperand. 0 or a code.
DWORD RecoOperandText(CRecompileRun& run, const blkcomp_Operand* operand, bool instance, bool resolve,
                      std::string* text);
// The text without blanks outside double quotes: the chart's form of an
// operand (the library writes absolute addresses with a blank, "M 1.0").
std::string RecoWithoutBlanks(const std::string& text);

// "FC5", "FB10,DB20": the call text of a CALL statement (operand 1 the
// block, operand 2 the instance of an FB or SFB). 0 or a code.
DWORD RecoCallText(CRecompileRun& run, const blkcomp_StatementRecord& call, std::string* text);

// One formal parameter of a called block with its actual operand.
struct CRecoCallParam {
  std::string name;
  std::string section;   // "IN", "OUT", "IN_OUT" or "???"
  std::string actual;    // empty when the call gives none
  std::string typeName;  // at most 32 characters
  std::string typeText;  // at most 81 characters
};
// The parameters of the CALL at `position`: named by the interface the
// statement carries, else by the called block's interface in the container.
// A failing read of the interface, of an item or of a parameter ends the
// list without error; a failing operand text ends it with a code.
DWORD RecoCallParams(CRecompileRun& run, blkcomp_CodeList* list, uint32_t position,
                     const blkcomp_StatementRecord& call, std::vector<CRecoCallParam>* params);

// Hands the parameters to an action or a permanent call, in the setters'
// order: name, actual operand, section, type name, type text.
template <class T>
void RecoApplyCallParams(T& target, const std::vector<CRecoCallParam>& params) {
  for (size_t i = 0; i < params.size(); ++i) {
    const int n = static_cast<int>(i);
    target.AddParam(params[i].name, n);
    target.SetParamValue(params[i].actual, n);
    target.SetParamSection(params[i].section, n);
    target.SetParamDataType(params[i].typeName, n);
    target.SetParamParserText(params[i].typeText, n);
  }
}

// The bracketed call form: from statement `open` (an operation 142) up to
// the next 142, the instance (operation 80) and block (64) texts; the call
// text is the block text, or the block text, "," and the instance text with
// its 'I' (not the first character) turned into 'B'. *close gets the index
// of the closing 142. 0 or a code.
DWORD RecoBracketCall(CRecompileRun& run, const CRecoNetwork& net, uint32_t open, std::string* text,
                      uint32_t* close);

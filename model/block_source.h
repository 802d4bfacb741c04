// The block source text: the textual form of a whole block, with the
// structure the language has no words for carried in "(*$_" pragmas. The
// writers are members of the model classes (CBlock, CStep, CTransition,
// CActList, CActItem, CFunctionCall, CKop); these are the rules they share.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "front/compiler_settings.h"
#include "platform/base/types.h"

class CModelDoc;
class CSyntaxOpd;

// Source forms: the editor setting "WriteSymbols".
enum : int {
  kSourceSymbolic = 1,  // symbolic operands, "FUNCTION_BLOCK", "SYM_CALL"
  kSourceProgram = 2,   // absolute operands, "PROGRAM", " ; " after each line
};

// "(*" becomes "( *" and "*)" becomes "* )", so that a comment cannot close
// its pragma.
std::string EscapeSourceComment(const std::string& text);
// Empty: "#3#"; valid: as it stands; otherwise between #" and "#.
std::string QuoteSourceText(const std::string& text, BOOL valid);
// The text of a syntax string that the form writes: symbolic in form 1,
// absolute otherwise.
std::string SourceTextOf(const CSyntaxOpd& string, int form);
// An actual parameter: empty "#3#"; a blank after the first character puts
// it between the form's quote characters ("§" in form 1, and in the other
// forms when the settings version written is above 3000, else '"'); in
// forms other than 1 a double quote followed by a full stop after the
// first character puts it between #" and "#; else the quoting rule.
std::string QuoteSourceParameter(const std::string& text, BOOL valid, int form, int settingsVersion);
// The file form of a text the writers produced: Windows-1252, CR LF.
std::string SourceTextToFile(const std::string& text);

// ---- the compile-settings section ---------------------------------------------------

// The option codes of the compile settings the section names.
namespace source_settings {
// Condition editor of the block.
constexpr int32_t kFBD = 226, kLAD = 227;
// Warning levels.
constexpr int32_t kWarnNone = 210, kWarnNet = 211, kWarnNetCond = 212, kWarnAll = 213;
// FB interfaces.
constexpr int32_t kUserDefined = 250, kComplex = 251, kStandard = 252, kMinimum = 253;
// Step structures.
constexpr int32_t kArrSeq = 260, kArray = 261, kIndividual = 262, kArrayNoLoad = 263, kIndividualNoLoad = 264,
                  kLowMem = 265, kLowMemNoLoad = 266;
// Target machines.
constexpr int32_t kKX500 = 233, kKX500StdBlock = 235;
// Message uses: the plain codes 240 to 246 and the bit-coded
// interlock/supervision combinations (interlock acknowledged 0x2 or not
// 0x4, supervision acknowledged 0x200 or not 0x400).
constexpr int32_t kMsgNo = 240, kMsgNoAck = 241, kMsgAck = 242, kMsgYes = 245, kMsgYesAndSend = 246;
constexpr int32_t kMsgIlAckSvAck = 514, kMsgIlNoAckSvAck = 516, kMsgIlAckSvNoAck = 1026,
                  kMsgIlNoAckSvNoAck = 1028;
}  // namespace source_settings

// The name written for ASMsgLevel: the name of a code, or the name a bit
// set's bits give: "Yes" with a yes bit (0x01, 0x0100) and no send bit,
// "YesAndSend" with one (0x80, 0x8000); otherwise by the acknowledgement
// bits "Ack" (0x02 and 0x0200), "NoAck" (0x04 and 0x0400 alone),
// "IlAckAndSvNoAck" or "IlNoAckAndSvAck"; "No" without any of them.
std::string SourceMessageModeName(int32_t messageUse);
// Whether a block with these settings uses what settings version 5000
// brings (a user-defined interface, the mode-switch lock; the block's
// actions are asked of the document only when these do not decide) or
// 5100 (the low-memory step structures, save switching).
BOOL NeedsSourceVersion5000(const CCompilerSettings& settings, CModelDoc* doc);
BOOL NeedsSourceVersion5100(const CCompilerSettings& settings);
// The settings version of a text of a block of the format version in the
// form (2000, 3000, 4000, 5000 or 5100).
int ChooseSourceVersion(const CCompilerSettings& settings, int formatVersion, int form, CModelDoc* doc);
// Writes the compile-settings section of the block source text, ending
// with an empty line, and answers the version written in `version`. The
// InitVarStat number of versions 5000 and 5100 comes with the interface
// text of the document's compiler front. TRUE while the stream is good.
BOOL WriteSettingsSource(std::ostream& out, const CCompilerSettings& settings, int formatVersion, int form,
                         CModelDoc* doc, int& version);

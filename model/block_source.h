// The block source text: the textual form of a whole block, with the
// structure the language has no words for carried in "(*$_" pragmas. The
// writers are members of the model classes (CBlock, CStep, CTransition,
// CActList, CActItem, CFunctionCall, CKop); these are the rules they share.
#pragma once

#include <string>

#include "platform/base/types.h"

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

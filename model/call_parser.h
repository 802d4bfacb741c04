// Parsing of a block call by the compiler library: the callee and the
// actual values go in, the callee's interface and the checked forms of all
// texts come back, one item per formal parameter of the callee.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "front/compiler_front.h"

// One line of a parsed call: the callee (item 0) or a parameter.
struct CCallItem {
  std::string input;       // the text to parse
  std::string section;     // "CODE" for the callee; "IN", "OUT", "IN_OUT"
  std::string dataType;    // the callee's block kind text; the parameter's type
  std::string formalName;  // "CALL" for the callee
  std::string parserText;  // a further text of the callee or the formal parameter
  std::string fifthText;   // a further text of the interface (not read)
  std::string absolute;
  std::string symbolic;
  int32_t error = 0;
};

class CCallParser {
 public:
  explicit CCallParser(CCompiler* compiler) : m_compiler(compiler) {}
  CCallParser(const CCallParser&) = delete;
  CCallParser& operator=(const CCallParser&) = delete;

  // The callee becomes item 0.
  void SetCallee(const std::string& text);
  // The actual value of parameter `index` becomes item index + 1; empty
  // places below it get empty items.
  void SetActual(const std::string& text, int index);
  // Hands the items to the library (at most 80 characters of each input)
  // and replaces them by the library's answer, which holds one item per
  // formal parameter of the callee. The callee's code, else the first
  // parameter code; 4 without a library session.
  int32_t Parse();

  bool HasItems() const { return !m_items.empty(); }
  // Number of parameter items.
  int GetCount() const { return m_items.empty() ? 0 : static_cast<int>(m_items.size()) - 1; }
  const CCallItem& GetItem(int index) const { return m_items.at(static_cast<size_t>(index)); }

  std::string GetCalleeAbsolute() const { return GetItem(0).absolute; }
  std::string GetCalleeSymbolic() const { return GetItem(0).symbolic; }
  std::string GetCalleeParserText() const { return GetItem(0).parserText; }
  int32_t GetCalleeError() const { return GetItem(0).error; }
  // Parameter i (item i + 1).
  std::string GetSection(int i) const { return GetItem(i + 1).section; }
  std::string GetDataType(int i) const { return GetItem(i + 1).dataType; }
  std::string GetFormalName(int i) const { return GetItem(i + 1).formalName; }
  std::string GetParserText(int i) const { return GetItem(i + 1).parserText; }
  std::string GetActualAbsolute(int i) const { return GetItem(i + 1).absolute; }
  std::string GetActualSymbolic(int i) const { return GetItem(i + 1).symbolic; }
  int32_t GetError(int i) const { return GetItem(i + 1).error; }

 private:
  CCompiler* m_compiler;
  std::vector<CCallItem> m_items;
};

// The model's call parser as the front's call check asks for it
// (CCompiler::SetCallParser): the callee alone is parsed.
class CCallParserService : public CCallParseService {
 public:
  explicit CCallParserService(CCompiler* compiler) : m_compiler(compiler) {}
  Result ParseCall(const std::string& call) override;

 private:
  CCompiler* m_compiler;
};

// Doubles for the block source writer: a document with a block link, linked
// programs, an interface text and the compiler's answer on extended actions,
// and a compiler front without library instance that accepts every step and
// transition name (so that names count as checked) except the numbers it is
// told are taken.
#pragma once

#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "front/compiler_front.h"
#include "model/block_link.h"
#include "tests/model/kop_support.h"

class CBlockLinkDouble : public IBlockLink {
 public:
  std::string GetSymbol() override { return symbol; }
  WORD GetNumber() override { return number; }
  int GetFormatVersion() override { return formatVersion; }
  std::string symbol;
  WORD number = 1;
  int formatVersion = 3;
};

class CAcceptingFront : public CCompilerV3 {
 public:
  CAcceptingFront() : CCompilerV3(ModelLock()) {}
  int32_t DefineStep(int32_t n, const std::string&) override { return Define(takenSteps, n); }
  int32_t UndefineStep(int32_t, const std::string&) override { return 0; }
  int32_t DefineTransition(int32_t n, const std::string&) override { return Define(takenTransitions, n); }
  int32_t UndefineTransition(int32_t, const std::string&) override { return 0; }
  std::set<int32_t> takenSteps, takenTransitions;
  int trials = 0;

 private:
  int32_t Define(const std::set<int32_t>& taken, int32_t n) {
    ++trials;
    if (n < 1 || n > 999) return 205;
    return taken.count(n) ? 201 : 0;
  }
};

class CSourceDoc : public CKopDoc, public IDocSourceWriter {
 public:
  CSourceDoc() { ServicesToFill().sourceWriter = this; }
  // The services go before the block of the base document does.
  ~CSourceDoc() override { ServicesToFill().sourceWriter = nullptr; }
  IBlockLink* GetBlockLink() override { return withLink ? &link : nullptr; }
  std::string GetLinkedProgram(int index) override {
    return index < static_cast<int>(programs.size()) ? programs[static_cast<size_t>(index)] : std::string();
  }
  BOOL GetInterfaceText(std::string& text, DWORD& number) override {
    text = interfaceText;
    number = initVarStat;
    return TRUE;
  }
  BOOL UsesExtendedActions() override {
    ++extendedAsked;
    return extendedActions;
  }

  CBlockLinkDouble link;
  bool withLink = true;
  std::vector<std::string> programs;
  std::string interfaceText;
  DWORD initVarStat = 0;
  BOOL extendedActions = FALSE;
  int extendedAsked = 0;
};

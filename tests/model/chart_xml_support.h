// Doubles for the chart XML tests: a compiler front with a small symbol
// table of its own (numbers and names of steps and transitions, with the
// library's answers 201, 202, 205 and 206), a document that hands down a
// clipboard object and a structure extender, and helpers that build charts.
#pragma once

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "front/compiler_front.h"
#include "model/chart_xml.h"
#include "model/function_call.h"
#include "model/model_factory.h"
#include "model/permanent_kop.h"
#include "tests/model/kop_support.h"

// Lets a test build a chart in memory and then read back, as plain strings, what was asked of its
// surroundings. CXmlSide ties the parts together: its constructor gives the document the front and
// the front the updater, and its helpers then grow the chart node by node in the document's block.
// The front keeps definitions in two maps and answers with codes, 0 for success. The clipboard and
// extender objects that the document hands out hold no record of their own; they write into one
// shared log, so the order of calls across both can be checked, and that log must outlive them.
class CSymbolFront : public CCompilerV3 {
 public:
  CSymbolFront() : CCompilerV3(ModelLock()) {}
  int32_t DefineStep(int32_t n, const std::string& name) override { return Define(m_steps, n, name); }
  int32_t UndefineStep(int32_t n, const std::string& name) override { return Undefine(m_steps, n); }
  int32_t DefineTransition(int32_t n, const std::string& name) override {
    return Define(m_transitions, n, name);
  }
  int32_t UndefineTransition(int32_t n, const std::string& name) override {
    return Undefine(m_transitions, n);
  }

  // Names of the symbol table, "S5 Motor" and "T2 Go", in number order.
  std::vector<std::string> Symbols() const {
    std::vector<std::string> out;
    for (const auto& [n, name] : m_steps) out.push_back("S" + std::to_string(n) + " " + name);
    for (const auto& [n, name] : m_transitions) out.push_back("T" + std::to_string(n) + " " + name);
    return out;
  }
  // Definitions made while the interface updater was switched off.
  int quietDefinitions = 0;

 private:
  // The cast to unsigned char is needed because toupper is undefined for negative char values
  // other than EOF.
  static std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  }
  static bool IsIdentifier(const std::string& s) {
    if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
  }
  // Searches both maps and ignores case, so steps and transitions share one set of names: with
  // step 5 "Motor" defined, a transition "MOTOR" is refused.
  bool NameTaken(const std::string& name) const {
    for (const auto* table : {&m_steps, &m_transitions})
      for (const auto& entry : *table)
        if (Upper(entry.second) == Upper(name)) return true;
    return false;
  }
  // The order of the checks decides the answer when several apply: defining step 5 "Motor" twice
  // gives 201 for the number, not 202 for the name. A refused definition leaves the table
  // unchanged.
  int32_t Define(std::map<int, std::string>& table, int32_t n, const std::string& name) {
    // Counted before the checks, so refused attempts are included.
    if (GetInterfaceUpdater() && !GetInterfaceUpdater()->IsEnabled()) ++quietDefinitions;
    if (n < 1 || n > 999) return 205;
    if (!IsIdentifier(name)) return 206;
    if (table.count(n)) return 201;
    if (NameTaken(name)) return 202;
    table[n] = name;
    return 0;
  }
  // erase returns the number of entries removed, so a number that was not defined gives 205. The
  // name passed by the callers plays no part.
  static int32_t Undefine(std::map<int, std::string>& table, int32_t n) { return table.erase(n) ? 0 : 205; }

  // Numbers are separate per map, so step 2 and transition 2 can exist together.
  std::map<int, std::string> m_steps, m_transitions;
};

class CClipboardDouble : public IClipboardObj {
 public:
  explicit CClipboardDouble(std::vector<std::string>& log) : m_log(log) {}
  void SetData(const std::string& text, int index) override {
    // Logs the index and the length, not the text: five characters at index 0 give "data 0 5".
    m_log.push_back("data " + std::to_string(index) + " " + std::to_string(text.size()));
  }
  HRESULT WriteClipboard(void* source, BOOL setClipboard) override {
    m_log.push_back(std::string("write ") + (source ? "source" : "none") + " " +
                    std::to_string(setClipboard));
    return S_OK;
  }

 private:
  std::vector<std::string>& m_log;
};

// A structure extender that completes nothing; it notes the operations
// asked of it.
class CExtenderDouble : public IExtendStructure {
 public:
  // `completes`: the answer of every completion; `checks`: of the check
  // before it.
  CExtenderDouble(std::vector<std::string>& log, BOOL completes, BOOL checks)
      : m_log(log), m_completes(completes), m_checks(checks) {}
  BOOL Prepare() override { return Note("prepare", TRUE); }
  BOOL Check(BOOL after) override { return Note(after ? "check after" : "check", m_checks); }
  BOOL AddStep() override { return Note("step above", m_completes); }
  BOOL AddTransition() override { return Note("transition above", m_completes); }
  BOOL CompleteTop() override { return Note("top", m_completes); }
  BOOL AddStepBelow() override { return Note("step below", m_completes); }
  BOOL AddTransitionBelow() override { return Note("transition below", m_completes); }
  BOOL ReplaceEndByTransition() override { return Note("replace end", m_completes); }

 private:
  // Logs before answering, so a refused operation shows up in the log as well.
  BOOL Note(const char* what, BOOL answer) {
    m_log.push_back(what);
    return answer;
  }
  std::vector<std::string>& m_log;
  BOOL m_completes;
  BOOL m_checks;
};

// Serves as its own chart XML and notice service by registering itself in the service table of the
// base document.
class CXmlDoc : public CKopDoc, public IDocChartXml, public IDocNotices {
 public:
  CXmlDoc() {
    ServicesToFill().chartXml = this;
    ServicesToFill().notices = this;
  }
  // The services go before the block of the base document does.
  ~CXmlDoc() override {
    ServicesToFill().chartXml = nullptr;
    ServicesToFill().notices = nullptr;
  }
  std::unique_ptr<IClipboardObj> NewClipboardObj() override {
    return withEditing ? std::make_unique<CClipboardDouble>(log) : nullptr;
  }
  std::unique_ptr<IExtendStructure> NewExtendStructure(std::vector<CLObject*>&, CTqNameTable&) override {
    return withEditing ? std::make_unique<CExtenderDouble>(log, completes, checks) : nullptr;
  }
  BOOL IsContainerMarked() override { return marked; }
  void ShowMessageBox(const std::string& text) override { boxes.push_back(text); }

  // Read at each request; when false, both factories above return null.
  bool withEditing = true;
  // This and `checks` are copied into an extender when it is created, so a change affects only
  // extenders requested later.
  BOOL completes = FALSE;
  BOOL checks = TRUE;
  BOOL marked = FALSE;
  std::vector<std::string> boxes;
};

// A document with its own front and block; the front outlives the block.
class CQuietUpdater : public CIfcObjectUpdate {
 public:
  BOOL OnStepDefined(const std::string&) override { return TRUE; }
  BOOL OnStepRemoved(const std::string&) override { return TRUE; }
  BOOL OnTransitionDefined(const std::string&) override { return TRUE; }
  BOOL OnTransitionRemoved(const std::string&) override { return TRUE; }
};

struct CXmlSide {
  // Members are destroyed in reverse order, so the document goes first and the updater last. Keep
  // this order: the document points to the front, and the front to the updater.
  CQuietUpdater updater;
  CSymbolFront front;
  CXmlDoc doc;
  CXmlSide() {
    doc.compiler = &front;
    front.SetInterfaceUpdater(&updater);
  }

  CBlock* Block() { return doc.GetBlock(); }
  static CStep* S(CNode* n) { return static_cast<CStep*>(n); }
  static CTransition* T(CNode* n) { return static_cast<CTransition*>(n); }

  template <class Node>
  static void Name(Node* n, int number, const std::string& name) {
    n->SetNumber(number, FALSE);
    n->SetName(name);
    ASSERT_TRUE(n->GetNameString().IsValid()) << name;
  }
  CStep* Step(CNode* above, int number, const std::string& name) {
    // Without a node above, the step is created directly in the block. Otherwise the cast is
    // unchecked, so the successor appended to `above` must really be a step.
    CStep* s = above ? S(above->AppendSuccessor()) : Block()->Create<CStep>(&doc, nullptr, nullptr, number);
    Name(s, number, name);
    return s;
  }
  CTransition* Trans(CNode* above, int number, const std::string& name) {
    // Mirror of Step: here the node appended to `above` must be a transition.
    CTransition* t =
        above ? T(above->AppendSuccessor()) : Block()->Create<CTransition>(&doc, nullptr, nullptr, number);
    Name(t, number, name);
    return t;
  }
  CActItem* Action(CStep* s, const std::string& op, const std::string& opd1, const std::string& opd2 = {}) {
    // The item is handed over as a unique_ptr, so the caller gets a plain pointer and must not
    // delete it.
    return s->GetActList()->InsertItem(std::make_unique<CActItem>(&doc, op, opd1, opd2), -1);
  }
  static void SetKop(CKop* kop, const std::string& text) {
    // Stops here if there is no condition object, before any text is set.
    ASSERT_TRUE(kop->ConditionObject());
    ASSERT_TRUE(kop->SetConditionText(text)) << text;
  }
  static CNode* CloseRow(const std::vector<CNode*>& lasts, CNode* below) {
    return CloseBranchRow(lasts, below);
  }
};

// The root of the in-memory model of one open block: its chains and the
// ownership of every node, the block comment, the permanent instruction
// lists at the begin and the end, the compile options, the operand tables,
// the import messages, the id map of the recompiler, and what a source
// import and the compiler front hand over. Writing the block source text is
// done in block_source.cpp.
#pragma once

#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "front/compiler_settings.h"
#include "model/comment.h"
#include "model/model_doc.h"
#include "model/node.h"
#include "model/op_list.h"
#include "model/operand_table.h"
#include "model/source_import_messages.h"
#include "model/takro_net.h"

class CCompiler;
class CLocalReferences;
class CModelDoc;
class CTqcpu;
class IBlockLink;
struct IUnknown;

// A message of the last import: its number, a value (a node number) and the
// kind of place it refers to.
struct CImportMessage {
  int number = 0;
  int value = 0;
  int kind = 0;
};

class CBlock {
 public:
  // An empty block: the block comment, both permanent lists, a copy of the
  // default compile options (DefaultCompilerSettings), no chain.
  explicit CBlock(CModelDoc* doc);
  // Chains first, then nodes, permanent entries, comment, tables; the
  // source parser last.
  virtual ~CBlock();
  CBlock(const CBlock&) = delete;
  CBlock& operator=(const CBlock&) = delete;

  CModelDoc* GetDocument() const { return m_doc; }
  void SetDocument(CModelDoc* doc) { m_doc = doc; }

  // Creates a node owned by the block. Nodes live until the block goes, so
  // that a removed node can be linked in again.
  template <class T, class... A>
  T* Create(A&&... args) {
    auto node = std::make_unique<T>(std::forward<A>(args)...);
    T* raw = node.get();
    m_nodes.push_back(std::move(node));
    NoteModelStructureChange();
    return raw;
  }
  // Creates a node directly below another one, between it and its former
  // successor; the arguments after the document, successor and predecessor
  // are passed on.
  template <class T, class... A>
  T* CreateBelow(CNode* above, A&&... extra) {
    T* node = Create<T>(above->GetDocument(), above->m_succ, above, std::forward<A>(extra)...);
    above->m_succ = node;
    return node;
  }

  // Chains in block order. The chains are those up to the first empty slot.
  size_t GetChainCount() const;
  // Deletes a node the block owns that no chain and no kept node reaches
  // any more (the objects of a paste that was not taken); FALSE when the
  // block does not own it.
  BOOL DeleteNode(CNode* node);
  // Nodes the block owns; bounds the walks over links.
  size_t GetNodeCount() const { return m_nodes.size(); }
  CTakroNet* GetChain(size_t i) const { return i < m_chains.size() ? m_chains[i].get() : nullptr; }
  // Stores the chain in the slot at index, growing the array with empty
  // slots as needed; a chain held there before is deleted, null empties the
  // slot. An index of kMaxChainSlots or more throws CModelLimitError.
  static constexpr size_t kMaxChainSlots = 65535;
  void SetNetAt(size_t index, std::unique_ptr<CTakroNet> chain);
  int IndexOf(const CTakroNet* chain) const;
  CTakroNet* AddChain(CNode* first);
  // A new chain with its default content.
  CTakroNet* NewChain();
  CTakroNet* FindChainByHead(const CNode* first) const;
  void RemoveChain(CTakroNet* chain);

  // Number after the last one set; the search for a free number starts there.
  void SetNextStepNumber(int n) { m_nextStep = n; }
  void SetNextTransitionNumber(int n) { m_nextTrans = n; }
  int GetFirstFreeStepNumber() const { return FirstFree(kTypeStep, m_nextStep); }
  int GetFirstFreeTransitionNumber() const { return FirstFree(kTypeTransition, m_nextTrans); }

  // Also recorded in the import report (with its bounds, GetImportReport).
  void AddImportMessage(int number, int value, int kind) {
    m_importMessages.push_back({number, value, kind});
    m_importReport.Add(number, value, kind);
  }
  // A message about a place in the source text: kind 900, value 0.
  void AddImportMessageText(int number, int line, const std::string& text) {
    m_importMessages.push_back({number, 0, 900});
    m_importReport.AddText(number, line, text);
  }
  const std::vector<CImportMessage>& GetImportMessages() const { return m_importMessages; }

  // The permanent instruction list at the begin (TRUE) or at the end.
  COpList* GetPermanentList(BOOL atBegin) { return atBegin ? &m_prePermOps : &m_postPermOps; }

  // Operand tables of the permanent list at the begin, at the end and of
  // the whole block, made and filled on first use (with the document's
  // compiler front; the block's document when null).
  COperandTable* GetPreOperandTable(CModelDoc* doc);
  COperandTable* GetPostOperandTable(CModelDoc* doc);
  COperandTable* GetBlockOperandTable(CModelDoc* doc);
  // Refills the tables that exist, begin, end, block; the result of the
  // last refill, 0 when none exists. Nothing (0) while the given
  // document's operand update runs.
  int UpdateOperandTables(CModelDoc* doc);

  // ---- chains by index (zero-based) ----
  // Null for a negative index or one past the end.
  CTakroNet* GetNet(int index) const;
  // Inserts before the index (-1 appends; an index past the end appends);
  // a null chain inserts a new empty chain of this block. TRUE.
  BOOL InsertNet(int index, std::unique_ptr<CTakroNet> net = nullptr);
  // Deletes the chain at the index and its entry.
  void DeleteNet(int index);
  // Takes the entry out and hands the chain over; null past the end.
  std::unique_ptr<CTakroNet> RemoveNet(int index);
  std::unique_ptr<CTakroNet> DetachNet(CTakroNet* net);
  // A chain with the default content at index 0, its first step marked as
  // initial step. TRUE.
  BOOL CreateDefaultNet();
  // With an old head: every chain starting there starts at the new head,
  // or is deleted for a null new head; answers the old head. Without: a
  // new chain starting at the new head is appended; answers null.
  CNode* ReplaceNetHead(CNode* oldHead, CNode* newHead);
  // The first chain (in order, up to the first empty slot) that has the
  // step (kind 0) or transition (kind 1) with the number; null when none.
  CNode* FindNode(int kind, int number, int* netIndex = nullptr);
  // The chain index of a node (up its predecessor, else its left link, to
  // the chain's first node); -1 for null or when no chain starts there.
  int FindNetIndex(CNode* node) const;

  // ---- permanent lists (TRUE: at the begin) ----
  int GetPermanentCount(BOOL atBegin) const;
  CLObject* GetPermanentOp(int index, BOOL atBegin) const;
  // Appends; the new index, -1 when the entry is already there.
  int AddPermanentOp(std::unique_ptr<CLObject> op, BOOL atBegin);
  void InsertPermanentOp(int index, std::unique_ptr<CLObject> op, BOOL atBegin);
  std::unique_ptr<CLObject> RemovePermanentOp(int index, BOOL atBegin);
  // The list at the begin is looked at first.
  BOOL FindPermanentOp(const CLObject* op, BOOL& atBegin, int& index) const;

  // ---- comment and interface source ----
  std::string GetComment() const { return m_comment->GetText(); }
  void SetComment(const std::string& text) { m_comment->SetText(text); }
  CBlockComment* GetBlockComment() const { return m_comment.get(); }
  std::unique_ptr<IGrObj> CreateGrBlockComment(int x, int y, CLayoutContext* ctx);
  std::string GetInterfaceSource() const { return m_interfaceSource; }
  void SetInterfaceSource(const std::string& text) { m_interfaceSource = text; }
  DWORD GetInitVarStat() const { return m_initVarStat; }
  void SetInitVarStat(DWORD number) { m_initVarStat = number; }

  // ---- what the compiler front, the recompiler and the online test hand over ----
  void SetInterfaceEditor(IUnknown* editor) { m_interfaceEditor = editor; }
  void SetInterfaceHost(IUnknown* host) { m_interfaceHost = host; }
  IUnknown* GetInterfaceEditor() const { return m_interfaceEditor; }
  IUnknown* GetInterfaceHost() const { return m_interfaceHost; }
  // The document's compiler front and block link; null without them.
  CCompiler* GetCompiler() const;
  IBlockLink* GetBlockLink() const;
  CCompilerSettings& GetSettings() { return m_settings; }
  const CCompilerSettings& GetSettings() const { return m_settings; }
  void CopySettings(const CCompilerSettings& settings) { m_settings = settings; }
  // The settings version written into the block's last source text (0
  // before any); later writers of the same text read it.
  int GetSettingsVersion() const { return m_settings.sourceVersion; }
  void SetCpuLink(CTqcpu* link) { m_cpuLink = link; }
  CTqcpu* GetCpuLink() const { return m_cpuLink; }
  // The two state words; the second is the source state.
  void SetSourceState(DWORD value) { m_state[1] = value; }
  DWORD GetStateWord(int i) const { return i == 0 || i == 1 ? m_state[i] : 0; }
  void SetStateWord(int i, DWORD value) {
    if (i == 0 || i == 1) m_state[i] = value;
  }
  // The outside source parser of the last import (one reference, released
  // with the block).
  void SetSourceParser(IUnknown* parser);
  IUnknown* GetSourceParser() const { return m_sourceParser; }
  // Names of declarations the recompiler found obsolete ("prefix.name" or
  // "name"); the document takes them out of the block interface after the
  // open.
  std::vector<std::string>& GetRecompilerEntries() { return m_recompilerEntries; }

  // ---- id map of the recompiler ----
  void SetObjectForId(WORD id, CLObject* object) { m_idMap[id] = object; }
  CLObject* GetObjectForId(WORD id) const;
  // The whole map, for taking it aside and putting it back.
  const std::map<WORD, CLObject*>& GetIdMap() const { return m_idMap; }
  void SetIdMap(std::map<WORD, CLObject*> ids) { m_idMap = std::move(ids); }

  // A number (kind 0 step, 1 transition) the compiler front accepts, from
  // the counter up to 999, else from 0 below it; the counter moves past
  // it. -1 without a front, for another kind, or when none is free.
  int GetFreeNumber(int kind);

  // ---- local references (not built yet: throw CNotBuiltError) ----
  CLocalReferences* GetLocalReferences(CModelDoc* doc);
  CLocalReferences* GetPreLocalReferences(CModelDoc* doc);
  CLocalReferences* GetPostLocalReferences(CModelDoc* doc);
  void UpdateLocalReferences(CModelDoc* doc);
  // Whether the block-level references were made (the steps and lists
  // then take theirs from them).
  bool HasLocalReferences() const { return m_localRefs != nullptr; }

  // Figures of the three operand tables, made by the document's figures.
  virtual std::unique_ptr<IGrOperandTable> CreateGrPreOperandTable(int x, int y, CLayoutContext* ctx,
                                                                          CModelDoc* doc);
  virtual std::unique_ptr<IGrOperandTable> CreateGrPostOperandTable(int x, int y, CLayoutContext* ctx,
                                                                          CModelDoc* doc);
  virtual std::unique_ptr<IGrOperandTable> CreateGrBlockOperandTable(int x, int y, CLayoutContext* ctx,
                                                                          CModelDoc* doc);

  // Moves the content of another block into this one: interface source,
  // editor and host, comment text, compile options, CPU link, state words,
  // the chains with their nodes (appended in order), the entries of both
  // permanent lists (which then name this block) and the recompiler's id
  // map. The other block keeps no chain, no entry and no id.
  void TakeOver(CBlock& other);

  // ---- block source text ----
  // The whole block as a source file holds it, in Windows-1252 with CR LF
  // line ends; where the file goes is the caller's. The form is the setting
  // "WriteSymbols": 1 symbolic, 2 program, else absolute. FALSE when a
  // section cannot be written (`bytes` then holds what came before it).
  BOOL WriteSourceFileForm(std::string& bytes, int form);
  // The same text into a stream, as the model holds it (UTF-8, LF).
  BOOL WriteSource(std::ostream& out, int form);
  // One permanent section; TRUE when written or empty.
  BOOL WritePermanentOps(std::ostream& out, int form, BOOL atBegin);

  // ---- block source import (source_import.cpp) ----
  // Builds the block from the source file through the outside source
  // parser: 1 when the parser reported success, 0 when an empty file gave
  // the block its first chain, -1 on failure (the messages say why; the
  // block keeps nothing the import created). An unreadable file: message
  // 7401 and 1. Escape pressed during the parse throws CImportCancelled.
  int ImportSource(const std::string& fileName);
  // The messages of the last import.
  CImportMessages& GetImportReport() { return m_importReport; }
  const CImportMessages& GetImportReport() const { return m_importReport; }
  // Deletes nodes the block owns that no chain holds any more (an import
  // that failed); their neighbours' links to them are the caller's.
  void DeleteNodes(const std::vector<CNode*>& nodes);

 private:
  int FirstFree(int type, int start) const;

  CModelDoc* m_doc;
  IUnknown* m_sourceParser = nullptr;
  std::vector<std::string> m_recompilerEntries;
  std::map<WORD, CLObject*> m_idMap;
  std::unique_ptr<CBlockComment> m_comment;
  std::string m_interfaceSource;
  IUnknown* m_interfaceEditor = nullptr;
  IUnknown* m_interfaceHost = nullptr;
  DWORD m_initVarStat = 0;
  CTqcpu* m_cpuLink = nullptr;
  DWORD m_state[2] = {0, 0};
  CCompilerSettings m_settings;
  COpList m_prePermOps{m_doc, FALSE};
  COpList m_postPermOps{m_doc, TRUE};
  std::vector<std::unique_ptr<CNode>> m_nodes;
  std::vector<std::unique_ptr<CTakroNet>> m_chains;
  int m_nextStep = 1;
  int m_nextTrans = 1;
  std::vector<CImportMessage> m_importMessages;
  CImportMessages m_importReport;
  std::unique_ptr<COperandTable> m_preOperands;
  std::unique_ptr<COperandTable> m_postOperands;
  std::unique_ptr<COperandTable> m_blockOperands;
  CLocalReferences* PermanentReferences(std::unique_ptr<CLocalReferences>& refs, BOOL atBegin,
                                        CModelDoc* doc);
  void FillPermanentReferences(CLocalReferences& refs, BOOL atBegin, CModelDoc* doc);
  std::unique_ptr<CLocalReferences> m_preLocalRefs;
  std::unique_ptr<CLocalReferences> m_postLocalRefs;
  std::unique_ptr<CLocalReferences> m_localRefs;
};

// The application's default compile settings, which every new block copies.
// One process-wide object (never destroyed); the application loads it.
CCompilerSettings& DefaultCompilerSettings();

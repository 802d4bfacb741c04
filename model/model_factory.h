// Reading chart XML: the factory parses the text and builds model objects
// from its elements; the name table keeps every object built in one run
// and afterwards makes the names and numbers of the new steps and
// transitions unique in the block, rewriting the references to them inside
// the new objects. Both live for one build only.
//
// Chart XML comes from outside (clipboard, drops): the text is parsed by
// platform/xml, every walk goes over the finite element tree once, and a
// text that does not parse builds nothing.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "model/branch_store.h"
#include "platform/base/types.h"
#include "platform/xml/document.h"

class CActItem;
class CKop;
class CModelDoc;
class CNode;
class CStep;
class CTransition;

class CTqNameTable : public CStructureSink {
 public:
  explicit CTqNameTable(CModelDoc* doc) : m_doc(doc) {}
  ~CTqNameTable() override = default;

  void Register(CLObject* object) override;
  // Entries removed (0 or 1).
  int Unregister(CLObject* object);
  BOOL IsRegistered(const CLObject* object) const { return m_members.count(object) ? TRUE : FALSE; }
  // The registered objects in registration order.
  const std::vector<CLObject*>& GetObjects() const { return m_objects; }

  // Gives the new steps and transitions names and numbers the block does
  // not use yet (the objects that are not deleted first); FALSE when none
  // can be found, and the symbols of the objects done so far are removed
  // from the compiler front again.
  BOOL MakeNamesUnique();
  // Operands of the registered conditions, actions and calls that begin
  // with an old name (followed by nothing or ".") get the new name; the
  // renames are made in one walk over the operands, and each operand gets
  // them in the order given, as if each had walked the operands in turn.
  struct CRename {
    std::string oldName;
    std::string newName;
  };
  void RenameReferences(const std::vector<CRename>& renames);
  // The rename of "S012"-style references ("%s%03d").
  static CRename NumberRename(const std::string& prefix, int oldNumber, int newNumber);

 private:
  BOOL ProcessGroup(const std::vector<CNode*>& group);
  BOOL MakeUnique(std::string& name, int& number, int& flags, CNode* node);

  CModelDoc* m_doc;
  std::vector<CLObject*> m_objects;
  std::set<const CLObject*> m_members;
};

class CModelFactory {
 public:
  // Peeking only: no name table, no document.
  CModelFactory();
  CModelFactory(CTqNameTable* names, CModelDoc* doc);
  virtual ~CModelFactory();
  CModelFactory(const CModelFactory&) = delete;
  CModelFactory& operator=(const CModelFactory&) = delete;

  // Parses the text; a text that does not parse shows the parse error
  // (error code, reason, line and position) and answers FALSE. The mode is
  // kept in every case (0 permanent-list target, 1 step or transition).
  BOOL LoadXml(const std::string& text, int actionMode);
  // The message of the last failed load, empty after a good one.
  const std::string& GetLoadMessage() const { return m_loadMessage; }

  // All STEP (TRANS) elements anywhere below the document element.
  int CountSteps() const;
  int CountTransitions() const;
  // Builds by the root's "Type"; TRUE whenever the document element exists.
  // Objects that stand outside the block's node store go to `owned`.
  BOOL Build(std::vector<CLObject*>& created, std::vector<std::unique_ptr<CLObject>>& owned);
  // The contents of the single STEP or TRANS element: its conditions and
  // actions are built, its name and number handed out; 0 step, 1
  // transition, -1 other.
  int BuildSingleContent(std::vector<CLObject*>& created, std::vector<std::unique_ptr<CLObject>>& owned,
                         std::string& name, int& number);
  int PeekSingleObject(std::string& name, int& number);

  // The text of an operand element: its SYMBOLIC child when the block's
  // container carries the marker, else its ABSOLUTE child.
  std::string OperandText(const tk::xml::Node& element) const;

 private:
  void BuildStructure(const tk::xml::Node& root, std::vector<CLObject*>& created);
  void BuildLoose(const tk::xml::Node& root, std::vector<CLObject*>& created,
                  std::vector<std::unique_ptr<CLObject>>& owned);
  CStep* ReadStep(const tk::xml::Node& element);
  CTransition* ReadTransition(const tk::xml::Node& element, std::vector<CLObject*>& created,
                              CTransLinkRecord& record);
  std::unique_ptr<CActItem> ReadAction(const tk::xml::Node& element);
  std::unique_ptr<CLObject> ReadCall(const tk::xml::Node& element);
  std::unique_ptr<CKop> ReadCondition(const tk::xml::Node& element, int mode);
  int SingleKind(std::string& name, int& number) const;
  void Register(CLObject* object);

  CTqNameTable* m_names = nullptr;
  CModelDoc* m_doc = nullptr;
  std::unique_ptr<tk::xml::Document> m_dom;
  std::string m_loadMessage;
  int m_actionMode = -1;
};

// The decimal value of an element text as the reader takes it: leading
// blanks, an optional sign and digits; 0 for anything else, and values
// beyond the range of a number of the chart are cut to it.
int ChartXmlNumber(const std::string& text);

// The actions of a step: the ordered list the step owns and its action
// lines. An action line is held as its text until the action strings are
// connected to the model.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/object.h"

class CActList;
class CCheckJob;
class CStep;

class CActItem : public CLObject {
 public:
  CActItem(CModelDoc* doc, const std::string& text) : CLObject(doc), m_text(text) {}

  int GetType() const override { return kTypeAction; }
  // The step of the owner list; an action must stand in a list.
  CNode* GetOwnerNode() override;
  // The list's location with the line number as sub-index.
  void GetLocation(CLocation& loc) const override;
  BOOL CanCopy() const override { return TRUE; }
  BOOL CanDelete() const override { return TRUE; }
  BOOL AcceptsPasteType(int kind) const override { return kind == 6 || kind == 7; }
  int GetPasteType() const override { return 3; }
  void Accept(CModelVisitor* visitor) override;
  // Not built yet: these throw CNotBuiltError.
  BOOL CanPaste(int kind, int mode, int place) const override;
  std::unique_ptr<IGrObj> CreateGrObj(int x, int y, CLayoutContext* ctx) override;
  std::unique_ptr<ITqCommand> CreateDeleteCmd(CModelDoc* doc, int unused = 0) override;
  int AddStatusRequests(CStatusReqContext* ctx) override;
  // Operands, search fields, chart XML and call parameters need the
  // action strings, which are not connected yet: these throw
  // CNotBuiltError too.
  CSyntaxOpd* GetOperand(int index) override;
  BOOL GetOperandInfo(COperandInfo& info, int index) override;
  BOOL GetSearchText(int field, std::string& text, int variant = 0) const override;
  BOOL ReplaceSearchText(int field, const std::string& text) override;
  void GetSearchPos(CSearchPos& pos) override;
  void GetSearchEnd(int& field, int& character, int variant = 0) const override;
  BOOL IsSearchPosValid() const override;
  std::string GetXmlText(CExtendedSelection* selection) override;
  CCallParamString* GetParam(int index) override;
  int GetParamCount() const override;
  int FindParam(const std::string& formalName, const std::string& value) override;
  void SetParamValue(const std::string& value, int index) override;
  BOOL IsCall() const override;
  CCallString* GetCallString() override;
  void SetDisplayIndex(int index) override;

  const std::string& GetText() const { return m_text; }
  CActList* GetOwnerList() const { return m_list; }
  CStep* GetOwnerStep() const;
  // 1-based line in the owner list.
  int GetLineNumber() const { return m_line; }

  // The check of an action line is not built yet: throws CNotBuiltError.
  BOOL Check(CCheckJob* job);

 private:
  friend class CActList;
  std::string m_text;
  CActList* m_list = nullptr;
  int m_line = 0;
};

class CActList : public CLObject {
 public:
  CActList(CModelDoc* doc, CStep* step) : CLObject(doc), m_step(step) {}

  int GetType() const override { return kTypeActList; }
  CNode* GetOwnerNode() override;
  // Kind 400, the step's number, sub-index -1.
  void GetLocation(CLocation& loc) const override;
  BOOL CanCopy() const override { return HasContent(); }
  BOOL CanDelete() const override { return HasContent(); }
  BOOL AcceptsPasteType(int kind) const override { return kind == 6 || kind == 7; }
  int GetPasteType() const override { return 3; }
  BOOL CanPaste(int kind, int mode, int place) const override;
  void Accept(CModelVisitor* visitor) override;
  // Not built yet: throws CNotBuiltError.
  int AddStatusRequests(CStatusReqContext* ctx) override;
  // The actions' elements in line order.
  std::string GetXmlText(CExtendedSelection* selection) override;

  // One search field, the step title.
  BOOL GetSearchText(int field, std::string& text, int variant = 0) const override;
  BOOL ReplaceSearchText(int field, const std::string& text) override;
  void GetSearchPos(CSearchPos& pos) override;
  void GetSearchEnd(int& field, int& character, int variant = 0) const override;

  BOOL HasContent() const override { return m_items.empty() ? FALSE : TRUE; }
  CStep* GetOwnerStep() const { return m_step; }
  int GetCount() const { return static_cast<int>(m_items.size()); }
  // Null outside 0 .. count - 1.
  CActItem* GetAt(int index) const;
  // Inserts at the index (appends past the end) and numbers the lines anew;
  // answers the action.
  CActItem* InsertItem(int index, std::unique_ptr<CActItem> item);

  // An empty list passes; the check of actions is not built yet (throws
  // CNotBuiltError).
  BOOL CheckSyntax(CCheckJob* job);

 private:
  CStep* m_step;
  std::vector<std::unique_ptr<CActItem>> m_items;
};

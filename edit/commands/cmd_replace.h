// The replace commands of the find and replace dialog: one found
// occurrence of a text replaced inside one searchable text of one model
// object (CCmdReplaceString), and every occurrence in a scope replaced as
// one entry of the undo history (CCmdReplaceAll).
#pragma once

#include <memory>
#include <set>
#include <string>

#include "edit/commands/cmd_list.h"
#include "edit/commands/tq_command.h"
#include "platform/base/types.h"

class CKop;
class CLObject;
class CModelDoc;
class CStep;
class ITqView;

// What the replace commands ask of their document beyond ICmdDocument:
// finishing the in-place edits of the views, updating views and observers,
// the recompile-needed flag and the main window's idle text. The editor's
// document implements it; a document without it has no views to finish or
// update, no recompile flag and no idle text.
class IReplaceDocument {
 public:
  virtual ~IReplaceDocument() = default;
  // Asks every chart view to finish its in-place text edit; false as soon
  // as one refuses.
  virtual bool FinishViewEdits(int flag) = 0;
  virtual void UpdateAllViewsAndObservers(int hint) = 0;
  virtual bool IsRecompileNeeded() = 0;
  virtual void SetRecompileNeeded(bool needed) = 0;
  // The idle text of the main window.
  virtual void SetIdleText(const std::string& text) = 0;
};

// The text with the part at position (in characters) replaced: when the
// part as long as `take` equals it (or, without matchCase, equals it in
// upper case) the result holds `put` in its place; otherwise the text
// comes back unchanged.
std::string ReplaceAtPosition(const std::string& text, int position, const std::string& take, const std::string& put,
                              int matchCase);

class CCmdReplaceString : public CTqCommand {
 public:
  // Takes field and position from the object's search cursor (the
  // position of a step comment counts behind its title).
  CCmdReplaceString(CModelDoc* doc, std::string searchText, std::string replaceText, CLObject* object,
                    int textVariant, int matchCase, int keepSearchPosition);

  using CTqCommand::Do;
  int Do(CCmdList* list) override;
  void Undo(CCmdList* list) override;
  void Redo(CCmdList* list) override;
  std::string GetName() override;
  int CanApplyToModel(CLObject*) override { return 1; }
  BOOL SetTargetModel(CLObject*) override { return TRUE; }
  CLObject* GetSelectObject() override { return m_object; }

  CLObject* GetObject() const { return m_object; }
  int GetField() const { return m_field; }
  int GetPosition() const { return m_position; }

 private:
  // Reads the field, replaces take by put and writes the result back;
  // false when the text cannot be read or a view keeps its edit.
  bool Apply(const std::string& take, const std::string& put, bool moveCursor, BOOL* taken);
  void CountChange(int delta);
  void Refresh();

  std::string m_search;
  std::string m_replace;
  std::string m_original;  // the text the first Do took out
  CLObject* m_object;  // not owned
  int m_field = 0;
  int m_position = 0;
  int m_variant;
  int m_matchCase;
  int m_keepPosition;
};

class CCmdReplaceAll : public CTqCommand {
 public:
  // Searches the scope at once (the view's document, from the view's
  // selection on) and prepares one replacement per occurrence; nothing
  // runs before Do.
  CCmdReplaceAll(CModelDoc* doc, ITqView* view, const std::string& searchText, const std::string& replaceText,
                 DWORD scope, int matchCase, int wholeWord, int textVariant);

  using CTqCommand::Do;
  int Do(CCmdList* list) override;
  void Undo(CCmdList* list) override;
  void Redo(CCmdList* list) override;
  std::string GetName() override;
  int CanApplyToModel(CLObject*) override { return 1; }
  BOOL SetTargetModel(CLObject*) override { return TRUE; }

  int GetCount() const { return m_count; }
  const CCmdList& GetMembers() const { return m_members; }

 private:
  void Refresh();

  CCmdList m_members;
  std::set<CKop*> m_conditions;  // touched, not owned
  std::set<CStep*> m_steps;      // touched, not owned
  int m_count = 0;
};

// What the dialog's "replace all" does with a document: the command made,
// executed with the document's current command list when it found
// something (so that one undo takes every replacement back) and deleted
// otherwise, and the message to raise: 7650 nothing found, 7653 one
// replacement, 7652 more (the count as its parameter).
struct CReplaceAllResult {
  int count = 0;
  UINT message = 0;
  std::string parameter;
};
inline constexpr UINT kMsgNothingFound = 7650;
inline constexpr UINT kMsgBackAtStart = 7651;
inline constexpr UINT kMsgReplacedMany = 7652;
inline constexpr UINT kMsgReplacedOne = 7653;
CReplaceAllResult RunReplaceAll(CModelDoc* doc, ITqView* view, const std::string& searchText,
                                const std::string& replaceText, DWORD scope, int matchCase, int wholeWord,
                                int textVariant);

// Text search and replace over the model objects of one document: the
// ordered list of objects, the walk from the object selected in the view
// in either direction with wrap-around, and the renaming of references to
// renumbered steps and transitions.
#pragma once

#include <string>
#include <vector>

#include "model/search_pos.h"
#include "platform/base/types.h"

class CLObject;
class CModelDoc;
struct CReferenceRename;
class ITqView;

// Scope flags: which objects a search looks at.
enum : DWORD {
  kScopeNodes = 0x1,               // steps and transitions
  kScopeBlockComment = 0x2,
  kScopeStepComments = 0x4,
  kScopeInterlocks = 0x8,
  kScopeSupervisions = 0x10,
  kScopeActions = 0x20,            // action lists and actions
  kScopeTransConditions = 0x40,
  kScopePermanent = 0x80,          // permanent conditions and calls
  kScopeSteps = 1u << 28,
  kScopeTransitions = 1u << 29,
  kScopeAll = 0xFFFF,
  kScopeReferences = 0xF8,         // conditions, actions, permanent instructions
};

// Answers of FindNext and FindNumber.
enum : int {
  kSearchFound = 0,
  kSearchNothing = 1,      // nothing in the whole scope
  kSearchBackAtStart = 2,  // back where the search started, after a match
  kSearchNoObject = 3,
  kSearchWrappedDown = 4,  // a down search went on at the first object in scope
  kSearchWrappedUp = 5,    // an up search went on at the last object in scope
};

// Finds the pattern in an object from its search cursor on (direction -1
// up, else down); the cursor stands on the match. FALSE when the object
// holds no further match. The pattern is compared in upper case unless
// matchCase is set.
BOOL FindTextInObject(CLObject& object, const std::string& pattern, BOOL matchCase, BOOL wholeWord, int direction,
                      int variant);

class CTextSearch {
 public:
  explicit CTextSearch(CModelDoc* doc);
  // For the scripted commands: no case, no whole words, upwards, symbolic
  // operands.
  CTextSearch(DWORD word, DWORD scope);

  void Reset();
  void SetScope(DWORD flags);
  DWORD GetScope() const { return m_scope; }
  void SetPattern(const std::string& pattern) { m_pattern = pattern; }
  const std::string& GetPattern() const { return m_pattern; }
  void SetMatchCase(BOOL on) { m_matchCase = on; }
  void SetWholeWord(BOOL on) { m_wholeWord = on; }
  // 1 down, -1 up, 0 down through all objects without stopping at the wrap
  // point.
  void SetDirection(int direction) { m_direction = direction; }
  void SetVariant(int variant) { m_variant = variant; }
  int GetMatchCount() const { return m_matches; }
  void ResetMatchCount() { m_matches = 0; }

  // Binds the view; its document's objects are listed again when the
  // document differs or changed. Without a view the list is emptied.
  void Attach(ITqView* view);
  void BuildObjectList();
  const std::vector<CLObject*>& GetObjects() const { return m_objects; }
  CLObject* GetActiveObject();
  CLObject* Start();
  // The search step: object holds the object searched last and gets the
  // object of the match.
  int FindNext(CLObject*& object);
  // A step or transition in scope with the number.
  int FindNumber(int number, CLObject*& object);
  // The prefix of references replaced in the texts of conditions, actions
  // and permanent instructions.
  BOOL RenameReferences(const std::string& oldPrefix, const std::string& newPrefix);
  // Several in one walk: each text gets them in the order given, as if each
  // had walked the texts in turn.
  BOOL RenameReferences(const std::vector<CReferenceRename>& renames);

  BOOL IsInScope(CLObject* object) const;

 private:
  CLObject* NextObject(bool stay);
  bool IsAtStart(CLObject* object) const;
  void SetStartFromSelection(CLObject* object);
  int IndexOf(const CLObject* object) const;
  bool FindText(CLObject& object);
  bool Down() const { return m_direction != -1; }

  DWORD m_word = 0;
  DWORD m_scope = kScopeAll;
  std::string m_pattern;
  LONG m_word4 = -1;
  BOOL m_matchCase = TRUE;
  BOOL m_wholeWord = TRUE;
  int m_direction = 0;
  ITqView* m_view = nullptr;
  CModelDoc* m_doc = nullptr;
  // The document whose objects the list holds (null: none listed yet): a
  // search made for a document lists its objects at its first Attach, even
  // when another search of that document took the outdated mark away.
  CModelDoc* m_listed = nullptr;
  int m_matches = 0;
  int m_variant = 0;
  int m_start = 0;
  int m_current = 0;
  std::vector<CLObject*> m_objects;  // not owned
  BOOL m_wrapped = FALSE;
  bool m_backAtStart = false;
  CLObject* m_firstInScope = nullptr;
  CLObject* m_lastInScope = nullptr;
  int m_startField = 0;
  int m_startChar = -1;
  int m_startLength = 0;
};

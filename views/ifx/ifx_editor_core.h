// The block-interface editor's content without its window: the rows it
// shows of a block interface (the five declaration sections with their
// variables), the selection, the line being typed, the edits the user makes
// through the interface object and the steps they leave for undo and redo.
// The editor's window draws the rows and feeds keys and clicks in; its
// dispatch object (ifx_editor_control.h) answers the container's calls.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/ifxeditor/ifxeditor.h"
#include "platform/com/com.h"
#include "views/ifx/ifx_steps.h"

// Texts of the editor in its language resource file (German built in).
constexpr UINT IDS_IFXED_SECTION_FIRST = 51080;  // 51080..51084: the five sections
constexpr UINT IDS_IFXED_INSERT = 51085;         // "Variable %s einfügen"
constexpr UINT IDS_IFXED_CHANGE = 51086;         // "Variable %s ändern"
constexpr UINT IDS_IFXED_DELETE = 51087;         // "Variable %s löschen"
constexpr UINT IDS_IFXED_PASTE = 51088;          // "Variablen einfügen"
constexpr UINT IDS_IFXED_BAD_LINE = 51089;       // "Name : Typ" expected
constexpr UINT IDS_IFXED_PROTECTED = 51090;      // the chart's own declaration
constexpr UINT IDS_IFXED_NO_INTERFACE = 51091;   // nothing to show
constexpr UINT IDS_IFXED_REFUSED = 51092;        // refused without a text

// Events the editor raises to its container.
constexpr DISPID IFXED_EVENT_CHANGED = 7;    // (long step, VT_ARRAY|VT_DISPATCH items)
constexpr DISPID IFXED_EVENT_ITEM = 10;      // (long step, item)
constexpr DISPID IFXED_EVENT_CONCERNS = 11;  // (long 0, item, long* answer)

struct CIfxRow {
  bool section = false;
  LONG sectionKind = 0;  // the kind of the section the row is in
  int level = 0;         // 0 section, 1 its variables, 2 their members, ...
  tk::com::ComPtr<IIfxItem> item;
  std::string text;  // "name : TYPE := initial // comment" or the section's title
};

class CIfxEditorCore {
 public:
  // Raises an event to the container: id, arguments in their natural order.
  using EventFn = std::function<void(DISPID, std::vector<tk::com::Variant>&)>;

  CIfxEditorCore();
  ~CIfxEditorCore();
  CIfxEditorCore(const CIfxEditorCore&) = delete;
  CIfxEditorCore& operator=(const CIfxEditorCore&) = delete;
  void SetEventSink(EventFn sink) { m_events = std::move(sink); }
  // The list the editor's steps go to (the document's); without one the
  // editor keeps its own.
  void SetStepList(CIfxStepList* steps);
  CIfxStepList* StepList() const { return m_steps.Get(); }

  // ---- object and resources
  // The block interface object (IIfxEditor behind an IDispatch); null drops it.
  HRESULT SetInterfaceObject(IDispatch* object);
  IDispatch* GetInterfaceObject() const;
  // The language resource file by its file name (no folder: it is looked
  // for where the program's resource files are). 0 when it was read, 1 when
  // the built-in texts stay.
  LONG SetResourceLibrary(const std::string& fileName);
  std::string Text(UINT id, const char* fallback) const;

  // ---- rows and selection
  // Reads the rows again from the interface (the selection stays on its item).
  void Refresh();
  const std::vector<CIfxRow>& Rows() const { return m_rows; }
  int Selection() const { return m_selection; }
  void Select(int row);
  // Selects the variables of the sections named (case ignored): the first
  // row found becomes the selection, the others are marked with it until
  // the selection moves. Answers how many rows were found.
  int SelectNames(const std::vector<std::string>& names);
  // The row is one of the named rows besides the selection.
  bool IsMarked(int row) const;
  int TopRow() const { return m_top; }
  void SetTopRow(int row);

  // ---- the line being typed: a new variable after the selection or the
  // selected variable's declaration
  bool IsEditing() const { return m_edit.has_value(); }
  // Starts typing; false when nothing can be typed at the selection.
  bool BeginInsert();
  bool BeginChange();
  const std::string& EditText() const;
  int EditRow() const;  // the row the line stands in (a new line: after it)
  bool EditIsNew() const;
  void Type(const std::string& text);
  void Backspace();
  void CancelEdit() { m_edit.reset(); }
  // Makes the typed line a declaration: S_OK done (one step), S_FALSE
  // refused (Message() says why; the line stays open), E_FAIL without a line.
  HRESULT CommitEdit();
  // The sinks took the last line in their own way (the sequencer's own
  // parameter of its name is created later): the rows are to be read
  // again once that is done. Asking clears it.
  bool TakeRefreshWanted() { return std::exchange(m_refreshWanted, false); }
  const std::string& Message() const { return m_message; }

  // ---- commands
  bool CanInsert() const;  // a section or a variable selected, an interface shown
  bool CanDelete() const;
  bool CanCopy() const;
  bool CanPaste() const;
  LONG Delete();
  LONG Copy();
  LONG Cut();
  LONG Paste();

  // ---- steps (through the step list): 0 done, 1 for an unknown step or
  // when the interface could not take it back
  LONG Undo(LONG step);
  LONG Redo(LONG step);
  std::string StepText(LONG step) const;

  // ---- state kept in the window's layout: the selected row and the top row
  std::vector<uint8_t> GetState() const;
  // False (nothing changed) for a state this editor did not write.
  bool SetState(const std::vector<uint8_t>& state);

  bool ReplaceMode() const { return m_replaceMode; }
  void SetReplaceMode(bool replace) { m_replaceMode = replace; }

  // Parses "name : TYPE" (blanks around the colon optional); false for
  // anything else.
  static bool ParseDeclaration(const std::string& line, std::string* name, std::string* type);

 private:
  struct Edit {
    bool isNew = false;
    int row = 0;
    std::string text;
  };
  IIfxEditor* Editor() const { return m_editor.Get(); }
  std::string Declaration() const;
  // Records a step from `before` to now, tells the interface (its command
  // event carries the step) and raises event 7 with `items`.
  LONG Record(const std::string& before, std::string text, const std::vector<IIfxItem*>& items);
  LONG Apply(const std::string& text);
  // A step of the list was undone or redone.
  void StepApplied(LONG step);
  bool Concerns(IIfxItem* item);
  // The parent and position a new variable after the selection goes to.
  bool InsertPlace(tk::com::ComPtr<IIfxItem>& parent, LONG* position) const;
  std::string Refusal(const char* fallbackWhat);
  // The last edit was answered with work of the sinks in its place (or the
  // user cancelled it): no refusal.
  bool ReplacedBySink();
  void RaiseChanged(LONG step, const std::vector<IIfxItem*>& items);
  void TellAccessChanged(IIfxItem* item);
  std::string Format(UINT id, const char* fallback, const std::string& arg) const;

  tk::com::ComPtr<IIfxEditor> m_editor;
  std::map<UINT, std::string> m_texts;
  std::vector<CIfxRow> m_rows;
  int m_selection = -1;
  std::vector<tk::com::ComPtr<IIfxItem>> m_marked;
  int m_top = 0;
  std::optional<Edit> m_edit;
  std::string m_message;
  bool m_refreshWanted = false;
  tk::com::ComPtr<CIfxStepList> m_steps;
  bool m_replaceMode = false;
  EventFn m_events;
};

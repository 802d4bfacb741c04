// The modeless find and replace dialog: searches the texts of the block in
// the active block window (names, comments, actions, operands, permanent
// instructions), shows each match in the chart view, replaces the current
// match or all of them through undoable commands and reports the end of a
// search through the host's message service. Its options and texts are
// process-wide and outlive the dialog; the scripted command interface uses
// a window-less instance of the same class.
#pragma once

#include <functional>
#include <string>

#include "model/text_search.h"
#include "views/frames/non_modal_dlg.h"

class CLObject;
class CMainFrame;
class CTqView;
class IFrameDocument;

// The search options shared by every instance for the program's lifetime.
struct CFindOptions {
  int directionIndex = 2;  // 0 forward, 1 backward, 2 the whole chart
  int allKinds = 1;
  // Block comment, step comments, interlocks, supervisions, actions,
  // transition conditions, permanent instructions.
  int kinds[7] = {1, 1, 1, 1, 1, 1, 1};
  int matchCase = 0;
  int wholeWords = 0;
  std::string findText;
  std::string replaceText;

  // Scope flags of the text search: the steps and transitions always, the
  // kinds checked, everything with allKinds.
  DWORD Scope() const;
  // 1 forward, -1 backward, 0 the whole chart.
  int Direction() const;
};
CFindOptions& FindOptions();

class CFindReplace : public CNonModalDlg {
 public:
  static constexpr UINT kTemplate = 139;
  // Controls of the template.
  static constexpr int kFindText = 1051, kReplaceText = 1065, kFindNext = 1062, kReplace = 1063,
                       kReplaceAll = 1064, kToggle = 1122, kCompactMark = 1123, kDirectionFirst = 1054,
                       kDirectionSecond = 1011, kDirectionThird = 1055, kAllKinds = 1144, kMatchCase = 1053,
                       kWholeWords = 1052;
  static constexpr int kKindBoxes[7] = {1056, 1057, 1058, 1059, 1060, 1061, 1125};
  // The option part below the compact mark (1124: the direction group's
  // title).
  static constexpr int kOptionControls[] = {1124, 1054, 1011, 1055, 1053, 1052, 1144,
                                            1056, 1057, 1058, 1059, 1060, 1061, 1125};
  // Captions of the toggle: the options are hidden (shown).
  static constexpr UINT kShowOptionsText = 32798, kHideOptionsText = 32784;
  // The command whose text titles the host's messages.
  static constexpr UINT kTitleCommand = 57636;
  static constexpr LONG kQuestionEnd = 7625, kQuestionBegin = 7626;

  // mode 0: the dialog; 1: window-less for the scripted commands (no control
  // is ever touched).
  explicit CFindReplace(CMainFrame& main, int mode = 0);
  ~CFindReplace() override;

  BOOL Create(CWnd* parent);
  void SetFindText(const std::string& text);
  // The block window with `view` became active (null: look it up).
  void OnViewActivated(CTqView* view);
  // A chart view is about to go: nothing of the search may point at it or
  // into its document afterwards.
  void OnViewGone(CTqView* view);

  void FindScripted();
  void ReplaceAllScripted();

  void OnFindNext();
  void OnReplace();
  void OnReplaceAll();
  void OnToggleOptions();
  void ApplyOptions();

  // Called by Escape or the close box: the owner releases the dialog (not
  // from inside this call).
  std::function<void()> onRelease;

  BOOL OnInitDialog() override;
  void OnCancel() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  // For the tests.
  bool IsCompact() const { return m_compact != 0; }
  CLObject* Cursor() const { return m_cursor; }
  CTqView* BoundView() const { return m_boundView; }
  bool ReplaceEnabled() const { return m_replaceEnabled != 0; }
  bool ReplaceAllEnabled() const { return m_replaceAllEnabled != 0; }
  const CTextSearch& Search() const { return m_search; }

 private:
  CTqView* ActiveChartView();
  IFrameDocument* DocumentOf(CTqView* view) const;
  bool ReadOnly(CTqView* view) const;
  void ReadControls();
  void WriteControls();
  void EnableButtons();
  void Collapse(bool compact);
  bool PrepareSearch(bool replace);
  CLObject* SyncWithView();
  int SearchStep();
  void DoFind(bool replace);
  void ShowHit(bool activate);
  void Replace(bool all);
  bool EndViewEdit(CTqView* view);
  // The dialog's control with the focus (the find text when none has it).
  int FocusedControl() const;

  CMainFrame& m_main;
  int m_direction = 0;
  int m_replaced = 0;
  int m_compact = 0;
  CRect m_compactRect;
  CRect m_fullRect;
  CTextSearch m_search;
  CTqView* m_lastView = nullptr;
  CLObject* m_cursor = nullptr;
  CTqView* m_boundView = nullptr;
  int m_restart = 0;
  int m_findEnabled = 0, m_replaceEnabled = 0, m_replaceAllEnabled = 0;
  int m_replacedAll = 0;
  BYTE m_replaceFieldEnabled = 0;
  std::string m_initialFindText;
  int m_mode = 0;
  bool m_reading = false;  // controls being filled: their changes are ours
  int m_focus = 0;         // the control that had the focus when a command began
};

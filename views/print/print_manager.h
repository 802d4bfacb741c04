// The print manager of a document: which views a print job prints and in
// which order (one view letter per view kind), the print zoom of each, the
// page numbers that run on over all views of a job, the preview's way from
// one view to the next, the steps the step detail view prints, and the
// print description that the documentation host hands to the print verb.
#pragma once

#include <array>
#include <set>
#include <string>
#include <vector>

#include "host/printlayout/print_layout.h"
#include "platform/base/print_description.h"

// What the print manager reads and writes of the editor's printer settings
// ("Settings\Printer"); the program hands the application's settings in.
class IPrinterSettings {
 public:
  // The switches a print description sets.
  enum Switch : int {
    kBlockComment,  // overview and chain view (both block-comment settings)
    kOperandList,
    kPermOperandList,
    kStepComment,
    kCrossReferences,
    kSymbols,
    kChainPageBreak,
    kStepSelection,
    kNotation,  // 1 LAD, 2 FBD
  };
  // The print zoom of a view group: 0 fit page, -1 fit width, n percent.
  enum Zoom : int { kOverviewZoom, kDetailZoom, kPermanentZoom };

  virtual ~IPrinterSettings() = default;
  // The seven letters: S, O or 0, then D, P, L, B, C, I or 0.
  virtual std::string GetLetters() const = 0;
  virtual void SetLetters(const std::string& letters) = 0;
  virtual int GetSwitch(Switch which) const = 0;
  virtual void SetSwitch(Switch which, int value) = 0;
  virtual int GetZoom(Zoom which) const = 0;
  virtual void SetZoom(Zoom which, int value) = 0;
  virtual std::string GetStepRange() const = 0;
  virtual void SetStepRange(const std::string& text) = 0;
  // The page orientation setting of the view a letter names (non-zero:
  // landscape).
  virtual int GetOrientation(char letter) const = 0;
};

class CPrintManager {
 public:
  static constexpr int kOffsetStackSize = 8;
  // The fitting zoom without a view or device.
  static constexpr int kDefaultZoom = 100;

  explicit CPrintManager(IPrinterSettings& settings) : m_settings(&settings), m_layout(&m_ownLayout) {}
  virtual ~CPrintManager() = default;
  CPrintManager(const CPrintManager&) = delete;
  CPrintManager& operator=(const CPrintManager&) = delete;

  IPrinterSettings& GetPrinterSettings() const { return *m_settings; }
  // The document's print layout, whose page orientation the jobs set view
  // by view; without one the manager keeps a layout of its own.
  void SetPrintLayout(CPrintLayout& layout) { m_layout = &layout; }
  CPrintLayout& GetPrintLayout() const { return *m_layout; }

  // ---- page orientation
  // Sets the layout's page orientation (1 portrait, 2 landscape; below 1
  // counts as 1); the layout's answer, -1 when it refused the value.
  int SetLayoutAttribute(int value);
  // The layout's page orientation.
  int GetLayoutAttribute() const;
  // The orientation a view letter prints in: its setting applied to the
  // layout (2 for a non-zero setting, else 1); whether the layout then lays
  // its pages out across.
  bool ApplyOrientation(char letter);

  // ---- jobs
  // Abort flag, current view and page offset to 0.
  void ClearPageState();
  // Starts a job (print: 1 print, 0 preview) of the current view: print or
  // preview flag set, the abort flag and the page offset cleared, forward.
  void BeginJob(int print);
  // Starts a by-options job (print: 1 print, 0 preview) over the settings'
  // letters; the number of views it prints.
  int BeginByOptions(int print);
  // Print and preview flags back to 0, the offset stack emptied, the page
  // orientation the job found put back.
  void EndPrintRun();
  void ResetPageFlags() { m_print = m_preview = 0; }

  // Reads a print description into the printer settings. A text that is
  // not one (no "TKR_" prefix) is replaced by the default description in
  // the caller's string. Answers the number of view letters (a letter that
  // names no view counts and prints nothing), 0 when the description was
  // refused (unknown version, more than eight letters, too long, a zoom
  // below -1, a step selection by a step range that is invalid or outside
  // 1 to 999): then nothing changed and `error` says why.
  int ParsePrintDescription(std::string& description, int print, std::string* error = nullptr);
  // Stores the fields of a description read in the settings.
  void ApplyDescriptionSettings(const tk::PrintDescription& description);

  // ---- steps
  // Reads the settings' step range into the step selection; false (and an
  // empty selection) when the range is invalid.
  bool ParseStepSelection(std::string* error = nullptr);
  // 1 when the step number, as decimal text, is in the selection.
  int IsStepSelected(int number) const;
  const std::set<std::string>& GetStepSelection() const { return m_stepSelection; }

  // ---- letters and views
  // The letter of a view kind (1 to 8); "O" for any other.
  static char GetViewLetter(int viewKind);
  // The view kind of a letter; 0 for another character.
  static int GetViewKind(char letter);
  // The letters that are view letters ("0" and the rest skipped).
  static int CountViews(const std::string& letters);
  // 1 when a view letter follows (forward) or precedes the view's letter
  // in the settings' letters; a letter not found counts as standing before
  // the first.
  int HasAdjacentView(int viewKind, bool forward) const;
  // The letter of the view that the preview moves to; 0 when there is none.
  char AdjacentViewLetter(int viewKind, bool forward) const;
  void SetDirection(bool forward);
  bool IsForward() const { return m_direction == 1; }
  bool DirectionChanged() const { return m_directionChanged != 0; }

  // ---- pages
  // A view has finished printing or previewing with its last page number:
  // in a by-options job the page offset moves on (forward) or back
  // (backward); answers 1 then.
  int AdvancePage(int pages);
  // The page of a view's layout that the preview shows for its page
  // `current` (counted over the pages that print): `numbers` holds the
  // number of each page of the layout, 0 for an empty page that does not
  // print. The page skip remembers the distance from the last answer, so
  // that paging on finds the next page at once; a page not found (a layout
  // that numbers no page) is the current page within the layout's pages.
  int MapPrintPage(int current, const std::vector<int>& numbers);
  int GetPageSkip() const { return m_pageSkip; }
  void ResetPageSkip() { m_pageSkip = 0; }
  int GetPageOffset() const { return m_pageOffset < 0 ? -m_pageOffset : m_pageOffset; }
  int GetViewsToCome() const { return m_viewsToCome; }
  bool IsLastView() const { return m_lastView != 0; }
  bool IsPrinting() const { return m_print != 0; }
  bool IsPreviewing() const { return m_preview != 0; }
  bool IsByOptions() const { return m_byOptions; }
  // A job of the view the user printed from (BeginJob without the print
  // options): it prints as the view shows, in the document's notation.
  bool IsCurrentViewJob() const { return m_currentView; }
  void SetAbort() { m_abort = 1; }
  bool IsAborted() const { return m_abort != 0; }

  // ---- zoom
  // A zoom text that is neither of the two fit texts: the first "%" as a
  // blank, trailing blanks removed, its leading number; 100 for 0 or less.
  static int ZoomFromText(const std::string& text);
  // The zoom that fits a layout (logical units of 0.1 mm, margins included)
  // into an area (device pixels) of a device with its resolution (pixels
  // and millimetres across and down): the smaller of both axes, or the
  // width's alone.
  static int ComputeFitZoom(int width, int height, int availWidth, int availHeight, int pixelsX, int mmX,
                            int pixelsY, int mmY, bool widthOnly);
  // The print zoom setting of a view kind (-1, 0 or percent); fit width for
  // the operand table, 100 for the text views.
  int GetPrintZoom(int viewKind) const;

 private:
  IPrinterSettings* m_settings;
  CPrintLayout m_ownLayout;
  CPrintLayout* m_layout;
  int m_savedLayoutAttribute = 0;
  bool m_currentView = false;
  int m_pageSkip = 0;
  int m_viewsToCome = 0;
  int m_abort = 0;
  int m_lastView = 1;
  int m_pageOffset = 0;
  int m_direction = 1;
  int m_directionChanged = 0;
  std::array<int, kOffsetStackSize> m_offsetStack{};
  int m_offsetIndex = 0;
  int m_print = 0;
  int m_preview = 0;
  bool m_byOptions = false;
  std::set<std::string> m_stepSelection;
};

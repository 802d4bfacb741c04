/*
 * Gives the print manager access to the application's printer settings and prints a block's views
 * into a PDF file. The adapter holds a reference to the caller's settings and no copy, so whatever
 * is written through it is still there after the print. A print settles the view letters first,
 * from the description or from the stored settings, then collects document, drawing settings,
 * conditions and text in one source and hands that to the PDF printer. Afterwards the on-screen
 * view is updated, because the print borrows its condition controls.
 */
#include "app/tkeditor/editor_print.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "app/doc/tq_doc.h"
#include "app/tkeditor/frame_document.h"
#include "platform/base/file_io.h"
#include "views/chart/tq_view.h"
#include "views/print/print_job.h"
#include "views/text/text_source.h"

// Returns a reference into the shared settings, so the getter and the setter use one mapping. It
// can be const because only the referenced object changes. Notation leaves the switch and is
// returned at the end, which gives every path a result.
LONG& CEditorPrinterSettings::Value(Switch which) const {
  switch (which) {
    case kBlockComment:
      return m_settings.m_blockComment;
    case kOperandList:
      return m_settings.m_operandList;
    case kPermOperandList:
      return m_settings.m_permOperandList;
    case kStepComment:
      return m_settings.m_stepComment;
    case kCrossReferences:
      return m_settings.m_crossReferences;
    case kSymbols:
      return m_settings.m_symbols;
    case kChainPageBreak:
      return m_settings.m_chainPageBreak;
    case kStepSelection:
      return m_settings.m_stepSelection;
    case kNotation:
      break;
  }
  return m_settings.m_notation;
}

int CEditorPrinterSettings::GetSwitch(Switch which) const { return static_cast<int>(Value(which)); }

void CEditorPrinterSettings::SetSwitch(Switch which, int value) {
  Value(which) = value;
  // The chain view's block comment follows the overview's.
  if (which == kBlockComment) m_settings.m_chainBlockComment = value;
}

int CEditorPrinterSettings::GetZoom(Zoom which) const {
  switch (which) {
    case kOverviewZoom:
      return static_cast<int>(m_settings.m_overviewZoom);
    case kDetailZoom:
      return static_cast<int>(m_settings.m_detailZoom);
    case kPermanentZoom:
      break;
  }
  return static_cast<int>(m_settings.m_permanentZoom);
}

void CEditorPrinterSettings::SetZoom(Zoom which, int value) {
  // Through the zoom texts, as the option page stores them.
  const std::string text = ZoomValueText(value);
  switch (which) {
    case kOverviewZoom:
      m_settings.SetOverviewZoomText(text);
      return;
    case kDetailZoom:
      m_settings.SetDetailZoomText(text);
      return;
    case kPermanentZoom:
      m_settings.SetPermanentZoomText(text);
      return;
  }
}

int CEditorPrinterSettings::GetOrientation(char letter) const { return static_cast<int>(Orientation(letter)); }

// 'O' and 'S' share one setting, so setting the orientation for either letter changes both. A
// letter without a case of its own lands on the interface setting.
LONG& CEditorPrinterSettings::Orientation(char letter) const {
  switch (letter) {
    case 'O':
    case 'S':
      return m_settings.m_orientChain;
    case 'D':
      return m_settings.m_orientDetail;
    case 'P':
      return m_settings.m_orientPermanent;
    case 'L':
      return m_settings.m_orientOperands;
    case 'B':
      return m_settings.m_orientProperties;
    case 'C':
      return m_settings.m_orientCompiler;
    default:
      return m_settings.m_orientInterface;
  }
}

namespace {
// The document's condition languages.
constexpr LONG kDocFbd = 1;
constexpr LONG kDocLad = 2;
}  // namespace

// The two numberings run crosswise: language 1 (FBD) is notation 2, and language 2 (LAD) is
// notation 1. Any language other than 1 reads as LAD.
int DocumentNotation(CTqDoc& doc) { return doc.GetConditionLanguage() == kDocFbd ? 2 : 1; }

void SetDocumentNotation(CTqDoc& doc, int notation) {
  // The document takes the conditions made so far along.
  doc.SetConditionLanguage(static_cast<int>(notation == 1 ? kDocLad : kDocFbd));
}

bool PrintDescriptionToPdf(CTqDoc& doc, CTqView& view, CPrinterSettings& settings, std::string& description,
                           const std::string& blockName, const std::string& path, std::string& error,
                           int* pages) {
  CEditorPrinterSettings printer(settings);
  CPrintManager manager(printer);
  std::string letters;
  if (description.empty()) {
    // The views of the printer settings.
    manager.BeginByOptions(1);
    letters = printer.GetLetters();
  } else {
    if (manager.ParsePrintDescription(description, 1, &error) == 0) {
      if (error.empty()) error = "The print description names no view.";
      return false;
    }
    tk::PrintDescription read;
    // Read only after the manager has parsed the text, since parsing may replace it with the
    // default description; the letters must come from the text as it stands now.
    tk::ReadPrintDescription(description, read);
    letters = read.letters;
  }
  CGrDrawInfo* info = view.Core().GetDrawInfo();
  if (info == nullptr) {
    error = "The block window's chart view has no drawing settings.";
    return false;
  }
  CPrintSource source;
  source.doc = &doc;
  source.info = info;
  source.conditions = view.Core().GetLayoutFigures().GetConditions();
  source.blockName = blockName;
  // The source keeps only a raw pointer to this object, so it has to live until the print has
  // returned.
  const std::unique_ptr<ITextViewSource> text = MakeDocumentTextSource(doc);
  source.text = text.get();
  source.getNotation = [&doc] { return DocumentNotation(doc); };
  source.setNotation = [&doc](int notation) { SetDocumentNotation(doc, notation); };
  // The printed view is the user's only, as the project is.
  const std::string folder = std::filesystem::path(path).parent_path().string();
  if (!tk::MakePrivateFolders(folder, &error)) return false;
  struct stat st {};
  // Only a folder owned by the effective user is changed, and only if group or others have some
  // access: 0755 has 055 set there and becomes 0700.
  if (::stat(folder.c_str(), &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 077) != 0)
    ::chmod(folder.c_str(), st.st_mode & 0700);
  std::vector<CPrintJobPages::CPageRecord> printedPages;
  // The result is kept instead of returned at once, so that the view gets its controls back after
  // a failed print too.
  const bool printed = PrintDocumentToPdf(manager, source, letters, path, &printedPages, &error);
  if (pages != nullptr) *pages = printed ? static_cast<int>(printedPages.size()) : 0;
  // The printed figures shared the view's condition controls: the view
  // lays its figures out again, and they take their controls back.
  view.OnUpdate(nullptr, kHintModelChanged, nullptr);
  return printed;
}

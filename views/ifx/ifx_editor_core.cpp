/*
 * Turns a block interface, reached through COM, into a flat list of rows and carries out the
 * user's edits on it. Refresh reads the interface into rows; the selection, the marks and the
 * typed line refer to those rows or their items. An edit reads the declaration text first, calls
 * the interface, refreshes the rows and then has Record store the old and new texts as one step
 * and tell the container. Undo and redo go to the step list, which calls back into StepApplied.
 * The old text must be taken before the change, or the step could not lead back to it.
 */
#include "views/ifx/ifx_editor_core.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "platform/com/safearray.h"
#include "platform/resources/language_resources.h"

using tk::com::Bstr;
using tk::com::ComPtr;
using tk::com::Variant;

namespace {

// The order counts: the index of a kind here also picks its title in kSectionTitles and its text
// id after IDS_IFXED_SECTION_FIRST.
constexpr LONG kSectionKinds[] = {IFX_KIND_INPUT, IFX_KIND_OUTPUT, IFX_KIND_INOUT, IFX_KIND_STATIC,
                                  IFX_KIND_TEMP};
constexpr const char* kSectionTitles[] = {"Eingangsparameter (VAR_INPUT)", "Ausgangsparameter (VAR_OUTPUT)",
                                          "Durchgangsparameter (VAR_IN_OUT)", "Statische Variablen (VAR)",
                                          "Temporäre Variablen (VAR_TEMP)"};
// Leads the bytes written by GetState; SetState refuses a state that does not begin with them.
constexpr uint8_t kStateMagic[] = {'I', 'F', 'X', 1};

// One text shared by the editors of this process, so a variable copied in one can be pasted in
// another. The string is deliberately not destroyed, which keeps the reference valid during
// program exit. It holds "Name : Type" as Copy writes it and Paste parses it.
std::string& Clipboard() {
  static std::string& text = *new std::string;
  return text;
}

// Takes a snapshot that holds its own references, so callers can change the interface while
// walking it. A null item or a failed call gives an empty list. Elements without IIfxItem are left
// out, so an index in the result need not be the index in the collection.
std::vector<ComPtr<IIfxItem>> Children(IIfxItem* item) {
  std::vector<ComPtr<IIfxItem>> out;
  ComPtr<IDispatch> c;
  if (!item || FAILED(item->ChildCollection(1, &c)) || !c) return out;
  const tk::ifx::IfxDispatch collection(c.Get());
  const LONG count = collection.GetCount();
  for (LONG i = 0; i < count; ++i) {
    const ComPtr<IDispatch> element = collection.GetItemByIndex(i);
    ComPtr<IIfxItem> child;
    if (element && SUCCEEDED(element->QueryInterface(IIfxItem::iid, reinterpret_cast<void**>(&child))))
      out.push_back(child);
  }
  return out;
}

LONG KindOf(IIfxItem* item) {
  LONG kind = 0;
  if (item) item->get_Kind(&kind);
  return kind;
}

std::string NameOf(IIfxItem* item) {
  Bstr b;
  if (item) item->get_Name(&b);
  return b.ToUtf8();
}

std::string TypeOf(IIfxItem* item) {
  Bstr b;
  if (item) item->get_TypeText(&b);
  return b.ToUtf8();
}

// Needs a non-null item. Parts that are absent leave no trace: name "Level", type "INT", no
// initial value and the comment "mm" give "Level : INT  // mm".
std::string RowText(IIfxItem* item) {
  std::string text = NameOf(item) + " : " + TypeOf(item);
  Variant initial;
  if (SUCCEEDED(item->get_InitialValue(&initial)) && initial.vt != VT_EMPTY)
    text += " := " + initial.ToUtf8();
  Bstr comment;
  if (SUCCEEDED(item->get_Comment(&comment)) && !comment.ToUtf8().empty()) text += "  // " + comment.ToUtf8();
  return text;
}

// Goes depth first, so the members of a variable stand directly below it, one level deeper. Each
// row keeps the kind of its section, however deep it lies.
void AddRows(std::vector<CIfxRow>& rows, IIfxItem* parent, LONG section, int level) {
  for (auto& child : Children(parent)) {
    rows.push_back({false, section, level, child, RowText(child.Get())});
    AddRows(rows, child.Get(), section, level + 1);
  }
}

// Removes blanks and tabs only. For " INT " the first kept index is 1 and the last 3, so 3 - 1 + 1
// = 3 characters remain; text of nothing but blanks gives an empty string.
std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// Bytes from 0x80 up belong to multi-byte UTF-8 characters, so a name with an umlaut passes. The
// parameter is unsigned because isalnum is undefined for negative values.
bool IsNameChar(unsigned char c) { return std::isalnum(c) || c == '_' || c >= 0x80; }

// The variant only borrows the pointer: the target must live until the receiver has written its
// answer.
Variant ByRefLong(LONG* target) {
  Variant v;
  v.vt = VT_BYREF | VT_I4;
  v.plVal = target;
  return v;
}

}  // namespace

// Passing null creates a private step list, so edits can be recorded before a document supplies
// its own.
CIfxEditorCore::CIfxEditorCore() { SetStepList(nullptr); }

// The listener captures this, and the counted list may outlive the editor, so it has to be taken
// out here.
CIfxEditorCore::~CIfxEditorCore() {
  if (m_steps) m_steps->RemoveListener(this);
}

// The old list is left first; otherwise its undo would still reach this editor after the change.
void CIfxEditorCore::SetStepList(CIfxStepList* steps) {
  if (m_steps) m_steps->RemoveListener(this);
  m_steps = steps ? tk::com::ComPtr<CIfxStepList>(steps) : tk::com::MakeComObject<CIfxStepList>();
  if (m_steps) m_steps->AddListener(this, [this](LONG step) { StepApplied(step); });
}

// ---- object and resources ------------------------------------------------------------

HRESULT CIfxEditorCore::SetInterfaceObject(IDispatch* object) {
  ComPtr<IIfxEditor> editor;
  // A null object passes and clears the editor below. An object of another kind is refused before
  // anything is changed, so the interface shown so far stays.
  if (object && FAILED(object->QueryInterface(IIfxEditor::iid, reinterpret_cast<void**>(&editor))))
    return E_INVALIDARG;
  m_editor = editor;
  m_edit.reset();
  // Reset before Refresh, which would otherwise carry the old row number over to the new
  // interface.
  m_selection = -1;
  m_top = 0;
  Refresh();
  return S_OK;
}

IDispatch* CIfxEditorCore::GetInterfaceObject() const { return m_editor.Get(); }

LONG CIfxEditorCore::SetResourceLibrary(const std::string& fileName) {
  // A plain file name of the pattern "tkres<letter>.<ext>"; a folder in it
  // would let the caller read any file.
  namespace res = tk::resources;
  // The length check also guards the access to index 5, the letter that follows "tkres".
  if (fileName.find_first_of("/\\") != std::string::npos || fileName.size() < 7) return 1;
  const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(fileName[5])));
  if (!res::IsLanguageLetter(letter)) return 1;
  std::string lower = fileName;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  // The whole name has to match the one built from its letter, so a right letter in an otherwise
  // different name is refused.
  if (lower != res::ResourceFileName(letter)) return 1;
  for (const std::string& dir : res::DefaultResourceDirectories()) {
    const std::string path = (std::filesystem::path(dir) / lower).string();
    std::error_code ec;
    // With the error code a folder that cannot be examined is skipped instead of raising an
    // exception.
    if (!std::filesystem::is_regular_file(path, ec)) continue;
    // The first file that can be read wins. One that exists but cannot be read lets the search go
    // on in the next folder.
    if (auto table = res::ReadResourceFile(path, letter)) {
      m_texts = std::move(*table);
      // Section titles are copied into the rows, so they change language only when the rows are
      // built again.
      Refresh();
      return 0;
    }
  }
  return 1;
}

std::string CIfxEditorCore::Text(UINT id, const char* fallback) const {
  const auto it = m_texts.find(id);
  return it != m_texts.end() ? it->second : std::string(fallback);
}

// Replaces just the first "%s" and does not treat the text as a printf format, so other percent
// signs stay as they are. "Variable %s ändern" with "Start" gives "Variable Start ändern"; a text
// without the mark comes back unchanged.
std::string CIfxEditorCore::Format(UINT id, const char* fallback, const std::string& arg) const {
  std::string text = Text(id, fallback);
  if (const auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, arg);
  return text;
}

// ---- rows ------------------------------------------------------------------------------

int CIfxEditorCore::SelectNames(const std::vector<std::string>& names) {
  auto upper = [](std::string t) {
    std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return std::toupper(c); });
    return t;
  };
  // A local name as the chart writes it ("#Start", "#\"Start\"") names the
  // variable itself.
  std::vector<std::string> wanted;
  for (std::string n : names) {
    // The "#" goes first because the quotes lie inside it: #"Start" becomes "Start" in quotes and
    // then the bare name.
    if (!n.empty() && n.front() == '#') n.erase(0, 1);
    if (n.size() >= 2 && n.front() == '"' && n.back() == '"') n = n.substr(1, n.size() - 2);
    wanted.push_back(upper(n));
  }
  std::vector<int> found;
  for (std::size_t i = 0; i < m_rows.size(); ++i) {
    // Only section rows are passed over, so members of a structured variable are found by their
    // own name too.
    if (m_rows[i].section) continue;
    const std::string name = upper(NameOf(m_rows[i].item.Get()));
    if (std::find(wanted.begin(), wanted.end(), name) != wanted.end()) found.push_back(static_cast<int>(i));
  }
  // Without a match the selection, the marks and a line being typed stay as they were.
  if (found.empty()) return 0;
  m_edit.reset();
  // Select clears the marks, so it has to run before the other rows are added. Found rows 4, 7 and
  // 9 give selection 4, marks on the items of 7 and 9, and the answer 3.
  Select(found.front());
  for (std::size_t k = 1; k < found.size(); ++k)
    m_marked.push_back(m_rows[static_cast<std::size_t>(found[k])].item);
  return static_cast<int>(found.size());
}

// Compares items, not row numbers, so a mark stays with its variable when rows are inserted above
// it, provided the interface hands out the same object again.
bool CIfxEditorCore::IsMarked(int row) const {
  if (row < 0 || row >= static_cast<int>(m_rows.size())) return false;
  const IIfxItem* item = m_rows[static_cast<std::size_t>(row)].item.Get();
  return std::any_of(m_marked.begin(), m_marked.end(), [item](const auto& m) { return m.Get() == item; });
}

// Builds the new rows completely before replacing the old ones, then looks for the selected item
// among them by pointer. Without an editor or a root the list ends up empty and the selection is
// -1.
void CIfxEditorCore::Refresh() {
  IIfxItem* selected = m_selection >= 0 && m_selection < static_cast<int>(m_rows.size())
                           ? m_rows[static_cast<std::size_t>(m_selection)].item.Get()
                           : nullptr;
  // Holds a reference of its own, because replacing m_rows may release the last other one and the
  // pointer is still compared afterwards.
  ComPtr<IIfxItem> keep(selected);
  std::vector<CIfxRow> rows;
  ComPtr<IIfxItem> root;
  if (m_editor) m_editor->get_RootItem(&root);
  if (root) {
    for (auto& section : Children(root.Get())) {
      const LONG kind = KindOf(section.Get());
      const auto* at = std::find(std::begin(kSectionKinds), std::end(kSectionKinds), kind);
      // Children of the root whose kind is not in the table get no rows.
      if (at == std::end(kSectionKinds)) continue;
      // IFX_KIND_OUTPUT has index 1, for example, and so takes text id 51081 or, without a
      // resource text, the second built-in title.
      const auto index = static_cast<std::size_t>(at - std::begin(kSectionKinds));
      rows.push_back({true, kind, 0, section,
                      Text(IDS_IFXED_SECTION_FIRST + static_cast<UINT>(index), kSectionTitles[index])});
      AddRows(rows, section.Get(), kind, 1);
    }
  }
  m_rows = std::move(rows);
  int found = -1;
  for (std::size_t i = 0; keep && i < m_rows.size(); ++i)
    if (m_rows[i].item.Get() == keep.Get()) found = static_cast<int>(i);
  // The selected item is gone, so the selection stays at its height in the list: row 6 with five
  // rows left becomes min(6, 4) = 4. An empty list gives -1.
  if (found < 0 && m_selection >= 0) found = std::min(m_selection, static_cast<int>(m_rows.size()) - 1);
  m_selection = found;
  // The inner max keeps the upper bound at 0 for an empty list, since clamp needs bounds in order.
  m_top = std::clamp(m_top, 0, std::max(0, static_cast<int>(m_rows.size()) - 1));
}

// Out-of-range rows are pulled to the nearest end, so key handling can pass one row too few or too
// many. Moving the selection also ends the marks set by SelectNames.
void CIfxEditorCore::Select(int row) {
  m_marked.clear();
  if (m_rows.empty()) {
    m_selection = -1;
    return;
  }
  m_selection = std::clamp(row, 0, static_cast<int>(m_rows.size()) - 1);
}

void CIfxEditorCore::SetTopRow(int row) {
  m_top = std::clamp(row, 0, std::max(0, static_cast<int>(m_rows.size()) - 1));
}

// ---- typing ------------------------------------------------------------------------------

bool CIfxEditorCore::BeginInsert() {
  if (!CanInsert()) return false;
  // The line remembers the selected row, while the place in the interface is worked out by
  // InsertPlace at commit.
  m_edit = Edit{true, m_selection, {}};
  m_message.clear();
  return true;
}

bool CIfxEditorCore::BeginChange() {
  if (!m_editor || m_selection < 0 || m_rows[static_cast<std::size_t>(m_selection)].section) return false;
  const CIfxRow& row = m_rows[static_cast<std::size_t>(m_selection)];
  // The initial value and the comment are left out of the typed text, because CommitEdit passes on
  // only a name and a type.
  m_edit = Edit{false, m_selection, NameOf(row.item.Get()) + " : " + TypeOf(row.item.Get())};
  m_message.clear();
  return true;
}

// Returns a reference, so the case without a line needs an empty string that outlives the call.
const std::string& CIfxEditorCore::EditText() const {
  static const std::string& none = *new std::string;
  return m_edit ? m_edit->text : none;
}
int CIfxEditorCore::EditRow() const { return m_edit ? m_edit->row : -1; }
bool CIfxEditorCore::EditIsNew() const { return m_edit && m_edit->isNew; }

void CIfxEditorCore::Type(const std::string& text) {
  if (m_edit) m_edit->text += text;
}

void CIfxEditorCore::Backspace() {
  if (!m_edit || m_edit->text.empty()) return;
  // One character of UTF-8.
  std::size_t n = m_edit->text.size() - 1;
  while (n > 0 && (static_cast<unsigned char>(m_edit->text[n]) & 0xC0) == 0x80) --n;
  m_edit->text.erase(n);
}

// Splits at the first colon and writes the outputs only on success. " Start : BOOL " gives "Start"
// and "BOOL"; "A : INT := 5" is refused, because ":" and "=" are not allowed in the type part.
bool CIfxEditorCore::ParseDeclaration(const std::string& line, std::string* name, std::string* type) {
  const auto colon = line.find(':');
  if (colon == std::string::npos) return false;
  const std::string n = Trim(line.substr(0, colon));
  const std::string t = Trim(line.substr(colon + 1));
  if (n.empty() || t.empty()) return false;
  if (std::isdigit(static_cast<unsigned char>(n[0]))) return false;
  if (!std::all_of(n.begin(), n.end(), [](unsigned char c) { return IsNameChar(c); })) return false;
  if (!std::all_of(t.begin(), t.end(),
                   [](unsigned char c) { return IsNameChar(c) || c == ' ' || c == '.' || c == '"'; }))
    return false;
  *name = n;
  *type = t;
  return true;
}

// Reads the interface's last refusal, so it has to be asked directly after the refused call. The
// built-in wording is used only when the interface gives no text.
std::string CIfxEditorCore::Refusal(const char* fallbackWhat) {
  Bstr text;
  LONG result = 0;
  if (m_editor) m_editor->get_LastRefusal(&text, &result);
  std::string why = text.ToUtf8();
  if (why.empty()) why = Format(IDS_IFXED_REFUSED, "Der Schnittstelleneditor lehnt das ab: %s", fallbackWhat);
  return why;
}

bool CIfxEditorCore::ReplacedBySink() {
  // The sinks' answer for a change they do in their own way.
  constexpr LONG kReplaced = -3;
  // Preset to 0 so that an interface that leaves the value alone does not count as a replacement.
  LONG result = 0;
  return m_editor && SUCCEEDED(m_editor->get_LastRefusal(nullptr, &result)) && result == kReplaced;
}

// A new line goes through UserInsert, a changed one through UserRename and UserSetType. On S_FALSE
// the line stays open with its text, so the user can correct it; it is closed only once the edit
// is settled.
HRESULT CIfxEditorCore::CommitEdit() {
  if (!m_edit || !m_editor) return E_FAIL;
  std::string name, type;
  if (!ParseDeclaration(m_edit->text, &name, &type)) {
    m_message = Text(IDS_IFXED_BAD_LINE, "Erwartet wird \"Name : Typ\".");
    return S_FALSE;
  }
  // Has to be read before the first change, as it becomes the undo side of the step.
  const std::string before = Declaration();
  const bool isNew = m_edit->isNew;
  if (isNew) {
    ComPtr<IIfxItem> parent;
    LONG position = -1;
    if (!InsertPlace(parent, &position)) return E_FAIL;
    ComPtr<IIfxItem> item;
    const HRESULT hr = m_editor->UserInsert(parent.Get(), position, Bstr(name), Bstr(type), &item);
    if (hr != S_OK || !item) {
      if (ReplacedBySink()) {
        // The sequencer's own parameter of that name comes in its place
        // (the editor window is asked to create it), or the user said no.
        m_edit.reset();
        m_message.clear();
        // The item may come into being only after this call, so the refresh below can be too
        // early; the flag lets the window ask for another one later.
        m_refreshWanted = true;
        Refresh();
        return S_OK;
      }
      m_message = Refusal(name.c_str());
      return S_FALSE;
    }
    m_edit.reset();
    Refresh();
    // Refresh keeps the selection on the old item, so the new variable is searched for and
    // selected here.
    for (std::size_t i = 0; i < m_rows.size(); ++i)
      if (m_rows[i].item.Get() == item.Get()) m_selection = static_cast<int>(i);
    Record(before, Format(IDS_IFXED_INSERT, "Variable %s einfügen", name), {item.Get()});
    return S_OK;
  }
  ComPtr<IIfxItem> item = m_rows[static_cast<std::size_t>(m_edit->row)].item;
  // The container is asked before anything is touched, so a protected declaration needs no
  // rollback.
  if (Concerns(item.Get())) {
    m_message = Text(IDS_IFXED_PROTECTED, "Diese Deklaration gehört zur Ablaufkette und wird dort geändert.");
    return S_FALSE;
  }
  // The comparison is exact, so changing only the case of a letter counts as a rename.
  const bool rename = name != NameOf(item.Get());
  const bool retype = type != TypeOf(item.Get());
  // The rename comes first; when it is refused nothing has changed yet and no rollback is needed.
  if (rename && m_editor->UserRename(item.Get(), Bstr(name)) != S_OK) {
    m_message = Refusal(name.c_str());
    return S_FALSE;
  }
  if (retype && m_editor->UserSetType(item.Get(), Bstr(type)) != S_OK) {
    m_message = Refusal(type.c_str());
    if (rename) {  // the name goes back with the refused type
      // The rename has already taken effect, so the complete old declaration is read back;
      // otherwise half an edit would remain without a step. UserReplaced then tells those who
      // follow the interface.
      Apply(before);
      m_editor->UserReplaced();
    }
    Refresh();
    return S_FALSE;
  }
  m_edit.reset();
  Refresh();
  // A line committed without a change closes with S_OK but leaves no step and raises no event.
  if (rename || retype) {
    const LONG step = Record(before, Format(IDS_IFXED_CHANGE, "Variable %s ändern", name), {item.Get()});
    // Comes in addition to the event Record has raised, and carries the same step number with the
    // one changed item.
    if (m_events) {
      std::vector<Variant> args{Variant(static_cast<int>(step)),
                                Variant(static_cast<IDispatch*>(item.Get()))};
      m_events(IFXED_EVENT_ITEM, args);
    }
  }
  return S_OK;
}

// ---- commands ----------------------------------------------------------------------------

bool CIfxEditorCore::InsertPlace(ComPtr<IIfxItem>& parent, LONG* position) const {
  // Position and parent come from the selection. On a section the new variable goes into that
  // section with position -1; on a variable it goes to the same parent, right after it.
  if (m_selection < 0 || m_selection >= static_cast<int>(m_rows.size())) return false;
  const CIfxRow& row = m_rows[static_cast<std::size_t>(m_selection)];
  if (row.section) {
    parent = row.item;
    *position = -1;
    return true;
  }
  ComPtr<IDispatch> up;
  if (FAILED(row.item->get_Parent(&up)) || !up) return false;
  ComPtr<IIfxItem> p;
  if (FAILED(up->QueryInterface(IIfxItem::iid, reinterpret_cast<void**>(&p)))) return false;
  // An item at position 2 gives 3 for the new one. If the position is not reported, -1 remains and
  // is passed on.
  LONG at = -1;
  row.item->get_Position(&at);
  parent = p;
  *position = at < 0 ? -1 : at + 1;
  return true;
}

// Calls InsertPlace only to learn whether there is a place; the results are dropped. While a line
// is typed the answer is false, so a second one cannot begin.
bool CIfxEditorCore::CanInsert() const {
  ComPtr<IIfxItem> parent;
  LONG position = 0;
  return m_editor && !m_edit && InsertPlace(parent, &position);
}

bool CIfxEditorCore::CanDelete() const {
  return m_editor && m_selection >= 0 && !m_rows[static_cast<std::size_t>(m_selection)].section;
}
bool CIfxEditorCore::CanCopy() const { return CanDelete(); }
bool CIfxEditorCore::CanPaste() const { return CanInsert() && !Clipboard().empty(); }

// The container writes its answer through the by-reference argument during the call, so the local
// variable lives long enough. Without an event sink nothing is protected.
bool CIfxEditorCore::Concerns(IIfxItem* item) {
  if (!m_events || !item) return false;
  LONG answer = 0;
  std::vector<Variant> args{Variant(0), Variant(static_cast<IDispatch*>(item)), ByRefLong(&answer)};
  m_events(IFXED_EVENT_CONCERNS, args);
  return answer != 0;
}

LONG CIfxEditorCore::Delete() {
  // While a line is typed, the command acts on its text and leaves the selected variable alone.
  if (m_edit) {
    Backspace();
    return 0;
  }
  if (!CanDelete()) return 1;
  // This reference keeps the deleted item alive after its row is gone, because Record still passes
  // it to the container.
  ComPtr<IIfxItem> item = m_rows[static_cast<std::size_t>(m_selection)].item;
  if (Concerns(item.Get())) {
    m_message = Text(IDS_IFXED_PROTECTED, "Diese Deklaration gehört zur Ablaufkette und wird dort geändert.");
    return 1;
  }
  const std::string name = NameOf(item.Get());
  const std::string before = Declaration();
  if (m_editor->UserDelete(item.Get()) != S_OK) {
    m_message = Refusal(name.c_str());
    return 1;
  }
  // The deleted item is no longer found, so Refresh keeps the row number and the selection falls
  // on the following row, or on the last one.
  Refresh();
  Record(before, Format(IDS_IFXED_DELETE, "Variable %s löschen", name), {item.Get()});
  return 0;
}

// Only name and type are copied; initial value, comment and member rows are not part of the text.
LONG CIfxEditorCore::Copy() {
  if (!CanCopy()) return 1;
  IIfxItem* item = m_rows[static_cast<std::size_t>(m_selection)].item.Get();
  Clipboard() = NameOf(item) + " : " + TypeOf(item);
  return 0;
}

// Nothing is deleted unless the copy succeeded. When the delete is refused the copied text stays
// in the clipboard.
LONG CIfxEditorCore::Cut() {
  if (Copy() != 0) return 1;
  return Delete();
}

LONG CIfxEditorCore::Paste() {
  if (!CanPaste()) return 1;
  std::string name, type;
  if (!ParseDeclaration(Clipboard(), &name, &type)) return 1;
  ComPtr<IIfxItem> parent;
  LONG position = -1;
  if (!InsertPlace(parent, &position)) return 1;
  // A pasted name that is taken gets a number.
  const std::string base = name;
  auto upper = [](std::string t) {
    std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return std::toupper(c); });
    return t;
  };
  auto taken = [&](const std::string& wanted) {
    // Compares with the variables of every section, ignoring case, but not with members, whose
    // level is above 1.
    return std::any_of(m_rows.begin(), m_rows.end(), [&](const CIfxRow& r) {
      return r.level == 1 && upper(NameOf(r.item.Get())) == upper(wanted);
    });
  };
  // Numbers are added to the base, not to the last try: with "Start" and "Start_1" taken the
  // result is "Start_2". The search ends at "_999", and UserInsert then decides about that name.
  for (int n = 1; n < 1000 && taken(name); ++n) name = base + "_" + std::to_string(n);
  const std::string before = Declaration();
  ComPtr<IIfxItem> item;
  if (m_editor->UserInsert(parent.Get(), position, Bstr(name), Bstr(type), &item) != S_OK || !item) {
    m_message = Refusal(name.c_str());
    return 1;
  }
  Refresh();
  for (std::size_t i = 0; i < m_rows.size(); ++i)
    if (m_rows[i].item.Get() == item.Get()) m_selection = static_cast<int>(i);
  Record(before, Text(IDS_IFXED_PASTE, "Variablen einfügen"), {item.Get()});
  return 0;
}

// ---- steps -------------------------------------------------------------------------------

std::string CIfxEditorCore::Declaration() const {
  // Steps are kept as pairs of these whole texts, which Apply can read back. Without an editor the
  // text is empty.
  Bstr text;
  if (m_editor) m_editor->GetDeclarationText(Variant(true), &text);
  return text.ToUtf8();
}

// Call it after a successful change, with the text from before it and an editor set. The step is
// added first because its number goes into the notifications that follow.
LONG CIfxEditorCore::Record(const std::string& before, std::string text,
                            const std::vector<IIfxItem*>& items) {
  if (!m_steps) return 0;
  const LONG step = m_steps->Add(m_editor.Get(), before, Declaration(), std::move(text));
  // The interface tells its sinks; the editor's document makes the step
  // one of its own from that.
  m_editor->UserCommand(step);
  RaiseChanged(step, items);
  TellAccessChanged(items.empty() ? nullptr : items.front());
  return step;
}

// Without an item the id 0 is sent, as StepApplied does after the whole declaration was replaced.
void CIfxEditorCore::TellAccessChanged(IIfxItem* item) {
  // The names and types the symbol access answers changed: the compiler
  // checks the block's operands against them again.
  LONG id = 0;
  if (item) item->get_Id(&id);
  if (m_editor) m_editor->UserAccessChange(id);
}

void CIfxEditorCore::RaiseChanged(LONG step, const std::vector<IIfxItem*>& items) {
  if (!m_events) return;
  SAFEARRAY* array = SafeArrayCreateVector(VT_DISPATCH, 0, static_cast<ULONG>(items.size()));
  if (!array) return;
  for (LONG i = 0; i < static_cast<LONG>(items.size()); ++i) {
    // Converted first, since the array holds IDispatch pointers and not IIfxItem pointers.
    IDispatch* d = items[static_cast<std::size_t>(i)];
    SafeArrayPutElement(array, &i, d);
  }
  // The array is handed to this variant and moves with it into the arguments, so it must not be
  // destroyed here as well.
  Variant list;
  list.vt = VT_ARRAY | VT_DISPATCH;
  list.parray = array;
  std::vector<Variant> args{Variant(static_cast<int>(step)), std::move(list)};
  m_events(IFXED_EVENT_CHANGED, args);
}

// Anything but S_OK counts as failure, S_FALSE included. The rows are not read again here; that is
// left to the caller.
LONG CIfxEditorCore::Apply(const std::string& text) {
  if (!m_editor) return 1;
  LONG line = 0;
  Bstr message;
  if (m_editor->ReadDeclarationText(Bstr(text), &line, &message) != S_OK) return 1;
  return 0;
}

// The list does the work; this editor's rows follow through the listener registered in
// SetStepList.
LONG CIfxEditorCore::Undo(LONG step) { return m_steps ? m_steps->Undo(step) : 1; }
LONG CIfxEditorCore::Redo(LONG step) { return m_steps ? m_steps->Redo(step) : 1; }
std::string CIfxEditorCore::StepText(LONG step) const {
  return m_steps ? m_steps->Text(step) : std::string();
}

void CIfxEditorCore::StepApplied(LONG step) {
  // The line refers to a row number that may mean another variable after the step, so it is
  // dropped.
  m_edit.reset();
  // Whoever follows the interface (the sequencer's link: its kind, the
  // standard parameters present) looks at the interface as it is now.
  if (m_editor) m_editor->UserReplaced();
  Refresh();
  // A step replaces the declaration as a whole, so the top-level variables of all sections are
  // reported instead of a single changed one.
  std::vector<IIfxItem*> items;
  for (const CIfxRow& row : m_rows)
    if (row.level == 1) items.push_back(row.item.Get());
  RaiseChanged(step, items);
  TellAccessChanged(nullptr);
}

// ---- state ---------------------------------------------------------------------------------

std::vector<uint8_t> CIfxEditorCore::GetState() const {
  std::vector<uint8_t> out(std::begin(kStateMagic), std::end(kStateMagic));
  // Both numbers are written low byte first, so the 12 bytes do not depend on the machine: row 258
  // becomes 02 01 00 00. A selection of -1 becomes four FF bytes and reads back as -1.
  for (int32_t v : {static_cast<int32_t>(m_selection), static_cast<int32_t>(m_top)})
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
  return out;
}

// Call it once the interface is set, since both rows are limited to the rows present at that time.
// Size and leading bytes are checked before anything is changed.
bool CIfxEditorCore::SetState(const std::vector<uint8_t>& state) {
  if (state.size() != sizeof(kStateMagic) + 8 ||
      !std::equal(std::begin(kStateMagic), std::end(kStateMagic), state.begin()))
    return false;
  auto read = [&](std::size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
      v |= static_cast<uint32_t>(state[at + static_cast<std::size_t>(i)]) << (8 * i);
    return static_cast<int32_t>(v);
  };
  const int selection = read(4);
  // A stored -1 means there was no selection; the present one is then left alone.
  if (selection >= 0) Select(selection);
  SetTopRow(read(8));
  return true;
}

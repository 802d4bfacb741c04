/*
 * Joins the sequencer's interface to the interface editor: it builds, checks and rebuilds the five
 * sections and answers questions about names, masks and variables. Row tables describe the
 * standard items, and the present flag of the input and output rows mirrors what the editor holds;
 * masks and insert positions are worked out from it. Create attaches to the editor, finds the
 * sections and either refreshes an existing interface or fills a new one. Rebuilding, creating and
 * deleting items run between SinkOff and SinkOn. A counted hold on the document is taken at the
 * end of Attach and given up while DeclarationText runs.
 */
#include "compiler/interface/link.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <unordered_set>

#include "compiler/frame/message_numbers.h"
#include "compiler/interface/access.h"
#include "compiler/interface/calls.h"
#include "compiler/interface/sink.h"
#include "platform/base/codepage.h"

namespace tk::comp::ifx {

using com::Bstr;
using com::ComPtr;
using com::Variant;

namespace {

// Indexed by the enum below, as is sections_; the keyword list in BuildFromText has the same
// order, so they must change together.
constexpr LONG kSectionKinds[5] = {IFX_KIND_INPUT, IFX_KIND_OUTPUT, IFX_KIND_INOUT, IFX_KIND_STATIC, IFX_KIND_TEMP};
enum { kIn = 0, kOut = 1, kInOut = 2, kStat = 3, kTemp = 4 };


// Built-in texts of the resource strings the link uses.
struct Text {
  int32_t id;
  const char* text;
};
constexpr Text kTexts[] = {
    {15103, "Multiinstances"},
    {15104, "Parameters"},
    {15105, "Interface"},
    {32955, "Standard interface rebuilt"},
    {50194, "A name is required."},
    {50195, "The name %s is reserved for the sequencer."},
    {50196, "%s is the name of a standard input parameter."},
    {50197, "%s is the name of a standard output parameter."},
    {50198, "No input parameter may be inserted here; %s would come before a standard parameter."},
    {50199, "No output parameter may be inserted here; %s would come before a standard parameter."},
    {50200, "The sequencer's static data cannot be changed."},
    {50201, "This item belongs to the sequencer and cannot be deleted."},
    {50202, "This item belongs to the sequencer and cannot be moved."},
    {50203, "Only one item can be renamed at a time."},
    {50204, "%s is the name of a step."},
    {50205, "%s is the name of a transition."},
    {50206, "%s is not a valid name."},
    {50207, "The item cannot be placed here."},
    {50448, "%s is not available with reduced step records."},
};

// True for the letter followed by one to three digits: with 'T', "t7" and "T123" pass, "T" and
// "T1234" do not. Pass letter in upper case, because only the name's first character is folded.
bool IsNumberedName(std::string_view name, char letter) {
  if (name.size() < 2 || name.size() > 4) return false;
  if (std::toupper(static_cast<unsigned char>(name[0])) != letter) return false;
  for (std::size_t i = 1; i < name.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
  }
  return true;
}

std::string Trim(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
  return std::string(text.substr(b, e - b));
}

// Also true for an array of structures, told by its start and its last six letters: "Array[1..4]
// of Struct" passes, "ARRAY[1..4] OF INT" does not. BuildFromText goes down into such an item for
// the lines that follow.
bool IsStructType(const std::string& type) {
  const std::string upper = UpperCase(Trim(type));
  if (upper == "STRUCT") return true;
  return upper.rfind("ARRAY", 0) == 0 && upper.size() >= 6 && upper.compare(upper.size() - 6, 6, "STRUCT") == 0;
}

}  // namespace

// ---- creation -----------------------------------------------------------------------

Link::Link(IfxContext& context, const LinkArgs& args)
    : context_(context), args_(args), inputs_(InputRows()), outputs_(OutputRows()), statics_(StaticRows()) {
  // 0 stands for not given: a word that passes the checks in Refresh has at least two bits set.
  switches_ = args.switchDefaults == 0 ? kDefaultSwitches : args.switchDefaults;
  declText_ = args.declaration;
  // Localised comments of every row except the END_STRUCT rows, in row order.
  int32_t id = 50305;
  for (auto* table : {&inputs_, &outputs_, &statics_}) {
    for (Row& row : *table) {
      if (row.name.empty()) continue;
      // The id moves on only for rows with a name, across all three tables: if the first table had
      // 20 named rows, the second would start at 50325. Adding or removing a row therefore shifts
      // the ids of the rows after it. An empty resource keeps the row's built-in comment.
      const std::string text = context_.Resource(id++);
      if (!text.empty()) row.comment = text;
    }
  }
}

// Without an editor the link is still created, but unattached and with reason 0. A nonzero reason
// from Attach destroys it again, and the destructor then disconnects a sink that was already set.
std::unique_ptr<Link> Link::Create(IfxContext& context, const LinkArgs& args, int32_t* reason) {
  *reason = 0;
  std::unique_ptr<Link> link(new Link(context, args));
  if (args.editor && args.hostLinkPresent) {
    *reason = link->Attach();
    if (*reason != 0) return nullptr;
  }
  return link;
}

Link::~Link() {
  // Unadvise comes first, so that the editor stops calling into a link that is going away; the
  // access table is dropped while the editor is still held.
  if (sink_) sink_->Unadvise();
  access_.reset();
  if (editor_ && discard_) editor_->Discard();
}

// Connects step by step: editor, document, sink and access table, then the root item and its five
// sections, then the content, and the hold last. Later code uses sections_ mostly without a test,
// so all five have to be found before the filling starts. A nonzero result makes Create drop the
// link.
int32_t Link::Attach() {
  if (FAILED(args_.editor->QueryInterface(IIfxEditor::iid, reinterpret_cast<void**>(&editor_))) || !editor_) {
    return kReasonNoEditor;
  }
  editor_->get_Document(&document_);
  Call(document_.Get(), IFX_DOC_HOLD, {Variant(false)});
  ComPtr<Sink> sink;
  if (FAILED(com::CreateComObject(&sink, *this)) || !sink->Advise(editor_.Get())) {
    editor_ = nullptr;
    return kReasonNoEditor;
  }
  sink_ = sink;
  bool hasDriver = false;
  access_ = std::make_unique<AccessTable>(editor_.Get(), &hasDriver);

  editor_->Prepare();
  for (LONG option : {512, 1024, 0x8000}) editor_->SetOption(option, 1, nullptr);
  editor_->get_RootItem(&root_);
  const bool existed = static_cast<bool>(root_);
  if (!existed) {
    editor_->CreateInterface(1);
    LONG ignored = 0;
    editor_->ApplyMode(1138945, &ignored);
    editor_->get_RootItem(&root_);
    if (!root_) return kReasonNoInterface;
    SetUpNewInterface();
  }

  for (const ItemPtr& child : Children(root_.Get(), 2)) {
    if (!child) return kReasonNoChild;
    const LONG kind = KindOf(child.Get());
    for (int s = 0; s < 5; ++s) {
      if (kind == kSectionKinds[s]) sections_[s] = child;
    }
  }
  for (const auto& s : sections_) {
    if (!s) return kReasonNoSection;
  }

  int32_t reason = 0;
  if (existed) {
    reason = Refresh();
  } else {
    editor_->SetHostObject(args_.sourceOrUnsaved ? args_.sourceObject : args_.blockObject);
    // With no text, a source or unsaved block, or one with the link flag, gets the full standard
    // interface. Otherwise the text decides; an empty text then adds no parameters, and the
    // standard statics are still created.
    if (declText_.empty() && (args_.sourceOrUnsaved || args_.linkFlag)) {
      Rebuild(false);
    } else {
      SinkOff();
      BuildFromText(declText_);
      // ApplyMasks fills items by position, so the text's items must exist first;
      // WriteSwitchDefaults looks for MOP, which CreateStatics makes.
      ApplyMasks();
      CreateStatics();
      WriteSwitchDefaults(switches_);
      SinkOn();
    }
  }
  const LONG state = (!context_.Level3() || context_.ReadOnly()) ? IFX_STATE_LOCKED : IFX_STATE_FREE;
  for (const auto& s : sections_) s->put_EditState(state);
  SinkOn();
  TakeHold();
  return reason;
}

// Names and locks the fixed entry under the objects item and gives it two locked children. A child
// that cannot be inserted is skipped, and Attach goes on whatever is returned here.
bool Link::SetUpNewInterface() {
  ItemPtr objects;
  editor_->get_ObjectsItem(&objects);
  if (!objects) return false;
  ComPtr<IDispatch> found;
  objects->ItemsOfKind(1, Variant(static_cast<int>(IFX_KIND_FIXED1)), 0, &found);
  ItemPtr first = CollectionItem(found.Get(), 0);
  if (!first) return false;
  const auto text = [&](int32_t id) { return RefusalText(id); };
  SetName(first.Get(), text(15105));
  first->put_Protection(IFX_STATE_LOCKED);
  first->put_EditState(IFX_STATE_LOCKED);
  const std::pair<LONG, int32_t> fixed[] = {{IFX_KIND_FIXED2, 15104}, {IFX_KIND_FIXED4, 15103}};
  for (const auto& [kind, name] : fixed) {
    ItemPtr child;
    if (FAILED(first->InsertChild(-1, &child)) || !child) continue;
    LONG ignored = 0;
    child->SetType(Variant(static_cast<int>(kind)), Variant(), &ignored);
    SetName(child.Get(), text(name));
    child->put_Protection(IFX_STATE_LOCKED);
  }
  return true;
}

// ---- items ----------------------------------------------------------------------------

int32_t Link::RootNumber() const {
  LONG id = 0;
  if (!root_ || FAILED(root_->get_Id(&id))) return 0;
  return static_cast<int32_t>(id);
}

// A comment of up to 79 bytes stays as it is; a longer one is cut to 76 plus three dots, so 100
// bytes also become 79.
std::string Link::CutComment(const std::string& comment) const {
  if (comment.size() < 80) return comment;
  return comment.substr(0, 76) + "...";
}

// Inserts one item and fills it from the row; callers pass position -1 to append. Locks are set
// after the values, and the standard ones only when standard is true and the row carries the
// standard flag. An empty result means that an error was already added to the context, so callers
// need not report it.
ItemPtr Link::CreateOne(IIfxItem* parent, const Row& row, int32_t position, bool standard) {
  ItemPtr item;
  if (!parent) {
    context_.AddError(0, 0, msg::kDetailNoParent, msg::kInternal);
    return item;
  }
  if (FAILED(parent->InsertChild(position, &item)) || !item) {
    context_.AddError(msg::kAtInterface, RootNumber(), 0, msg::kCreateFailed);
    return {};
  }
  // Notes a change made under a hold; Command and Rebuild look at this flag before they tell the
  // document about a command.
  if (hold_ > 0) pending_ = true;
  SetName(item.Get(), row.name);
  SetComment(item.Get(), CutComment(row.comment));
  if (!(KindOf(item.Get()) == IFX_KIND_BOOL && EqualNoCase(row.type, "bool"))) {
    LONG ignored = 0;
    item->SetType(Variant(row.type), Variant(), &ignored);
  }
  if (!row.initial.empty()) SetInitial(item.Get(), row.initial);
  SetAttribute(item.Get(), row.attributes);
  if (standard && (row.attributes & kAttrStandard)) {
    for (LONG property : {IFX_PROP_NAME, IFX_PROP_TYPE, IFX_PROP_ATTRIBUTE, IFX_PROP_COMMENT}) {
      item->put_PropertyState(property, IFX_STATE_LOCKED);
    }
    // Among the standard items, only a mode switch keeps its initial value open to the user, and
    // only at level 3 in a writable block.
    const bool switchEditable = (row.attributes & kAttrSwitch) && context_.Level3() && !context_.ReadOnly();
    if (!switchEditable) item->put_PropertyState(IFX_PROP_INITIAL, IFX_STATE_LOCKED);
  }
  if (IsStructType(row.type)) item->put_PropertyState(IFX_PROP_COMMENT, IFX_STATE_LOCKED);
  return item;
}

// Reads declaration text line by line, split at CR LF, and appends one item per declaration.
// parent and depth follow the nesting: a structure becomes the parent of the lines after it until
// its END_STRUCT. A declaration that cannot be parsed adds an error and ends the reading, with the
// items before it kept.
void Link::BuildFromText(const std::string& text) {
  int section = 0;
  ItemPtr parent;
  int depth = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    const std::string line = Trim(std::string_view(text).substr(at, end - at));
    at = end + 2;
    if (line.empty()) continue;
    const std::size_t wordEnd = line.find_first_of(" :;\t");
    const std::string word = UpperCase(line.substr(0, wordEnd));
    static const char* const kKeywords[] = {"VAR_INPUT", "VAR_OUTPUT", "VAR_IN_OUT", "VAR", "VAR_TEMP"};
    bool keyword = false;
    for (int s = 0; s < 5; ++s) {
      if (word == kKeywords[s]) {
        // One higher than the index into sections_, so that 0 can mean that no section keyword has
        // come yet.
        section = s + 1;
        parent = sections_[s];
        depth = 0;
        keyword = true;
      }
    }
    if (keyword || word == "END_VAR") continue;
    if (word == "END_STRUCT") {
      if (depth == 0) {
        context_.AddError(msg::kAtInterface, RootNumber(), 0, msg::kStructEnd);
        continue;
      }
      ItemPtr up = ParentOf(parent.Get());
      if (!up) {
        context_.AddError(0, 0, msg::kDetailNoParent, msg::kInternal);
        return;
      }
      parent = up;
      --depth;
      continue;
    }
    if (section == 0) {
      context_.AddError(msg::kAtInterface, RootNumber(), 0, msg::kTextLeftOver);
      return;
    }
    // name : type [:= initial] [;] [//comment]
    std::string body = line;
    std::string comment;
    const std::size_t slashes = body.find("//");
    if (slashes != std::string::npos && slashes > 0) {
      comment = Trim(body.substr(slashes + 2));
      body = body.substr(0, slashes);
    }
    const std::size_t colon = body.find(':');
    if (colon == std::string::npos || body.compare(colon, 2, ":=") == 0) {
      context_.AddError(msg::kAtInterface, RootNumber(), 0, msg::kTextLeftOver);
      return;
    }
    // For example, "Speed : INT := 5; //rpm" gives the comment rpm, the name Speed, the type INT
    // and the initial value 5. Text between the semicolon and the comment is refused below.
    Row row{0, Trim(body.substr(0, colon)), "", "", comment, kAttrUser};
    std::string rest = body.substr(colon + 1);
    const std::size_t semicolon = rest.find(';');
    std::string after;
    if (semicolon != std::string::npos) {
      after = Trim(rest.substr(semicolon + 1));
      rest = rest.substr(0, semicolon);
    }
    const std::size_t assign = rest.find(":=");
    row.type = Trim(rest.substr(0, assign));
    if (assign != std::string::npos) row.initial = Trim(rest.substr(assign + 2));
    if (row.name.empty() || row.type.empty() || !after.empty()) {
      context_.AddError(msg::kAtInterface, RootNumber(), 0, msg::kTextLeftOver);
      return;
    }
    const bool opens = IsStructType(row.type);
    bool standard = false;
    // Only a plain variable at the top level of the inputs or outputs can be a standard parameter.
    // Its row is marked present and the row's attributes replace kAttrUser, so that the masks
    // count it and CreateOne can lock it.
    if (depth == 0 && !opens && (section == 1 || section == 2)) {
      std::vector<Row>& table = section == 1 ? inputs_ : outputs_;
      const int r = RowOf(table, row.name);
      if (r >= 0) {
        table[static_cast<std::size_t>(r)].attributes |= kAttrPresent;
        row.attributes = table[static_cast<std::size_t>(r)].attributes;
        if (row.comment.empty()) row.comment = table[static_cast<std::size_t>(r)].comment;
        standard = true;
      }
    }
    ItemPtr item = CreateOne(parent.Get(), row, -1, standard);
    if (!item) return;
    if (opens) {
      parent = item;
      ++depth;
    }
  }
}

// Creates the standard statics from their rows, going into a structure at its first row and back
// to the section at END_STRUCT, so one level of nesting is handled. Nothing here checks for items
// already present; Rebuild and DeclarationText delete the old ones first.
void Link::CreateStatics() {
  IIfxItem* section = sections_[kStat].Get();
  if (!section) return;
  ItemPtr parent(section);
  bool open = false;
  for (const Row& row : statics_) {
    if (EqualNoCase(row.type, "END_STRUCT")) {
      if (open) parent = section;
      open = false;
      continue;
    }
    Row copy = row;
    copy.attributes |= kAttrPresent;
    ItemPtr item = CreateOne(parent.Get(), copy, -1, true);
    if (item && IsStructType(row.type)) {
      parent = item;
      open = true;
    }
  }
}

void Link::DeleteStandardStatics() {
  std::vector<ItemPtr> standard;
  for (const ItemPtr& item : Children(sections_[kStat].Get())) {
    if (item && IsStandardItem(item.Get())) standard.push_back(item);
  }
  for (const ItemPtr& item : standard) sections_[kStat]->DeleteChildren(Variant(static_cast<IDispatch*>(item.Get())));
}

// Matches mask bits to existing items by position: bit 31 is row 0, and the first set bit belongs
// to the first item. A mask of 0xA0000000 has bits 31 and 29, so item 0 takes row 0 and item 1
// takes row 2. A mask of 0 leaves its section alone, and bits beyond the last item are ignored.
void Link::ApplyMasks() {
  for (int s : {kIn, kOut}) {
    const uint32_t mask = s == kIn ? args_.inputMask : args_.outputMask;
    if (mask == 0) continue;
    std::vector<Row>& table = s == kIn ? inputs_ : outputs_;
    auto collection = ChildCollection(sections_[s].Get());
    if (!collection) {
      context_.AddError(0, 0, msg::kDetailNoCollection, msg::kInternal);
      continue;
    }
    const LONG count = CollectionCount(collection.Get());
    LONG l = 0;
    for (int bit = 31; bit >= 0; --bit) {
      if (!(mask & (1u << bit))) continue;
      const int rowIndex = 31 - bit;
      const LONG position = l++;
      if (position >= count) break;
      if (static_cast<std::size_t>(rowIndex) >= table.size()) continue;
      ItemPtr item = CollectionItem(collection.Get(), position);
      if (!item) {
        context_.AddError(0, 0, msg::kDetailUnreadable, msg::kInternal);
        continue;
      }
      Row& row = table[static_cast<std::size_t>(rowIndex)];
      row.attributes |= kAttrPresent;
      SetName(item.Get(), row.name);
      SetComment(item.Get(), CutComment(row.comment));
      SetInitial(item.Get(), row.initial);
      SetAttribute(item.Get(), row.attributes);
      if (row.attributes & kAttrStandard) item->put_Protection(IFX_STATE_LOCKED);
    }
  }
}

// Exactly one match is required; with none or several the callers get an empty pointer and treat
// the switches as absent.
static ItemPtr MopOf(IIfxItem* statics) {
  if (!statics) return {};
  ComPtr<IDispatch> found;
  statics->ItemsNamed(Bstr("MOP"), 0, &found);
  if (CollectionCount(found.Get()) != 1) return {};
  return CollectionItem(found.Get(), 0);
}

// Writes TRUE or FALSE to each switch member of MOP: with word 0x5, the members for bits 0 and 2
// become TRUE and the others FALSE. Lock states are read, opened for the write and put back, so a
// locked switch stays locked for the user.
void Link::WriteSwitchDefaults(uint32_t word) {
  ItemPtr mop = MopOf(sections_[kStat].Get());
  if (!mop) return;
  for (const ItemPtr& member : Children(mop.Get(), 1)) {
    if (!member) continue;
    const int bit = SwitchBit(NameOf(member.Get()));
    if (bit < 0) continue;
    LONG propertyState = IFX_STATE_FREE, protection = IFX_STATE_FREE;
    member->get_PropertyState(IFX_PROP_INITIAL, &propertyState);
    member->get_Protection(&protection);
    member->put_PropertyState(IFX_PROP_INITIAL, IFX_STATE_FREE);
    member->put_Protection(IFX_STATE_FREE);
    SetInitial(member.Get(), (word >> bit) & 1u ? "TRUE" : "FALSE");
    member->put_PropertyState(IFX_PROP_INITIAL, propertyState);
    member->put_Protection(protection);
  }
}

// Gathers the members that read TRUE into switches_. One member without a text value makes the
// whole word 0, as does a missing MOP, so a partly read word is never kept.
void Link::ReadSwitchDefaults() {
  ItemPtr mop = MopOf(sections_[kStat].Get());
  uint32_t word = 0;
  if (mop) {
    for (const ItemPtr& member : Children(mop.Get(), 1)) {
      std::string value;
      if (!InitialText(member.Get(), &value)) {
        word = 0;
        break;
      }
      const int bit = SwitchBit(NameOf(member.Get()));
      if (bit >= 0 && UpperCase(value) == "TRUE") word |= 1u << bit;
    }
  }
  switches_ = word;
}

// ---- refresh and rebuild ------------------------------------------------------------

int32_t Link::RefreshPresence() {
  // The flags are cleared and then set again from the editor's items, so a parameter deleted there
  // loses its flag. An early return leaves them incomplete, and Refresh passes the reason on.
  for (Row& r : inputs_) r.attributes &= ~kAttrPresent;
  for (Row& r : outputs_) r.attributes &= ~kAttrPresent;
  for (int s : {kIn, kOut}) {
    std::vector<Row>& table = s == kIn ? inputs_ : outputs_;
    auto collection = ChildCollection(sections_[s].Get());
    if (!collection) return kReasonNoSection;
    for (const ItemPtr& item : CollectionItems(collection.Get())) {
      if (!item) return kReasonUnreadable;
      // A user's item that merely shares a standard name does not count as present.
      if (!IsStandardItem(item.Get())) continue;
      const int r = RowOf(table, NameOf(item.Get()));
      if (r >= 0) table[static_cast<std::size_t>(r)].attributes |= kAttrPresent;
    }
  }
  if (context_.Reduced()) RemoveReducedRows();
  return 0;
}

void Link::RemoveReducedRows() {
  for (int s : {kIn, kOut}) {
    std::vector<Row>& table = s == kIn ? inputs_ : outputs_;
    for (const ItemPtr& item : Children(sections_[s].Get())) {
      if (!item || !IsStandardItem(item.Get())) continue;
      const int r = RowOf(table, NameOf(item.Get()));
      if (r < 0) continue;
      Row& row = table[static_cast<std::size_t>(r)];
      if (!(row.attributes & kAttrFull)) continue;
      SinkOff();
      sections_[s]->DeleteChildren(Variant(static_cast<IDispatch*>(item.Get())));
      SinkOn();
      // Cleared by hand, because RefreshPresence has already gone over the items when it calls
      // this method.
      row.attributes &= ~kAttrPresent;
    }
  }
}

// Brings the tables and switches_ in line with the editor and reports problems as messages: the
// editor's own errors, unresolved declarations and bad switch groups. These messages do not fail
// the refresh; a section or item that cannot be read does.
int32_t Link::Refresh() {
  if (!editor_) return 0;
  if (const int32_t reason = RefreshPresence()) return reason;
  ComPtr<IDispatch> errors;
  editor_->get_Errors(&errors);
  for (const Variant& entry : CollectionValues(errors.Get())) {
    Variant number;
    const int32_t value = SUCCEEDED(number.ChangeType(VT_I4, &entry)) ? number.lVal : 0;
    context_.AddError(msg::kAtInterface, value, 0, msg::kEditorError);
  }
  ComPtr<IDispatch> typed;
  root_->ItemsOfKind(1, Variant(static_cast<int>(IFX_KIND_DECLREF)), 0, &typed);
  for (const ItemPtr& item : CollectionItems(typed.Get())) {
    ItemPtr decl;
    if (item) item->get_ResolvedDecl(&decl);
    if (!decl) context_.AddError(msg::kAtInterface, 0, 0, msg::kUnresolved);
  }
  ReadSwitchDefaults();
  const auto ones = [](uint32_t bits) { return __builtin_popcount(bits); };
  // Each group needs exactly one bit: the low four bits, then bits 12 to 14. A word of 0x1003 has
  // one bit in the second group but two in the first, so only the first message is added.
  if (ones(switches_ & 0xFu) != 1) context_.AddError(msg::kAtChart, 0, 0, msg::kSwitchModes);
  if (ones(switches_ & 0x7000u) != 1) context_.AddError(msg::kAtChart, 0, 0, msg::kDisplayModes);
  return 0;
}

void Link::DeleteAll(IIfxItem* section, bool keepStandard) {
  if (!section) return;
  std::vector<ItemPtr> doomed;
  for (const ItemPtr& item : Children(section)) {
    if (item && !(keepStandard && IsStandardItem(item.Get()))) doomed.push_back(item);
  }
  for (const ItemPtr& item : doomed) section->DeleteChildren(Variant(static_cast<IDispatch*>(item.Get())));
}

// Appends the rows in the order the set lists them and marks just these as present. It expects
// both sections to be empty, which Rebuild sees to by deleting their items first.
void Link::CreateStandardParameters() {
  const ParameterSet set = StandardParameters(context_.FbInterface(), context_.Reduced());
  for (Row& r : inputs_) r.attributes &= ~kAttrPresent;
  for (Row& r : outputs_) r.attributes &= ~kAttrPresent;
  for (int s : {kIn, kOut}) {
    std::vector<Row>& table = s == kIn ? inputs_ : outputs_;
    for (int r : s == kIn ? set.inputs : set.outputs) {
      Row& row = table[static_cast<std::size_t>(r)];
      row.attributes |= kAttrPresent;
      CreateOne(sections_[s].Get(), row, -1, true);
    }
  }
}

// Makes the standard interface anew and returns the switch word read back from it. Without reset
// the standard statics are replaced and the user's own stay; with reset the standard statics stay,
// the user's own go, and the switches return to their defaults. Both ways clear the other four
// sections first. The hold count ends as it began, since a reset takes and releases it twice.
uint32_t Link::Rebuild(bool reset) {
  if (!editor_) return switches_;
  SinkOff();
  if (access_) access_->ReleaseAll();
  if (reset) TakeHold();
  if (hold_ > 0) pending_ = true;
  for (int s : {kIn, kOut, kInOut, kTemp}) DeleteAll(sections_[s].Get(), false);
  if (!reset) {
    // Statics the section holds already are made anew, not a second time;
    // the mode switches keep the defaults they had.
    const bool held = MopOf(sections_[kStat].Get()) != nullptr;
    if (held) ReadSwitchDefaults();
    const uint32_t switches = switches_;
    DeleteStandardStatics();
    CreateStatics();
    if (held) WriteSwitchDefaults(switches);
  } else {
    ReleaseHold();
    DeleteAll(sections_[kStat].Get(), true);
    TakeHold();
    ReadSwitchDefaults();
    if (switches_ != kDefaultSwitches) WriteSwitchDefaults(kDefaultSwitches);
  }
  // The sections may be locked, so their edit states are read, opened for the inserts and restored
  // afterwards.
  LONG inState = IFX_STATE_FREE, outState = IFX_STATE_FREE;
  sections_[kIn]->get_EditState(&inState);
  sections_[kOut]->get_EditState(&outState);
  sections_[kIn]->put_EditState(IFX_STATE_FREE);
  sections_[kOut]->put_EditState(IFX_STATE_FREE);
  CreateStandardParameters();
  const int32_t fb = context_.FbInterface();
  context_.Send(7, fb >= 251 && fb <= 253 ? fb : 250);
  if (pending_) {
    pending_ = false;
    Call(document_.Get(), IFX_DOC_END_COMMAND, {Variant(static_cast<int>(lastCommand_))});
    Call(document_.Get(), IFX_DOC_COMMAND_TEXT, {Variant(static_cast<int>(lastCommand_)), Variant(RefusalText(32955))});
  }
  if (reset) ReleaseHold();
  sections_[kIn]->put_EditState(inState);
  sections_[kOut]->put_EditState(outState);
  ReadSwitchDefaults();
  SinkOn();
  return switches_;
}

// ---- exports --------------------------------------------------------------------------

void Link::SetStandardComments(bool restore) {
  for (int s : {kIn, kOut}) {
    const std::vector<Row>& table = s == kIn ? inputs_ : outputs_;
    for (const ItemPtr& item : Children(sections_[s].Get())) {
      if (!item || !IsStandardItem(item.Get())) continue;
      const int r = RowOf(table, NameOf(item.Get()));
      if (r < 0) continue;
      // CreateOne locked these comments, so each is opened for the write and locked again.
      // Standard comments left out of the text are filled in from the rows when BuildFromText
      // reads it back.
      item->put_PropertyState(IFX_PROP_COMMENT, IFX_STATE_FREE);
      SetComment(item.Get(), restore ? CutComment(table[static_cast<std::size_t>(r)].comment) : std::string());
      item->put_PropertyState(IFX_PROP_COMMENT, IFX_STATE_LOCKED);
    }
  }
}

// The returned pointer refers to declText_ and holds until a later call changes that string. The
// hold is released and the sink is off while the statics are away; a return added in between would
// leave the interface without them.
const char* Link::DeclarationText(uint32_t* switches) {
  if (!editor_) {
    declText_.clear();
    return declText_.c_str();
  }
  ReleaseHold();
  SinkOff();
  ReadSwitchDefaults();
  if (switches) *switches = switches_;
  // The sequencer's statics are not part of the user's interface: they are
  // taken out for the text and put back afterwards.
  DeleteStandardStatics();
  SetStandardComments(false);
  Bstr text;
  editor_->GetDeclarationText(Variant(true), &text);
  declText_ = text.ToUtf8();
  SetStandardComments(true);
  CreateStatics();
  // CreateStatics writes the rows' own initial values, so the switches read above have to be
  // written over them.
  WriteSwitchDefaults(switches_);
  SinkOn();
  TakeHold();
  return declText_.c_str();
}

// Tells from the items which standard block the interface fits. In-out or temporary variables,
// missing statics or a static of the user's own give 250; a lone input named as row 1 gives 253;
// then 252 and 251 are tried by count and name. 250 is also the answer when nothing fits, and 0
// without an editor.
int32_t Link::InterfaceType() {
  if (!editor_) return 0;
  const auto items = [&](int s) { return Children(sections_[s].Get()); };
  const auto statics = items(kStat);
  if (!items(kTemp).empty() || !items(kInOut).empty() || statics.empty()) return 250;
  for (const ItemPtr& item : statics) {
    if (!IsStandardItem(item.Get())) return 250;
  }
  const auto in = items(kIn);
  const auto out = items(kOut);
  const auto allIn = [](const std::vector<ItemPtr>& list, const std::vector<Row>& table, const std::vector<int>& rows) {
    for (const ItemPtr& item : list) {
      const int r = RowOf(table, NameOf(item.Get()));
      bool found = false;
      for (int row : rows) found = found || row == r;
      if (!found) return false;
    }
    return true;
  };
  if (in.size() == 1 && EqualNoCase(NameOf(in[0].Get()), inputs_[1].name)) return 253;
  for (int32_t fb : {252, 251}) {
    const ParameterSet set = StandardParameters(fb, false);
    if (in.size() == set.inputs.size() && allIn(in, inputs_, set.inputs) && out.size() == set.outputs.size() &&
        allIn(out, outputs_, set.outputs)) {
      return fb;
    }
  }
  return 250;
}

void Link::GetStAddress(int32_t* first, int32_t* second) const {
  if (first) *first = stFirst_;
  if (second) *second = stSecond_;
}

void Link::SetStAddress(int32_t first, int32_t second) {
  stFirst_ = first;
  stSecond_ = second;
}

int32_t Link::UpdateDone(int32_t itemId) {
  if (!access_) return 0;
  // The update may have added, removed or retyped any variable.
  access_->RefreshAll();
  access_->RenameRefresh(itemId);
  return 0;
}

// The sign bit picks the table and the low 31 bits the row: 2 is input row 2, 0x80000002 is output
// row 2. A row that does not exist, has no name or is already present is left alone, and the
// result is 0 in each case.
int32_t Link::CreateItem(int32_t code) {
  if (!editor_) return 0;
  const bool output = code < 0;
  const int row = static_cast<int>(static_cast<uint32_t>(code) & 0x7FFFFFFFu);
  std::vector<Row>& table = output ? outputs_ : inputs_;
  if (row >= static_cast<int>(table.size()) || table[static_cast<std::size_t>(row)].name.empty()) return 0;
  if (table[static_cast<std::size_t>(row)].attributes & kAttrPresent) return 0;
  int32_t position = 0;
  // Counts the present rows before this one, so the new item lands in table order: with rows 0, 1
  // and 3 present, row 2 goes to position 2.
  for (int i = 0; i < row; ++i) {
    if (table[static_cast<std::size_t>(i)].attributes & kAttrPresent) ++position;
  }
  table[static_cast<std::size_t>(row)].attributes |= kAttrPresent;
  SinkOff();
  CreateOne(sections_[output ? kOut : kIn].Get(), table[static_cast<std::size_t>(row)], position, true);
  SinkOn();
  return 0;
}

// Row 0 is bit 31, the layout ApplyMasks reads: rows 0 and 2 give 0xA0000000. Rows from 32 on have
// no bit.
uint32_t Link::InputMask() const {
  if (!editor_) return 0;
  uint32_t mask = 0;
  for (std::size_t i = 0; i < inputs_.size() && i < 32; ++i) {
    if (inputs_[i].attributes & kAttrPresent) mask |= 1u << (31 - i);
  }
  return mask;
}

uint32_t Link::OutputMask() const {
  if (!editor_) return 0;
  uint32_t mask = 0;
  for (std::size_t i = 0; i < outputs_.size() && i < 32; ++i) {
    if (outputs_[i].attributes & kAttrPresent) mask |= 1u << (31 - i);
  }
  return mask;
}

bool Link::InputPresent(int row) const {
  return row >= 0 && row < static_cast<int>(inputs_.size()) && (inputs_[static_cast<std::size_t>(row)].attributes & kAttrPresent);
}

bool Link::OutputPresent(int row) const {
  return row >= 0 && row < static_cast<int>(outputs_.size()) &&
         (outputs_[static_cast<std::size_t>(row)].attributes & kAttrPresent);
}

// ---- names -------------------------------------------------------------------------------

bool Link::IsInputRowName(std::string_view name) { return InputRowOf(name) >= 0; }
bool Link::IsOutputRowName(std::string_view name) { return OutputRowOf(name) >= 0; }

namespace {

// The fixed rows' names and the reserved static names, in one case-blind
// set: every name a chart defines is checked against them.
struct NoCaseHash {
  using is_transparent = void;
  // Letters are upper-cased before they are mixed in, so that names NoCaseEqual calls equal get
  // the same hash, which the set needs. Both have to fold letters alike.
  std::size_t operator()(std::string_view name) const {
    std::size_t h = 14695981039346656037ull;
    for (char c : name) h = (h ^ static_cast<unsigned char>(tk::AsciiUpper(c))) * 1099511628211ull;
    return h;
  }
};
struct NoCaseEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return EqualNoCase(a, b); }
};
using NameSet = std::unordered_set<std::string, NoCaseHash, NoCaseEqual>;

const NameSet& FixedReservedNames() {
  // Built once on first use and never freed, so the set stays usable while other static objects
  // are destroyed.
  static const NameSet& names = *[] {
    auto* set = new NameSet(ReservedStaticNames().begin(), ReservedStaticNames().end());
    for (const std::vector<Row>& rows : {InputRows(), OutputRows()})
      for (const Row& row : rows)
        if (!row.name.empty()) set->insert(row.name);
    return set;
  }();
  return names;
}

}  // namespace

bool Link::IsReservedName(std::string_view name) {
  if (FixedReservedNames().count(name) != 0) return true;
  // The two prefixes cover whole families of names: "log_t1" is refused, whatever follows the
  // first five characters.
  const std::string_view head = name.substr(0, 5);
  return EqualNoCase(head, "LOG_T") || EqualNoCase(head, "LOG_L");
}

bool Link::RefusedWhenReduced(std::string_view name) const {
  if (!context_.Reduced()) return false;
  int r = RowOf(inputs_, name);
  if (r >= 0) return inputs_[static_cast<std::size_t>(r)].attributes & kAttrFull;
  r = RowOf(outputs_, name);
  return r >= 0 && (outputs_[static_cast<std::size_t>(r)].attributes & kAttrFull);
}

bool Link::IsStepName(std::string_view name) const {
  // A name such as S1 or S999 counts as a step even when no such step exists; the next method does
  // the same with T.
  return context_.IsStepName(name) || IsNumberedName(name, 'S');
}

bool Link::IsTransitionName(std::string_view name) const {
  return context_.IsTransitionName(name) || IsNumberedName(name, 'T');
}

bool Link::IsItemName(std::string_view name) {
  if (!editor_ || name.empty()) return false;
  for (const auto& section : sections_) {
    ComPtr<IDispatch> found;
    if (section) section->ItemsNamed(Bstr(std::string(name)), 0, &found);
    if (CollectionCount(found.Get()) > 0) return true;
  }
  return false;
}

// Returns the id of the first rule the name breaks, or 0; RefusalText turns the id into a message.
// The order decides which reason is given, so a reserved name that is also a step is reported as
// reserved.
int32_t Link::GeneralCheck(std::string_view name) const {
  if (name.empty()) return 50194;
  if (IsReservedName(name)) return 50195;
  if (IsStepName(name)) return 50204;
  if (IsTransitionName(name)) return 50205;
  if (!context_.IsValidName(name)) return 50206;
  return 0;
}

// The context's text wins over the built-in one, and an id known to neither gives an empty string.
// Only the first %s is replaced.
std::string Link::RefusalText(int32_t id, std::string_view name) const {
  std::string format = context_.Resource(id);
  if (format.empty()) {
    for (const Text& t : kTexts) {
      if (t.id == id) format = t.text;
    }
  }
  const std::size_t at = format.find("%s");
  if (at != std::string::npos) format.replace(at, 2, std::string(name));
  return format;
}

int32_t Link::StaticPosition(std::string_view name) {
  const auto items = Children(sections_[kStat].Get());
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (EqualNoCase(NameOf(items[i].Get()), name)) return static_cast<int32_t>(i);
  }
  return -1;
}

// ---- from the sink ---------------------------------------------------------------------

void Link::Command(int32_t value) {
  // The window hears of the command first and then of the interface type that results.
  // lastCommand_ is kept for Rebuild, which ends the pending command under that number.
  context_.Send(6, value);
  context_.Send(7, InterfaceType());
  if (pending_) {
    lastCommand_ = value;
    Call(document_.Get(), IFX_DOC_COMMAND, {Variant(static_cast<int>(value))});
  }
}

void Link::AccessChange(int32_t value) { context_.Send(5, value); }

// Holds are counted: only the first take and the last release reach the document, and a release
// without a take does nothing.
void Link::TakeHold() {
  if (++hold_ == 1) Call(document_.Get(), IFX_DOC_HOLD, {Variant(true)});
}

void Link::ReleaseHold() {
  if (hold_ == 1) Call(document_.Get(), IFX_DOC_HOLD, {Variant(false)});
  if (hold_ > 0) --hold_;
}

// ---- for the operand services ----------------------------------------------------------

namespace {

// Cuts the text to fit and ends it with a null: a field of 8 takes at most 7 bytes. size must not
// be 0, or size - 1 wraps around.
void CopyText(char* field, std::size_t size, std::string_view text) {
  const std::size_t n = std::min(text.size(), size - 1);
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

// The first item, at any depth below `item`, named `name` at bit address `bits`.
ItemPtr FindAt(IIfxItem* item, std::string_view name, LONG bits) {
  // Depth first: a child is compared before its own children. Address and name must both match,
  // since a structure and its first member can start at the same address.
  for (const ItemPtr& child : Children(item)) {
    LONG at = -1;
    child->get_BitAddress(&at);
    if (at == bits && EqualNoCase(NameOf(child.Get()), name)) return child;
    if (ItemPtr hit = FindAt(child.Get(), name, bits)) return hit;
  }
  return {};
}

// kOn means nothing found yet, so go on with the next member; kHit means found; kEnd gives up the
// whole walk, including the outer levels.
enum class Walk { kOn, kHit, kEnd };

// Walks the members of a data block element for the one at `wanted`.
Walk WalkMembers(IIfxItem* item, LONG wanted, ItemPtr& hit) {
  ItemPtr resolved;
  if (FAILED(item->get_ResolvedDecl(&resolved)) || !resolved) return Walk::kEnd;
  LONG has = 0;
  if (FAILED(item->get_HasMembers(&has)) || !has) return Walk::kEnd;
  for (const ItemPtr& member : Children(item, 3)) {
    LONG own = 0;
    member->get_HasMembers(&own);
    if (own) {
      const Walk w = WalkMembers(member.Get(), wanted, hit);
      if (w != Walk::kOn) return w;
      continue;
    }
    LONG at = -1;
    member->get_BitAddress(&at);
    if (at == wanted) {
      hit = member;
      return Walk::kHit;
    }
    // Relies on members coming in rising address order: once past the wanted bit, the rest is not
    // looked at.
    if (at > wanted) return Walk::kEnd;
  }
  return Walk::kOn;
}

}  // namespace

bool Link::IsStandardStatic(const AccessRecord& record) {
  if (record.section != "STAT" || record.bitOffset < 0) return false;
  // FindAt compares single item names, so only the part after the last dot is used: "A.B" is
  // searched as B at the record's bit address.
  const std::size_t dot = record.name.rfind('.');
  const std::string_view last =
      dot == std::string::npos ? std::string_view(record.name) : std::string_view(record.name).substr(dot + 1);
  ItemPtr item = FindAt(sections_[kStat].Get(), last, record.bitOffset);
  return item && IsStandardItem(item.Get());
}

void Link::Describe(const AccessRecord& record, VariableDescription* out) {
  // The shift is made on a copy, so the caller's record keeps the editor's address. With
  // toDisplay_ at 10, a standard static at bit 16 moves to 16 + 80 + 32 = 128, which is byte 16;
  // the four names listed below do without the 32.
  AccessRecord placed = record;
  if (IsStandardStatic(record)) {
    // Shown at its place in the compiled instance data; the four bytes in
    // front of MOP are not in the interface editor.
    placed.bitOffset += 8 * toDisplay_;
    static const char* const kBeforeEdge[] = {"S_DISPLAY", "S_SEL_OLD", "S_DISPIDX", "T_DISPIDX"};
    bool before = false;
    for (const char* n : kBeforeEdge) before = before || EqualNoCase(record.name, n);
    if (!before) placed.bitOffset += 32;
  }
  out->kind = record.type;
  out->attributes = static_cast<uint32_t>(record.access);
  CopyText(out->address, sizeof out->address, AccessTable::AddressText(placed));
  const std::string hashName = "#" + record.name;
  CopyText(out->display, sizeof out->display,
           context_.ResolvesAsOperand(record.name) ? hashName : record.name);
  CopyText(out->hashName, sizeof out->hashName, hashName);
  CopyText(out->comment, sizeof out->comment, record.comment);
  CopyText(out->section, sizeof out->section, record.section);
}

void Link::DescribeVariable(std::string_view name, VariableDescription* out) {
  std::memset(out, 0, sizeof *out);
  if (!editor_ || !access_ || name.empty()) return;
  AccessRecord record;
  if (!access_->FindByName(UpperCase(name), &record)) return;
  Describe(record, out);
}

void Link::DescribeAddress(char area, int32_t bitOffset, VariableDescription* out) {
  std::memset(out, 0, sizeof *out);
  if (!editor_ || !access_) return;
  // Only these two areas, and offsets up to kMaxBitOffset, are looked up; anything else leaves the
  // zeroed record, whose kind 0 means not found.
  if ((area != 'L' && area != 'I') || bitOffset < 0 || bitOffset > kMaxBitOffset) return;
  AccessRecord record;
  if (!access_->FindByAddress(area, bitOffset, &record)) return;
  Describe(record, out);
}

// Finds the block by name under the first DB entry of the objects item, then its member at the bit
// address, and returns that member's symbolic text. A step that yields nothing gives an empty
// string.
std::string Link::BlockBit(const std::string& block, int32_t byte, int32_t bit) {
  if (!editor_ || block.empty() || byte < 0 || bit < 0 || bit > 7) return {};
  ItemPtr objects;
  editor_->get_ObjectsItem(&objects);
  if (!objects) return {};
  ComPtr<IDispatch> blocks;
  objects->ItemsOfKind(1, Variant(static_cast<int>(IFX_KIND_DB)), 0, &blocks);
  ItemPtr holder = CollectionItem(blocks.Get(), 0);
  if (!holder) return {};
  ComPtr<IDispatch> named;
  holder->ItemsNamed(Bstr(block), 1, &named);
  ItemPtr first = CollectionItem(named.Get(), 0);
  if (!first) return {};
  ItemPtr hit;
  // Byte 2, bit 3 is bit address 19. The sum is made in 64 bits, because 8 times a large byte
  // number does not fit 32.
  const int64_t wanted = 8 * static_cast<int64_t>(byte) + bit;
  if (wanted > INT32_MAX || WalkMembers(first.Get(), static_cast<LONG>(wanted), hit) != Walk::kHit) return {};
  Bstr text;
  if (FAILED(hit->get_SymbolicText(&text))) return {};
  return text.ToUtf8();
}

std::string Link::DataBlockBitName(std::string_view operand, int32_t byte, int32_t bit) {
  // The block name is what stands before the first dot, without its quotes: "Motor".Run gives
  // Motor, DB5.DBX0.0 gives DB5. No dot, or a dot at the start, gives an empty result.
  const std::size_t dot = operand.find('.');
  if (dot == std::string_view::npos || dot < 1) return {};
  std::string_view name = operand.substr(0, dot);
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
  return BlockBit(std::string(name), byte, bit);
}

std::string Link::DataBlockBitName(int32_t number, int32_t byte, int32_t bit) {
  if (number < 0) return {};
  return BlockBit("DB" + std::to_string(number), byte, bit);
}

}  // namespace tk::comp::ifx

// Helpers of the condition server tests.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <deque>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "condition/model/catalogue/object_desc_entry.h"
#include "condition/model/catalogue/object_type_catalog.h"
#include "condition/model/com/zem_data_object.h"
#include "condition/model/document/condition.h"
#include "condition/model/document/condition_observer.h"
#include "condition/model/elements/element_iterator.h"
#include "condition/model/elements/fup_elements.h"
#include "condition/model/elements/kop_elements.h"
#include "condition/model/elements/kop_links.h"
#include "condition/model/factories/kop_builder.h"
#include "condition/model/include/zem_interfaces.h"
#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"
#include "platform/com/data_object.h"
#include "platform/com/errorinfo.h"
#include "platform/com/object.h"
#include "platform/com/safearray.h"
#include "platform/com/variant.h"
#include "platform/xml/document.h"
#include "tests/condition/status_rows.h"

namespace zem::test {

// The short XML form without ids, as the tests compare it.
constexpr LONG kShortCore = zemXMLShortForm | zemXMLCoreOnly | zemXMLNoIDs;

// The description of this thread's error information, "<none>" without.
inline std::string LastErrorText() {
  tk::com::ComPtr<IErrorInfo> info;
  if (GetErrorInfo(0, &info) != S_OK || !info) return "<none>";
  tk::com::Bstr text;
  info->GetDescription(&text);
  return tk::com::BstrToUtf8(text);
}

// The catalogue's element id of an element name.
inline LONG IdOf(const char* name) {
  auto& catalog = CObjectTypeCatalog::Get();
  catalog.EnsureLoaded();
  const LONG id = catalog.GetElementIdFromName(name);
  EXPECT_GT(id, 0) << name;
  return id;
}

// A ZemMetaObjectDesc that frees its texts.
struct MetaDesc : ZemMetaObjectDesc {
  MetaDesc() : ZemMetaObjectDesc{} {}
  ~MetaDesc() { FreeMetaDesc(this); }
  MetaDesc(const MetaDesc&) = delete;
  MetaDesc& operator=(const MetaDesc&) = delete;
  std::string Name() const { return tk::com::BstrToUtf8(bstrName); }
  std::string IntName() const { return tk::com::BstrToUtf8(bstrIntName); }
};

struct ParamDesc : ZemMetaParamDesc {
  ParamDesc() : ZemMetaParamDesc{} {}
  ~ParamDesc() { FreeParamDesc(this); }
  ParamDesc(const ParamDesc&) = delete;
  ParamDesc& operator=(const ParamDesc&) = delete;
  std::string Name() const { return tk::com::BstrToUtf8(bstrName); }
  std::string IntName() const { return tk::com::BstrToUtf8(bstrIntName); }
  std::string Datatype() const { return tk::com::BstrToUtf8(bstrDatatype); }
};

// Records what the catalogue and object sets tell a condition.
class RecordingCondition : public ConditionObserver {
 public:
  void OnMetaDescriptionUpdated(const ObjectDescEntry& entry) override {
    log.push_back("updated " + std::to_string(entry.elemId));
  }
  void OnMetaDescriptionRemoved(LONG elemId) override { log.push_back("removed " + std::to_string(elemId)); }
  void OnSetElementAdded(const ObjectDescEntry& entry, bool notify) override {
    log.push_back("set+ " + std::to_string(entry.elemId) + (notify ? " notify" : ""));
  }
  void OnSetElementRemoved(LONG elemId, bool notify) override {
    log.push_back("set- " + std::to_string(elemId) + (notify ? " notify" : ""));
  }
  std::vector<std::string> log;
};

// A description text registered under its own resource name for a test
// catalogue; answers the URL to load it from.
inline std::string RegisterTestText(const std::string& name, const std::string& text) {
  tk::xml::RegisterResource("ZEMXML/" + name, text);
  return "res://test/ZEMXML/" + name;
}

// The parts of a text between the separators, empty parts left out.
inline std::vector<std::string> SplitText(const std::string& text, char by) {
  std::vector<std::string> out;
  std::stringstream in(text);
  for (std::string part; std::getline(in, part, by);)
    if (!part.empty()) out.push_back(part);
  return out;
}

// Builds a LAD grid element by element into the condition, as editing
// builds it, and answers its elements by label. `rows`: tokens separated by
// blanks, each row linked left to right; `downs`: down links "upper-lower"
// between labels. Tokens: S start, O<n> or P<n> open, X<n>, Y<n>, Z<n> or
// Q<n> close, B<n> open branch, NOT<n> negation, c:<text> contact,
// n:<text> normally closed contact, =:<text>, s:<text>, r:<text> coils,
// e: empty coil, m:<text> midline. Contacts, coils and midlines are labelled
// by their operand text, the others by their token.
inline std::map<std::string, CElement*> BuildKopGrid(CCondition* c, const std::vector<std::string>& rows,
                                                     const std::string& downs) {
  std::map<std::string, CElement*> labels;
  CKopNetworkBuilder builder(c);
  std::vector<std::pair<CElement*, std::string>> texts;
  for (const std::string& row : rows) {
    CElement* previous = nullptr;
    for (const std::string& token : SplitText(row, ' ')) {
      const size_t colon = token.find(':');
      const std::string kind = token.substr(0, colon);
      const std::string text = colon == std::string::npos ? "" : token.substr(colon + 1);
      const char* name = kind == "S"     ? "Kop Start Element"
                         : kind.rfind("NOT", 0) == 0 ? "Kop NegationElement"
                         : kind == "c"   ? "Kop Contact Element"
                         : kind == "n"   ? "Kop NegContact Element"
                         : kind == "="   ? "TargetElement ="
                         : kind == "s"   ? "TargetElement S"
                         : kind == "r"   ? "TargetElement R"
                         : kind == "e"   ? "TargetElement EMPTY"
                         : kind == "m"   ? "MidlineElement#"
                         : kind[0] == 'O' || kind[0] == 'P' ? "Kop Open Element"
                         : kind[0] == 'X' || kind[0] == 'Y' || kind[0] == 'Z' || kind[0] == 'Q'
                             ? "Kop Close Element"
                         : kind[0] == 'B' ? "Kop Open Branch Element"
                                          : nullptr;
      if (!name) {
        ADD_FAILURE() << "unknown token " << token;
        return labels;
      }
      CElement* e = builder.Add(IdOf(name));
      if (!e) {
        ADD_FAILURE() << "not built: " << token;
        return labels;
      }
      labels[text.empty() ? kind : text] = e;
      if (!text.empty()) texts.emplace_back(e, text);
      if (previous) CKopNetworkBuilder::LinkRight(previous, e);
      previous = e;
    }
  }
  for (const std::string& link : SplitText(downs, ' ')) {
    const auto parts = SplitText(link, '-');
    if (parts.size() != 2 || !labels.count(parts[0]) || !labels.count(parts[1])) {
      ADD_FAILURE() << "bad down link " << link;
      return labels;
    }
    CKopNetworkBuilder::LinkDown(labels[parts[0]], labels[parts[1]]);
  }
  for (auto& [e, text] : texts) {
    auto* simple = dynamic_cast<CSimpleObject*>(e);
    if (!simple || !simple->InstanceOperand()) {
      ADD_FAILURE() << "no operand for " << text;
      continue;
    }
    simple->InstanceOperand()->SetText(text, false);
  }
  EXPECT_EQ(builder.Install(), S_OK);
  return labels;
}

// Builds LAD networks for the tests: elements by element id (with a text
// for the instance operand of contacts and coils), rows and columns linked
// by hand, then installed in the condition. NewContact makes a contact while
// the network is edited: the condition holds it.
class KopNet {
 public:
  explicit KopNet(CCondition* condition) : condition_(condition), builder_(condition) {}
  CElement* Add(LONG elementId, const char* text = nullptr) {
    CElement* e = builder_.Add(elementId);
    EXPECT_NE(e, nullptr) << elementId;
    if (e && text) static_cast<CSimpleObject*>(e)->InstanceOperand()->SetText(text, false);
    return e;
  }
  // Links a row left to right, a column top to bottom.
  static void Row(std::initializer_list<CElement*> row) {
    const std::vector<CElement*> v(row);
    for (size_t i = 1; i < v.size(); ++i) CKopNetworkBuilder::LinkRight(v[i - 1], v[i]);
  }
  static void Column(std::initializer_list<CElement*> column) {
    const std::vector<CElement*> v(column);
    for (size_t i = 1; i < v.size(); ++i) CKopNetworkBuilder::LinkDown(v[i - 1], v[i]);
  }
  void Install() { EXPECT_EQ(builder_.Install(), S_OK); }
  CElement* NewContact(const char* text) {
    tk::com::ComPtr<CSimpleObject> e;
    EXPECT_EQ(tk::com::CreateComObject(&e, static_cast<LONG>(zemKOPContactElement)), S_OK);
    e->SetCondition(condition_);
    EXPECT_TRUE(e->InitFromType(zemKOPContactElement));
    e->InstanceOperand()->SetText(text, false);
    CElement* part = condition_->AdoptElement(e->GetUnknown());
    part->SetID(condition_->NextNegativeID());
    return part;
  }

 private:
  CCondition* condition_;
  CKopNetworkBuilder builder_;
};

// The logic of a LAD condition's text: what follows ":=", with the operand
// quotes (#"..."#) taken away and the blanks at the ends trimmed;
// "<none>" when the condition has no text.
inline std::string KopLogicText(ICondition3* condition) {
  tk::com::Bstr text;
  if (FAILED(condition->GetBoolString(zemNewForms, &text))) return "<none>";
  std::string t = tk::com::BstrToUtf8(text);
  const size_t assign = t.find(":=");
  if (assign != std::string::npos) t = t.substr(assign + 2);
  std::string out;
  for (size_t i = 0; i < t.size(); ++i) {
    if ((t[i] == '#' && i + 1 < t.size() && t[i + 1] == '"') || (t[i] == '"' && i + 1 < t.size() && t[i + 1] == '#')) {
      ++i;
      continue;
    }
    out += t[i];
  }
  while (!out.empty() && out.front() == ' ') out.erase(out.begin());
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// A LAD element as the link checks name it: its concrete type, and the
// text of its instance operand when it has one ("2:E1", "6", "17:A1").
inline std::string KopElementName(CElement* e) {
  if (!e) return "-";
  std::string name = std::to_string(e->ElementId());
  if (auto* simple = dynamic_cast<CSimpleObject*>(e); simple && simple->InstanceOperand())
    name += ":" + simple->InstanceOperand()->Text();
  return name;
}

// The LAD elements reached from the start element over all four links, in
// the order a breadth-first walk (right, down, left, up) meets them.
inline std::vector<CElement*> KopElementsReached(CCondition* condition) {
  std::vector<CElement*> order;
  std::map<CElement*, bool> seen;
  std::deque<CElement*> queue;
  if (CElement* start = condition->StartElementPart()) queue.push_back(start);
  while (!queue.empty() && order.size() < 100000) {
    CElement* e = queue.front();
    queue.pop_front();
    if (seen[e]) continue;
    seen[e] = true;
    order.push_back(e);
    for (CElement* n : {e->right, e->down, e->left, e->up})
      if (n && !seen[n]) queue.push_back(n);
  }
  return order;
}

// Every link of the condition's LAD network is symmetric (A.right == B
// exactly when B.left == A, A.down == B exactly when B.up == A; a box pin's
// up link names its box, which links down to nothing), and every element
// reached is alive and held by the condition. Answers the faults, one per
// line ("" when there are none).
inline std::string KopLinkFaults(CCondition* condition) {
  std::string faults;
  const auto fault = [&](CElement* e, const std::string& what) {
    faults += KopElementName(e) + ": " + what + "\n";
  };
  for (CElement* e : KopElementsReached(condition)) {
    if (e->IsDeleted()) fault(e, "deleted but linked");
    // A box pin is held by its box.
    if (!condition->HoldsElement(e) && !IsKopPin(e)) fault(e, "not held by the condition");
    if (IsKopPin(e) && PinFeed(e) != e->left) fault(e, "fed by another element than its left neighbour");
    if (IsKopPin(e) && e->left && e->up != PinBox(e)) fault(e, "wired but not hung below its box");
    if (e->right && e->right->left != e) fault(e, "right neighbour " + KopElementName(e->right) + " links back elsewhere");
    if (e->left && e->left->right != e) fault(e, "left neighbour " + KopElementName(e->left) + " links back elsewhere");
    if (e->down && e->down->up != e) fault(e, "lower neighbour " + KopElementName(e->down) + " links back elsewhere");
    if (e->up && e->up->down != e && !IsKopPin(e))
      fault(e, "upper neighbour " + KopElementName(e->up) + " links back elsewhere");
    if (e == condition->StartElementPart() && (e->left || e->up || e->down)) fault(e, "start element linked aside");
  }
  return faults;
}

// The links of every element reached, one line per element in walk order:
// "name: left right up down" with each neighbour named by its position in
// that order ("#3") or "-".
inline std::string KopLinkDump(CCondition* condition) {
  const std::vector<CElement*> order = KopElementsReached(condition);
  std::map<CElement*, size_t> index;
  for (size_t i = 0; i < order.size(); ++i) index[order[i]] = i;
  const auto ref = [&](CElement* n) { return n ? "#" + std::to_string(index[n]) : std::string("-"); };
  std::string out;
  for (size_t i = 0; i < order.size(); ++i) {
    CElement* e = order[i];
    out += "#" + std::to_string(i) + " " + KopElementName(e) + ": " + ref(e->left) + " " + ref(e->right) + " " +
           ref(e->up) + " " + ref(e->down) + "\n";
  }
  return out;
}

// Builds start - elements... - empty coil in one row (elements by their
// catalogue names) and installs it in the builder's condition.
inline std::vector<CElement*> InstallKopRow(CKopNetworkBuilder& builder, const std::vector<const char*>& names) {
  std::vector<const char*> all{"Kop Start Element"};
  all.insert(all.end(), names.begin(), names.end());
  all.push_back("TargetElement EMPTY");
  std::vector<CElement*> row;
  for (const char* name : all) {
    row.push_back(builder.Add(IdOf(name)));
    EXPECT_NE(row.back(), nullptr) << name;
    if (row.size() > 1 && row.back() && row[row.size() - 2])
      CKopNetworkBuilder::LinkRight(row[row.size() - 2], row.back());
  }
  EXPECT_EQ(builder.Install(), S_OK);
  return row;
}

// Records the problems a condition reports (advise it on the condition's
// _IConditionEvents3 connection point).
class ProblemRecorder final : public tk::com::ComObject<_IConditionEvents3> {
 public:
  HRESULT ContentChanged() override { return S_OK; }
  HRESULT LanguageChanged() override { return S_OK; }
  HRESULT OnlineStateChanged() override { return S_OK; }
  HRESULT SyntaxCheckFinished() override { return S_OK; }
  HRESULT ReportProblem(ProblemType, BSTR info, LONG detail) override {
    reported.push_back({tk::com::BstrToUtf8(info), detail});
    return S_OK;
  }
  HRESULT BeforeCmdExecution() override { return S_OK; }
  HRESULT AfterCmdExecution() override { return S_OK; }
  HRESULT ObjectDeleted(LONG) override { return S_OK; }
  HRESULT CanceledCmdExecution() override { return S_OK; }

  struct Problem {
    std::string text;
    LONG detail;
  };
  std::vector<Problem> reported;
};

// The condition XML of `cond` in the short core form, checked to read back
// into a new condition to the same text; "<no xml>" when it is not written.
inline std::string XmlReadBack(ICondition3* cond) {
  const auto options = static_cast<StringOptionsConstants>(kShortCore);
  tk::com::Bstr xml;
  if (FAILED(cond->GetXmlString(options, &xml))) return "<no xml>";
  tk::com::ComPtr<ICondition3> other;
  EXPECT_EQ(CCondition::Create(ICondition3::iid, other.PutVoid()), S_OK);
  EXPECT_EQ(other->SetXmlString(options, xml), S_OK);
  tk::com::Bstr again;
  EXPECT_EQ(other->GetXmlString(options, &again), S_OK);
  EXPECT_EQ(tk::com::BstrToUtf8(again), tk::com::BstrToUtf8(xml)) << "read back";
  return tk::com::BstrToUtf8(xml);
}

// Builds FBD networks for the tests: boxes by catalogue name, linked by
// hand (a box feeds a pin), then installed in an FBD condition with the
// given top box.
class FupNet {
 public:
  explicit FupNet(CCondition* condition) : condition_(condition) {}
  CFupBoxImpl* Box(const char* name, LONG inputs = 2) {
    tk::com::ComPtr<CFupBoxImpl> box = CreateFupBox(condition_, IdOf(name), inputs);
    EXPECT_TRUE(box) << name;
    if (!box) return nullptr;
    elements_.emplace_back(box->GetUnknown());
    return box.Get();
  }
  // `box` feeds `pin`; the pin's operand is dropped.
  static void Feed(CFupConnect* pin, CFupBoxImpl* box) {
    pin->AssignOperand(nullptr, false, true);
    pin->SetSourceBox(box);
  }
  static void Text(CFupConnect* pin, const char* text) { pin->Operand()->SetText(text, false); }
  void Install(CFupBoxImpl* top) {
    EXPECT_EQ(condition_->put_Language(zemFUP), S_OK);
    condition_->SetNetwork(std::move(elements_), top);
    elements_.clear();
  }

 private:
  CCondition* condition_;
  std::vector<tk::com::ComPtr<IUnknown>> elements_;
};

// An element of an FBD network by its path: "A" is the top assignment, "/k"
// goes on to the box that feeds input k, ":k" names input pin k of the box
// reached; null when the path leads nowhere.
inline CElement* FupElementAt(CCondition* condition, const std::string& path) {
  auto* box = dynamic_cast<CFupBoxImpl*>(condition->StartElementPart());
  size_t i = 1;
  while (box && i < path.size() && path[i] == '/') {
    const size_t end = path.find_first_of("/:", i + 1);
    const LONG k = std::stol(path.substr(i + 1, end - i - 1));
    box = box->Input(k) ? box->Input(k)->SourceBox() : nullptr;
    i = end == std::string::npos ? path.size() : end;
  }
  CElement* found = box;
  if (box && i < path.size() && path[i] == ':') found = box->Input(std::stol(path.substr(i + 1)));
  return found;
}

// ---- element payloads on the clipboard ----

// The FORMATETC of a memory block of `format`.
inline FORMATETC HGlobalFormat(CLIPFORMAT format) {
  return FORMATETC{format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
}

// The formats a data object offers, in its order.
inline std::vector<CLIPFORMAT> DataFormats(IDataObject* data) {
  tk::com::ComPtr<IEnumFORMATETC> e;
  EXPECT_EQ(data->EnumFormatEtc(DATADIR_GET, &e), S_OK);
  std::vector<CLIPFORMAT> out;
  FORMATETC f{};
  while (e && e->Next(1, &f, nullptr) == S_OK) out.push_back(f.cfFormat);
  return out;
}

// The condition XML a data object carries; "<none>" without.
inline std::string DataXml(IDataObject* data) {
  FORMATETC f = HGlobalFormat(ZemClipboardFormat(kZemFormatXml));
  STGMEDIUM m{};
  if (FAILED(data->GetData(&f, &m))) return "<none>";
  std::string text = TextOfHGlobal(m.hGlobal);
  ReleaseStgMedium(&m);
  return text;
}

// The copied element a data object carries.
inline tk::com::ComPtr<IConditionElement> DataElement(IDataObject* data) {
  FORMATETC f = HGlobalFormat(ZemClipboardFormat(kZemFormatElement));
  STGMEDIUM m{};
  EXPECT_EQ(data->GetData(&f, &m), S_OK);
  tk::com::ComPtr<IConditionElement> clone;
  EXPECT_EQ(UnmarshalInterfaceFromHGlobal(m.hGlobal, IConditionElement::iid, clone.PutVoid()), S_OK);
  ReleaseStgMedium(&m);
  return clone;
}

// Records the events of a condition (advise it on the condition's
// _IConditionEvents3 connection point): one word an event, "deleted <id>"
// for ObjectDeleted, whose ids are also kept apart.
class ConditionEventLog final : public tk::com::ComObject<_IConditionEvents3> {
 public:
  HRESULT ContentChanged() override { return Add("content"); }
  HRESULT LanguageChanged() override { return Add("language"); }
  HRESULT OnlineStateChanged() override { return Add("online"); }
  HRESULT SyntaxCheckFinished() override { return Add("check"); }
  HRESULT ReportProblem(ProblemType, BSTR, LONG) override { return Add("problem"); }
  HRESULT BeforeCmdExecution() override { return Add("before"); }
  HRESULT AfterCmdExecution() override { return Add("after"); }
  HRESULT ObjectDeleted(LONG id) override {
    deleted.push_back(id);
    return Add("deleted " + std::to_string(id));
  }
  HRESULT CanceledCmdExecution() override { return Add("canceled"); }
  void Clear() {
    events.clear();
    deleted.clear();
  }
  std::vector<std::string> events;
  std::vector<LONG> deleted;

 private:
  HRESULT Add(std::string e) {
    events.push_back(std::move(e));
    return S_OK;
  }
};

// A SAFEARRAY of the elements' IUnknown faces, or of VARIANTs holding them,
// as a control hands its selection to the condition.
class ElementArray {
 public:
  ElementArray(const std::vector<CElement*>& elements, bool variants) {
    VariantInit(&v_);
    const auto n = static_cast<ULONG>(elements.size());
    v_.vt = VT_ARRAY | (variants ? VT_VARIANT : VT_UNKNOWN);
    v_.parray = SafeArrayCreateVector(variants ? VT_VARIANT : VT_UNKNOWN, 0, n);
    for (LONG i = 0; i < static_cast<LONG>(n); ++i) {
      IUnknown* unknown = elements[static_cast<size_t>(i)]->Unknown();
      if (variants) {
        tk::com::Variant item;
        item.vt = VT_UNKNOWN;
        item.punkVal = unknown;
        unknown->AddRef();
        SafeArrayPutElement(v_.parray, &i, static_cast<VARIANT*>(&item));
      } else {
        SafeArrayPutElement(v_.parray, &i, unknown);
      }
    }
  }
  ~ElementArray() { VariantClear(&v_); }
  ElementArray(const ElementArray&) = delete;
  ElementArray& operator=(const ElementArray&) = delete;
  const VARIANT& Get() const { return v_; }

 private:
  VARIANT v_;
};

// Calls an export of the condition server library (register, unregister).
inline HRESULT CallServerExport(const char* name) {
  void* lib = ::dlopen(PELMODEL_SERVER, RTLD_NOW | RTLD_LOCAL);
  EXPECT_NE(lib, nullptr) << ::dlerror();
  if (!lib) return E_FAIL;
  auto fn = reinterpret_cast<HRESULT (*)()>(::dlsym(lib, name));
  EXPECT_NE(fn, nullptr) << name;
  const HRESULT hr = fn ? fn() : E_FAIL;
  ::dlclose(lib);
  return hr;
}

// ---- pastes and drags at elements ----
// A LAD condition from its condition text (empty text: empty condition).
inline tk::com::ComPtr<ICondition3> KopCondition(const char* text) {
  tk::com::ComPtr<ICondition3> c;
  EXPECT_EQ(CCondition::Create(ICondition3::iid, c.PutVoid()), S_OK);
  if (*text) {
    EXPECT_EQ(c->SetBoolString(tk::com::Bstr(text)), S_OK) << text;
  }
  return c;
}

// An FBD condition: the LAD text switched to FBD.
inline tk::com::ComPtr<ICondition3> FupCondition(const char* text) {
  tk::com::ComPtr<ICondition3> c = KopCondition(text);
  EXPECT_EQ(c->put_Language(zemFUP), S_OK) << text << " " << LastErrorText();
  return c;
}

// An element by label: the operand text of a contact, coil or FBD pin,
// "start", "empty" (the empty coil), "open", "close", "and" (the first
// AND-family box), "assign".
inline CElement* ElementByLabel(ICondition3* c, const std::string& label) {
  for (CElement* e : CCondElemIterator(static_cast<CCondition*>(c), true)) {
    if (label == "start" && IsKopStart(e)) return e;
    if (label == "empty" && e->ElementId() == zemTargetElementEMPTY) return e;
    if (label == "open" && IsKopOpen(e)) return e;
    if (label == "close" && IsKopClose(e)) return e;
    if (label == "and" && e->GetBaseType() == zemFUPAndElement) return e;
    if (label == "assign" && e->GetBaseType() == zemTargetElement) return e;
    if (auto* pin = dynamic_cast<CFupConnect*>(e); pin && pin->Operand() && pin->Operand()->Text() == label) return e;
    auto* simple = dynamic_cast<CSimpleObject*>(e);
    if (simple && simple->InstanceOperand() && simple->InstanceOperand()->Text() == label) return e;
  }
  return nullptr;
}

// The label of an element handed out through COM ("-" for none): its
// operand text, else its element id.
inline std::string ElementLabel(IUnknown* element) {
  if (!element) return "-";
  CElement* e = ElementOf(element);
  if (!e) return "?";
  if (auto* simple = dynamic_cast<CSimpleObject*>(e); simple && simple->InstanceOperand())
    return simple->InstanceOperand()->Text();
  return std::to_string(e->ElementId());
}

inline VARIANT UnknownVariant(IUnknown* object) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_UNKNOWN;
  v.punkVal = object;
  object->AddRef();
  return v;
}

inline VARIANT BstrVariant(const std::string& text) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = tk::com::Bstr(text).Detach();
  return v;
}

// The description of the newest undo step (the manager keeps the oldest at
// position 0), "<none>" without one.
inline std::string NewestUndoText(ICondition3* c) {
  tk::com::ComPtr<IZemUndoManager> undo;
  if (FAILED(c->get_UndoManager(&undo))) return "<none>";
  std::string newest = "<none>";
  for (LONG i = 0; i < 1000; ++i) {
    tk::com::Bstr text;
    if (FAILED(undo->get_Description(i, &text))) break;
    newest = tk::com::BstrToUtf8(text);
  }
  return newest;
}

// The FBD condition text of a condition without quoting marks ("<none>"
// when it writes none).
inline std::string FupLogicText(ICondition3* c) {
  auto* part = static_cast<CCondition*>(c);
  std::string t;
  part->Options().Set(0);
  if (FAILED(part->WriteText(&t))) return "<none>";
  std::string out;
  for (char ch : t)
    if (ch != '#' && ch != '"') out += ch;
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The XML of a network that holds nothing but its empty coil or assignment
// (read in either language).
inline constexpr char kEmptyNetworkXml[] = "<DC Co=\"\"><Z9><A N=\"\"><LI/><OA/></A></Z9></DC>";

// Pastes `data` into the empty network of `c` as the control does: the
// condition gets an empty network when it has none, and the paste goes to
// the first element that takes it: the empty coil (LAD), the empty
// assignment or its input (FBD). Answers the paste's result, S_FALSE when
// no element takes the data.
inline HRESULT PasteIntoEmptyNetwork(ICondition3* c, LONG format, const VARIANT& data) {
  auto* part = static_cast<CCondition*>(c);
  if (!part->HasStartElement()) {
    const HRESULT read =
        c->SetXmlString(static_cast<StringOptionsConstants>(zemXMLShortForm | zemXMLCoreOnly),
                        tk::com::Bstr(kEmptyNetworkXml));
    if (FAILED(read)) return read;
  }
  for (CElement* e : CCondElemIterator(part, false)) {
    if (e->GetBaseType() != zemTargetElement && e->GetBaseType() != zemFUPConnectElement) continue;
    tk::com::ComPtr<IClipboardActions> actions;
    if (FAILED(e->Unknown()->QueryInterface(IClipboardActions::iid, actions.PutVoid()))) continue;
    VARIANT_BOOL can = VARIANT_FALSE;
    VARIANT none;
    VariantInit(&none);
    if (actions->CanPaste(none, format, data, zemAppend, &can) != S_OK || !can) continue;
    VARIANT selection;
    VariantInit(&selection);
    const HRESULT hr = actions->Paste(&selection, format, data, zemAppend);
    VariantClear(&selection);
    return hr;
  }
  return S_FALSE;
}

// The condition XML in the short core form with ids.
inline std::string XmlWithIds(ICondition3* c) {
  tk::com::Bstr text;
  if (FAILED(c->GetXmlString(static_cast<StringOptionsConstants>(zemXMLShortForm | zemXMLCoreOnly), &text)))
    return "<no xml>";
  return tk::com::BstrToUtf8(text);
}

// The condition server library as the build made it.
inline const std::string kServerPath = PELMODEL_SERVER;

}  // namespace zem::test

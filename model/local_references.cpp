/*
 * Finds, for a chosen set of model objects, where else their operands are written or read. Each
 * public For... method builds an object list and hands it to Collect, which clears the old state,
 * lets CLocRefVisitor sort the operand names into a forward and a backward set, and then fills one
 * map per direction. The maps are filled either by Resolve from the cross-reference list or by
 * CopyFrom out of an object resolved earlier. GetAt reads the maps through sorted pointer arrays
 * that are built on demand, and observers are notified once at the end of Collect.
 */
#include "model/local_references.h"

#include <algorithm>
#include <cctype>

#include "front/compiler_front.h"
#include "model/act_list.h"
#include "model/block.h"
#include "model/function_call.h"
#include "model/kop.h"
#include "model/lobject_iterator.h"
#include "model/model_doc.h"
#include "model/permanent_kop.h"
#include "model/step.h"
#include "model/syntax_string.h"
#include "model/tq_condition.h"

namespace {

// The size test comes first because this form of std::equal reads as many characters from b as a
// has. The casts are needed since tolower is undefined for negative char values.
bool SameText(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool LessText(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
  });
}

// The order of a sorted cross-reference list: area and width, the data
// block for data-block operands (area 5), byte address, bit.
bool AddressBefore(const CXRefPlace& a, const COperandInfo& b) {
  if (a.area != b.area) return a.area < b.area;
  if (a.width != b.width) return a.width < b.width;
  // The operand holds its block number as a signed 16-bit value, so it is cast back before
  // comparing: block 40000 is stored as -25536 and becomes 40000 again here.
  if (a.area == 5 && a.blockNumber != static_cast<uint16_t>(b.blockNumber))
    return a.blockNumber < static_cast<uint16_t>(b.blockNumber);
  if (a.byteAddress != b.byteAddress) return a.byteAddress < b.byteAddress;
  return a.bit < b.bit;
}

bool SameAddress(const CXRefPlace& a, const COperandInfo& b) {
  return a.area == b.area && a.width == b.width && a.blockNumber == static_cast<uint16_t>(b.blockNumber) &&
         a.byteAddress == b.byteAddress && a.bit == b.bit;
}

}  // namespace

// ---- CReference -------------------------------------------------------------------------

bool CReference::AddLocation(const CXRefPlace& entry) {
  if (!entry.hasLocation) return false;
  std::string location = entry.location;
  // Blanks are dropped so that places differing only in spacing count as the same: block "A",
  // location "N 1 / 2" and name "x" give "A:N1/2(x)".
  location.erase(std::remove(location.begin(), location.end(), ' '), location.end());
  const std::string place = entry.blockName + ":" + location + "(" + entry.name + ")";
  // Set before the duplicate test, so even an entry whose place is already known can supply the
  // description; an empty text leaves it open for the next entry.
  if (m_description.empty()) m_description = entry.text;
  if (place.empty()) return false;
  for (const std::string& known : m_locations)
    if (SameText(known, place)) return false;
  m_locations.push_back(place);
  return true;
}

std::string CReference::JoinLocations(const std::string& separator) const {
  const std::string sep = separator.empty() ? "," : separator;
  std::string out;
  for (const std::string& location : m_locations) {
    if (location.empty()) continue;
    if (!out.empty()) out += sep;
    out += location;
  }
  return out;
}

std::string CReference::JoinLocationsLimited(size_t maximum, const std::string& separator) const {
  const std::string sep = separator.empty() ? "," : separator;
  std::string out;
  for (size_t i = 0; i < m_locations.size(); ++i) {
    if (i > 0) out += sep;
    // The separator is already in the text when the length is tested. With a maximum of 70, 60
    // characters and a place of 9 fit (69), while a place of 10 reaches 70 and is replaced by the
    // dots, which are not counted themselves.
    if (out.size() + m_locations[i].size() >= maximum) {
      out += "...";
      break;
    }
    out += m_locations[i];
  }
  return out;
}

// ---- CLocalReferences -----------------------------------------------------------------

void CLocalReferences::Clear() {
  m_forward.clear();
  m_backward.clear();
  m_forwardNames.clear();
  m_backwardNames.clear();
  // The sorted arrays point into the maps' references, so they must never outlive a cleared map.
  m_forwardSorted.clear();
  m_backwardSorted.clear();
  // Resetting the modes forces GetAt to rebuild even when the new collection happens to have as
  // many references as the old one, which the size test alone would not notice.
  m_forwardSortMode = m_backwardSortMode = kNotBuilt;
}

void CLocalReferences::AddName(bool forward, const std::string& text) {
  (forward ? m_forwardNames : m_backwardNames).insert(text);
}

void CLocalReferences::ForBlock(CBlock* block, CModelDoc* doc) {
  CAllObjIter objects(block);
  Collect(objects, doc, nullptr);
}

void CLocalReferences::ForPrePermanent(CBlock* block, CModelDoc* doc) {
  CPrePermOpsIter objects(block);
  Collect(objects, doc, nullptr);
}

void CLocalReferences::ForPostPermanent(CBlock* block, CModelDoc* doc) {
  CPostPermOpsIter objects(block);
  Collect(objects, doc, nullptr);
}

// TRUE takes in the nodes below the step and the conditions of the transitions that follow it, so
// operands of those conditions count as the step's own.
void CLocalReferences::ForStep(CStep* step, CModelDoc* doc) {
  CObjectsOfStep objects(step, TRUE);
  Collect(objects, doc, nullptr);
}

void CLocalReferences::ForPrePermanentFrom(CBlock* block, CModelDoc* doc, const CLocalReferences& whole) {
  CPrePermOpsIter objects(block);
  Collect(objects, doc, &whole);
}

void CLocalReferences::ForPostPermanentFrom(CBlock* block, CModelDoc* doc, const CLocalReferences& whole) {
  CPostPermOpsIter objects(block);
  Collect(objects, doc, &whole);
}

void CLocalReferences::ForStepFrom(CStep* step, CModelDoc* doc, const CLocalReferences& whole) {
  CObjectsOfStep objects(step, TRUE);
  Collect(objects, doc, &whole);
}

// The names must be gathered before either direction is filled, because Resolve and CopyFrom both
// start from the name sets. Without a document or compiler the result stays empty, but observers
// still hear of it and can drop what they showed.
void CLocalReferences::Collect(CLObjectIterator& objects, CModelDoc* doc, const CLocalReferences* whole) {
  Clear();
  CCompiler* compiler = doc ? doc->Services().CompileFront().GetCompiler() : nullptr;
  if (compiler) {
    CLocRefVisitor visitor(*this, compiler);
    objects.AcceptAll(&visitor);
    for (bool forward : {true, false}) {
      if (whole)
        CopyFrom(*whole, forward);
      else
        Resolve(doc, compiler, forward);
    }
  }
  Notify();
}

void CLocalReferences::Resolve(CModelDoc* doc, CCompiler* compiler, bool forward) {
  // Forward: who reads what is written here; backward: who writes what is
  // read here.
  std::vector<CXRefPlace> places;
  bool sorted = false;
  // When the list cannot be had, this direction's map stays empty while its names remain
  // collected.
  if (!doc->Services().CrossReferences().ListCrossReferences(forward ? 'r' : 'w', places, sorted)) return;
  Map& map = forward ? m_forward : m_backward;
  for (const std::string& name : forward ? m_forwardNames : m_backwardNames) {
    CXrefDesc desc;
    // A name the compiler cannot describe has no address to match, so it is skipped and gets no
    // reference.
    if (compiler->GetXrefDesc(name, desc) != 0) continue;
    COperandInfo address;
    address.area = static_cast<uint8_t>(desc.area);
    address.width = static_cast<uint8_t>(desc.width);
    address.blockNumber = static_cast<int16_t>(desc.blockNumber);
    address.byteAddress = static_cast<uint16_t>(desc.byteAddress);
    address.bit = static_cast<uint8_t>(desc.bit);
    for (const CXRefPlace& place : places) {
      if (SameAddress(place, address)) {
        // The reference is made at the first matching place, so names without a match never enter
        // the map and are not counted by GetCount. It stays even if AddLocation refuses the place.
        std::unique_ptr<CReference>& ref = map[name];
        if (!ref) ref = std::make_unique<CReference>(name);
        ref->AddLocation(place);
      } else if (sorted && !AddressBefore(place, address)) {
        // In a sorted list, a place that neither matches nor lies before the address ends the
        // search. For byte 4 in the bytes 2, 4, 4, 6, with all else equal, 2 is passed over, both
        // 4s are taken and 6 stops the loop. An unsorted list is read to its end.
        break;
      }
    }
  }
}

// Needs an object already resolved for the same direction; names it has no reference for are left
// out. The references are copied, not shared, so each object owns its own and either can be
// cleared alone.
void CLocalReferences::CopyFrom(const CLocalReferences& whole, bool forward) {
  const Map& from = forward ? whole.m_forward : whole.m_backward;
  Map& to = forward ? m_forward : m_backward;
  for (const std::string& name : forward ? m_forwardNames : m_backwardNames)
    if (auto it = from.find(name); it != from.end() && it->second)
      to[name] = std::make_unique<CReference>(*it->second);
}

int CLocalReferences::GetCount(bool forward) const {
  return static_cast<int>((forward ? m_forward : m_backward).size());
}

// The pointer returned belongs to the map and is valid until the next Clear or collection. Each
// direction keeps just one array, so switching between sort modes sorts anew at every change. The
// stable sort leaves equal texts in the map's order.
CReference* CLocalReferences::GetAt(bool forward, int index, int sortMode) {
  Map& map = forward ? m_forward : m_backward;
  std::vector<CReference*>& sortedRefs = forward ? m_forwardSorted : m_backwardSorted;
  int& mode = forward ? m_forwardSortMode : m_backwardSortMode;
  if (mode != sortMode || sortedRefs.size() != map.size()) {
    sortedRefs.clear();
    for (auto& [name, ref] : map) sortedRefs.push_back(ref.get());
    if (sortMode == kByName)
      std::stable_sort(sortedRefs.begin(), sortedRefs.end(), [](const CReference* a, const CReference* b) {
        return LessText(a->GetName(), b->GetName());
      });
    else if (sortMode == kByDescription)
      std::stable_sort(sortedRefs.begin(), sortedRefs.end(), [](const CReference* a, const CReference* b) {
        return LessText(a->GetDescription(), b->GetDescription());
      });
    mode = sortMode;
  }
  return index >= 0 && static_cast<size_t>(index) < sortedRefs.size() ? sortedRefs[static_cast<size_t>(index)]
                                                                      : nullptr;
}

// Uses the same sort mode as GetLocationsAt, so one index means the same reference in both.
std::string CLocalReferences::GetNameAt(bool forward, int index) {
  const CReference* ref = GetAt(forward, index, kByName);
  return ref ? ref->GetName() : std::string();
}

std::string CLocalReferences::GetLocationsAt(bool forward, int index) {
  const CReference* ref = GetAt(forward, index, kByName);
  return ref ? ref->JoinLocationsLimited(kLocationsLimit, ",") : std::string();
}

// ---- CLocRefVisitor ---------------------------------------------------------------------

void CLocRefVisitor::Record(const std::string& text, int access, int area) {
  // Names of other areas are dropped here, before any lookup in the cross references. Repeated
  // operands collapse, since the names go into sets.
  if (area != 3 && area != 4 && area != 8 && area != 9) return;
  if (access == 1) m_refs.AddName(false, text);
  if (access == 2 || access == 3) m_refs.AddName(true, text);
}

// Asks for operands from index 0 upwards until the object reports no more. The info is made afresh
// each round so that nothing carries over from the operand before.
void CLocRefVisitor::VisitOperands(CLObject* object) {
  for (int index = 0;; ++index) {
    COperandInfo info;
    info.compiler = m_compiler;
    if (!object->GetOperandInfo(info, index)) break;
    CSyntaxOpd* operand = object->GetOperand(index);
    if (!operand) break;
    Record(operand->GetText(), info.access, info.area);
  }
}

void CLocRefVisitor::VisitActItem(CActItem* item) {
  if (item) VisitOperands(item);
}

void CLocRefVisitor::VisitFunctionCall(CFunctionCall* call) {
  if (call) VisitOperands(call);
}

void CLocRefVisitor::VisitKop(CKop* kop) {
  if (!kop) return;
  CConditionOperandsIterator operands(kop);
  int position = 0;
  for (;;) {
    tk::com::ComPtr<condserver::IOperand> operand;
    // Attach takes over the reference that GetNext hands out, without adding another; a null
    // operand ends the loop.
    operand.Attach(operands.GetNext(position));
    if (!operand) break;
    tk::com::ComPtr<condserver::IConditionElement> element;
    operand->get_Element(&element);
    LONG type = 0;
    if (element) element->get_Type(&type);
    tk::com::Bstr text;
    operand->get_Text(&text);
    const std::string name = text.ToUtf8();
    CXrefDesc desc;
    // A failed lookup puts the description back to its defaults, so Record never judges a
    // half-filled area.
    if (!m_compiler || m_compiler->GetXrefDesc(name, desc) != 0) desc = CXrefDesc{};
    // Conditions carry no access code of their own: the operand of a target element counts as
    // written (2), any other as read (1).
    Record(name, type == condserver::condTargetElement ? 2 : 1, desc.area);
  }
}

void CLocRefVisitor::VisitPermanentKop(CPermanentKop* kop) { VisitKop(kop); }

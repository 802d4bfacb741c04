/*
 * Builds and deletes the tree of host objects that describes a sequence block to the process
 * diagnostics. A caller brackets the work with Begin, which takes the model lock, and End. Write
 * removes the old tree, creates the unit and hands over to WriteUnit, which reads the layout,
 * numbers the nodes and then fills the steps with their criteria and the transitions with their
 * conditions. Each object is found or created in the constructor of a CStructur class and filled
 * by its Write. The first failure stops the run, and its text travels back through the error
 * string to be reported once.
 */
#include "app/doc/diag_structures.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>

#include "app/doc/block_link.h"
#include "front/compiler_front.h"
#include "front/tq_error.h"
#include "host/msgserver/msgserver.h"
#include "model/block.h"
#include "model/kop.h"
#include "model/model_doc.h"
#include "model/net_iterator.h"
#include "model/step.h"
#include "model/transition.h"
#include "online/inst_db.h"
#include "platform/resources/language_resources.h"

namespace diag_impl {

constexpr int kDbKind = 10;
constexpr int kFbKind = 14;
constexpr int kAttrState = 397321;
constexpr int kStateValue = 4096;
constexpr int kTypeText = AUT_ATTRTYPE_TEXT, kTypeShort = AUT_ATTRTYPE_SHORT, kTypeLong = AUT_ATTRTYPE_LONG,
              kTypeAddress = AUT_ATTRTYPE_ADDRESS, kTypeBytes = AUT_ATTRTYPE_BYTES,
              kTypeShorts = AUT_ATTRTYPE_SHORTS;
constexpr LONG kErrStructure = 1099, kErrMessages = 1101;
constexpr UINT kStrInterlock = 50082, kStrSupervision = 50081, kStrTransition = 50083;
constexpr size_t kMaxConditionText = 254;
constexpr uint32_t kMessageBits = 0x60000000u;

bool SetText(HAUTOBJ object, int id, int type, const std::string& value) {
  // The size counts the terminating zero, so an empty text is still stored as one byte.
  return AUTSetAttr(object, id, type, static_cast<int>(value.size()) + 1, value.c_str()) >= 0;
}
bool SetShort(HAUTOBJ object, int id, int value) {
  // The host takes 16 bits here, so a number above 32767 keeps its bit pattern but turns negative:
  // 40000 is stored as -25536.
  const auto v = static_cast<int16_t>(value);
  return AUTSetAttr(object, id, kTypeShort, 2, &v) >= 0;
}
bool SetLong(HAUTOBJ object, int id, uint32_t value) {
  return AUTSetAttr(object, id, kTypeLong, 4, &value) >= 0;
}

std::string Printf(const char* format, int a, int b, int c = 0) {
  char buffer[64];
  // Two-number formats simply ignore c. The longest text used here, DB%d.DBX%d.%d with three
  // 11-character numbers, needs 41 bytes with its zero, so 64 are enough.
  std::snprintf(buffer, sizeof buffer, format, a, b, c);
  return buffer;
}

std::string ReadString(HAUTOBJ object, int id, bool* ok = nullptr) {
  const int size = AUTGetStringAttributeSize(object, id);
  // ok tells a missing attribute from an empty one: a stored empty text has a size above 0 and
  // returns "" with ok true, while a missing or unreadable one returns "" with ok false.
  if (ok) *ok = size > 0;
  if (size <= 0) return {};
  std::string text(static_cast<size_t>(size), '\0');
  if (AUTGetStringAttribute(object, id, text.data(), size) != AUT_OK) {
    if (ok) *ok = false;
    return {};
  }
  // Cuts at the first zero, since the size the host gave can include the terminator and the string
  // would otherwise carry it into comparisons and joins.
  text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
  return text;
}

HAUTOBJ FindChild(HAUTOBJ parent, int type, const std::string& name) {
  HAUTOBJ found = nullptr;
  HAUTARRAY children = AUTObjectArrayCreate();
  if (children && AUTGetLinkedObjects(parent, AUT_LINK_ANY, type, children) == AUT_OK)
    for (int i = 0; i < AUTObjectArraySize(children) && !found; ++i) {
      HAUTOBJ child = AUTObjectArrayGetAt(children, i);
      char buffer[256] = {};
      // The query follows links of any kind, so an object of the right type may belong elsewhere.
      // Only one whose unit is this parent and whose name is equal counts, and the loop ends at
      // the first.
      if (AUTGetUnitID(child) == AUTGetObjectID(parent) &&
          AUTGetName(child, buffer, sizeof buffer) == AUT_OK && name == buffer)
        found = child;
    }
  if (children) AUTObjectArrayDelete(children);
  return found;
}

// A host object of the structures with its name, type, parent and the
// instance data block it describes.
class CStructur {
 public:
  CStructur(const std::string& name, int type, HAUTOBJ parent, int dbNumber)
      : m_name(name), m_type(type), m_parent(parent), m_dbNumber(dbNumber) {
    // Create reads m_parent, so it has to run in the body, after the initializers. A failure
    // leaves m_object null, which the Write methods of the derived classes check first.
    m_object = Create(type, name);
  }
  virtual ~CStructur() = default;
  CStructur(const CStructur&) = delete;
  CStructur& operator=(const CStructur&) = delete;
  virtual std::string GetErrorText() const = 0;
  HAUTOBJ Object() const { return m_object; }

 protected:
  // The object of the type and name below the parent: the one there is
  // (two steps of one name share it), else a new one.
  HAUTOBJ Create(int type, const std::string& name) {
    HAUTOBJ object = FindChild(m_parent, type, name);
    if (!object) {
      // Criteria and messages are created without a name and get it as an attribute, the other
      // types get it at creation. If the name cannot be set, the caller sees null as for a failed
      // creation.
      if (type == kDiagCriterion || type == kDiagMessage) {
        object = AUTCreateObject(type, m_parent);
        if (object && AUTSetStringAttribute(object, kDiagAttrName, name.c_str()) < 0) object = nullptr;
      } else {
        object = AUTCreateWithName(type, m_parent, name.c_str(), 0);
      }
    }
    // Set on a found object as well as on a new one, so both leave here with the same state.
    if (object) SetLong(object, kAttrState, kStateValue);
    return object;
  }

  HAUTOBJ m_object = nullptr;
  std::string m_error;
  std::string m_name;
  int m_type;
  HAUTOBJ m_parent;
  int m_dbKind = kDbKind;
  int m_dbNumber;
};

// A criterion of a step or a transition with, for a step, its message.
class CCriterionStructur : public CStructur {
 public:
  enum Kind { kInterlock, kSupervision, kTransition };
  CCriterionStructur(Kind kind, const std::string& name, HAUTOBJ parent, int dbNumber,
                     const std::string& owner)
      : CStructur(name, kDiagCriterion, parent, dbNumber), m_kind(kind), m_owner(owner) {
    // The message is created below the same parent as the criterion, so it becomes its sibling
    // under the step and not its child. A transition's criterion has none and m_message stays
    // null.
    if (kind != kTransition) m_message = Create(kDiagMessage, name);
  }
  std::string GetErrorText() const override {
    const UINT id = m_kind == kInterlock     ? kStrInterlock
                    : m_kind == kSupervision ? kStrSupervision
                                             : kStrTransition;
    return m_owner + " - " + tk::resources::AppResources().LoadString(id).value_or(std::string());
  }
  // address: the criteria's double word ("" for the supervision);
  // description: the condition description (none for the supervision).
  bool Write(const std::string& address, const std::vector<uint8_t>& description, uint32_t messageNumber,
             const std::string& conditionText) {
    if (!m_object || (m_kind != kTransition && !m_message)) return false;
    const int code = m_kind == kInterlock ? 4098 : m_kind == kSupervision ? 4099 : 4100;
    // The kind and number of the data block are the two attributes DeleteAllOf filters by. Without
    // them here and on the message below, the next run would not find these objects to delete.
    bool ok = SetShort(m_object, 397414, kDbKind) && SetShort(m_object, 397415, m_dbNumber) &&
              SetShort(m_object, 397329, 2) && SetShort(m_object, 397381, code);
    if (m_kind != kSupervision) {
      ok = ok && SetText(m_object, 397383, kTypeAddress, address);
      // An empty description is written with length 0. The pointer of an empty vector may be null,
      // so a literal stands in for it.
      ok =
          ok && AUTSetAttr(m_object, 397387, kTypeBytes, static_cast<int>(description.size()),
                           description.empty() ? "" : reinterpret_cast<const char*>(description.data())) >= 0;
    }
    if (m_kind == kTransition) return ok;
    ok = ok && AUTSetStringAttribute(m_message, kDiagAttrName,
                                     m_kind == kInterlock ? "Interlock" : "Supervision") >= 0;
    ok = ok && SetShort(m_message, 397414, kDbKind) && SetShort(m_message, 397415, m_dbNumber) &&
         SetShort(m_message, 397328, m_kind == kInterlock ? 4103 : 4104) && SetShort(m_message, 397329, 2) &&
         SetLong(m_message, 397352, messageNumber);
    if (m_kind == kInterlock) ok = ok && SetText(m_message, 397367, kTypeAddress, address);
    std::string text = conditionText;
    // The limit is in bytes and leaves out the terminator: a text of 300 characters is cut to 254,
    // and SetText passes 255.
    if (text.size() > kMaxConditionText) text.resize(kMaxConditionText);
    return ok && SetText(m_message, 397368, kTypeText, text);
  }

 private:
  Kind m_kind;
  std::string m_owner;
  HAUTOBJ m_message = nullptr;
};

class CStepStructur : public CStructur {
 public:
  CStepStructur(CStep& step, const std::string& name, HAUTOBJ parent, int dbNumber)
      : CStructur(name, kDiagStep, parent, dbNumber), m_step(step) {}
  std::string GetErrorText() const override { return m_error.empty() ? m_step.GetName() : m_error; }
  bool Write(const CDiagLayout& layout, bool nameExtension) {
    if (!m_object) return false;
    const std::vector<uint16_t>& next = m_step.GetSuccessorIndexes();
    // Takes at most the successor count plus two entries from the list: with one successor no more
    // than three values, which are 6 bytes in the attribute. The cap by the list's own size keeps
    // the range inside it.
    std::vector<uint16_t> neighbours(
        next.begin(), next.begin() + std::min<size_t>(next.size(), m_step.GetSuccessorCount() + 2u));
    // The attribute is not left empty: a step without entries gets two zeros.
    if (neighbours.empty()) neighbours.assign(2, 0);
    bool ok = AUTSetStringAttribute(m_object, kDiagAttrComment, m_step.GetCommentBody().c_str()) >= 0 &&
              SetShort(m_object, 397409, m_step.GetNumber()) &&
              SetShort(m_object, 397408, m_step.GetDiagnosticIndex()) &&
              AUTSetAttr(m_object, 397419, kTypeShorts, static_cast<int>(2 * neighbours.size()),
                         neighbours.data()) >= 0 &&
              SetText(m_object, 397325, kTypeAddress,
                      Printf("DB%d.DBD%d", m_dbNumber, m_step.GetDiagnosticPosition() + layout.s));
    if (ok && nameExtension) {
      bool found = false;
      // Steps that share an object each add their number. If the object has no marker yet, step 5
      // makes it "@:-(@@5" and step 7 then makes it "@:-(@@5@7". This depends on the object being
      // reused by Create and not made anew.
      std::string marker = ReadString(m_object, kDiagAttrMarker, &found);
      if (!found) marker = "@:-(@";
      ok = SetText(m_object, kDiagAttrMarker, kTypeText, marker + "@" + std::to_string(m_step.GetNumber()));
    }
    return ok;
  }

 private:
  CStep& m_step;
};

class CTransStructur : public CStructur {
 public:
  CTransStructur(CTransition& transition, HAUTOBJ parent, int dbNumber)
      : CStructur(transition.GetName(), kDiagTransition, parent, dbNumber), m_transition(transition) {}
  std::string GetErrorText() const override { return m_error.empty() ? m_transition.GetName() : m_error; }
  bool Write(const CDiagLayout& layout) {
    if (!m_object) return false;
    const std::vector<uint16_t>& next = m_transition.GetSuccessorIndexes();
    // Same rule as for a step: no more than the successor count plus two, and two zeros when there
    // is nothing to list.
    std::vector<uint16_t> neighbours(
        next.begin(), next.begin() + std::min<size_t>(next.size(), m_transition.GetSuccessorCount() + 2u));
    if (neighbours.empty()) neighbours.assign(2, 0);
    return SetShort(m_object, 397409, m_transition.GetNumber()) &&
           SetShort(m_object, 397408, m_transition.GetDiagnosticIndex()) &&
           AUTSetAttr(m_object, 397419, kTypeShorts, static_cast<int>(2 * neighbours.size()),
                      neighbours.data()) >= 0 &&
           SetText(m_object, 397325, kTypeAddress,
                   Printf("DB%d.DBD%d", m_dbNumber, m_transition.GetDiagnosticPosition() + layout.t));
  }

 private:
  CTransition& m_transition;
};

std::vector<uint8_t> ConditionDescription(CCompiler* compiler, char kind, int index) {
  std::vector<uint8_t> bytes;
  // Only the version 3 compiler is asked for descriptions. With another one, or none, the result
  // is empty and the criterion is written with a zero-length description, which is no error.
  if (!compiler || !dynamic_cast<CCompilerV3*>(compiler)) return bytes;
  int32_t count = 0;
  const uint8_t* data = compiler->GetCondDesc(kind, index, count);
  // Copies the bytes, so the result does not depend on how long the compiler keeps its buffer.
  if (data && count > 0) bytes.assign(data, data + count);
  return bytes;
}

std::string ConditionText(CKop* kop) {
  std::string text;
  // No condition gives an empty text, which is how a step without an interlock or supervision
  // still gets its message written.
  if (kop) kop->GetText(text);
  return text;
}

// The linked programs of the block object joined with "; ".
std::string LinkedPrograms(HAUTOBJ block) {
  const int size = block ? AUTGetUserAttributeSize(block, "Z9_linklist") : -1;
  if (size <= 0) return {};
  std::string text(static_cast<size_t>(size), '\0');
  if (AUTGetUserAttribute(block, "Z9_linklist", text.data(), size) != AUT_OK) return {};
  text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
  std::string joined;
  size_t from = 0;
  // Splits at semicolons, trims blanks, turns to upper case and drops empty entries: "fb1; ob1 ;;"
  // becomes "FB1; OB1". An entry of blanks only is erased whole by the first trim, because nothing
  // but a blank is found.
  while (from < text.size()) {
    size_t end = text.find(';', from);
    if (end == std::string::npos) end = text.size();
    std::string entry = text.substr(from, end - from);
    entry.erase(0, entry.find_first_not_of(' '));
    entry.erase(entry.find_last_not_of(' ') + 1);
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // characters above 127 can have.
    for (char& c : entry) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!entry.empty()) joined += (joined.empty() ? "" : "; ") + entry;
    from = end + 1;
  }
  return joined;
}

// Deletes the objects of a type below the container that describe the
// instance data block.
void DeleteAllOf(int type, HAUTOBJ container, int dbNumber) {
  // Both filter items must be accepted before anything is fetched. If one were missing, the search
  // would also match objects of other data blocks, so a failure deletes nothing.
  HAUTFILTER filter = AUTCreateFilter();
  if (!filter) return;
  HAUTARRAY objects = AUTObjectArrayCreate();
  if (objects &&
      AUTAddFilterTextItem(filter, 0, 397414, 0, std::to_string(kDbKind).c_str(), 0, 1) == AUT_OK &&
      AUTAddFilterTextItem(filter, 0, 397415, 0, std::to_string(dbNumber).c_str(), 0, 1) == AUT_OK &&
      AUTGetObjectArray(type, container, filter, 0, objects) == AUT_OK)
    for (int i = 0; i < AUTObjectArraySize(objects); ++i) AUTDeleteObject(AUTObjectArrayGetAt(objects, i));
  if (objects) AUTObjectArrayDelete(objects);
  AUTDestroyFilter(filter);
}

// The unit's attributes, then every step with its criteria and every
// transition with its condition; 0 with the failing writer's text.
int WriteUnit(CBlock& block, const CDiagEnvironment& env, CBlockLink& link, HAUTOBJ db, HAUTOBJ unit,
              const std::string& name, std::string& error) {
  auto progress = [&](int position) {
    if (env.progress) env.progress(position);
  };
  const int dbNumber = link.GetDBNumber();
  // Deleted nodes are left out, so they take up no diagnostic index and do not count towards the
  // limit below.
  std::vector<CStep*> steps;
  std::vector<CTransition*> transitions;
  for (CNode* node : CNetIterator(&block, kFilterSteps, kModeColumnFirst, nullptr))
    if (!node->IsDeleted()) steps.push_back(static_cast<CStep*>(node));
  for (CNode* node : CNetIterator(&block, kFilterTransitions, kModeColumnFirst, nullptr))
    if (!node->IsDeleted()) transitions.push_back(static_cast<CTransition*>(node));
  CDiagLayout layout;
  int interlockNumber = 0, supervisionNumber = 0;
  // This failure reports itself and leaves error empty, so CDiagStructureWriter::Write adds no
  // second message. The later failures only fill error and are reported there.
  if (!ReadDiagLayout(db, layout) ||
      msgserver_GetMessageNumber(db, "TAKRO_INTERLOCK_ERROR", &interlockNumber) < 0 ||
      msgserver_GetMessageNumber(db, "TAKRO_SUPERVISION_FAULT", &supervisionNumber) < 0) {
    CTqError(kErrMessages, 0, 3);
    return 0;
  }
  // The fixed bits are joined to the number from the message server: number 5 becomes 0x60000005.
  // All interlocks of the block share one message number, and all supervisions share the other.
  const uint32_t interlockMessage = static_cast<uint32_t>(interlockNumber) | kMessageBits;
  const uint32_t supervisionMessage = static_cast<uint32_t>(supervisionNumber) | kMessageBits;
  // The diagnostics number at most this many of each.
  if (steps.size() > static_cast<size_t>(CDiagStructureWriter::kMaxNodes) ||
      transitions.size() > static_cast<size_t>(CDiagStructureWriter::kMaxNodes)) {
    error = name + ": " + std::to_string(steps.size()) + " / " + std::to_string(transitions.size()) + " > " +
            std::to_string(CDiagStructureWriter::kMaxNodes);
    return 0;
  }
  // The order decides the diagnostic index, so it goes by node number and not by position in the
  // net. The stable sort keeps the iterator's order where two numbers are equal.
  std::stable_sort(steps.begin(), steps.end(),
                   [](CStep* a, CStep* b) { return a->GetNumber() < b->GetNumber(); });
  std::stable_sort(transitions.begin(), transitions.end(),
                   [](CTransition* a, CTransition* b) { return a->GetNumber() < b->GetNumber(); });
  // Indexes are dense and start at 1, whatever gaps the numbers have: steps 10, 20 and 35 get 1, 2
  // and 3. Steps and transitions are counted separately.
  for (size_t k = 0; k < steps.size(); ++k) steps[k]->SetDiagnosticIndex(static_cast<uint16_t>(k + 1));
  for (size_t k = 0; k < transitions.size(); ++k)
    transitions[k]->SetDiagnosticIndex(static_cast<uint16_t>(k + 1));
  // Runs after every node has its index and before any structure is written, because the Write
  // methods read the collected successor lists. A model limit becomes an error text here and does
  // not leave the function as an exception.
  try {
    for (CStep* step : steps) step->CollectSuccessorIndexes(layout.stepBase, layout.stepSize);
    for (CTransition* transition : transitions)
      transition->CollectSuccessorIndexes(layout.transitionBase, layout.transitionSize);
  } catch (const CModelLimitError& e) {
    error = name + ": " + e.what();
    return 0;
  }

  const std::string programs = LinkedPrograms(link.GetBlockObject());
  // The chain stops at the first attribute that fails. The addresses are built from the layout:
  // with the acknowledge byte at 20, offset 3 and bit 3, data block 7 gives DB7.DBX23.3.
  bool ok = AUTSetStringAttribute(unit, kDiagAttrComment, block.GetComment().c_str()) >= 0 &&
            SetShort(unit, 397414, kFbKind) && SetShort(unit, 397415, link.GetNumber()) &&
            SetShort(unit, 397416, kDbKind) && SetShort(unit, 397417, dbNumber) &&
            SetShort(unit, 397326, 1) && SetText(unit, 397479, kTypeText, programs) &&
            SetShort(unit, 397470, layout.u) &&
            SetText(unit, 397420, kTypeAddress,
                    Printf("DB%d.DBX%d.%d", dbNumber, layout.a + layout.aOffset, layout.aBit)) &&
            SetText(unit, 397421, kTypeAddress,
                    Printf("DB%d.DBX%d.%d", dbNumber, layout.b + layout.bOffset, layout.bBit)) &&
            SetText(unit, 397422, kTypeAddress, Printf("DB%d.DBB%d", dbNumber, layout.b)) &&
            SetText(unit, 397423, kTypeAddress, Printf("DB%d.DBB%d", dbNumber, layout.b)) &&
            SetText(unit, 397424, kTypeAddress, Printf("DB%d.DBB%d", dbNumber, layout.c)) &&
            SetText(unit, 397425, kTypeAddress, Printf("DB%d.DBB%d", dbNumber, layout.d));
  if (!ok) {
    error = name;
    return 0;
  }

  // A step counts 5 and a transition 2 in the share of the progress above 12. The minimum of 1
  // avoids a division by zero for a block without nodes.
  const int weight = std::max<int>(1, static_cast<int>(5 * steps.size() + 2 * transitions.size()));
  std::vector<std::string> used;
  int position = 12;
  for (size_t k = 0; k < steps.size(); ++k) {
    CStep& step = *steps[k];
    std::string stepName = step.GetName();
    if (env.nameExtension) {
      // The title's first line; a step without one keeps its name.
      const std::string title = step.GetCommentHead();
      const std::string line = title.substr(0, title.find_first_of("\r\n"));
      if (!line.empty()) stepName = line;
      // A repeated title is reported but does not stop the run. The step is still written, into
      // the object that already has this name, so its attributes replace those of the earlier
      // step.
      if (std::find(used.begin(), used.end(), stepName) != used.end()) {
        if (env.duplicateName) env.duplicateName(step.GetNumber());
      } else {
        used.push_back(stepName);
      }
    }
    CStepStructur writer(step, stepName, unit, dbNumber);
    bool written = writer.Write(layout, env.nameExtension);
    if (written) {
      // The interlock address lies at the step's record plus the offset from the layout: position
      // 64 and offset 12 give DBD76.
      const std::string interlockAddress =
          Printf("DB%d.DBD%d", dbNumber, step.GetDiagnosticPosition() + layout.i);
      CCriterionStructur interlock(CCriterionStructur::kInterlock, "Interlock", writer.Object(), dbNumber,
                                   step.GetName());
      // Interlock and supervision structures are written for each step, even one that has neither;
      // the missing condition only leaves the message text empty.
      CKop* il = step.HasInterlock() ? step.GetInterlock() : nullptr;
      if (!interlock.Write(interlockAddress,
                           ConditionDescription(env.compiler, 'L', step.GetDiagnosticIndex()),
                           interlockMessage, ConditionText(il))) {
        error = interlock.GetErrorText();
        return 0;
      }
      CCriterionStructur supervision(CCriterionStructur::kSupervision, "Supervision", writer.Object(),
                                     dbNumber, step.GetName());
      CKop* sv = step.HasSupervision() ? step.GetSupervision() : nullptr;
      if (!supervision.Write({}, {}, supervisionMessage, ConditionText(sv))) {
        error = supervision.GetErrorText();
        return 0;
      }
    } else {
      error = writer.GetErrorText();
      return 0;
    }
    // With 10 steps and 5 transitions the weight is 60, so the last step reaches 12 + 4400 / 60 =
    // 85 and the last transition 85 + 880 / 60 = 99, both rounded down.
    position = 12 + static_cast<int>((88 * 5 * (k + 1)) / weight);
    progress(position);
  }

  if (env.nameExtension) {
    // A second pass once all steps are written, because a shared object has its complete marker
    // only then.
    HAUTARRAY below = AUTObjectArrayCreate();
    if (below && AUTGetLinkedObjects(unit, AUT_LINK_ANY, kDiagStep, below) == AUT_OK)
      for (int i = 0; i < AUTObjectArraySize(below); ++i) {
        HAUTOBJ object = AUTObjectArrayGetAt(below, i);
        bool found = false;
        std::string marker = ReadString(object, kDiagAttrMarker, &found);
        if (!found) {
          marker = "@:-) @";
          SetText(object, kDiagAttrMarker, kTypeText, marker);
        }
        // Keeps what stands before the first '@': "abc@5" becomes "abc". A marker that begins with
        // '@' gives an empty cut and stays as it is.
        const std::string cut = marker.substr(0, marker.find('@'));
        if (!cut.empty()) SetText(object, kDiagAttrMarker, kTypeText, cut);
        ReadString(object, kDiagAttrMarker, &found);
        if (!found) SetText(object, kDiagAttrMarker, kTypeText, "@:-o@");
      }
    if (below) AUTObjectArrayDelete(below);
  }

  // The transitions count on from here, as their own share starts again at zero.
  const int afterSteps = position;
  for (size_t j = 0; j < transitions.size(); ++j) {
    CTransition& transition = *transitions[j];
    CTransStructur writer(transition, unit, dbNumber);
    if (!writer.Write(layout)) {
      error = writer.GetErrorText();
      return 0;
    }
    // A transition without a condition, or with an empty one, keeps its object but gets no
    // criterion.
    if (transition.GetCondition() && !transition.GetCondition()->IsEmpty()) {
      CCriterionStructur condition(CCriterionStructur::kTransition, transition.GetName(), writer.Object(),
                                   dbNumber, transition.GetName());
      const std::string address =
          Printf("DB%d.DBD%d", dbNumber, transition.GetDiagnosticPosition() + layout.c2);
      // Message number and text are left at 0 and empty, since Write returns before the message
      // part for a transition.
      if (!condition.Write(address, ConditionDescription(env.compiler, 'T', transition.GetDiagnosticIndex()),
                           0, {})) {
        error = condition.GetErrorText();
        return 0;
      }
    }
    progress(afterSteps + static_cast<int>((88 * 2 * (j + 1)) / weight));
  }
  return 1;
}

}  // namespace diag_impl

// Fills the layout only after the data block was read, so on a false result the caller's values
// are unchanged.
bool ReadDiagLayout(HAUTOBJ instanceDB, CDiagLayout& layout) {
  if (!instanceDB) return false;
  CInstDB db(instanceDB);
  if (db.Read() != 0) return false;
  // The offsets are computed from the data just read, so this stands between Read and the
  // accessors below.
  db.ComputeOffsets();
  const CTrailer& t = db.Trailer();
  layout.u = t.formatMark;
  // The sequencer's error flag and the acknowledge switch.
  layout.a = db.SqFlags();
  // These offsets are added to the base byte by WriteUnit: the error flag is bit 0 of the first
  // flag byte, the acknowledge switch bit 3 of the fourth byte from Mop.
  layout.aOffset = 0;
  layout.aBit = 0;
  layout.b = db.Mop();
  layout.bOffset = 3;
  layout.bBit = 3;
  layout.c = db.Sax();
  layout.d = db.Serrx();
  layout.stepBase = db.StepRecords();
  layout.transitionBase = db.TransitionRecords();
  // Reduced records are shorter, 8 bytes for a step against 32 and 2 for a transition against 16.
  // These sizes go with the bases into CollectSuccessorIndexes, so a wrong choice would shift
  // every record after the first.
  layout.stepSize = t.reduced ? 8 : 32;
  layout.transitionSize = t.reduced ? 2 : 16;
  // The state word of a step record and of a transition record; the
  // interlock criteria of a step and the criteria of a transition (none in
  // the reduced records).
  layout.s = 0;
  layout.t = 0;
  layout.i = t.reduced ? 0 : 12;
  layout.c2 = t.reduced ? 0 : 4;
  return true;
}

// Gives the lock back if a caller leaves without End, for example through an exception.
CDiagStructureWriter::~CDiagStructureWriter() { End(); }

void CDiagStructureWriter::Begin(CBlockLink& link) {
  // The mutex is recursive, so a thread that already holds the model lock can enter. A second
  // Begin takes the new lock before the assignment lets the old one go.
  m_lock = std::unique_lock<std::recursive_mutex>(ModelLock());
  m_link = &link;
  link.ActivateWorkingSet();
}

void CDiagStructureWriter::End() {
  // Unlocking a lock that is not held throws, and the destructor calls End again after an explicit
  // one, hence the check.
  if (m_lock.owns_lock()) m_lock.unlock();
}

// The returns before AUTBeginUpdate leave the old structures untouched. After it the function runs
// on to AUTEndUpdate, so the two stay paired when WriteUnit reports a failure.
int CDiagStructureWriter::Write(CBlock& block, const CDiagEnvironment& env) {
  if (!m_link) return 0;
  m_db = m_link->GetOfflineInstanceDB(FALSE);
  if (!m_db) return 0;
  // The name attribute comes first and the object's own name is the fallback. The unit is created
  // under this name, so with neither there is nothing to write.
  std::string name = diag_impl::ReadString(m_db, kDiagAttrDbName);
  if (name.empty()) {
    char buffer[256] = {};
    if (AUTGetName(m_db, buffer, sizeof buffer) != AUT_OK) return 0;
    name = buffer;
  }
  if (name.empty()) return 0;
  auto progress = [&](int position) {
    if (env.progress) env.progress(position);
  };
  m_link->ActivateWorkingSet();
  AUTBeginUpdate(m_db);
  const int dbNumber = m_link->GetDBNumber();
  HAUTOBJ container = m_link->GetOfflineContainer();
  int result = 1;
  // The old structures go first.
  HAUTARRAY old = AUTObjectArrayCreate();
  // Removed before the new unit is linked under the same link kind, otherwise this query would
  // catch the new one too.
  if (old && AUTGetLinkedObjects(m_db, kDiagLink, kDiagUnit, old) == AUT_OK)
    for (int i = 0; i < AUTObjectArraySize(old); ++i) AUTDeleteObject(AUTObjectArrayGetAt(old, i));
  if (old) AUTObjectArrayDelete(old);
  progress(4);
  // Criteria and messages are searched in the whole container by data block number, in addition to
  // the units found through the link.
  diag_impl::DeleteAllOf(kDiagCriterion, container, dbNumber);
  progress(8);
  diag_impl::DeleteAllOf(kDiagMessage, container, dbNumber);
  progress(12);

  HAUTOBJ unit = AUTCreateWithName(kDiagUnit, m_db, name.c_str(), 0);
  if (unit) {
    diag_impl::SetLong(unit, diag_impl::kAttrState, diag_impl::kStateValue);
    // Without this link neither the next Write nor Delete would find the unit, as both look for it
    // by the link kind.
    AUTCreateLink(m_db, unit, kDiagLink);
    std::string error;
    result = diag_impl::WriteUnit(block, env, *m_link, m_db, unit, name, error);
    // A writer that failed names itself; the other failures reported theirs.
    if (!result && !error.empty()) CTqError(diag_impl::kErrStructure, 0, error, "", 3);
  }
  AUTEndUpdate(m_db);
  AUTSetUserAttribute(m_link->GetBlockObject(), "Z9_merok", "true");
  AUTSetUserAttribute(m_db, "Z9_merok", "true");
  return result;
}

void CDiagStructureWriter::Delete() {
  if (!m_link) return;
  m_link->ActivateWorkingSet();
  m_db = m_link->GetOfflineInstanceDB(FALSE);
  if (m_db) {
    HAUTARRAY old = AUTObjectArrayCreate();
    // Asks with type 0 where Write asks for units. m_deleted is set only by a deletion that
    // succeeded and is not reset, so it covers all Delete calls of this writer.
    if (old && AUTGetLinkedObjects(m_db, kDiagLink, 0, old) == AUT_OK)
      for (int i = 0; i < AUTObjectArraySize(old); ++i)
        if (AUTDeleteObject(AUTObjectArrayGetAt(old, i)) == AUT_OK) m_deleted = true;
    if (old) AUTObjectArrayDelete(old);
    AUTDeleteUserAttribute(m_db, "Z9_merok");
  }
  // The block's marker is removed even when there is no instance data block.
  if (HAUTOBJ block = m_link->GetBlockObject()) AUTDeleteUserAttribute(block, "Z9_merok");
}

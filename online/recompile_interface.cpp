/*
 * Produces the interface text of the rebuilt block from the declaration list of the compiled one.
 * BuildInterfaceText runs the stages in a fixed order: find where the generated statics begin, put
 * one marker in their place, write the list as text, then look for unresolved UDT items. The text
 * is taken from the list as the replacement left it, so these steps cannot change places. Item
 * indexes start at 1, and a position of 0 means not found. A failed stage adds a message and the
 * following ones still run.
 */
#include "online/recompile_interface.h"

#include <cstring>

#include "front/compiler_settings.h"
#include "front/tq_error.h"
#include "online/recompile_phases.h"

namespace {

constexpr uint32_t kBufferStep = 65535;
constexpr uint32_t kBufferMax = 655350;
// The leading blank keeps this from matching inside END_STRUCT.
const char* const kStruct = " STRUCT";
const char* const kEndStruct = "END_STRUCT ;";

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string Trim(const std::string& text) {
  size_t b = 0, e = text.size();
  while (b < e && IsSpace(text[b])) ++b;
  while (e > b && IsSpace(text[e - 1])) --e;
  return text.substr(b, e - b);
}

}  // namespace

uint32_t RecoMarkerPosition(CRecompileRun& run) {
  HBCDECL list = run.ctx.declarations;
  if (run.ctx.Word(6) != 0) {
    uint32_t index = 0;
    if (blkcomp_DeclFind(list, "TqT", nullptr, &index) != BC_OK &&
        blkcomp_DeclFind(list, "TqT_0", nullptr, &index) != BC_OK)
      return 0;
    if (run.settings.saveSwitching != 0) index = static_cast<uint16_t>(index - 5);
    return index;
  }
  // Binary interface: the first static behind the user's statics.
  uint32_t index = 1;
  // The first loop stops at the first static, and the second starts on that same item. Named
  // top-level statics are counted, members are not: with 2 user statics the index of the third is
  // returned. If there is no third, the result is 0.
  BCDECLITEM item{};
  for (;; ++index) {
    if (blkcomp_DeclGetItem(list, index, &item, 1) != BC_OK) return 0;
    if (item.section == BC_SECTION_STAT) break;
  }
  DWORD statics = 0;
  for (;; ++index) {
    // Only the static area holds generated statics.
    if (blkcomp_DeclGetItem(list, index, &item, 1) != BC_OK || item.section != BC_SECTION_STAT) return 0;
    if (item.kind == BC_ITEM_TOP && item.name[0] != '\0') ++statics;
    if (statics > run.reco.m_userStaticCount) return index;
  }
}

bool RecoReplaceGeneratedStatics(HBCDECL list, uint32_t position) {
  // Once the marker is in, the result is true even when a later removal stops early; only a failed
  // insert gives false.
  BCDECLITEM marker{};
  marker.kind = 0;
  marker.section = BC_SECTION_STAT;
  std::strncpy(marker.name, kRecoPermMarker, sizeof marker.name - 1);
  marker.type = BC_TYPE_BOOL;
  if (blkcomp_DeclInsert(list, position, &marker, BC_INSERT_MORE) != BC_OK) return false;
  // The library puts the marker at the position; the statics that follow it
  // are the generated ones. Each removal takes an item with its members, so
  // the loop ends after at most as many rounds as the list has items.
  BCDECLINFO info{};
  if (blkcomp_DeclGetInfo(list, &info) != BC_OK) return true;
  BCDECLITEM item{};
  for (uint32_t round = 0; round < info.itemCount; ++round) {
    // Each removal moves the next item up, so position + 1 is read every time. The first item
    // outside the static section ends the loop.
    if (blkcomp_DeclGetItem(list, position + 1, &item, 1) != BC_OK || item.section != BC_SECTION_STAT) break;
    if (blkcomp_DeclDelete(list, position + 1) != BC_OK) break;
  }
  return true;
}

BCRESULT RecoSerialiseInterface(CRecompileRun& run, std::string* text) {
  text->clear();
  std::vector<char> buffer;
  BCRESULT result = BC_E_TOO_SMALL;
  for (uint32_t size = kBufferStep; size <= kBufferMax; size += kBufferStep) {
    buffer.assign(size, '\0');
    // Set anew in each round, as the call gets a pointer to it; one byte less than the buffer, so
    // a zero stays at the end.
    uint32_t capacity = size - 1;
    result = blkcomp_DeclToBuffer(run.hostContext, run.ctx.container, run.ctx.session, run.ctx.declarations,
                                  buffer.data(), &capacity);
    if (result != BC_E_TOO_SMALL) {
      if (result == BC_OK) *text = std::string(buffer.data(), strnlen(buffer.data(), size));
      return result;
    }
  }
  return result;
}

void BuildInterfaceText(CRecompileRun& run) {
  RecoInterfaceResult& out = run.interfaceResult;
  out.built = true;
  if (run.ctx.Word(6) == 0) {
    out.presenceMasksSet = true;
    out.inputPresence = run.reco.m_inputSet;
    out.outputPresence = run.reco.m_outputSet;
  }
  const uint32_t position = RecoMarkerPosition(run);
  if (position == 0 || !RecoReplaceGeneratedStatics(run.ctx.declarations, position))
    AddRecompileMessage(-1, kRecoMsgInterfaceText, kRecoLocNone, 0, 0);
  std::string text;
  const BCRESULT serialised = RecoSerialiseInterface(run, &text);
  // Runs even after a failed serialisation; the text is then empty, so unresolved UDTs are still
  // counted but yield no components.
  CheckInterfaceUdts(run, text);
  if (serialised == BC_OK) {
    out.linkList = text;
  } else {
    out.linkList.clear();
    AddRecompileMessage(-1, kRecoMsgInterfaceText, kRecoLocNone, 0, 0);
  }
  out.switchDefaults = run.reco.m_switchDefaults;
}

void CheckInterfaceUdts(CRecompileRun& run, const std::string& text) {
  if (run.env.IsReadOnly()) return;
  BCDECLINFO info{};
  if (blkcomp_DeclGetInfo(run.ctx.declarations, &info) != BC_OK) return;
  std::vector<std::string> names;
  for (uint32_t i = 1; i <= info.itemCount; ++i) {
    BCDECLITEM item{};
    if (blkcomp_DeclGetItem(run.ctx.declarations, i, &item, 1) != BC_OK) continue;
    if (item.type != BC_TYPE_UDT || item.value >= 0) continue;
    const std::string name(item.name, strnlen(item.name, sizeof item.name));
    CTqError report(kRecoErrUnresolvedUdt, 0, name, "", 3, "TKR");
    names.push_back(name);
    run.env.AddInterfaceChanges(1);
  }
  if (!names.empty()) CollectUdtComponents(run.interfaceResult.componentNames, text, names);
}

void CollectUdtComponents(std::vector<std::string>& components, const std::string& text,
                          const std::vector<std::string>& names) {
  std::vector<std::string> work;
  for (const std::string& name : names) CollectStructComponents(text, work, name);
  // The new names go in front of those already present, in the order of names.
  components.insert(components.begin(), work.begin(), work.end());
}

// Works on its own copy of the text and eats it from the front. For Data : STRUCT a : INT ; b :
// BOOL ; END_STRUCT ; it adds #Data.a and #Data.b, then stops as no colon is left before the end.
void CollectStructComponents(std::string text, std::vector<std::string>& out, const std::string& name) {
  const size_t at = text.find(name + " :");
  if (at == std::string::npos) return;
  const size_t structure = text.find(kStruct, at);
  if (structure == std::string::npos) return;
  text.erase(0, structure + std::strlen(kStruct));
  // Every round shortens the text.
  while (!text.empty()) {
    size_t colon = text.find(':');
    size_t end = text.find(kEndStruct);
    if (colon == std::string::npos || end == std::string::npos || colon > end) return;
    size_t lead = 0;
    while (lead < text.size() && IsSpace(text[lead])) ++lead;
    text.erase(0, lead);
    colon = text.find(':');
    end = text.find(kEndStruct);
    const std::string component = Trim(text.substr(0, colon));
    const size_t nested = text.find(kStruct);
    const size_t semicolon = text.find(';');
    // A STRUCT before the first semicolon means the component is itself a structure; its name is
    // listed, its members are skipped.
    if (nested != std::string::npos && nested < end && nested < semicolon) {
      if (!SkipNestedStruct(text)) return;
    } else {
      if (semicolon == std::string::npos || semicolon > end) return;
      text.erase(0, semicolon + 1);
    }
    out.push_back("#" + name + "." + component);
  }
}

bool SkipNestedStruct(std::string& text) {
  // For each opening that comes before the first end, cut moves behind one more end. In a : STRUCT
  // b : STRUCT c : INT ; END_STRUCT ; END_STRUCT ; two openings precede the first end, so the text
  // is cut behind the second. Without such an opening the text stays as it is.
  size_t search = 0, cut = 0;
  bool cutOnce = false;
  // Each round moves the search position behind one " STRUCT".
  for (;;) {
    const size_t structure = text.find(kStruct, search);
    const size_t end = text.find(kEndStruct, search);
    if (structure == std::string::npos || end == std::string::npos || structure > end) break;
    const size_t endAtCut = text.find(kEndStruct, cut);
    if (endAtCut == std::string::npos) break;
    cut = endAtCut + std::strlen(kEndStruct);
    search = structure + std::strlen(kStruct);
    cutOnce = true;
  }
  if (cutOnce) text.erase(0, cut);
  return cutOnce;
}

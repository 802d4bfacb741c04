#include "model/call_parser.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "compiler/tkcomp.h"
#include "model/model_doc.h"
#include "platform/base/codepage.h"

namespace {
constexpr size_t kMaxInput = 80;

// A zero-terminated text field of a record (terminated by its size at the
// latest), in UTF-8.
template <size_t N>
std::string Field(const char (&field)[N]) {
  size_t n = 0;
  while (n < N && field[n] != '\0') ++n;
  return tk::Cp1252ToUtf8(std::string_view(field, n));
}
}  // namespace

void CCallParser::SetCallee(const std::string& text) {
  if (m_items.empty()) m_items.resize(1);
  m_items[0] = CCallItem{};
  m_items[0].input = text;
}

void CCallParser::SetActual(const std::string& text, int index) {
  if (index < 0) return;
  const size_t at = static_cast<size_t>(index) + 1;
  if (m_items.size() < at + 1) m_items.resize(at + 1);
  m_items[at] = CCallItem{};
  m_items[at].input = text;
}

int32_t CCallParser::Parse() {
  std::lock_guard<std::recursive_mutex> guard(ModelLock());
  // The request: one zeroed record per item, chained in item order.
  CallLineList head;
  gc_call_line* last = nullptr;
  for (const CCallItem& item : m_items) {
    auto* record = static_cast<gc_call_line*>(std::calloc(1, sizeof(gc_call_line)));
    if (!record) return GC_E_MEMORY;
    std::string input = tk::Utf8ToCp1252(item.input);
    if (input.size() > kMaxInput) input.resize(kMaxInput);
    std::memcpy(record->text, input.data(), input.size());
    if (last)
      last->next = record;
    else
      head.reset(record);
    last = record;
  }
  m_items.clear();

  const int32_t handle = m_compiler ? m_compiler->GetHandle() : 0;
  const int32_t code = gc_parse_call(handle, head.get());

  for (const gc_call_line* r = head.get(); r; r = r->next) {
    CCallItem item;
    item.section = Field(r->section);
    item.dataType = Field(r->type_name);
    item.formalName = Field(r->name);
    item.parserText = Field(r->type_text);
    item.fifthText = Field(r->comment);
    item.absolute = Field(r->normalised);
    item.symbolic = Field(r->alternative);
    item.error = r->code;
    m_items.push_back(std::move(item));
  }
  // A request the library refused as a whole (no session, no library)
  // leaves the records untouched: the callee carries the refusal.
  if (code != 0 && !m_items.empty() && m_items[0].section.empty()) m_items[0].error = code;
  return code;
}

CCallParseService::Result CCallParserService::ParseCall(const std::string& call) {
  Result result;
  SplitCall(call, result.callee, result.instance);
  CCallParser parser(m_compiler);
  parser.SetCallee(call);
  result.code = parser.Parse();
  // The callee's own code: the parameters it was not given do not count.
  if (parser.HasItems()) {
    result.code = parser.GetCalleeError();
    result.absolute = parser.GetCalleeAbsolute();
    result.symbolic = parser.GetCalleeSymbolic();
  }
  return result;
}

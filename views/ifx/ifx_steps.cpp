#include "views/ifx/ifx_steps.h"

using tk::com::Bstr;
using tk::com::DispCall;
using tk::com::DispMember;
using tk::com::Variant;

const std::vector<DispMember<CIfxStepList>>& CIfxStepList::DispatchMembers() {
  using S = CIfxStepList;
  static const auto& members = *new std::vector<DispMember<S>>{
      {"Text",
       3,
       DISPATCH_METHOD,
       {VT_I4},
       [](S& s, DispCall& call) {
         call.result = Variant(s.Text(call.args[0].lVal));
         return S_OK;
       }},
      {"Redo",
       5,
       DISPATCH_METHOD,
       {VT_I4},
       [](S& s, DispCall& call) {
         call.result = Variant(static_cast<int>(s.Redo(call.args[0].lVal)));
         return S_OK;
       }},
      {"Undo",
       6,
       DISPATCH_METHOD,
       {VT_I4},
       [](S& s, DispCall& call) {
         call.result = Variant(static_cast<int>(s.Undo(call.args[0].lVal)));
         return S_OK;
       }},
  };
  return members;
}

LONG CIfxStepList::Add(IIfxEditor* editor, std::string before, std::string after, std::string text) {
  const LONG step = m_next++;
  m_steps[step] =
      Step{tk::com::ComPtr<IIfxEditor>(editor), std::move(before), std::move(after), std::move(text)};
  return step;
}

LONG CIfxStepList::Apply(LONG step, bool undo) {
  const auto it = m_steps.find(step);
  if (it == m_steps.end() || !it->second.editor) return 1;
  LONG line = 0;
  Bstr message;
  const std::string& text = undo ? it->second.before : it->second.after;
  if (it->second.editor->ReadDeclarationText(Bstr(text), &line, &message) != S_OK) return 1;
  // A listener may go while it is told.
  const auto listeners = m_listeners;
  for (const auto& [key, listener] : listeners)
    if (m_listeners.count(key)) listener(step);
  return 0;
}

LONG CIfxStepList::Undo(LONG step) { return Apply(step, true); }
LONG CIfxStepList::Redo(LONG step) { return Apply(step, false); }

std::string CIfxStepList::Text(LONG step) const {
  const auto it = m_steps.find(step);
  return it != m_steps.end() ? it->second.text : std::string();
}

void CIfxStepList::AddListener(const void* key, std::function<void(LONG)> listener) {
  m_listeners[key] = std::move(listener);
}
void CIfxStepList::RemoveListener(const void* key) { m_listeners.erase(key); }

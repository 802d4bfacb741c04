// The steps made in the block-interface editor of one document, kept by the
// document so that its undo list can take them back and forth whichever
// window made them: each step holds the interface's declaration text before
// and after it. A dispatch object: method 3 (long step) answers the step's
// text, 5 redoes and 6 undoes a step (0 done, 1 unknown or refused).
#pragma once

#include <functional>
#include <map>
#include <string>

#include "host/ifxeditor/ifxeditor.h"
#include "platform/com/com.h"

class CIfxStepList final : public tk::com::DispatchImpl<CIfxStepList, tk::com::ComObject<IDispatch>> {
 public:
  static const std::vector<tk::com::DispMember<CIfxStepList>>& DispatchMembers();

  // Keeps a step; its number (from 1).
  LONG Add(IIfxEditor* editor, std::string before, std::string after, std::string text);
  LONG Undo(LONG step);
  LONG Redo(LONG step);
  std::string Text(LONG step) const;
  // Told (with the step) after a step was undone or redone; the key removes it.
  void AddListener(const void* key, std::function<void(LONG)> listener);
  void RemoveListener(const void* key);

 private:
  struct Step {
    tk::com::ComPtr<IIfxEditor> editor;
    std::string before, after, text;
  };
  LONG Apply(LONG step, bool undo);

  std::map<LONG, Step> m_steps;
  LONG m_next = 1;
  std::map<const void*, std::function<void(LONG)>> m_listeners;
};

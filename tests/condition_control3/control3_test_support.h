// What the tests of the version-3 control share: conditions of the
// condition model from their condition text, a host that lays them out on
// the recording DC, and the rectangles of a drawing by figure kind.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "condition/common/element_access.h"
#include "condition/control3/layout/fup_builder3.h"
#include "condition/control3/layout/kop_builder3.h"
#include "condition/control3/zem_ocx3.h"
#include "condition/model/com/zem_object_types.h"
#include "condition/model/document/condition.h"
#include "platform/com/bstr.h"
#include "platform/draw/targets.h"
#include "tests/condition/status_rows.h"

namespace control3_support {

using tk::com::ComPtr;

// A LAD condition of the model from its condition text.
inline ComPtr<ICondition3> LadCondition(const char* text) {
  ComPtr<ICondition3> c;
  EXPECT_EQ(zem::CCondition::Create(ICondition3::iid, c.PutVoid()), S_OK);
  if (*text) {
    EXPECT_EQ(c->SetBoolString(tk::com::Bstr(text)), S_OK) << text;
  }
  return c;
}

// A LAD condition of the model from a network in the short core form;
// with ids the elements keep the ids the network gives them.
inline ComPtr<ICondition3> LadNetwork(const std::string& network, bool ids = false) {
  ComPtr<ICondition3> c;
  EXPECT_EQ(zem::CCondition::Create(ICondition3::iid, c.PutVoid()), S_OK);
  const LONG options = zemXMLShortForm | zemXMLCoreOnly | (ids ? 0 : zemXMLNoIDs);
  EXPECT_EQ(c->SetXmlString(static_cast<StringOptionsConstants>(options),
                            tk::com::Bstr("<DC Co=\"\"><Z9>" + network + "</Z9></DC>")),
            S_OK)
      << network;
  return c;
}

// The same as an FBD condition.
inline ComPtr<ICondition3> FbdCondition(const char* text) {
  ComPtr<ICondition3> c = LadCondition(text);
  EXPECT_EQ(c->put_Language(zemFUP), S_OK) << text;
  return c;
}

// Pumps until a control in a window of its own has built its drawing at
// its window's first paint (which comes when the display server has shown
// the window); true when it has one.
template <class Pump>
bool WaitForGraphic(pelctl::IZemOcx3* control, Pump&& pump) {
  VARIANT_BOOL available = VARIANT_FALSE;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  do {
    pump();
    if (FAILED(control->get_GraphicAvailable(&available))) return false;
    if (available == VARIANT_TRUE) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

// The first element of a concrete type along the rung from the start.
inline ComPtr<IUnknown> FirstOfType(ICondition3* condition, LONG type) {
  ComPtr<IConditionElement> start;
  EXPECT_EQ(condition->get_StartElement(&start), S_OK);
  ComPtr<IKopNavigator> at;
  if (start) start->QueryInterface(IKopNavigator::iid, at.PutVoid());
  for (int step = 0; at && step < 20; ++step) {
    ComPtr<IConditionElement> e;
    at->QueryInterface(IConditionElement::iid, e.PutVoid());
    LONG concrete = -1;
    if (e && SUCCEEDED(e->get_ConcreteType(&concrete)) && concrete == type)
      return ComPtr<IUnknown>(static_cast<IUnknown*>(e.Get()));
    ComPtr<IKopNavigator> right;
    if (FAILED(at->GetRight(&right))) break;
    at = right;
  }
  return {};
}

inline ComPtr<IUnknown> StartOf(ICondition3* condition) {
  ComPtr<IConditionElement> start;
  EXPECT_EQ(condition->get_StartElement(&start), S_OK);
  return ComPtr<IUnknown>(start.Get());
}

// The control as the layout sees it, on a recording DC.
class LayoutHost final : public pelctl::IZemControl3 {
 public:
  ICondition3* condition = nullptr;
  LONG graphicSettings = 0;
  bool online = false;  // draws as the control of a condition in online mode
  bool uiActive = false;  // draws selections and outlines
  CRecordingDC dc;

  void UpdateControl(int) override {}
  CDC* DrawingDC() override { return &dc; }
  const pel::IElementAccess& Elements() const override { return pel::CElementAccess3::Instance(); }
  ICondition3* Condition3() override { return condition; }
  LONG GraphicSettings() override { return graphicSettings; }
  pel::CDrawSettings DrawSettings() override {
    pel::CDrawSettings s;
    s.font.lfFaceName = "DejaVu Sans Mono";
    s.font.lfHeight = -30;
    s.operandCharsPerLine = 10;
    s.operandMaxLines = 2;
    s.lineBreakSigns = "_";
    s.online = online;
    s.uiActive = uiActive;
    return s;
  }
  std::string LineBreakSigns() override { return "_"; }
  bool IsLocked() override { return false; }
  bool OperandsLocked() override { return false; }
  // The operands handed to the keyboard navigator, in the order of their registering.
  void RegisterEditableOperand(IUnknown* operand) override { registered.emplace_back(operand); }
  std::vector<ComPtr<IUnknown>> registered;

  // The LAD drawing of the element network from start; null when the
  // builder refuses it.
  std::unique_ptr<pel::CGraphic> Layout(IUnknown* start) {
    return LayoutWith<pel3::CGraphicFactoryKop3>(start);
  }
  // The FBD drawing of the network from start.
  std::unique_ptr<pel::CGraphic> LayoutFbd(IUnknown* start) {
    return LayoutWith<pel3::CGraphicFactoryFup3>(start);
  }
  template <class Factory>
  std::unique_ptr<pel::CGraphic> LayoutWith(IUnknown* start) {
    tools.Update(DrawSettings(), dc);
    pel::CGraphicCreationInfo info;
    info.tools = &tools;
    info.dc = &dc;
    Factory factory(this);
    return factory.Build(start, info);
  }
  LONG ShowRequiredOnly() override { return showRequiredOnly; }
  IZemMetaDescription* MetaDescription() override {
    if (!catalogue) {
      EXPECT_EQ(zem::CZemObjectTypes::Create(IZemMetaDescription::iid, catalogue.PutVoid()), S_OK);
    }
    return catalogue.Get();
  }
  ComPtr<IZemMetaDescription> catalogue;
  LONG showRequiredOnly = 0;
  pel::CDrawTools tools;
};

// The figures of a drawing that are not operand texts, in list order, as
// "kind left,top,right,bottom" with kind the element type.
inline std::vector<std::string> FigureTable(const pel::CGraphic& graphic) {
  std::vector<std::string> rows;
  for (const auto& figure : graphic.Figures()) {
    if (figure->Role() == pel::FigureRole::operand) continue;
    const CRect r = figure->GetRect();
    std::string kind = std::to_string(pel3::KopTypeOf(figure->Element()));
    if (figure->Role() == pel::FigureRole::ladJoinLine) kind = "join";
    rows.push_back(kind + " " + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                   std::to_string(r.right) + "," + std::to_string(r.bottom));
  }
  return rows;
}

// Draws the graphic into <artifacts>/condition_control3/<name>.png, for
// people to look at.
inline void SavePicture(const std::string& name, pel::CGraphic& graphic, LayoutHost& host) {
  const std::string folder = std::string(TK_ARTIFACTS_DIR) + "/condition_control3";
  std::filesystem::create_directories(folder);
  const CRect bounds = graphic.GetBounds();
  CPngDC png(folder + "/" + name + ".png", bounds.right + 20, bounds.bottom + 20);
  host.tools.Update(host.DrawSettings(), png);
  pel::CDrawInfo info;
  info.dc = &png;
  info.bounds = bounds;
  graphic.Draw(info, host.tools);
  ASSERT_TRUE(png.Close());
}

// The ids of the operand texts of a drawing that keep room for an online
// value, in list order.
inline std::vector<LONG> OnlineOperandIds(const pel::CGraphic& graphic) {
  std::vector<LONG> ids;
  for (const auto& figure : graphic.Figures()) {
    const auto* operand = dynamic_cast<const pel::CGrOperand*>(figure.get());
    if (!operand || operand->OnlinePosition() == 0) continue;
    ComPtr<IConditionElement> element;
    LONG id = 0;
    if (SUCCEEDED(operand->Element()->QueryInterface(IConditionElement::iid, element.PutVoid())))
      element->get_ID(&id);
    ids.push_back(id);
  }
  return ids;
}

// Gives the operands ids the online value "V<id>-0123456789" and expects
// each drawn, cut to the tools' eight characters, while the control is
// online and not while it is not.
inline void ExpectOnlineValuesDrawn(ICondition3* condition, pel::CGraphic& graphic, LayoutHost& host,
                                    const std::vector<LONG>& ids) {
  auto value = [](LONG id) { return "V" + std::to_string(id) + "-0123456789"; };
  ASSERT_EQ(condition->put_OnlineValid(VARIANT_TRUE), S_OK);
  std::vector<std::pair<LONG, tk::com::Variant>> rows;
  for (const LONG id : ids) rows.emplace_back(id, tk::com::Variant(tk::com::Bstr(value(id))));
  ASSERT_EQ(condition->SetStatusInfo(tk::com::Variant(), zem::test::StatusArray(rows)), S_OK);
  auto drawn = [&](bool online) {
    host.online = online;
    host.tools.Update(host.DrawSettings(), host.dc);
    pel::CDrawInfo info;
    info.dc = &host.dc;
    info.bounds = graphic.GetBounds();
    const std::size_t from = host.dc.Records().size();
    graphic.Draw(info, host.tools);
    std::string dump;
    for (std::size_t i = from; i < host.dc.Records().size(); ++i)
      dump += host.dc.Records()[i].ToString() + "\n";
    return dump;
  };
  EXPECT_EQ(drawn(false).find("-01234"), std::string::npos);
  const std::string online = drawn(true);
  for (const LONG id : ids) {
    EXPECT_NE(online.find(value(id).substr(0, 8)), std::string::npos) << id;
    EXPECT_EQ(online.find(value(id).substr(0, 9)), std::string::npos) << id;
  }
}

}  // namespace control3_support

// Shared by the action-table and comment tests: a drawing information
// with the action-table settings, a document with one step whose actions
// the tests fill, and readers of a recorded drawing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "graphics/figures/gr_act_item.h"
#include "graphics/figures/gr_act_list.h"
#include "graphics/figures/gr_act_settings.h"
#include "model/act_list.h"
#include "tests/graphics/fig_support.h"
#include "tests/model/fixture.h"

namespace acttest {

class CActDrawInfo : public figtest::CTestDrawInfo, public IGrActSettings {
 public:
  int GetAlistWidth() const override { return alistWidth; }
  int GetLines() const override { return lines; }
  BOOL GetShowSymbols() const override { return showSymbols; }

  int alistWidth = 24;
  int lines = 0;
  BOOL showSymbols = TRUE;
};

// A document with a block and one step; the drawing information draws
// into a recording DC in chart units.
class ActTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetActiveModelDoc(&doc);
    step = doc.GetBlock()->Create<CStep>(&doc, nullptr, nullptr, 1);
    dc = figtest::ChartRecorder();
    info.PushDC(dc.get());
  }
  void TearDown() override {
    info.PopDC();
    SetActiveModelDoc(nullptr);
  }

  CActList* List() { return step->GetActList(); }
  // Appends an action to the step's list.
  CActItem* Add(const std::string& op, const std::string& opd1, const std::string& opd2 = {}) {
    return List()->InsertItem(std::make_unique<CActItem>(&doc, op, opd1, opd2), -1);
  }
  // Appends an action with a second operand (a time value).
  CActItem* AddTwoLine(const std::string& op, const std::string& opd1, const std::string& opd2) {
    CActItem* item = Add(op, opd1, opd2);
    item->GetOperator().SplitOperator(2);
    return item;
  }
  // Appends a call with parameters (formal name, value, data type, section).
  struct Param {
    std::string name, value, type, section;
  };
  CActItem* AddCall(const std::string& callee, const std::vector<Param>& params) {
    CActItem* item = Add("CALL", callee);
    for (size_t i = 0; i < params.size(); ++i) {
      const int n = static_cast<int>(i);
      item->AddParam(params[i].name, n);
      item->SetParamDataType(params[i].type, n);
      item->SetParamSection(params[i].section, n);
      item->SetParamValue(params[i].value, n);
    }
    return item;
  }

  // Height of a line of Font_Actitem (Font_Actlist for the title).
  int LineHeight(int font = kFontActitem) {
    CDCStateGuard keep(*dc);
    dc->SelectObject(info.GetFont(font));
    return dc->GetTextExtent("W").cy;
  }
  int WWidth(int font = kFontActitem) {
    CDCStateGuard keep(*dc);
    dc->SelectObject(info.GetFont(font));
    return dc->GetTextExtent("W").cx;
  }

  CTestDoc doc;
  CStep* step = nullptr;
  CActDrawInfo info;
  std::unique_ptr<CRecordingDC> dc;
};

// The text colour in effect when the first text containing `text` was
// drawn; -1 when no such text was drawn.
inline long TextColorOf(const CRecordingDC& dc, const std::string& text) {
  long colour = -1;
  for (const DrawRecord& r : *dc.GetLog()) {
    if (r.op == "textcolor") colour = r.args.at(0);
    if (r.op == "drawtext" && r.text.find(text) != std::string::npos) return colour;
  }
  return -1;
}

// The colours of every fillrect, in drawing order.
inline std::vector<long> FillColors(const CRecordingDC& dc) {
  std::vector<long> colours;
  for (const DrawRecord& r : *dc.GetLog())
    if (r.op == "fillrect") colours.push_back(r.args.at(5));
  return colours;
}

// The texts drawn, in order.
inline std::vector<std::string> DrawnTexts(const CRecordingDC& dc) {
  std::vector<std::string> texts;
  for (const DrawRecord& r : *dc.GetLog())
    if (r.op == "drawtext") texts.push_back(r.text);
  return texts;
}

}  // namespace acttest

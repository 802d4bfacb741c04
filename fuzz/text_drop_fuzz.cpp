// Plain text from another program dropped on the figures that take operand
// text: the lines of an action table (plain, two-line and call) and the
// block call of the permanent instructions. The first byte chooses the
// figure, two 16-bit words the point inside it; the rest is the text as the
// drag's data holds it under the text format.
//
// The pointer over the figure marks the word under it: the word is a piece
// of the part's text at the position it names, and the marks go when the
// pointer leaves. The drop either runs or changes nothing of the block; the
// text it would put in place of the word keeps the part's text before the
// word and holds the dropped text.
#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "edit/clipboard/clip_manager.h"
#include "edit/selection/view_sel_set.h"
#include "fuzz/fuzz_support.h"
#include "graphics/figures/gr_act_item.h"
#include "graphics/figures/gr_act_list.h"
#include "graphics/figures/gr_act_settings.h"
#include "graphics/figures/gr_function_call.h"
#include "model/act_list.h"
#include "model/block.h"
#include "model/function_call.h"
#include "model/step.h"
#include "platform/base/not_built.h"
#include "tests/edit/sel_support.h"
#include "tests/graphics/fig_support.h"
#include "tests/support/bare_model_doc.h"

namespace {

using tkfuzz::Require;

class CDrawInfo : public figtest::CTestDrawInfo, public IGrActSettings {
 public:
  int GetAlistWidth() const override { return 24; }
  int GetLines() const override { return 0; }
  BOOL GetShowSymbols() const override { return TRUE; }
};

// A step with a plain action, a two-line action and a call, and a block
// call among the permanent instructions; the texts have blanks, umlauts and
// more than a line's worth of characters.
struct Chart {
  Chart() {
    SetActiveModelDoc(&doc);
    CStep* step = doc.GetBlock()->Create<CStep>(&doc, nullptr, nullptr, 1);
    CActList* list = step->GetActList();
    list->InsertItem(std::make_unique<CActItem>(&doc, "N", "M1.0 UND \"Ventil Zulauf\".Öffnen ODER M2.0", ""),
                     -1);
    CActItem* two = list->InsertItem(std::make_unique<CActItem>(&doc, "SD", "Ventil", "T#5s"), -1);
    two->GetOperator().SplitOperator(2);
    CActItem* call = list->InsertItem(std::make_unique<CActItem>(&doc, "CALL", "FB10, DB10", ""), -1);
    const char* const params[][4] = {{"START", "M2.0", "BOOL", "IN"}, {"ZIEL", "MW12 + 4", "INT", "IN"}};
    for (int i = 0; i < 2; ++i) {
      call->AddParam(params[i][0], i);
      call->SetParamDataType(params[i][2], i);
      call->SetParamSection(params[i][3], i);
      call->SetParamValue(params[i][1], i);
    }
    block = std::make_unique<CFunctionCall>(doc.GetBlock());
    block->SetTextMember("FC20");
    block->AddParam("EN", 0);
    block->SetParamDataType("BOOL", 0);
    block->SetParamSection("IN", 0);
    block->SetParamValue("E 1.0 ", 0);
    this->list = list;
  }
  ~Chart() { SetActiveModelDoc(nullptr); }
  Chart(const Chart&) = delete;
  Chart& operator=(const Chart&) = delete;

  // Every text of the model objects the figures show.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    std::vector<const CLObject*> objects;
    for (int i = 0; i < list->GetCount(); ++i) objects.push_back(list->GetItem(i));
    objects.push_back(block.get());
    for (const CLObject* o : objects)
      for (int field = 0; field < 16; ++field) {
        std::string text;
        for (int variant = 0; variant < 2; ++variant)
          if (o->GetSearchText(field, text, variant)) texts.push_back(text);
      }
    return texts;
  }

  CBareModelDoc doc;
  CActList* list = nullptr;
  std::unique_ptr<CFunctionCall> block;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tkfuzz::Input in(data, size);
  const std::uint8_t choice = in.Byte();
  const std::uint16_t px = in.Word(), py = in.Word();
  const std::string dropped(in.Rest());

  Chart chart;
  CDrawInfo info;
  std::unique_ptr<CRecordingDC> dc = figtest::ChartRecorder();
  info.PushDC(dc.get());
  figtest::CTestView view(&info);
  info.SetView(&view);

  CGrActList table(chart.list, nullptr, 0, 0, &info);
  CGrFunctionCall blockCall(chart.block.get(), 0, 2000, &info);
  std::vector<CGrTextItem*> figures;
  for (CGrActItem* row : table.GetRows()) figures.push_back(row);
  figures.push_back(&blockCall);
  CGrTextItem* figure = figures[choice % figures.size()];
  const int x = figure->GetLeft() + px % (figure->GetWidth() + 1);
  const int y = figure->GetTop() + py % (figure->GetHeight() + 1);

  // The drag's data as another program offers it.
  CMemoryClipStore drag;
  drag.Write(kClipFormatText, dropped);
  CClipboardObj payload(&drag);
  Require(payload.GetFormatIndex() == kClipFormatText, "plain text is offered as text");

  // Over the figure.
  figure->SetConnector(x, y, TRUE, kDragEffectCopy, &view, kClipFormatText);
  int position = -1;
  const std::string word = figure->GetDropWord(position);
  const bool onText = figure->GetConnectorKind() == kDropText;
  if (onText) {
    Require(position >= 0, "a drop word has a position");
    // A plain action's operand: what the drop would make of it.
    auto* row = dynamic_cast<CGrActItem*>(figure);
    if (row && typeid(*row) == typeid(CGrActItem) && row->GetTextIndexAt(x, y) == 1 && !word.empty()) {
      const std::string& part = row->GetOperandText();
      const std::string composed = CGrActItem::ComposeDroppedText(part, word, position, dropped);
      Require(grtext::Left(composed, position) == grtext::Left(part, position),
              "the text before the word stays");
      Require(composed.find(dropped) != std::string::npos, "the dropped text is put in");
    }
  }
  figure->SetConnector(x, y, FALSE, 0, &view, kClipFormatText);
  Require(figure->GetConnectorKind() == kDropNone && figure->MarkerRects().empty(), "the marks go");

  // The drop.
  const std::vector<std::string> before = chart.Texts();
  seltest::CTestSelView selView;
  CViewSelSet set(&selView);
  CClipboardManager manager(&drag);
  int ran = 0;
  try {
    ran =
        manager.Drop(set, figure, payload, kDragEffectCopy, onText ? kDropText : kDropNone, &chart.doc, x, y);
  } catch (const CNotBuiltError&) {
    ran = 0;  // the figure's editing is not there yet
  }
  if (!ran) Require(chart.Texts() == before, "a drop that did not run changes nothing");
  info.SetView(nullptr);
  info.PopDC();
  return 0;
}

// The local references figure of a step's detail: a title and a table of
// two columns, one row per referenced operand of one direction (forward:
// where what the step writes is read; backward: where what it reads is
// written) with the places that use it.
#pragma once

#include <string>

#include "graphics/figures/gr_obj.h"
#include "graphics/figures/table_text.h"

class CLocalReferences;

class CGrLocalReferences : public CGrObj {
 public:
  // forward: 1 forward references, 0 backward ones.
  CGrLocalReferences(CLocalReferences* refs, BOOL forward, int x, int y, CGrDrawInfo* info);
  ~CGrLocalReferences() override;

  CLObject* GetModelObject() const override { return nullptr; }
  int GetFigureKind() const override { return kFigReferences; }
  void PrepareDC(CDC* dc, CGrDrawInfo* info) override;
  void DrawContent(CDC* dc, CGrDrawInfo* info) override;

  std::string GetTitle() const;
  int GetRowCount() const { return m_rows; }
  const CTableText& GetTable() const { return m_table; }

  // The operand in column 0, its places in column 1.
  class CGrLocRefTtp : public CTableTextProvider {
   public:
    explicit CGrLocRefTtp(CGrLocalReferences* figure) : m_figure(figure) {}
    void GetCellText(int column, int row, std::string& text, BOOL& valid, CGrDrawInfo* info) override;
    void GetOrigin(CPoint& origin) override;
    UINT GetColumnFormat(int column) override { return 0; }

   private:
    CGrLocalReferences* m_figure;
  };

 private:
  void Measure();

  CLocalReferences* m_refs;
  bool m_forward;
  CGrLocRefTtp m_ttp;
  CTableText m_table;
  int m_rows = 0;
  int m_titleWidth = 0, m_titleHeight = 0;
  CGrDrawInfo* m_info;  // the drawing information it was measured with
};

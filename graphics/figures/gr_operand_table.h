// The operand table figure: a header row (address, symbol, type, comment)
// and one row per operand of the tables it shows, one table after the
// other, sorted by address or by symbol.
#pragma once

#include <vector>

#include "graphics/figures/table_text.h"
#include "graphics/figures/gr_obj.h"

class COperandTable;

// The drawing state of the table figures (operand table, local references):
// transparent text in the condition font on the body brush.
void PrepareTableFigureDC(CDC* dc, CGrDrawInfo* info);

class CGrOperandTable : public CGrObj, public IGrOperandTable {
 public:
  CGrOperandTable(COperandTable* table, int x, int y, CGrDrawInfo* info);
  ~CGrOperandTable() override;

  // Appends another table, sorts by address again and measures anew.
  void AddTable(COperandTable* table) override;

  CLObject* GetModelObject() const override { return nullptr; }
  // A hit on the header cell of the address (symbol) column sorts by it.
  BOOL HitTest(int x, int y, BOOL select) override;
  int GetFigureKind() const override { return kFigReferences; }
  void PrepareDC(CDC* dc, CGrDrawInfo* info) override;
  void DrawContent(CDC* dc, CGrDrawInfo* info) override;

  int GetSortOrder() const { return m_sortOrder; }
  int GetRowCount() const { return m_rows; }
  std::size_t GetTableCount() const { return m_tables.size(); }
  const CTableText& GetTable() const { return m_table; }

  // Header texts by column, and the entry cells of row r >= 1.
  class CGrOpdTableTtp : public CTableTextProvider {
   public:
    explicit CGrOpdTableTtp(CGrOperandTable* figure) : m_figure(figure) {}
    void GetCellText(int column, int row, std::string& text, BOOL& valid, CGrDrawInfo* info) override;
    void GetOrigin(CPoint& origin) override { origin = m_figure->GetTopLeft(); }
    UINT GetColumnFormat(int column) override { return 0; }

   private:
    CGrOperandTable* m_figure;
  };

 private:
  void Measure();

  CGrOpdTableTtp m_ttp;
  CTableText m_table;
  std::vector<COperandTable*> m_tables;
  int m_rows = 1;
  int m_sortOrder = 0;
  CGrDrawInfo* m_info;  // the drawing information it was measured with
};

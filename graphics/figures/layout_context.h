// What the layout hands through the chart model to the figures it has the
// model create: the drawing information of the view being laid out.
#pragma once

class CGrDrawInfo;

class CLayoutContext {
 public:
  explicit CLayoutContext(CGrDrawInfo* info) : m_info(info) {}
  CGrDrawInfo* GetDrawInfo() const { return m_info; }

 private:
  CGrDrawInfo* m_info;
};

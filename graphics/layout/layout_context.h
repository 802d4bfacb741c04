// What a layout builder hands to the model objects whose figures it makes
// (CLObject::CreateGrObj and its siblings): the builder and the drawing
// information to measure with. The figure factory reads it.
#pragma once

class CGrDrawInfo;
class CGridFactory;

class CLayoutContext {
 public:
  CLayoutContext(CGridFactory* builder, CGrDrawInfo* info) : m_builder(builder), m_info(info) {}

  CGridFactory* GetBuilder() const { return m_builder; }
  CGrDrawInfo* GetDrawInfo() const { return m_info; }
  // Whether the builder lays out for print.
  bool IsPrint() const;

 private:
  CGridFactory* m_builder;
  CGrDrawInfo* m_info;
};

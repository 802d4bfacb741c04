// An object whose layout persists in the registry.
#pragma once

class CRegive;

class IRegable {
 public:
  virtual ~IRegable() = default;
  // Reads the layout from `key` when it is for reading, else writes it.
  virtual void StoreLayout(CRegive& key) = 0;
};

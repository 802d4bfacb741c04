/*
 * Passes key opening on to CRegkey and keeps a direction beside it, which sub-keys copy from their
 * parent.
 */
#include "app/regive.h"

CRegive::CRegive(int direction, HKEY root, const std::string& path)
    : CRegkey(root, path), m_direction(direction) {}

CRegive::CRegive(CRegive& parent, const std::string& subkey)
    : CRegkey(parent, subkey), m_direction(parent.m_direction) {}

CRegive::CRegive(CRegive& parent, DWORD index)
    : CRegkey(parent, index), m_direction(parent.m_direction) {}

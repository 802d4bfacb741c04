// Helpers shared by the drawing tests.
#pragma once

#include <cairo.h>

#include <string>
#include <vector>

#include "platform/draw/targets.h"

namespace drawtest {

// A temporary directory, removed when the tests are done.
const std::string& TempDir();

// PNG bytes of a w x h image filled with one colour.
std::vector<BYTE> SolidPng(int w, int h, COLORREF color);

// All pixels of an image DC, row by row.
std::vector<COLORREF> Pixels(CImageDC& dc);

// A font of DejaVu Sans with a character height in logical units.
void MakeFont(CFont& font, int height, const std::string& face = "DejaVu Sans");

}  // namespace drawtest

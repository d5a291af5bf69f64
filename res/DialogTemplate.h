// Dialog templates, initialisation strings, string tables and icons as plain
// data. A new dialog is one more DialogTemplate in this folder and one more
// line in the table of Resources.cpp; the framework needs no change for it.
#pragma once

#include <cstdint>

#include "res/WinRes.h"

// Control classes, as a template names them.
constexpr const char* WC_STATIC = "Static";
constexpr const char* WC_BUTTON = "Button";
constexpr const char* WC_EDIT = "Edit";
constexpr const char* WC_COMBOBOX = "ComboBox";
constexpr const char* WC_RICHEDIT = "RICHEDIT";

// One control; positions and sizes in dialog units. For an SS_ICON static,
// nImage names the icon resource and pszText is unused.
struct DialogItemTemplate {
  int nID;
  const char* pszClass;
  const char* pszText;
  short x, y, cx, cy;
  DWORD_STYLE dwStyle;
  DWORD_STYLE dwExStyle = 0;
  int nImage = 0;
};

// The strings that a dialog adds to one of its combo boxes when it opens.
struct DialogInitString {
  int nControlID;
  const char* pszText;
};

struct DialogTemplate {
  int nID;
  const char* pszCaption;
  short x, y, cx, cy;
  DWORD_STYLE dwStyle;
  DWORD_STYLE dwExStyle;
  const char* pszFontFace;
  int nPointSize;
  int nWeight;
  bool bItalic;
  int nCharSet;
  const DialogItemTemplate* pItems;
  int nItems;
  const DialogInitString* pInit;  // may be null
  int nInit;
};

// A picture of nSize x nSize pixels: one character per pixel, indexing
// pszPalette ('.' is transparent); rows top to bottom.
struct IconImage {
  int nSize;
  const char* const* ppRows;
};

struct IconResource {
  int nID;
  const char* pszPaletteKeys;      // the characters that stand for colours
  const std::uint32_t* pPalette;   // 0xRRGGBB, one per key
  const IconImage* pImages;
  int nImages;
};

struct StringResource {
  int nID;
  const char* pszText;
};

// Lookups; null when the resource does not exist.
const DialogTemplate* FindDialogTemplate(int nID);
const IconResource* FindIconResource(int nID);
const char* FindStringResource(int nID);

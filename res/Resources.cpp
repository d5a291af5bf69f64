// Every resource of the program, by number.
#include "res/DialogTemplate.h"
#include "res/resource.h"

extern const DialogTemplate g_dlgMain;
extern const DialogTemplate g_dlgOptions;
extern const DialogTemplate g_dlgAbout;
extern const IconResource g_iconMainFrame;

namespace {

const DialogTemplate* const kDialogs[] = {
    &g_dlgMain,
    &g_dlgOptions,
    &g_dlgAbout,
};

const IconResource* const kIcons[] = {
    &g_iconMainFrame,
};

const StringResource kStrings[] = {
    {IDS_ABOUTBOX, "关于 Tessaly(&A)..."},
    {IDS_GRAPH, "响应时间图(&G)...\tCtrl+G"},
    // A control's own string, under its id: what a screen reader calls it
    // when no label stands beside it.
    {IDC_LOG, "Ping 结果"},
};

}  // namespace

const DialogTemplate* FindDialogTemplate(int nID) {
  for (const DialogTemplate* p : kDialogs)
    if (p->nID == nID) return p;
  return nullptr;
}

const IconResource* FindIconResource(int nID) {
  for (const IconResource* p : kIcons)
    if (p->nID == nID) return p;
  return nullptr;
}

const char* FindStringResource(int nID) {
  for (const StringResource& s : kStrings)
    if (s.nID == nID) return s.pszText;
  return nullptr;
}

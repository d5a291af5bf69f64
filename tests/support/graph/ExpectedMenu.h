// The graph's context menu as its user reads it, on either toolkit: each
// item's text with its keys after a tab, "" for a separator, " (grayed)"
// after an item that cannot be chosen. The saves wait for the run's end.
#pragma once

#include <string>
#include <vector>

namespace graphmenu {

inline std::vector<std::string> Expected(bool bRunEnded) {
  const std::string saves = bRunEnded ? "" : " (grayed)";
  return {"保存图片(&S)...\tCtrl+S" + saves, "导出数据 (CSV)(&E)...\tCtrl+E" + saves, "", "复制摘要(&C)\tCtrl+C"};
}

}  // namespace graphmenu

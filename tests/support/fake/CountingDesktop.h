// A desktop, installed for its lifetime, that counts how often a receive
// told it that it was about to wait; its boxes are answered at once.
#pragma once

#include <string>

#include "platform/Window.h"

class CountingDesktop final : public plat::IDesktop {
 public:
  CountingDesktop() { plat::InstallDesktop(this); }
  ~CountingDesktop() override { plat::InstallDesktop(nullptr); }
  CountingDesktop(const CountingDesktop&) = delete;
  CountingDesktop& operator=(const CountingDesktop&) = delete;
  int MessageBox(const std::string&, const char*, unsigned) override { return plat::IDOK; }
  void BeforeWait() override { ++nWaits; }
  int nWaits = 0;
};

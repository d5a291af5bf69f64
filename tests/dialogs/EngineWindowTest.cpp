// The engine's window over the main window: what the engine writes lands in
// the transcript, its owned alerts are the window's boxes, and the alerts no
// window owns are the desktop's "Error" boxes.
#include <gtest/gtest.h>

#include <string>

#include "platform/Window.h"
#include "res/resource.h"
#include "tests/support/dialogs/DialogFixture.h"

namespace {

using qtest::BoxCatcher;

class EngineWindowTest : public dlgtest::MainWindowTest {
 protected:
  CEngineWindow window{dlg};
};

TEST_F(EngineWindowTest, HasNoHandleBeforeTheWindowExists) { EXPECT_EQ(window.Handle(), nullptr); }

TEST_F(EngineWindowTest, WritesGoIntoTheTranscriptAtItsEnd) {
  InMain([&] {
    plat::HWND h = window.Handle();
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(plat::SetDlgItemTextA(h, IDC_LOG, "first\n"));
    ASSERT_TRUE(plat::AppendDlgItemTextA(h, IDC_LOG, "second "));
    ASSERT_TRUE(plat::AppendDlgItemTextA(h, IDC_LOG, "☆\n"));
    EXPECT_EQ(Transcript(), "first\nsecond ☆\n");
    char buf[64];
    EXPECT_EQ(plat::GetDlgItemTextA(h, IDC_LOG, buf, sizeof buf), 17);
    EXPECT_STREQ(buf, "first\nsecond ☆\n");
    // Any other control takes the text whole.
    plat::AppendDlgItemTextA(h, IDC_HOST, "local");
    plat::AppendDlgItemTextA(h, IDC_HOST, "host");
    EXPECT_EQ(Host()->currentText().toStdString(), "localhost");
  });
}

TEST_F(EngineWindowTest, OwnedAlertsAreTheWindowsAndTheOthersTheDesktops) {
  BoxCatcher boxes;
  QWidget* main = nullptr;
  InMain([&] {
    main = Main();
    plat::MessageBoxA(window.Handle(), "owned", nullptr, plat::MB_OK);
    plat::MessageBoxA(nullptr, "alone", nullptr, plat::MB_OK);
  });
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[0].text, "owned");
  EXPECT_EQ(boxes.boxes[0].caption, AfxGetAppName());
  EXPECT_EQ(boxes.boxes[0].owner, main);
  EXPECT_EQ(boxes.boxes[1].text, "alone");
  EXPECT_EQ(boxes.boxes[1].caption, "Error");
  EXPECT_EQ(boxes.boxes[1].owner, nullptr);
}

}  // namespace

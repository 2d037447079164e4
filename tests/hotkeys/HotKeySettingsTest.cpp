/*
 * Saves hot key texts through one main object, then starts a second on the same settings file and
 * checks which key combinations reach the fake key grabber, in what order, and that pressing one
 * saves a picture.
 */
#include "FakeServices.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace temirio {
namespace {

TEST(HotKeySettingsTest, LoadingTheSettingsRegistersTheStoredHotKeysInIndexOrder) {
  QTemporaryDir dir;
  const QString settingsFile = dir.filePath(QStringLiteral("temirio.ini"));
  {
    FakeServices fakes;
    TCaptMain writer(fakes.Services(), settingsFile);
    writer.CaptureSettings.DeskCapt = QStringLiteral("Ctrl+Alt+A");
    writer.CaptureSettings.ActiveClientWindow = QStringLiteral("Nothing");  // names no key
    writer.CaptureSettings.Delay = QStringLiteral("shift+f12");
    writer.CaptureSettings.Sequence = QStringLiteral("Ctrl+Alt+A");  // already taken by 1
    writer.CaptureSettings.SavePath = dir.path();
    writer.CaptureSettings.SaveFileName = QStringLiteral("shot");
    writer.SaveSettings();
  }
  // New fakes keep the writer's grabs, if it made any, out of the list checked below.
  FakeServices fakes;
  TCaptMain main(fakes.Services(), settingsFile);
  main.FormCreate();

  std::vector<TKeyCombination> grabbed;
  for (const auto& held : fakes.keys.grabs) grabbed.push_back(held.combination);
  // A text that names no key still goes to registration, as key code 0.
  EXPECT_EQ(grabbed, (std::vector<TKeyCombination>{{0x41, false, true, true},
                                                   {0, false, false, false},
                                                   {0x7B, true, false, false}}));
  // The repeated Ctrl+Alt+A is turned down before the grabber sees it, so four texts leave three
  // grabs.
  EXPECT_EQ(main.HookHotKey1.RegisterResult(5), TGrabResult::HeldByOurHotKey);

  // A press runs the capture.
  ASSERT_TRUE(fakes.keys.Press({0x41, false, true, true}));
  // The filter leaves out the settings file, which shares this directory.
  EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.bmp")}), QStringList{"shot1.bmp"});
}

}  // namespace
}  // namespace temirio

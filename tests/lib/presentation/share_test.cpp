// Screenshots and sharing: the capture order, reading the file back, the host's answer, the
// checks on paths, and the folder the desktop host writes posts into.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include "EngineFixture.h"
#include "TempDataDir.h"
#include "platform/core/Debug.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/host/HostShare.h"
#include "platform/host/PhoneHost.h"
#include "platform/render/ScreenCapture.h"
#include "platform/storage/FileIO.h"
#include "platform/texture/Texture2D.h"
#include "presentation/ScreenShotManager.h"
#include "presentation/ShareManager.h"
#include "presentation/TextureExtensions.h"

namespace tl {
namespace {

namespace fs = std::filesystem;

class ShareTest : public test::EngineFixture {
 protected:
  // The host is installed before the components are made, and the test keeps the device to read
  // what was posted and to choose the answer. The default picture is 4 wide, so its size differs
  // from that of the 6 wide capture.
  void SetUp() override {
    EngineFixture::SetUp();
    device = std::make_shared<HeadlessHostDevice>();
    HostRuntime::Install(PhoneHost::Make(device));
    auto go = GameObject::Create("ShareManager");
    shots = go->AddComponent<ScreenShotManager>();
    shots->defaultScreenShotTexture = Texture2D::Solid(4, 4, Color::blue());
    share = go->AddComponent<ShareManager>();
    // Stands in for a window with a picture of 6 by 4 pixels at 4 bytes each, and counts how often
    // it is asked.
    ScreenCapture::SetSource([this]() -> std::optional<ScreenPixels> {
      ++captures;
      ScreenPixels p;
      p.width = 6;
      p.height = 4;
      p.rgba.assign(6 * 4 * 4, 200);
      return p;
    });
  }
  // The source function refers to this fixture, so it is removed before the fixture goes away.
  void TearDown() override {
    ScreenCapture::SetSource({});
    EngineFixture::TearDown();
    HostRuntime::ResetCurrent();
  }
  test::TempDataDir dir;
  std::shared_ptr<HeadlessHostDevice> device;
  Ref<ScreenShotManager> shots;
  Ref<ShareManager> share;
  int captures = 0;
};

TEST_F(ShareTest, CaptureRunsInItsOrderAndCallsBackOnACompleteFile) {
  // An old file is in place, so the test can show that it is never taken for the new picture.
  dir.Write("ScreenShot.png", "old picture");
  std::vector<std::string> order;
  // The three functions run just before the capture, just after it, and when the file is complete.
  shots->CaptureScreenShot(
      [&] {
        order.push_back("before");
        EXPECT_FALSE(dir.Has("ScreenShot.png"));  // the old file went first
        EXPECT_EQ(captures, 0);
      },
      [&] {
        order.push_back("after");
        EXPECT_EQ(captures, 1);
      },
      [&] {
        order.push_back("callback");
        auto t = shots->GetTexture();
        EXPECT_NE(t, shots->defaultScreenShotTexture);
        EXPECT_EQ(t->width(), 6);
      });
  EXPECT_TRUE(order.empty());
  // The old file is deleted within the call itself, while the functions wait for the first frame.
  EXPECT_FALSE(dir.Has("ScreenShot.png"));
  backend.Step();
  EXPECT_EQ(order, std::vector<std::string>{"before"});
  EXPECT_EQ(captures, 1);  // at the end of the same frame
  backend.Step();
  // The function after the capture belongs to the next frame, so the wait for the end of the frame
  // is already over when it runs.
  EXPECT_EQ(order, (std::vector<std::string>{"before", "after"}));
  // The worker encodes and writes in real time while the frames go on.
  for (int i = 0; i < 1000 && order.size() < 3; ++i) {
    backend.Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(order, (std::vector<std::string>{"before", "after", "callback"}));
  // Nothing but the finished file is left in the directory.
  EXPECT_EQ(dir.Files(), std::vector<std::string>{"ScreenShot.png"});
}

TEST_F(ShareTest, ACaptureThatCannotBeWrittenEndsWithoutTheCallback) {
  struct Case {
    const char* what;
    bool source;
    const char* logged;
  };
  for (const Case& c : {Case{"a failing write", true, "cannot write"},
                        Case{"no window", false, "nothing to capture"}}) {
    LogCapture logs;
    // Without a source there are no pixels, so this case ends before any file is written and the
    // injector has no part in it.
    if (!c.source) ScreenCapture::SetSource({});
    // Fails only the stage that writes the bytes. A return of 0 lets the other stages go on, so
    // clearing up is really tried.
    FileIO::SetFaultInjector([](FileIO::WriteStage stage, const std::string&) {
      return stage == FileIO::WriteStage::Write ? EIO : 0;
    });
    bool after = false, called = false;
    shots->CaptureScreenShot([] {}, [&] { after = true; }, [&] { called = true; });
    // Waits for the task count and not for the callback, since the callback is exactly what must
    // not come.
    for (int i = 0; i < 1000 && Engine::Instance().runningTaskCount() > 0; ++i) {
      backend.Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The injector is global, so it is taken out before the checks and before any other file is
    // written.
    FileIO::SetFaultInjector({});
    EXPECT_EQ(Engine::Instance().runningTaskCount(), 0u) << c.what << ": the sequence ended";
    // The caller may have hidden parts of its display before the capture, so this function runs
    // even when the capture fails.
    EXPECT_TRUE(after) << c.what;
    EXPECT_FALSE(called) << c.what;
    EXPECT_TRUE(logs.Contains(c.logged))
        << c.what << ": " << (logs.Entries().empty() ? "" : logs.Entries().back().text);
    EXPECT_TRUE(dir.Files().empty()) << c.what << ": no file, no temporary left";
  }
}

TEST_F(ShareTest, UnusableScreenshotsGiveTheDefaultPicture) {
  EXPECT_FALSE(shots->ExistsScreenShot());
  EXPECT_EQ(shots->GetTexture(), shots->defaultScreenShotTexture);
  // A real picture, used cut short for one of the bad cases and whole at the end.
  std::vector<std::uint8_t> good = Texture2D::Solid(3, 3, Color::red())->EncodeToPNG();
  const std::string bogus(TextureExtensions::BogusTextureBytes().begin(),
                          TextureExtensions::BogusTextureBytes().end());
  // An empty file, plain text, a PNG that breaks off after 40 bytes, and the bytes that the
  // texture helpers themselves regard as bogus.
  for (const std::string& bytes :
       {std::string(), std::string("not an image at all"), std::string(good.begin(), good.begin() + 40), bogus}) {
    dir.Write("ScreenShot.png", bytes);
    EXPECT_EQ(shots->GetTexture(), shots->defaultScreenShotTexture) << bytes.size() << " bytes";
  }
  // The same PNG in full is accepted, so the refusals above were due to the contents and not to
  // the path.
  dir.Write("ScreenShot.png", std::string(good.begin(), good.end()));
  auto t = shots->GetTexture();
  ASSERT_NE(t, shots->defaultScreenShotTexture);
  EXPECT_EQ(t->width(), 3);
  // The sprite covers the whole texture, not some fixed size.
  EXPECT_EQ(shots->GetSprite()->rect(), Rect(0, 0, 3, 3));
}

TEST_F(ShareTest, AFileNameThatLeavesTheDirectoryFallsBackToTheDefault) {
  shots->shareImageFileName = "../escape.png";
  // The name is checked each time the path is built. A bad one is logged as one error and replaced
  // by the default name, and the next good name works again.
  EXPECT_EQ(shots->ImagePath(), dir.File("ScreenShot.png"));
  EXPECT_EQ(Errors(), 1u);
  shots->shareImageFileName = "Card.png";
  EXPECT_EQ(shots->ImagePath(), dir.File("Card.png"));
}

TEST_F(ShareTest, ResultTexts) {
  std::vector<bool> got;
  share->callback = [&](bool ok) { got.push_back(ok); };
  // Only the exact text "0" means success; a doubled digit, a space or a line break makes it a
  // failure.
  for (const char* r : {"0", "1", "", "00", " 0", "0\n"}) share->OnShareManagerResult(r);
  EXPECT_EQ(got, (std::vector<bool>{true, false, false, false, false, false}));
}

TEST_F(ShareTest, PostsReachTheHostAndItsAnswerTheNewestCallback) {
  dir.Write("ScreenShot.png", "png");
  std::vector<std::string> got;
  shots->ShareTwitter("Stage 3 cleared!", [&](bool ok) { got.push_back(ok ? "first ok" : "first failed"); });
  ASSERT_EQ(device->shares().size(), 1u);
  EXPECT_EQ(device->shares()[0].kind, HostShare::Kind::Twitter);
  EXPECT_EQ(device->shares()[0].message, "Stage 3 cleared!");
  EXPECT_EQ(device->shares()[0].imagePath, shots->ImagePath());
  EXPECT_TRUE(got.empty());  // the answer comes with the next frame
  // Set after the first post, which has already received its own answer and keeps it.
  device->shareAnswer = HostShareAnswer::kNotWritable;
  shots->ShareFacebook("not passed on", [&](bool ok) { got.push_back(ok ? "second ok" : "second failed"); });
  EXPECT_EQ(device->shares()[1].kind, HostShare::Kind::Facebook);
  // Facebook gets the picture only; the text is dropped before the host sees the post.
  EXPECT_EQ(device->shares()[1].message, "");
  backend.Step();
  // There is one callback slot, which the second call took over. Both answers therefore go to the
  // second function, in the order of the posts.
  EXPECT_EQ(got, (std::vector<std::string>{"second ok", "second failed"}));
}

TEST_F(ShareTest, PathsOutsideTheDataDirectoryAreRefusedBeforeTheHost) {
  // Lies beside the data directory and not in it, so it has to be removed by hand at the end.
  const fs::path outside = fs::path(dir.Path()).parent_path() / "outside.png";
  FileIO::WriteAllText(outside.string(), "x");
  // The link's own path is inside the directory, so the path must be resolved to see where it
  // leads.
  fs::create_symlink(outside, dir.File("link.png"));
  // Leaving with "..", an absolute path elsewhere, the link, the directory itself, and a path that
  // is not absolute.
  for (const std::string& path : {dir.Path() + "/../outside.png", outside.string(), dir.File("link.png"),
                                  dir.Path(), std::string("relative.png")}) {
    int answers = 0;
    bool result = true;
    share->ShareTwitter("hi", path, [&](bool ok) {
      ++answers;
      result = ok;
    });
    // No frame is stepped here: a refusal answers within the call, and exactly once.
    EXPECT_EQ(answers, 1) << path;
    EXPECT_FALSE(result) << path;
  }
  fs::remove(outside);
  EXPECT_TRUE(device->shares().empty());
}

TEST_F(ShareTest, SharingATextureReplacesTheShareFile) {
  bool ok = false;
  share->ShareTwitter("one", Texture2D::Solid(2, 2, Color::red()), [&](bool r) { ok = r; });
  // Both posts use one file name, so the second picture, 5 wide, takes the place of the first, 2
  // wide.
  share->ShareFacebook("two", Texture2D::Solid(5, 1, Color::green()), [&](bool r) { ok = r; });
  backend.Step();
  EXPECT_TRUE(ok);
  EXPECT_EQ(share->TexturePath, dir.File("SNSTexture.png"));
  // Loading sets the size, so an empty texture is enough to receive the picture.
  auto back = Texture2D::Create(0, 0);
  ASSERT_TRUE(back->LoadImage(FileIO::ReadAllBytes(share->TexturePath)));
  EXPECT_EQ(back->width(), 5);
  EXPECT_EQ(device->shares()[1].imagePath, share->TexturePath);
}

TEST_F(ShareTest, TheDesktopFolderHoldsThePostOrNothing) {
  dir.Write("ScreenShot.png", "picture bytes");
  // Quotes, a line break and something that looks like a path. The text may appear only as escaped
  // JSON and must not influence where the folder is made.
  HostShare post{HostShare::Kind::Twitter, "Stage \"3\"\n../../etc", dir.File("ScreenShot.png")};
  std::string folder;
  EXPECT_EQ(HostShareFolder::Write(post, &folder), "0");
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(fs::path(folder).parent_path(), fs::path(dir.File("Shares")));
  EXPECT_EQ(FileIO::ReadAllText(folder + "/image.png"), "picture bytes");
  EXPECT_EQ(FileIO::ReadAllText(folder + "/post.json"),
            "{\"network\":\"Twitter\",\"message\":\"Stage \\\"3\\\"\\n../../etc\",\"image\":\"image.png\"}\n");
  std::string second;
  // The same post again must not overwrite the first folder.
  EXPECT_EQ(HostShareFolder::Write(post, &second), "0");
  EXPECT_NE(second, folder);  // a new folder per post

  // The answers tell the causes apart: "1" for an image that does not exist, "3" for one outside
  // the data directory, "2" when the folder cannot be written.
  EXPECT_EQ(HostShareFolder::Write({HostShare::Kind::Chooser, "m", dir.File("none.png")}), "1");
  EXPECT_EQ(HostShareFolder::Write({HostShare::Kind::Chooser, "m", "/etc/hostname"}), "3");
  fs::remove_all(dir.File("Shares"));
  // A plain file with the name of the parent folder makes it impossible to create a folder below
  // it.
  dir.Write("Shares", "a file in the way");
  EXPECT_EQ(HostShareFolder::Write(post, &folder), "2");
  // The string still held the first folder's path, so a failed write has to clear it and not
  // merely leave it alone.
  EXPECT_TRUE(folder.empty());
}

}  // namespace
}  // namespace tl

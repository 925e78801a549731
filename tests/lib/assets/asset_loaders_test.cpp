/*
 * Runs address-based loading against real files in a temporary folder: clips, sprites and
 * registered templates are fetched through the static loader, a loader bound to GameObjects, and
 * bundle folders. The catalogue behind them is static state, filled before each test and cleared
 * after it. Load counts decide how long a file's asset lives, and unloading happens when the
 * backend steps, so tests step before checking that a clip is gone. A bad catalogue throws, while
 * a failed single load gives an empty Ref. The instance pool at the end works without the
 * catalogue.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "AudioFixtures.h"
#include "EngineFixture.h"
#include "TempDataDir.h"
#include "assets/AssetBundleLoader.h"
#include "assets/AssetLoader.h"
#include "assets/SimpleObjectPool.h"
#include "assets/StaticAssetLoader.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Transform.h"
#include "platform/render/Camera.h"
#include "platform/texture/PngCodec.h"
#include "platform/texture/Sprite.h"
#include "platform/ui/Image.h"
#include "platform/ui/UI.h"
#include <filesystem>

namespace tl {
namespace {

class AssetLoadersTest : public test::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    // Gives each test two clips of different length. The address se/pop is stored in the file
    // se_pop.wav, which a later test reads to make a cut copy.
    test::MakeClipCatalogue(dir.Path(), {{"se/pop", 0.25}, {"se/hit", 0.5}});
  }
  void TearDown() override {
    // The catalogue is emptied while the engine still runs, in the reverse order of SetUp, and no
    // address carries over into the next test.
    AssetCatalogue::Clear();
    EngineFixture::TearDown();
  }
  // The temporary stream closes at the end of the statement, so a Load right after it reads the
  // whole text.
  void WriteCatalogue(const std::string& text) { std::ofstream(dir.File("bad.json")) << text; }
  test::TempDataDir dir{false};
};

TEST_F(AssetLoadersTest, BadCataloguesAreErrorsNamingTheFileAndKeepTheOldOne) {
  // In order: text that is not JSON, assets that is not a list, an unknown type, a missing file, a
  // path that climbs out of the folder, and one address listed twice.
  const char* bad[] = {
      "{not json",
      "{\"assets\": 3}",
      "{\"assets\":[{\"address\":\"a\",\"type\":\"Sound\",\"file\":\"a.wav\"}]}",
      "{\"assets\":[{\"address\":\"a\",\"type\":\"AudioClip\"}]}",
      "{\"assets\":[{\"address\":\"a\",\"type\":\"AudioClip\",\"file\":\"../a.wav\"}]}",
      "{\"assets\":[{\"address\":\"a\",\"type\":\"AudioClip\",\"file\":\"a.wav\"},"
      "{\"address\":\"a\",\"type\":\"AudioClip\",\"file\":\"b.wav\"}]}",
  };
  for (const char* text : bad) {
    WriteCatalogue(text);
    try {
      AssetCatalogue::Load(dir.File("bad.json"));
      ADD_FAILURE() << "accepted: " << text;
    } catch (const AssetCatalogueError& e) {
      EXPECT_NE(std::string(e.what()).find("bad.json"), std::string::npos) << e.what();
    }
    // The clip from SetUp must survive each rejected file: a failed Load leaves the earlier
    // entries in place.
    EXPECT_TRUE(AssetCatalogue::Contains("se/pop")) << text;
  }
}

TEST_F(AssetLoadersTest, FailedLoadsLogTheAddressAndGiveNone) {
  // The first 100 bytes are far less than the clip's samples need, so the file starts as a valid
  // WAV and ends too early.
  dir.Write("cut.wav", dir.Read("se_pop.wav").substr(0, 100));
  dir.Write("text.wav", "this is not a sound");
  AssetCatalogue::AddFile("se/cut", "AudioClip", "cut.wav");
  AssetCatalogue::AddFile("se/text", "AudioClip", "text.wav");
  // No gone.wav is written. AddFile accepts the entry all the same, and the absence shows when the
  // clip is loaded.
  AssetCatalogue::AddFile("se/gone", "AudioClip", "gone.wav");
  struct Case {
    const char* address;
    const char* reason;
  } cases[] = {{"se/none", "no asset at address \"se/none\""},
               {"se/cut", "truncated"},
               {"se/text", "not a WAV or Ogg Vorbis file"},
               {"se/gone", "not in the asset folders"}};
  for (const auto& c : cases) {
    // Clearing per case makes the count of one, and entry 0, belong to this address alone.
    logs.Clear();
    EXPECT_FALSE(StaticAssetLoader::Load<AudioClip>(c.address));
    ASSERT_EQ(logs.Count(LogLevel::Error), 1u) << c.address;
    EXPECT_NE(logs.Entries()[0].text.find(c.address), std::string::npos) << logs.Entries()[0].text;
    EXPECT_NE(logs.Entries()[0].text.find(c.reason), std::string::npos) << logs.Entries()[0].text;
  }
  logs.Clear();
  EXPECT_FALSE(StaticAssetLoader::Load<TextAsset>("se/pop"));
  EXPECT_TRUE(logs.Contains("is a AudioClip, not a TextAsset"));
  // A load refused for its type must not leave a count behind, or the asset would be held with
  // nobody to release it.
  EXPECT_EQ(AssetCatalogue::LoadCount("se/pop"), 0);
}

TEST_F(AssetLoadersTest, LoadsAreCountedAndTheLastReleaseUnloadsAtTheFrameEnd) {
  Ref<AudioClip> clip = StaticAssetLoader::Load<AudioClip>("se/pop");
  ASSERT_TRUE(clip);  // valid although its load is already released
  EXPECT_NEAR(clip->length(), 0.25f, 1e-4f);
  EXPECT_EQ(clip->name(), "pop");
  EXPECT_EQ(AssetCatalogue::LoadCount("se/pop"), 0);
  backend.Step();
  EXPECT_FALSE(clip);  // unloaded

  Ref<GameObject> a = GameObject::Create("a");
  Ref<GameObject> fallback = GameObject::Create("fallback");
  // Each load through this loader is held by a target object and released when that object is
  // destroyed. For se/hit the count goes to 2 (a and fallback), 1 once a is destroyed, 2 again
  // when the destroyed target's load falls to fallback, and 0 after fallback goes.
  BoundAssetLoader loader(fallback);
  Ref<AudioClip> bound = loader.Load<AudioClip>("se/hit", a);
  Ref<AudioClip> viaDefault = loader.Load<AudioClip>("se/hit");
  EXPECT_EQ(bound, viaDefault);
  EXPECT_EQ(AssetCatalogue::LoadCount("se/hit"), 2);
  Object::Destroy(Ref<Object>(a));
  backend.Step();
  EXPECT_EQ(AssetCatalogue::LoadCount("se/hit"), 1);
  EXPECT_TRUE(bound);
  Ref<GameObject> destroyedTarget = GameObject::Create("gone");
  Object::DestroyImmediate(Ref<Object>(destroyedTarget));
  loader.Load<AudioClip>("se/hit", destroyedTarget);  // absent or destroyed: the default target
  EXPECT_EQ(AssetCatalogue::LoadCount("se/hit"), 2);
  Object::Destroy(Ref<Object>(fallback));
  backend.StepFrames(2);
  EXPECT_EQ(AssetCatalogue::LoadCount("se/hit"), 0);
  EXPECT_FALSE(bound);
}

TEST_F(AssetLoadersTest, TemplatesByAddressAndTheirComponents) {
  Ref<GameObject> tmpl = GameObject::Create("DontDestroyObject");
  tmpl->AddComponent<Camera>();
  AssetCatalogue::Register("DontDestroyObject", Ref<Object>(tmpl));
  // The component comes from the registered template itself, not from a copy of it.
  Ref<Camera> cam = StaticAssetLoader::LoadComponent<Camera>("DontDestroyObject");
  EXPECT_EQ(cam, tmpl->GetComponent<Camera>());
  EXPECT_FALSE(StaticAssetLoader::LoadComponent<AudioSource>("DontDestroyObject"));
  backend.Step();
  EXPECT_TRUE(tmpl);  // registered assets are never unloaded
  EXPECT_FALSE(StaticAssetLoader::Load<AudioClip>("DontDestroyObject"));
}

TEST_F(AssetLoadersTest, BundlesResolveUnderAssetBundleFolders) {
  std::filesystem::create_directories(dir.File("AssetBundle/Stage1"));
  // Icon gets no catalogue entry; it is found by its path under the AssetBundle folder.
  test::WriteWav(dir.File("AssetBundle/Stage1/Icon.wav"), 0.1);
  EXPECT_EQ(AssetLoader::ResourcePath("Stage1", "Icon"), "AssetBundle/Stage1/Icon");
  Ref<AudioClip> icon;
  GameObject::Create("m")->AddComponent<AssetBundleManager>();
  // The callback runs before LoadAsset returns, which is why icon can be captured by reference and
  // checked without a step.
  AssetBundleManager::Instance()->LoadAsset("Stage1", [&](const AssetLoader& l) {
    icon = l.LoadAsset<AudioClip>("Icon");
  });
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->name(), "Icon");
  // A name missing from a bundle gives an empty Ref without logging an error, unlike an unknown
  // address in StaticAssetLoader.
  EXPECT_FALSE(AssetLoader("Stage1").LoadAsset<AudioClip>("Missing"));
  EXPECT_EQ(Errors(), 0u);
}

TEST_F(AssetLoadersTest, BundleLoaderAssignsSpritesAndPlacesNamedCopiesUnderEachParent) {
  std::filesystem::create_directories(dir.File("AssetBundle/Stage1"));
  std::vector<std::uint8_t> px(4 * 4 * 4, 200);
  auto png = PngCodec::Encode(4, 4, 4, px);
  dir.Write("AssetBundle/Stage1/Icon.png", std::string(png.begin(), png.end()));
  Ref<GameObject> tmpl = GameObject::Create("Tree");
  tmpl->SetActive(false);
  // The address follows the pattern of ResourcePath, so the bundle loader finds the template from
  // "Stage1" and "Tree".
  AssetCatalogue::Register("AssetBundle/Stage1/Tree", Ref<Object>(tmpl));
  GameObject::Create("m")->AddComponent<AssetBundleManager>();
  Ref<Image> image = UI::Create<Image>("Icon", {});
  Ref<GameObject> a = GameObject::Create("A"), b = GameObject::Create("B");
  std::vector<std::string> called;

  Ref<GameObject> go = GameObject::Create("Loader");
  // The loader does its work on activation, so its infos must be filled in first; the results are
  // then there without a step.
  go->SetActive(false);
  auto loader = go->AddComponent<AssetBundleLoader>();
  AssetBundleLoader::AssetBundleInfo info;
  info.assetBundlePath = "Stage1";
  info.loadPacks = {{"Icon", {image->gameObject()}, AssetBundleLoader::TargetAssetType::Image}};
  AssetBundleLoader::AssetBundleTemplatePack pack{"Tree", {}};
  for (const auto& parent : {a, b}) {
    AssetBundleLoader::AssetBundleParentPack pp{parent->transform(), {}};
    // The handler has to be added before the push_back below, which copies the pack. It records
    // parent and name, showing that the copy is already placed when it is called.
    pp.callback.handlers.push_back([&called](Ref<Transform> t) {
      called.push_back(t->parent()->gameObject()->name() + "/" + t->gameObject()->name());
    });
    pack.parentPack.push_back(pp);
  }
  info.templatePacks = {pack};
  loader->assetBundleInfos = {info};
  go->SetActive(true);
  ASSERT_TRUE(image->sprite);
  EXPECT_EQ(image->sprite->rect().width, 4.0f);
  // The copies keep the template's plain name, with no suffix, and come in the order of the
  // parents.
  EXPECT_EQ(called, (std::vector<std::string>{"A/Tree", "B/Tree"}));
  EXPECT_EQ(Errors(), 0u);
}

// Counts the instances made, so a test can tell a reused one from a new one.
struct Counted : SimpleObjectPool<Transform> {
  using SimpleObjectPool::SimpleObjectPool;
  int made = 0;
  Ref<Transform> CreateInstance() override {
    ++made;
    return SimpleObjectPool::CreateInstance();
  }
};

TEST_F(AssetLoadersTest, PoolReusesReturnedInstancesAndMakesNewOnesUnderTheParent) {
  Ref<GameObject> tmpl = GameObject::Create("bullet");
  Ref<GameObject> parent = GameObject::Create("pool");
  Counted pool(tmpl->transform(), parent->transform());
  Ref<Transform> a = pool.Rent();
  Ref<Transform> b = pool.Rent();
  EXPECT_EQ(pool.made, 2);
  EXPECT_EQ(a->parent(), parent->transform());
  pool.Return(a);
  EXPECT_FALSE(a->gameObject()->activeSelf());
  // The returned instance comes back switched on and the count of made ones stays at 2, so nothing
  // new was created.
  EXPECT_EQ(pool.Rent(), a);
  EXPECT_TRUE(a->gameObject()->activeSelf());
  EXPECT_EQ(pool.made, 2);
  pool.Return(b);
  // Clear destroys the instances waiting in the pool, here b; the step lets that destruction take
  // effect before b is checked.
  pool.Clear();
  backend.Step();
  EXPECT_FALSE(b);
  EXPECT_EQ(pool.Count(), 0u);
}

}  // namespace
}  // namespace tl

// The client and the validator against a real time server: the chronyd that the test setup
// starts on 127.0.0.1 (tests/lib/timecheck/chronyd-start.sh), with the real clocks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>

#include "NtpTestSupport.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/MonoBehaviour.h"
#include "timecheck/NtpRequest.h"
#include "timecheck/TimeValidator.h"

namespace tl {
namespace {

struct Host : MonoBehaviour {};

std::string ServerEntry() {
  const char* dir = std::getenv("TL_CHRONYD_DIR");
  const std::string path = std::string(dir ? dir : TL_BINARY_DIR "/tests/chronyd") + "/port";
  std::ifstream in(path);
  int port = 0;
  in >> port;
  return port > 0 ? "127.0.0.1:" + std::to_string(port) : std::string();
}

class NtpServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    entry = ServerEntry();
    ASSERT_FALSE(entry.empty()) << "no local chronyd: run through ctest (fixture 'chronyd')";
    Engine::Reset();
  }
  void TearDown() override { Engine::Reset(); }
  // Steps frames in real time until `done` or `seconds` pass.
  template <class Pred>
  bool FramesUntil(Pred done, double seconds = 10) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done() && std::chrono::steady_clock::now() < end) {
      Engine::Instance().Step(1.0 / 60);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
  }
  std::string entry;
};

TEST_F(NtpServerTest, ClientGetsTheTimeFromTheServer) {
  auto host = GameObject::Create("ntp")->AddComponent<Host>();
  NtpRequest request;
  request.NTP_SERVER = {entry, entry};
  std::optional<DateTime> received;
  bool failed = false;
  const DateTime before = NetClock::System().UtcNow();
  ASSERT_TRUE(request.GetNetworkTime(
      *host, [&](DateTime t) { received = t; }, [&] { failed = true; }));
  ASSERT_TRUE(FramesUntil([&] { return received || failed; }));
  ASSERT_TRUE(received.has_value()) << "the server did not answer";
  // The server keeps the system time (it never adjusts the clock), so the two agree closely.
  const DateTime after = NetClock::System().UtcNow();
  EXPECT_GE(*received, before - std::chrono::seconds(1));
  EXPECT_LE(*received, after + std::chrono::seconds(1));
  EXPECT_EQ(request.RetryCount(), 0);
}

TEST_F(NtpServerTest, ValidatorReportsSuccess) {
  const auto servers = NtpRequest::DefaultServers();
  NtpRequest::SetDefaultServers({entry, entry});
  // The machine may have no interface but loopback; the server is on loopback anyway.
  test::FakeReachability online;
  NetOverride<NetReachability> useReachability(online);

  auto validator = GameObject::Create("validator")->AddComponent<TimeValidator>();
  std::vector<TimeValidationResult> answers;
  validator->TimeValidation([&](TimeValidationResult r) { answers.push_back(r); });
  const bool done = FramesUntil([&] { return !answers.empty(); });
  NtpRequest::SetDefaultServers(servers);
  ASSERT_TRUE(done);
  EXPECT_EQ(answers, std::vector<TimeValidationResult>{TimeValidationResult::Success});
  EXPECT_EQ(validator->State(), TimeValidateState::Succeeded);
}

}  // namespace
}  // namespace tl

#pragma once
// A fresh engine for every test, stepped by the headless backend (1/60 s per frame unless the
// test changes it), with the log captured and kept off the console.
#include <gtest/gtest.h>

#include "platform/core/Debug.h"
#include "platform/core/Engine.h"
#include "platform/headless/HeadlessBackend.h"

namespace tl::test {

class EngineFixture : public ::testing::Test {
 protected:
  void SetUp() override { Engine::Reset(); }
  void TearDown() override { Engine::Reset(); }

  std::size_t Errors() const { return logs.Count(LogLevel::Error); }

  LogCapture logs;
  HeadlessBackend backend;
};

}  // namespace tl::test

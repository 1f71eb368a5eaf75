// For tests: one engine over the usual dictionary, opened once per test binary and shared.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/furigana_engine.h"

namespace sorane::testing {

// The engine over $SORANE_MECAB_DICDIR, else UniDic, else IPADIC; a test failure (and null)
// when none opens.
inline std::shared_ptr<const FuriganaEngine> SharedEngine() {
  static const std::shared_ptr<const FuriganaEngine> engine = [] {
    std::string error;
    std::shared_ptr<const FuriganaEngine> opened = FuriganaEngine::OpenFromEnvironment(&error);
    if (!opened) ADD_FAILURE() << error;
    return opened;
  }();
  return engine;
}

}  // namespace sorane::testing

#include <gtest/gtest.h>

#include "engine/core/asset.h"
#include "engine/core/log.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Tests read the real assets of the source tree and keep standard error quiet.
  engine::Assets::SetRoot(OFFROAD_SOURCE_DIR "/assets");
  engine::Log::SetQuiet(true);
  return RUN_ALL_TESTS();
}

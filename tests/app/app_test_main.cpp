#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>

#include "app/look.hpp"
#include "support/test_support.hpp"

// The window's tests run on the offscreen platform, with a working folder of their own.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const tesselink::TempDir runtime;
  setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
  QApplication application(argc, argv);
  tesselink::ApplyApplicationLook(application);
  return RUN_ALL_TESTS();
}

#pragma once
// What tests see of Qt: the bitmap decoder of a Qt build, and a skip for the
// tests that read or write pictures through Qt, which a build without Qt
// reports as skipped with the reason.
#include <gtest/gtest.h>

#include <string>

#if AMBREL_WITH_QT
#include "platform/QtImageIO.h"
#else
#include "environment/ImageDecoder.h"
#endif

namespace ambrel::testing {

#if AMBREL_WITH_QT
using TestDecoder = QtImageDecoder;
#define AMBREL_NEEDS_QT() static_cast<void>(0)
#else
// Refuses every picture, as the runner of such a build does.
class TestDecoder : public ImageDecoder {
  public:
    bool Decode(const std::string& path, Picture&, std::string& error) override {
        error = "Cannot read picture '" + path + "': no picture decoder available";
        return false;
    }
};
#define AMBREL_NEEDS_QT() GTEST_SKIP() << "needs Qt to read or write pictures"
#endif

}  // namespace ambrel::testing

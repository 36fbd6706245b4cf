// The libraries the panel's code brings into a process: each one mapped costs
// resident pages even when idle, so one used for a single small job is left out.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "MappedLibraries.h"
#include "app/VespinApplication.h"

namespace vespin {
namespace {

// The one-panel-per-user socket is spoken through the system's calls: Qt's network
// module (and what it loads, such as libproxy) stays out of the panel.
TEST(LoadedLibrariesTest, QtNetworkIsNotMapped) {
    // This test program links the application's code as the program does.
    ASSERT_FALSE(mappedLibraries("libQt6Widgets").empty());
    EXPECT_EQ(mappedLibraries("libQt6Network"), "");
    EXPECT_EQ(mappedLibraries("libproxy"), "");
}

}  // namespace
}  // namespace vespin

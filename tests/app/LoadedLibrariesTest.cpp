// The libraries the panel's code brings into a process: each one mapped costs
// resident pages even when idle, so one used for a single small job is left out.

#include <gtest/gtest.h>
#include <link.h>

#include <cstring>
#include <string>

#include "app/VespinApplication.h"

namespace vespin {
namespace {

// The shared objects of this process whose path holds the text.
std::string mapped(const char* text) {
    struct Search {
        const char* text;
        std::string found;
    } search{text, {}};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            if (info->dlpi_name != nullptr && std::strstr(info->dlpi_name, s->text) != nullptr) {
                s->found += std::string(info->dlpi_name) + ' ';
            }
            return 0;
        },
        &search);
    return search.found;
}

// The one-panel-per-user socket is spoken through the system's calls: Qt's network
// module (and what it loads, such as libproxy) stays out of the panel.
TEST(LoadedLibrariesTest, QtNetworkIsNotMapped) {
    // This test program links the application's code as the program does.
    ASSERT_FALSE(mapped("libQt6Widgets").empty());
    EXPECT_EQ(mapped("libQt6Network"), "");
    EXPECT_EQ(mapped("libproxy"), "");
}

}  // namespace
}  // namespace vespin

#pragma once

#include <link.h>

#include <cstring>
#include <string>

namespace vespin {

// The shared objects mapped into this process whose path holds the text, each
// followed by a space; empty when none is.
inline std::string mappedLibraries(const char* text) {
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

}  // namespace vespin

/*
 * Finds codes and names by walking the header's constant tables from the first row, so a returned
 * pointer refers to a table row and stays valid for the whole run. The last three helpers build on
 * FindGroup and turn its nullptr into a default value.
 */
#include "core/target_groups.h"

#include <cctype>
#include <iterator>

namespace pellox {

const GroupInfo* FindGroup(uint8_t code) {
    for (const GroupInfo& g : kTargetGroups) {
        if (g.code == code) return &g;
    }
    return nullptr;
}

const GroupInfo* FindGroupByName(std::string_view name) {
    for (const GroupInfo& g : kTargetGroups) {
        std::string_view cli = g.cliName;
        // Equal lengths keep name[i] within bounds in the loop below.
        if (cli.size() != name.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < cli.size() && same; ++i) {
            // Only the typed name is lowered, so a table name must be lower case to match: "RX65X"
            // finds "rx65x".
            same = std::tolower(static_cast<unsigned char>(name[i])) == cli[i];
        }
        if (same) return &g;
    }
    return nullptr;
}

const FamilyInfo* FindFamily(uint8_t code) {
    for (const FamilyInfo& f : kTargetFamilies) {
        if (f.code == code) return &f;
    }
    return nullptr;
}

const GroupInfo* GroupAt(uint8_t family, uint8_t position) {
    for (const GroupInfo& g : kTargetGroups) {
        if (g.family == family && g.position == position) return &g;
    }
    return nullptr;
}

const char* RATypeLine(uint8_t code) {
    for (const GroupTypeLine& t : kRATypeLines) {
        if (t.code == code) return t.line;
    }
    // The fallback goes by place: a row added at the end of kRATypeLines would become the default.
    return kRATypeLines[std::size(kRATypeLines) - 1].line;
}

std::string GroupLabel(uint8_t code) {
    const GroupInfo* g = FindGroup(code);
    return g ? g->label : std::string();
}

uint8_t FamilyOfGroup(uint8_t code) {
    const GroupInfo* g = FindGroup(code);
    return g ? g->family : 0xFF;
}

ImageLayout LayoutForGroup(uint8_t code) {
    const GroupInfo* g = FindGroup(code);
    return g ? g->layout : ImageLayout::Page;
}

}  // namespace pellox

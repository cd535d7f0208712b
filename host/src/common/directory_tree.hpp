// Walking and removing what is inside an open directory, by names relative to its descriptor and
// never through a link: what stands at a path elsewhere cannot be reached from here.
#pragma once
#include <cstdint>
#include <functional>

namespace murvex {

// Calls `each` with the name and type (DT_REG, DT_DIR, DT_LNK, ...) of every entry of the open
// directory but "." and "..", the type as the directory reports it (a link is a link, never what it
// points to). The directory is read through a descriptor of its own. False when it cannot be listed.
bool list_directory_at(int dir, const std::function<void(const char* name, unsigned char type)>& each);

// The bytes of the regular files in the open directory and in its folders at any depth; links,
// and what cannot be read, count nothing.
std::uint64_t tree_size_at(int dir);

// Removes the directory `name` of the open directory `parent` with everything in it; a link in it
// is removed itself, never followed. False when something stayed.
bool remove_tree_at(int parent, const char* name);

}  // namespace murvex

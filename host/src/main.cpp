#include "lib/entry.hpp"

int main() { return murvex::app::process_main(); }

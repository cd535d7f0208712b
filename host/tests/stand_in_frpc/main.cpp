// Stand-in frpc: answers -v; the full scripted behaviour comes with the tunnel engine's tests.
#include <cstdio>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "-v") == 0) {
    std::puts("0.71.0");
    return 0;
  }
  for (;;) pause();
}

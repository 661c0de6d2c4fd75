#include <cstdio>

int main() {
    std::puts("ambrel2-sim: not built yet");
    return 0;
}

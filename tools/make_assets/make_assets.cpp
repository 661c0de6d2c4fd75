// Generates the background pictures that Ambrel2 ships, into the folder given
// as the only argument:
//   g++ -std=c++20 -O2 tools/make_assets/make_assets.cpp -o make_assets && ./make_assets assets
// Every picture is computed here from fixed seeds, so the output is the same on
// every run. The channels are the world: green feeds or drains a creature by
// the factor KG, blue slows brain-driven movement, red holds marks. Red is left
// at 0 everywhere, so the marks belong to the creatures alone.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Image {
    int Width, Height;
    std::vector<uint8_t> R, G, B;
    Image(int w, int h) : Width(w), Height(h), R(w * h), G(w * h), B(w * h) {}
    size_t At(int x, int y) const { return static_cast<size_t>(y) * Width + x; }
};

uint32_t Hash(int x, int y, uint32_t seed) {
    uint32_t h = seed * 0x9E3779B9u ^ static_cast<uint32_t>(x) * 0x85EBCA6Bu ^
                 static_cast<uint32_t>(y) * 0xC2B2AE35u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

double Lattice(int x, int y, uint32_t seed) {
    return (Hash(x, y, seed) & 0xFFFFFF) / 16777215.0;
}

double Smooth(double t) {
    return t * t * (3.0 - 2.0 * t);
}

// Value noise on a lattice of `period` cells that repeats every `wrap` cells, so
// that a picture made of it tiles without seams on the wrapping field.
double Noise(double x, double y, int wrap, uint32_t seed) {
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const double fx = Smooth(x - x0), fy = Smooth(y - y0);
    auto at = [&](int i, int j) {
        return Lattice(((i % wrap) + wrap) % wrap, ((j % wrap) + wrap) % wrap, seed);
    };
    const double top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * fx;
    const double bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * fx;
    return top + (bottom - top) * fy;
}

// Fractal noise in 0..1 over a square picture of `side` pixels, seamless.
double Fbm(int px, int py, int side, int baseCells, int octaves, uint32_t seed) {
    double sum = 0, weight = 1, total = 0;
    int cells = baseCells;
    for (int o = 0; o < octaves; ++o) {
        sum +=
            weight * Noise(px * double(cells) / side, py * double(cells) / side, cells, seed + o);
        total += weight;
        weight *= 0.5;
        cells *= 2;
    }
    return sum / total;
}

uint8_t Level(double v) {
    return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

bool WriteBmp(const std::string& path, const Image& img) {
    const int rowBytes = (img.Width * 3 + 3) & ~3;
    const uint32_t dataSize = static_cast<uint32_t>(rowBytes) * img.Height;
    std::vector<uint8_t> file(54 + dataSize, 0);
    auto put16 = [&](size_t at, uint16_t v) {
        file[at] = v & 0xFF;
        file[at + 1] = v >> 8;
    };
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) file[at + i] = (v >> (8 * i)) & 0xFF;
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, 54 + dataSize);
    put32(10, 54);
    put32(14, 40);
    put32(18, img.Width);
    put32(22, img.Height);  // positive: rows stored bottom-up
    put16(26, 1);
    put16(28, 24);
    put32(34, dataSize);
    put32(38, 2835);  // 72 dpi
    put32(42, 2835);
    for (int y = 0; y < img.Height; ++y) {
        uint8_t* row = &file[54 + static_cast<size_t>(img.Height - 1 - y) * rowBytes];
        for (int x = 0; x < img.Width; ++x) {
            const size_t i = img.At(x, y);
            row[3 * x] = img.B[i];
            row[3 * x + 1] = img.G[i];
            row[3 * x + 2] = img.R[i];
        }
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    return std::fclose(f) == 0 && ok;
}

// The start-up world: dark ground with marshes that slow the walkers and faint
// contour lines that cost a little fuel to cross, gentle enough for the
// default settings (KG -1).
Image StartGround() {
    Image img(512, 512);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            const size_t i = img.At(x, y);
            const double marsh = Fbm(x, y, 512, 4, 4, 11);
            img.B[i] = Level(marsh > 0.56 ? 40 + (marsh - 0.56) * 420 : marsh * 18);
            const double relief = Fbm(x, y, 512, 3, 3, 23) * 7.0;
            const double contour = std::fabs(relief - std::round(relief));
            if (contour < 0.035) img.G[i] = 6;
        }
    return img;
}

// A continent of our own: a slow, deep sea around a coastline with bays and
// peninsulas, lowlands that are safe, highlands whose green drains fuel under
// the default KG, and rivers that slow the walkers.
Image Continent() {
    Image img(512, 512);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            const size_t i = img.At(x, y);
            const double dx = (x - 260.0) / 300.0, dy = (y - 250.0) / 280.0;
            const double core = 1.0 - std::sqrt(dx * dx + dy * dy);
            const double height = 0.6 * Fbm(x, y, 512, 4, 5, 101) + 0.55 * core;
            if (height < 0.5) {
                const double depth = std::min(1.0, (0.5 - height) * 5.0);
                img.B[i] = Level(90 + 130 * depth);
                continue;
            }
            if (height > 0.72) img.G[i] = Level(4 + (height - 0.72) * 60);
            const double river = std::fabs(Fbm(x, y, 512, 6, 3, 211) - 0.5);
            if (river < 0.009 && height < 0.8) img.B[i] = 120;
        }
    return img;
}

// Garden beds: rows of soil between blue furrows that slow movement, crossed
// by thin green hedges that cost fuel; the 64-cell corner that the boot preset
// uses holds two furrows and one hedge.
Image GardenBeds(int side) {
    Image img(side, side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const size_t i = img.At(x, y);
            if (x % 32 >= 28) img.B[i] = 150;
            if (y % 64 >= 30 && y % 64 < 32) img.G[i] = 4;
            if (img.B[i] == 0 && img.G[i] == 0)
                img.B[i] = Level(Fbm(x, y, side, 8, 2, 307) * 24);  // soil texture, barely slowing
        }
    return img;
}

// A labyrinth on a torus of 8 x 8 rooms, 16 pixels each: it fills the 128-cell
// field of its preset exactly and tiles seamlessly across the 512 picture.
// Walls drain fuel hard (green 60), corridors are free, some are muddy (blue).
Image Labyrinth() {
    constexpr int kRooms = 8, kRoom = 16, kCorridor = 10;
    std::vector<uint8_t> open(kRooms * kRooms * 2, 0);  // [room][0 = east, 1 = south]
    std::vector<bool> seen(kRooms * kRooms, false);
    std::vector<int> stack{0};
    seen[0] = true;
    uint32_t state = 12345;
    auto next = [&](uint32_t n) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % n;
    };
    while (!stack.empty()) {
        const int room = stack.back(), rx = room % kRooms, ry = room / kRooms;
        const int nx[4] = {(rx + 1) % kRooms, (rx + kRooms - 1) % kRooms, rx, rx};
        const int ny[4] = {ry, ry, (ry + 1) % kRooms, (ry + kRooms - 1) % kRooms};
        std::vector<int> free;
        for (int d = 0; d < 4; ++d)
            if (!seen[ny[d] * kRooms + nx[d]]) free.push_back(d);
        if (free.empty()) {
            stack.pop_back();
            continue;
        }
        const int d = free[next(static_cast<uint32_t>(free.size()))];
        const int other = ny[d] * kRooms + nx[d];
        if (d == 0) open[room * 2] = 1;
        if (d == 1) open[other * 2] = 1;
        if (d == 2) open[room * 2 + 1] = 1;
        if (d == 3) open[other * 2 + 1] = 1;
        seen[other] = true;
        stack.push_back(other);
    }
    Image img(512, 512);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            const int lx = x % 128, ly = y % 128;
            const int room = (ly / kRoom) * kRooms + lx / kRoom;
            const int ix = lx % kRoom, iy = ly % kRoom;
            const bool inX = ix < kCorridor, inY = iy < kCorridor;
            const bool corridor =
                (inX && inY) || (inY && open[room * 2]) || (inX && open[room * 2 + 1]);
            const size_t i = img.At(x, y);
            if (!corridor) {
                img.G[i] = 60;
                continue;
            }
            if (Hash(room, 0, 77) % 4 == 0) img.B[i] = 110;  // a muddy room
        }
    return img;
}

// The 32-cell world of the mark preset: two slow furrows and a faint hedge in
// a field small enough that the blues' marks soon steer the greens.
Image SmallBeds() {
    Image img(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const size_t i = img.At(x, y);
            if (x % 16 >= 7 && x % 16 < 10) img.B[i] = 200;
            if (y == 16 || y == 17) img.G[i] = 2;
        }
    return img;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_assets OUTPUT_FOLDER\n");
        return 2;
    }
    const std::string dir = argv[1];
    const struct {
        const char* Name;
        Image Picture;
    } pictures[] = {{"bg.bmp", StartGround()},
                    {"europe.bmp", Continent()},
                    {"bars.bmp", GardenBeds(512)},
                    {"path.bmp", Labyrinth()},
                    {"bars32.bmp", SmallBeds()}};
    for (const auto& p : pictures) {
        if (!WriteBmp(dir + "/" + p.Name, p.Picture)) {
            std::fprintf(stderr, "make_assets: cannot write %s/%s\n", dir.c_str(), p.Name);
            return 1;
        }
    }
    return 0;
}

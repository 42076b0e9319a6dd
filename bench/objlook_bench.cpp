// objlook's redraw in-process on the headless 640 x 480 screen: a sphere of
// 5,000 quads drawn filled and lit, the picture put on the screen, as each
// key press of the viewer does; and the most objlook takes, 32,768 long thin
// triangles across the screen, whose bounding boxes would each be all of it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "companions/objlook/render.hpp"
#include "companions/objlook/screen.hpp"
#include "platform/bgi/bgi.hpp"

namespace {

constexpr double kPi = 3.14159265358979323846;

// A sphere of 50 bands of 100 quads, each a colour of its own.
model::Model sphere() {
    model::Model m;
    m.objects.emplace_back();
    model::Object& o = m.objects.back();
    const int bands = 50, around = 100;
    for (int b = 0; b <= bands; ++b)
        for (int a = 0; a < around; ++a) {
            const double t = kPi * b / bands, p = 2 * kPi * a / around;
            o.vertices.push_back(
                {40 * std::sin(t) * std::cos(p), 40 * std::cos(t), 40 * std::sin(t) * std::sin(p)});
        }
    for (int b = 0; b < bands; ++b)
        for (int a = 0; a < around; ++a) {
            model::Polygon q;
            q.corners = 4;
            q.vertex = {b * around + a, b * around + (a + 1) % around,
                        (b + 1) * around + (a + 1) % around, (b + 1) * around + a};
            q.colour = 16 + (a + b) % 200;
            o.polygons.push_back(q);
        }
    return m;
}

texture::Palette palette() {
    texture::Palette p;
    for (int i = 0; i < 256; ++i)
        p[i] = {static_cast<std::uint8_t>(i % 64), static_cast<std::uint8_t>((i * 3) % 64),
                static_cast<std::uint8_t>((i * 7) % 64)};
    return p;
}

void BM_ObjlookRedraw(benchmark::State& state) {
    setenv("BRELK_VIDEO", "headless", 1);
    int driver = bgi::installuserdriver("SVGA256", nullptr), mode = 2;
    bgi::initgraph(&driver, &mode, nullptr);
    const model::Model m = sphere();
    const objlook::Scene scene(m, {}, palette());
    objlook::View view;
    std::vector<std::uint8_t> pixels, columns;
    std::vector<float> depth;
    const int w = bgi::getmaxx() + 1, h = bgi::getmaxy() + 1;
    for (auto _ : state) {
        view.yaw += 15;
        scene.render(view, w, h, pixels, depth);
        objlook::show(pixels, w, h, columns);
        benchmark::DoNotOptimize(bgi::framebuffer());
    }
    state.counters["polygons"] = static_cast<double>(m.polygon_count());
    bgi::closegraph();
}
BENCHMARK(BM_ObjlookRedraw)->Unit(benchmark::kMillisecond);

// 32,768 triangles from corner to corner of the screen, a hundredth of a
// pixel wide, stacked a little apart.
model::Model slivers() {
    model::Model m;
    m.objects.emplace_back();
    model::Object& o = m.objects.back();
    const int n = 32768;
    for (int i = 0; i < n; ++i) {
        const double t = 0.01 * i / n;
        o.vertices.push_back({-100, -100 + t, 0});
        o.vertices.push_back({100, 100 + t, 0});
        o.vertices.push_back({100, 100.02 + t, 0});
        model::Polygon p;
        p.vertex = {3 * i, 3 * i + 1, 3 * i + 2, 0};
        p.colour = 1 + i % 200;
        o.polygons.push_back(p);
    }
    return m;
}

void BM_ObjlookSlivers(benchmark::State& state) {
    setenv("BRELK_VIDEO", "headless", 1);
    int driver = bgi::installuserdriver("SVGA256", nullptr), mode = 2;
    bgi::initgraph(&driver, &mode, nullptr);
    const model::Model m = slivers();
    const objlook::Scene scene(m, {}, palette());
    objlook::View view;
    std::vector<std::uint8_t> pixels;
    std::vector<float> depth;
    const int w = bgi::getmaxx() + 1, h = bgi::getmaxy() + 1;
    for (auto _ : state) {
        scene.render(view, w, h, pixels, depth);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["polygons"] = static_cast<double>(m.polygon_count());
    bgi::closegraph();
}
BENCHMARK(BM_ObjlookSlivers)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
